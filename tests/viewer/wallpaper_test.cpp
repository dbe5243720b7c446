// GLib's headers use "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "viewer/wallpaper.h"
#include "viewer_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>

namespace mevotest {
namespace {

using mevo::DesktopKind;
using mevo::WallpaperMode;

TEST(WallpaperRules, TheDesktopIsTheFirstKnownNameOfXdgCurrentDesktop) {
    const std::pair<const char*, DesktopKind> cases[] = {
        {"GNOME", DesktopKind::Gnome},
        {"ubuntu:GNOME", DesktopKind::Gnome},
        {"Budgie:GNOME", DesktopKind::Gnome},
        {"Unity:Unity7:ubuntu", DesktopKind::Gnome},
        {"Pantheon", DesktopKind::Gnome},
        {"X-Cinnamon", DesktopKind::Cinnamon},
        {"MATE", DesktopKind::Mate},
        {"XFCE", DesktopKind::Xfce},
        {"KDE", DesktopKind::Plasma},
        {"LXQt", DesktopKind::Other},
        {"", DesktopKind::Other},
        {"sway", DesktopKind::Other},
    };
    for (const auto& [name, desktop] : cases)
        EXPECT_EQ(mevo::desktopFromName(QString::fromLatin1(name)), desktop) << name;
}

TEST(WallpaperRules, XfceSetsEveryMonitorsLastImageAndStyleWhateverTheMonitorsAreCalled) {
    const QStringList properties = {
        QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image"),
        QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/image-style"),
        QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace1/last-image"),
        QStringLiteral("/backdrop/screen0/monitor0/image-path"), // an older key, left alone
        QStringLiteral("/desktop-icons/style"),
    };
    const QString file = QStringLiteral("/home/u/我的 图片/SWPIC-1.bmp");
    const auto args = [&](const QString& property, const QString& value) {
        return QStringList{QStringLiteral("--channel"),  QStringLiteral("xfce4-desktop"),
                           QStringLiteral("--property"), property,
                           QStringLiteral("--set"),      value};
    };
    EXPECT_EQ(mevo::xfceListArguments(),
              QStringList(
                  {QStringLiteral("--channel"), QStringLiteral("xfce4-desktop"), QStringLiteral("--list")}));
    EXPECT_EQ(mevo::xfceSetArguments(properties, file, WallpaperMode::Stretch),
              QList<QStringList>({args(properties[0], file), args(properties[1], QStringLiteral("3")),
                                  args(properties[2], file)}));
    EXPECT_EQ(mevo::xfceSetArguments(properties.mid(1, 1), file, WallpaperMode::Tile)[0].last(),
              QStringLiteral("2"));
    EXPECT_EQ(mevo::xfceSetArguments(properties.mid(1, 1), file, WallpaperMode::Centre)[0].last(),
              QStringLiteral("1"));
}

// The Plasma script run against stand-ins for the shell's desktops: every desktop gets the
// picture wallpaper with the file's address and the fill mode, and a file name full of
// quotes, backslashes and line breaks stays a name.
TEST(WallpaperRules, ThePlasmaScriptGivesEveryDesktopTheFileAndTheFillMode) {
    const QString file = QStringLiteral("/tmp/a\"b'c\\d\ne\u2028f</script>\");evil();(\"/图片.bmp");
    const std::pair<WallpaperMode, int> modes[] = {
        {WallpaperMode::Tile, 3}, {WallpaperMode::Stretch, 0}, {WallpaperMode::Centre, 6}};
    for (const auto& [mode, fill] : modes) {
        QJSEngine js;
        js.evaluate(QStringLiteral(
            "var made = []; var evil = function() { made.evil = true; };"
            "function desktops() {"
            "  for (var i = 0; i < 3; i++) made.push({ config: {}, writeConfig: function(k, v) {"
            "    this.config[this.currentConfigGroup.join('/') + '/' + k] = v; } });"
            "  return made; }"));
        const QJSValue r = js.evaluate(mevo::plasmaScript(file, mode));
        ASSERT_FALSE(r.isError()) << r.toString().toStdString();
        const QJSValue made = js.globalObject().property(QStringLiteral("made"));
        EXPECT_FALSE(made.property(QStringLiteral("evil")).toBool());
        ASSERT_EQ(made.property(QStringLiteral("length")).toInt(), 3);
        for (int i = 0; i < 3; ++i) {
            const QJSValue d = made.property(quint32(i));
            EXPECT_EQ(d.property(QStringLiteral("wallpaperPlugin")).toString(),
                      QStringLiteral("org.kde.image"));
            const QJSValue config = d.property(QStringLiteral("config"));
            const QString image =
                config.property(QStringLiteral("Wallpaper/org.kde.image/General/Image")).toString();
            EXPECT_EQ(QUrl(image).toLocalFile(), file);
            EXPECT_EQ(config.property(QStringLiteral("Wallpaper/org.kde.image/General/FillMode")).toInt(),
                      fill);
        }
    }
}

QString gsetting(const char* schema, const char* key) {
    GSettings* s = g_settings_new(schema);
    gchar* value = g_settings_get_string(s, key);
    const QString text = QString::fromUtf8(value);
    g_free(value);
    g_object_unref(s);
    return text;
}

// Needs the private session of with-desktop-session.sh: a session bus of its own and
// GSettings in a key file, so that nothing reaches the desktop of the person running it.
bool privateSession() {
    return !qEnvironmentVariableIsEmpty("MEVO_PRIVATE_SESSION") &&
           qEnvironmentVariable("GSETTINGS_BACKEND") == QLatin1String("keyfile");
}

class Wallpaper : public ViewerFixture {
protected:
    void SetUp() override {
        if (!privateSession())
            GTEST_SKIP() << "run through tests/support/with-desktop-session.sh";
        ViewerFixture::SetUp();
        viewers().setDesktop(DesktopKind::Gnome);
        // Another test's wallpaper must not pass for this one's.
        for (const char* key : {"picture-uri", "picture-uri-dark", "picture-options"}) {
            GSettings* s = g_settings_new("org.gnome.desktop.background");
            g_settings_reset(s, key);
            g_settings_sync();
            g_object_unref(s);
        }
    }

    QString uri() { return gsetting("org.gnome.desktop.background", "picture-uri"); }
    QString file() { return QUrl(uri()).toLocalFile(); }
    QString options() { return gsetting("org.gnome.desktop.background", "picture-options"); }
    QStringList copies() {
        return QDir(app.programFolder()).entryList({QStringLiteral("SWPIC*")}, QDir::Files, QDir::Name);
    }

    // Chooses the menu entry and waits for the desktop's answer.
    // With the fill mode the desktop should end on, also waits for the keys to reach this
    // process's view of them: each key's change arrives on its own.
    void choose(QAction* entry, const char* fill = nullptr) {
        QSignalSpy done(&viewers(), &mevo::ViewerController::wallpaperDone);
        entry->trigger();
        ASSERT_TRUE(done.count() > 0 || done.wait(15000));
        if (fill != nullptr)
            static_cast<void>(QTest::qWaitFor([&] { return options() == QLatin1String(fill); }, 5000));
    }
};

TEST_F(Wallpaper, TileOnAJpegWritesABitmapCopyAndSetsBothKeysToIt) {
    const QString jpeg = picture(QStringLiteral("shoe.jpg"), quadrantImage(2000, 1500));
    fillList({jpeg});
    select(0);
    mevo::frmPic* v = browse();
    ASSERT_NE(v, nullptr);
    choose(v->mImgSetD0, "wallpaper");

    const QString copy = app.programFolder() + QStringLiteral("/SWPIC-1.bmp");
    // The settings reach this process's view of them through its event loop.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            return uri() == QUrl::fromLocalFile(copy).toString() && options() == QLatin1String("wallpaper");
        },
        5000));
    EXPECT_EQ(uri(), QUrl::fromLocalFile(copy).toString());
    EXPECT_EQ(gsetting("org.gnome.desktop.background", "picture-uri-dark"), uri());
    EXPECT_EQ(options(), QStringLiteral("wallpaper"));
    EXPECT_EQ(statusText(), QStringLiteral("【提示】已设为桌面墙纸。"));
    // The picture as loaded, at its own size, not as it is shown on the screen.
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(2), QByteArray("BM"));
    EXPECT_EQ(QImage(copy).size(), QSize(2000, 1500));
    closeViewer();
}

// The extension test is exact: ".bmp" is used as it is, ".BMP" is copied; each copy gets a
// new name and the one before it goes.
TEST_F(Wallpaper, ABmpIsUsedItselfAndEveryOtherPictureGoesThroughANewCopy) {
    const QString bmp = picture(QStringLiteral("a.bmp"), solidImage(300, 200, Qt::red));
    const QString upper = picture(QStringLiteral("b.BMP"), solidImage(300, 200, Qt::green));
    const QString png = picture(QStringLiteral("c.png"), solidImage(300, 200, Qt::blue));
    fillList({bmp, upper, png});
    select(0);
    mevo::frmPic* v = browse();
    ASSERT_NE(v, nullptr);

    choose(v->mImgSetD1, "stretched");
    EXPECT_EQ(file(), bmp);
    EXPECT_EQ(options(), QStringLiteral("stretched"));
    EXPECT_TRUE(copies().isEmpty());

    key(v, Qt::Key_Down);
    waitForPreview();
    choose(v->mImgSetD2, "centered");
    EXPECT_EQ(copies(), QStringList{QStringLiteral("SWPIC-1.bmp")});
    EXPECT_EQ(file(), app.programFolder() + QStringLiteral("/SWPIC-1.bmp"));
    EXPECT_EQ(options(), QStringLiteral("centered"));

    key(v, Qt::Key_Down);
    waitForPreview();
    choose(v->mImgSetD0, "wallpaper");
    EXPECT_EQ(copies(), QStringList{QStringLiteral("SWPIC-2.bmp")});
    EXPECT_EQ(file(), app.programFolder() + QStringLiteral("/SWPIC-2.bmp"));
    EXPECT_EQ(QImage(file()).pixelColor(5, 5), QColor(Qt::blue));
    closeViewer();
}

// The processed preview's bitmap goes when the viewer closes; the wallpaper made from it
// is a copy that stays.
TEST_F(Wallpaper, AWallpaperFromTheFullScreenPreviewOutlivesTheViewer) {
    fillList({picture(QStringLiteral("a.png"), quadrantImage(1200, 900))});
    select(0);
    const QString temp = app.programFolder() + QStringLiteral("/R8temp.bmp");
    nextModalViewer([&](mevo::frmPic& v) {
        choose(v.mImgSetD2, "centered");
        EXPECT_NE(file(), temp);
        key(&v, Qt::Key_Escape);
    });
    QTest::mouseClick(window().cmdShowReal, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_TRUE(QFileInfo(file()).isFile());
    EXPECT_EQ(QImage(file()).size(), QSize(600, 450));
    EXPECT_EQ(options(), QStringLiteral("centered"));
}

// A desktop that cannot be set keeps its wallpaper and the file behind it; the status line
// says why.
TEST_F(Wallpaper, ADesktopThatCannotBeSetKeepsItsWallpaperAndTheUserIsTold) {
    fillList({picture(QStringLiteral("a.png"), solidImage(300, 200, Qt::red))});
    select(0);
    mevo::frmPic* v = browse();
    ASSERT_NE(v, nullptr);
    choose(v->mImgSetD0);
    const QString before = uri();
    ASSERT_EQ(copies(), QStringList{QStringLiteral("SWPIC-1.bmp")});

    // On the private bus no portal answers, no Plasma shell runs, and neither MATE's nor
    // Cinnamon's settings are installed.
    for (DesktopKind desktop : {DesktopKind::Other, DesktopKind::Plasma, DesktopKind::Mate}) {
        viewers().setDesktop(desktop);
        choose(v->mImgSetD1);
        EXPECT_TRUE(statusText().startsWith(QStringLiteral("【错误提示】不能设为桌面墙纸：")))
            << statusText().toStdString();
        EXPECT_EQ(uri(), before);
        EXPECT_EQ(copies(), QStringList{QStringLiteral("SWPIC-1.bmp")});
    }
    viewers().setDesktop(DesktopKind::Other);
    choose(v->mImgSetD1);
    EXPECT_EQ(statusText(), QStringLiteral("【错误提示】不能设为桌面墙纸：当前桌面不能由本程序设置墙纸。"));
    closeViewer();
}

QString xfconf(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("xfconf-query"),
            QStringList{QStringLiteral("--channel"), QStringLiteral("xfce4-desktop")} + arguments);
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A real xfconfd on the private bus, with the backdrop properties of two monitors.
TEST(WallpaperXfce, EveryMonitorGetsTheFileAndTheStyle) {
    if (!privateSession())
        GTEST_SKIP() << "run through tests/support/with-desktop-session.sh";
    if (QStandardPaths::findExecutable(QStringLiteral("xfconf-query")).isEmpty())
        GTEST_SKIP() << "xfconf-query is not installed";
    const QStringList monitors = {QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0"),
                                  QStringLiteral("/backdrop/screen0/monitorVirtual-2/workspace3")};
    for (const QString& m : monitors) {
        xfconf({QStringLiteral("--property"), m + QStringLiteral("/last-image"), QStringLiteral("--create"),
                QStringLiteral("--type"), QStringLiteral("string"), QStringLiteral("--set"),
                QStringLiteral("/old.png")});
        xfconf({QStringLiteral("--property"), m + QStringLiteral("/image-style"), QStringLiteral("--create"),
                QStringLiteral("--type"), QStringLiteral("int"), QStringLiteral("--set"),
                QStringLiteral("5")});
    }
    TempDir temp;
    const QString file = temp.file(QStringLiteral("墙纸 1.bmp"));
    ASSERT_TRUE(savePicture(solidImage(10, 10, Qt::red), file));

    const mevo::WallpaperOutcome r =
        mevo::setDesktopWallpaper(DesktopKind::Xfce, file, WallpaperMode::Centre);
    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    for (const QString& m : monitors) {
        EXPECT_EQ(xfconf({QStringLiteral("--property"), m + QStringLiteral("/last-image")}), file);
        EXPECT_EQ(xfconf({QStringLiteral("--property"), m + QStringLiteral("/image-style")}),
                  QStringLiteral("1"));
    }
}

} // namespace
} // namespace mevotest
