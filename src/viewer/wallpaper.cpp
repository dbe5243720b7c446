// GLib's headers use "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#pragma pop_macro("signals")

#include "viewer/wallpaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace mevo {

namespace {

// Applies separately to each tool start, each tool finish and each blocking D-Bus call.
constexpr int kDesktopTimeoutMs = 10000;
// The portal may show the user a preview to confirm; give them time to answer.
constexpr int kPortalAnswerSeconds = 120;
// Copies are named SWPIC-<n>.bmp in the program folder.
const QString kWallpaperCopyPrefix = QStringLiteral("SWPIC-");

// Deleters for unique_ptr, so GError, GObject and GVariant values are released on every return
// path below.
struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
struct GObjectUnref {
    void operator()(gpointer o) const { g_object_unref(o); }
};
template <typename T> using ObjectPtr = std::unique_ptr<T, GObjectUnref>;
struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// A null error gives an empty string.
QString errorText(const GError* e) {
    return e ? QString::fromUtf8(e->message) : QString();
}

WallpaperOutcome failed(const QString& reason) {
    return {false, reason};
}

struct Key {
    const char* name;
    QString value;
    bool optional = false; // left out when the installed schema has no such key
};

// Writes string keys of a GSettings schema and waits until they are stored.
WallpaperOutcome writeGSettings(const char* schemaId, const QList<Key>& keys) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // A null default source counts as a missing schema. TRUE also searches the parent sources.
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
    if (!schema)
        return failed(QStringLiteral("没有桌面设置 %1").arg(QLatin1String(schemaId)));
    ObjectPtr<GSettings> settings(g_settings_new_full(schema, nullptr, nullptr));
    // Every key is checked before any is written, so a missing required key leaves the stored
    // settings untouched.
    QList<const Key*> present;
    for (const Key& k : keys) {
        if (g_settings_schema_has_key(schema, k.name))
            present << &k;
        else if (!k.optional) {
            // The schema reference is released on this early return as well as after the loop.
            g_settings_schema_unref(schema);
            return failed(
                QStringLiteral("桌面设置 %1 没有 %2").arg(QLatin1String(schemaId), QLatin1String(k.name)));
        }
    }
    g_settings_schema_unref(schema);
    // Keys are written in list order. The first one that is not writable or is refused stops the
    // loop, with its name in the reason.
    for (const Key* k : present) {
        if (!g_settings_is_writable(settings.get(), k->name) ||
            !g_settings_set_string(settings.get(), k->name, k->value.toUtf8().constData()))
            return failed(QStringLiteral("桌面设置 %1 不能写入").arg(QLatin1String(k->name)));
    }
    // Flushes pending writes to the settings backend before the job reports success.
    g_settings_sync();
    return {true, {}};
}

WallpaperOutcome setGnome(const char* schema, const QString& file, WallpaperMode mode) {
    const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    return writeGSettings(schema, {{"picture-uri", uri},
                                   // Dark-style desktops show this one; older ones lack it.
                                   {"picture-uri-dark", uri, true},
                                   {"picture-options", gsettingsPictureOption(mode)}});
}

struct ProcessResult {
    bool ok = false;
    QByteArray output;
    QString reason;
};

// Runs a program without a shell. It fails if the program does not start or finish within
// kDesktopTimeoutMs, or exits abnormally or with a non-zero code, and then puts the trimmed stderr
// in the reason. On success it returns stdout.
ProcessResult runTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(kDesktopTimeoutMs))
        return {false, {}, QStringLiteral("不能运行 %1").arg(program)};
    if (!p.waitForFinished(kDesktopTimeoutMs)) {
        // A tool that hangs is killed and given a second to exit, so that it is not left behind.
        p.kill();
        p.waitForFinished(1000);
        return {false, {}, QStringLiteral("%1 没有应答").arg(program)};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return {false, {}, QStringLiteral("%1 出错 %2").arg(program, err)};
    }
    return {true, p.readAllStandardOutput(), {}};
}

WallpaperOutcome setXfce(const QString& file, WallpaperMode mode) {
    const QString tool = QStringLiteral("xfconf-query");
    // The channel's property names, one per line of output.
    const ProcessResult list = runTool(tool, xfceListArguments());
    if (!list.ok)
        return failed(list.reason);
    const QStringList properties =
        QString::fromUtf8(list.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QList<QStringList> sets = xfceSetArguments(properties, file, mode);
    // No property under /backdrop/ ending in last-image or image-style was listed.
    if (sets.isEmpty())
        return failed(QStringLiteral("XFCE 桌面没有背景设置"));
    // One xfconf-query run per property; the first failure stops the rest.
    for (const QStringList& arguments : sets) {
        const ProcessResult r = runTool(tool, arguments);
        if (!r.ok)
            return failed(r.reason);
    }
    return {true, {}};
}

// Returns null with `reason` set when no session bus can be reached; callers check for null.
ObjectPtr<GDBusConnection> sessionBus(QString& reason) {
    GError* raw = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    // Wrapped right away, so the error is freed whether or not the bus was obtained.
    ErrorPtr error(raw);
    if (!bus)
        reason = QStringLiteral("没有桌面会话总线 %1").arg(errorText(error.get()));
    return ObjectPtr<GDBusConnection>(bus);
}

WallpaperOutcome setPlasma(const QString& file, WallpaperMode mode) {
    QString reason;
    const ObjectPtr<GDBusConnection> bus = sessionBus(reason);
    if (!bus)
        return failed(reason);
    GError* raw = nullptr;
    const QByteArray script = plasmaScript(file, mode).toUtf8();
    // A null reply means the call failed or took longer than kDesktopTimeoutMs; the error text
    // goes into the reason.
    VariantPtr reply(g_dbus_connection_call_sync(bus.get(), "org.kde.plasmashell", "/PlasmaShell",
                                                 "org.kde.PlasmaShell", "evaluateScript",
                                                 g_variant_new("(s)", script.constData()), nullptr,
                                                 G_DBUS_CALL_FLAGS_NONE, kDesktopTimeoutMs, nullptr, &raw));
    ErrorPtr error(raw);
    if (!reply)
        return failed(QStringLiteral("Plasma 桌面没有接受 %1").arg(errorText(error.get())));
    return {true, {}};
}

struct PortalAnswer {
    bool done = false;
    // Starts non-zero, so an answer that never arrives can never read as success.
    guint32 response = 2;
};

void portalResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                    GVariant* parameters, gpointer data) {
    auto* answer = static_cast<PortalAnswer*>(data);
    GVariant* results = nullptr;
    // Takes the response code and a reference to the results dictionary, which is released
    // straight away because it is unused.
    g_variant_get(parameters, "(u@a{sv})", &answer->response, &results);
    if (results)
        g_variant_unref(results);
    answer->done = true;
}

gboolean portalTimeout(gpointer data) {
    *static_cast<bool*>(data) = true;
    // Fires once and then removes itself.
    return G_SOURCE_REMOVE;
}

// org.freedesktop.portal.Wallpaper: the desktop is handed the open file and answers on a
// request object whose path follows from our bus name and a token of our choosing.
WallpaperOutcome setThroughPortal(const QString& file) {
    const QString unsupported = QStringLiteral("当前桌面不能由本程序设置墙纸");
    QString reason;
    const ObjectPtr<GDBusConnection> bus = sessionBus(reason);
    // A missing bus and a refused call both report that this desktop cannot be set by the program.
    if (!bus)
        return failed(unsupported);
    // The portal receives an open descriptor rather than a path; O_CLOEXEC keeps it out of child
    // processes.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failed(QStringLiteral("不能打开墙纸文件"));
    ObjectPtr<GUnixFDList> fds(g_unix_fd_list_new_from_array(&fd, 1)); // takes the descriptor

    // A random suffix gives each call its own request path.
    const QByteArray token = "mevobatch" + QByteArray::number(QRandomGenerator::global()->generate());
    // The unique name without its leading ':', with dots replaced. E.g. ":1.42" becomes "1_42", so
    // the handle is /org/freedesktop/portal/desktop/request/1_42/mevobatch<number>.
    QByteArray sender = QByteArray(g_dbus_connection_get_unique_name(bus.get())).mid(1);
    sender.replace('.', '_');
    const QByteArray handle = "/org/freedesktop/portal/desktop/request/" + sender + '/' + token;

    // A private context, made the thread default before subscribing, so the Response callback is
    // dispatched to it. This worker thread can then iterate it without touching any other loop.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    PortalAnswer answer;
    // Subscribed before the call is made, so a Response sent right after the reply is not missed.
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus.get(), "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Request", "Response",
        handle.constData(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, portalResponse, &answer, nullptr);

    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    // handle_token makes the portal use the request path predicted above.
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.constData()));
    g_variant_builder_add(&options, "{sv}", "show-preview", g_variant_new_boolean(FALSE));
    g_variant_builder_add(&options, "{sv}", "set-on", g_variant_new_string("background"));
    GError* raw = nullptr;
    // Empty parent window and descriptor index 0 in `fds`. The returned request path is not read;
    // the predicted handle is the one listened on.
    VariantPtr reply(g_dbus_connection_call_with_unix_fd_list_sync(
        bus.get(), "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.Wallpaper", "SetWallpaperFile", g_variant_new("(sha{sv})", "", 0, &options),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kDesktopTimeoutMs, fds.get(), nullptr, nullptr, &raw));
    ErrorPtr error(raw);

    bool timedOut = false;
    // The answer is awaited only if the portal accepted the call.
    if (reply) {
        GSource* timeout = g_timeout_source_new_seconds(kPortalAnswerSeconds);
        g_source_set_callback(timeout, portalTimeout, &timedOut, nullptr);
        g_source_attach(timeout, context);
        // Each iteration blocks until an event is dispatched: the Response signal or the timeout.
        while (!answer.done && !timedOut)
            g_main_context_iteration(context, TRUE);
        // Destroyed here so the callback cannot write to timedOut after this function returns.
        g_source_destroy(timeout);
        g_source_unref(timeout);
    }
    // Unsubscribed before the context is popped and freed, so nothing is dispatched to a freed
    // context.
    g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);

    if (!reply)
        return failed(unsupported);
    // No Response within kPortalAnswerSeconds.
    if (!answer.done)
        return failed(QStringLiteral("桌面没有应答"));
    // Response codes: 0 succeeded, 1 was cancelled, any other value failed.
    if (answer.response == 1)
        return failed(QStringLiteral("已取消"));
    if (answer.response != 0)
        return failed(QStringLiteral("桌面拒绝了这个文件"));
    return {true, {}};
}

// The n of a copy's name, or -1 when the name is no copy's.
int copyNumber(const QString& name) {
    // At most nine digits, so toInt() cannot overflow. "SWPIC-12.bmp" gives 12; "SWPIC-12.BMP" and
    // "SWPIC-x.bmp" give -1.
    static const QRegularExpression pattern(QStringLiteral("^SWPIC-(\\d{1,9})\\.bmp$"));
    const QRegularExpressionMatch m = pattern.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

std::optional<WallpaperMode> wallpaperModeFromIndex(int mode) {
    // Index order as in the viewer's wallpaper entries; any other value has no mode.
    switch (mode) {
    case 0:
        return WallpaperMode::Tile;
    case 1:
        return WallpaperMode::Stretch;
    case 2:
        return WallpaperMode::Centre;
    default:
        return std::nullopt;
    }
}

DesktopKind desktopFromName(const QString& xdgCurrentDesktop) {
    // XDG_CURRENT_DESKTOP is a colon-separated list, compared without case or surrounding spaces,
    // and the first recognised entry wins. E.g. "ubuntu:GNOME" gives Gnome, since "ubuntu" matches
    // nothing.
    for (const QString& raw : xdgCurrentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed().toLower();
        if (name == QLatin1String("gnome") || name == QLatin1String("unity") ||
            name == QLatin1String("budgie") || name == QLatin1String("pantheon") ||
            name == QLatin1String("gnome-classic") || name == QLatin1String("gnome-flashback"))
            return DesktopKind::Gnome;
        if (name == QLatin1String("x-cinnamon") || name == QLatin1String("cinnamon"))
            return DesktopKind::Cinnamon;
        if (name == QLatin1String("mate"))
            return DesktopKind::Mate;
        if (name == QLatin1String("xfce"))
            return DesktopKind::Xfce;
        if (name == QLatin1String("kde"))
            return DesktopKind::Plasma;
    }
    // Nothing recognised (including an unset variable, which reads as empty) leads
    // setDesktopWallpaper to the portal.
    return DesktopKind::Other;
}

DesktopKind currentDesktop() {
    return desktopFromName(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

// Centre, and any value outside the switch, fall through to "centered".
QString gsettingsPictureOption(WallpaperMode mode) {
    switch (mode) {
    case WallpaperMode::Tile:
        return QStringLiteral("wallpaper");
    case WallpaperMode::Stretch:
        return QStringLiteral("stretched");
    case WallpaperMode::Centre:
        break;
    }
    return QStringLiteral("centered");
}

// Mode to the xfconf image-style value; Centre and any unlisted value give 1.
int xfceImageStyle(WallpaperMode mode) {
    switch (mode) {
    case WallpaperMode::Tile:
        return 2;
    case WallpaperMode::Stretch:
        return 3;
    case WallpaperMode::Centre:
        break;
    }
    return 1;
}

// Mode to the Plasma FillMode value; Centre and any unlisted value give 6.
int plasmaFillMode(WallpaperMode mode) {
    switch (mode) {
    case WallpaperMode::Tile:
        return 3;
    case WallpaperMode::Stretch:
        return 0;
    case WallpaperMode::Centre:
        break;
    }
    return 6;
}

QStringList xfceListArguments() {
    return {QStringLiteral("--channel"), QStringLiteral("xfce4-desktop"), QStringLiteral("--list")};
}

// Builds one set command per /backdrop/ property ending in last-image or image-style, so every
// listed backdrop gets the file and style. Other properties are skipped.
QList<QStringList> xfceSetArguments(const QStringList& properties, const QString& file, WallpaperMode mode) {
    QList<QStringList> sets;
    for (const QString& raw : properties) {
        const QString property = raw.trimmed();
        if (!property.startsWith(QLatin1String("/backdrop/")))
            continue;
        QString value;
        if (property.endsWith(QLatin1String("/last-image")))
            value = file;
        else if (property.endsWith(QLatin1String("/image-style")))
            value = QString::number(xfceImageStyle(mode));
        else
            continue;
        // xfconf-query --channel xfce4-desktop --property <name> --set <value>.
        sets << QStringList{QStringLiteral("--channel"),  QStringLiteral("xfce4-desktop"),
                            QStringLiteral("--property"), property,
                            QStringLiteral("--set"),      value};
    }
    return sets;
}

QString plasmaScript(const QString& file, WallpaperMode mode) {
    QString literal = QStringLiteral("\"");
    for (const QChar c : QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)) {
        const ushort u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           u == '/' || u == ':' || u == '.' || u == '-' || u == '_' || u == '%';
        if (plain)
            literal += c;
        else
            literal += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
    }
    literal += QLatin1Char('"');
    // For every Plasma desktop, switches to the image wallpaper plugin and writes the image and
    // fill mode into its General group.
    return QStringLiteral("var all = desktops();\n"
                          "for (var i = 0; i < all.length; i++) {\n"
                          "    var d = all[i];\n"
                          "    d.wallpaperPlugin = \"org.kde.image\";\n"
                          "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                          "    d.writeConfig(\"Image\", %1);\n"
                          "    d.writeConfig(\"FillMode\", %2);\n"
                          "}\n")
        .arg(literal, QString::number(plasmaFillMode(mode)));
}

WallpaperOutcome setDesktopWallpaper(DesktopKind desktop, const QString& file, WallpaperMode mode) {
    switch (desktop) {
    // GNOME and Cinnamon share one writer and differ only in schema.
    case DesktopKind::Gnome:
        return setGnome("org.gnome.desktop.background", file, mode);
    case DesktopKind::Cinnamon:
        return setGnome("org.cinnamon.desktop.background", file, mode);
    case DesktopKind::Mate:
        // MATE keeps a path, not an address.
        return writeGSettings("org.mate.background", {{"picture-filename", file},
                                                      {"picture-options", gsettingsPictureOption(mode)}});
    case DesktopKind::Xfce:
        return setXfce(file, mode);
    case DesktopKind::Plasma:
        return setPlasma(file, mode);
    case DesktopKind::Other:
        break;
    }
    // Other desktops go through the wallpaper portal.
    return setThroughPortal(file);
}

QString nextWallpaperCopy(const QString& folder) {
    int largest = 0;
    // Names that are not copies give -1 and never lower the maximum below 0. With SWPIC-3.bmp and
    // SWPIC-7.bmp present the next copy is SWPIC-8.bmp; with none it is SWPIC-1.bmp.
    for (const QString& name : QDir(folder).entryList({kWallpaperCopyPrefix + QLatin1Char('*')}, QDir::Files))
        largest = std::max(largest, copyNumber(name));
    return QDir(folder).filePath(kWallpaperCopyPrefix + QString::number(largest + 1) +
                                 QStringLiteral(".bmp"));
}

void removeEarlierWallpaperCopies(const QString& folder, const QString& current) {
    const int mine = copyNumber(QFileInfo(current).fileName());
    // A file that is not one of the copies removes nothing.
    if (mine < 0)
        return;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({kWallpaperCopyPrefix + QLatin1Char('*')}, QDir::Files)) {
        const int n = copyNumber(name);
        // Only lower numbers go, so a copy written for a job queued after this one is kept.
        if (n >= 0 && n < mine)
            QFile::remove(dir.filePath(name));
    }
}

} // namespace mevo
