// Orbisk's window against a real FTP server (pyftpdlib) with the hosted layout and a real
// web server over its web root, with a real settings file and the embedded browser.

#include "../batch/qstring_print.h"

#include "core/secret_store.h"
#include "core/settings_store.h"
#include "spacemanager/frm_orbisk.h"
#include "spacemanager/manager_setup.h"
#include "support/ftp_server.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace mevo;
using mevotest::FtpServer;
using mevotest::FtpServerOptions;
using mevotest::TempDir;

// The embedded browser wants this before the application object exists.
const bool kSharedContexts = [] {
    // The lambda runs during static initialisation, ahead of main. The bool exists only to give it
    // a place to run.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Account folder relative to the FTP root. put and accountFiles work on disk beneath it, and the
// web server exposes it as /RegUser/demo/.
const QString kAccountFolder = QStringLiteral("wwwroot/RegUser/demo/");

// Short connect and stall limits keep the unreachable-server tests quick. The close test passes
// its own much longer connect limit instead.
FtpOptions quickOptions() {
    FtpOptions o;
    o.connectTimeout = std::chrono::seconds(2);
    o.stallTimeout = std::chrono::seconds(5);
    return o;
}

// Where the window is pointed at: mevobatch's settings file with the hosted space's keys.
struct Hosted {
    QString ftpHost; // host:port
    // host:port of the web server whose root is the FTP tree's wwwroot; listed entries are web
    // addresses on it.
    QString webHost;
    QString user;
    QString password;
};

// Both hosts are loopback with the ports the helper servers picked, and the login is the server's
// own user, so a window built from this reaches both servers.
Hosted hostedOf(const FtpServer& server) {
    return {QStringLiteral("127.0.0.1:%1").arg(server.ftpPort()),
            QStringLiteral("127.0.0.1:%1").arg(server.httpPort()), server.user(), server.password()};
}

// Members are destroyed in reverse order, so the window goes first and the temp folder it writes
// into goes last.
class Orbisk {
public:
    explicit Orbisk(const Hosted& hosted, FtpOptions ftp = quickOptions()) {
        // The password is no setting a user's file may hold: it comes with the installed
        // defaults (or the keyring). The user's settings name this space over other defaults.
        const QString defaults =
            temp.write(QStringLiteral("share/hosted-space.ini"),
                       "[HostedSpace]\nHostedFtpHost=192.0.2.1\nHostedAccount=other\nHostedFtpPassword=" +
                           hosted.password.toUtf8() + "\n");
        // Settings point at the test servers and the demo account. The defaults file supplies only
        // the password; its host and account must lose to these settings.
        SettingsStore settings(temp.file(QStringLiteral("config/mevobatch.ini")));
        settings.setText(Setting::HostedFtpHost, hosted.ftpHost);
        settings.setText(Setting::HostedWebHost, hosted.webHost);
        settings.setText(Setting::HostedFtpUser, hosted.user);
        settings.setText(Setting::HostedAccount, QStringLiteral("demo"));
        setup = loadManagerSetup(settings, defaults);
        // The window's own working folder is "orbisk" under temp. The page-write test blocks it by
        // putting a plain file there.
        window = std::make_unique<frmOrbisk>(
            OrbiskContext{setup.space, {}, temp.file(QStringLiteral("orbisk")), std::move(ftp)});
        window->show();
    }

    frmOrbisk& w() { return *window; }

    // Server calls run off the window's thread and the window reports busy meanwhile. This spins
    // the event loop for up to 60 s and returns false if the window is still busy then.
    bool waitForServer() {
        return QTest::qWaitFor([this] { return !window->busy(); }, 60000);
    }
    void import() {
        window->Command2->click();
        ASSERT_TRUE(waitForServer());
    }
    // ClearAndSelect makes the row current and the only selection, which is what copy, delete and
    // the browser preview act on.
    void select(int row) { window->List1->setCurrentRow(row, QItemSelectionModel::ClearAndSelect); }
    void deleteSelected() {
        window->cmdDel->click();
        ASSERT_TRUE(waitForServer());
    }
    // List texts are full web addresses, not bare names, so tests compare them against address().
    QStringList entries() const {
        QStringList texts;
        for (int i = 0; i < window->List1->count(); ++i)
            texts << window->List1->item(i)->text();
        return texts;
    }
    // Uses the same space the window was given, so expected addresses match its account and web
    // base.
    QString address(const QString& name) const { return setup.space.entryAddress(name); }

    TempDir temp;
    ManagerSetup setup;
    std::unique_ptr<frmOrbisk> window;
};

// Writes a solid width×30 picture straight into the account folder on disk, bypassing FTP. The
// width lets the browser test tell which file it received.
QString put(const FtpServer& server, const QString& name, QColor color = Qt::red, int width = 40) {
    const QString path = server.file(kAccountFolder + name);
    EXPECT_TRUE(mevotest::savePicture(mevotest::solidImage(width, 30, color), path)) << name.toStdString();
    return path;
}

// Reads the account folder on disk, sorted by name, to see what a delete really did on the server
// side.
QStringList accountFiles(const FtpServer& server) {
    return QDir(server.file(kAccountFolder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs JavaScript in the page and waits for its answer.
QVariant evaluate(QWebEngineView* view, const QString& script) {
    // A shared pointer, because the callback may fire after a timeout has returned; it then writes
    // into storage that is still alive.
    auto answer = std::make_shared<std::optional<QVariant>>();
    view->page()->runJavaScript(script, [answer](const QVariant& value) { *answer = value; });
    (void)QTest::qWaitFor([&] { return answer->has_value(); }, 10000);
    // A script that never answers yields an invalid QVariant, which callers read as 0 or an empty
    // string.
    return answer->value_or(QVariant());
}

// Selects a row and waits until the browser has loaded the new page; the natural width
// of the picture it shows, or -1.
int selectAndWaitForPicture(Orbisk& o, int row) {
    // The spy exists before the selection, so a load that finishes during select() is still
    // counted.
    QSignalSpy loaded(o.w().Web, &QWebEngineView::loadFinished);
    o.select(row);
    if (!QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 20000))
        return -1;
    // The width is returned only when there is exactly one image and it has finished loading.
    // Otherwise the result is -1, so an extra or broken image fails the width check.
    return evaluate(o.w().Web, QStringLiteral("(document.images.length == 1 && document.images[0].complete)"
                                              " ? document.images[0].naturalWidth : -1"))
        .toInt();
}

TEST(Orbisk, ImportListsEveryPictureAsItsAddressAndDeleteRemovesItOnTheServer) {
    FtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    for (const char* name : {"a.jpg", "b.png", "c.bmp"})
        put(server, QString::fromLatin1(name));
    Orbisk o(hostedOf(server));
    frmOrbisk& w = o.w();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Mevo网络空间管理器2.0"));
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(w.lSt->text(), QStringLiteral("请先导入网络图片。"));
    EXPECT_TRUE(w.Command2->isEnabled());
    EXPECT_FALSE(w.cmdDel->isEnabled());
    EXPECT_FALSE(w.Command1->isEnabled());

    // The FTP folder wwwroot/RegUser/demo appears as /RegUser/demo/ because the web server's root
    // is wwwroot.
    const QString base = QStringLiteral("http://127.0.0.1:%1/RegUser/demo/").arg(server.httpPort());
    const QStringList all = {base + "a.jpg", base + "b.png", base + "c.bmp"};
    // A second import must replace the list, not append to it; the second round would show six
    // entries otherwise.
    for (int round = 0; round < 2; ++round) { // a second import lists each entry once
        o.import();
        EXPECT_EQ(o.entries(), all) << "round " << round;
        EXPECT_EQ(w.lSt->text(), QStringLiteral("文件数:3个。"));
        EXPECT_TRUE(w.cmdDel->isEnabled() && w.Command1->isEnabled());
    }

    // Nothing selected: copy gives an empty text, delete changes nothing.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // With no row selected, copying empties the clipboard rather than leaving "before" in it.
    w.Command1->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
    // The delete returns without starting a server call, since busy() is false right after the
    // click.
    w.cmdDel->click();
    EXPECT_FALSE(w.busy());
    EXPECT_EQ(o.entries(), all);
    EXPECT_EQ(w.lSt->text(), QStringLiteral("文件数:3个。"));
    EXPECT_EQ(accountFiles(server), (QStringList{"a.jpg", "b.png", "c.bmp"}));

    // Row 1 is b.png, so the clipboard gets its full web address.
    o.select(1);
    w.Command1->click();
    EXPECT_EQ(QApplication::clipboard()->text(), base + "b.png");
    o.deleteSelected();
    EXPECT_EQ(o.entries(), (QStringList{base + "a.jpg", base + "c.bmp"}));
    EXPECT_EQ(w.lSt->text(), QStringLiteral("文件数:2个。"));
    EXPECT_EQ(accountFiles(server), (QStringList{"a.jpg", "c.bmp"}));
    EXPECT_TRUE(w.cmdDel->isEnabled() && w.Command1->isEnabled());

    // Deleting row 0 twice empties the list. Afterwards copy and delete are disabled while import
    // stays enabled.
    for (int left = 1; left >= 0; --left) {
        o.select(0);
        o.deleteSelected();
        EXPECT_EQ(o.entries().size(), left);
    }
    EXPECT_EQ(w.lSt->text(), QStringLiteral("文件数:0个。"));
    EXPECT_FALSE(w.cmdDel->isEnabled());
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_TRUE(w.Command2->isEnabled());
    EXPECT_TRUE(accountFiles(server).isEmpty());
}

TEST(Orbisk, DotEntriesAreHiddenAndFoldersListedLikeFiles) {
    FtpServerOptions options;
    // listDots makes the server include "." and ".." in its listings. The window must drop them,
    // while the sub folder is listed like a file.
    options.listDots = true;
    FtpServer server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    put(server, QStringLiteral("x.jpg"));
    QDir().mkpath(server.file(kAccountFolder + "sub"));
    Orbisk o(hostedOf(server));
    o.import();
    EXPECT_EQ(o.entries(), (QStringList{o.address("sub"), o.address("x.jpg")}));
    EXPECT_EQ(o.w().lSt->text(), QStringLiteral("文件数:2个。"));
}

TEST(RemoteFolder, ListedNamesAndTheNamesADeleteMaySend) {
    const QStringList listed = {".",
                                "..",
                                "a.jpg",
                                "wwwroot/RegUser/demo/b.jpg",
                                QString::fromUtf8("c.jpg\0junk", 10),
                                "dir/",
                                "",
                                QString::fromUtf8("红色 包.png")};
    // Only the last path segment is kept, cut at a NUL. Dot entries, empty names and names ending
    // in a slash are dropped.
    EXPECT_EQ(entryNamesOf(listed),
              (QStringList{"a.jpg", "b.jpg", "c.jpg", QString::fromUtf8("红色 包.png")}));

    ManagerSpace space;
    space.webBase = "http://web:81";
    space.account = "demo";
    // entryName accepts only a plain file name directly under the account on this web base. Parent
    // references, subfolders, embedded line breaks, an empty name, another host or an account that
    // merely starts with "demo" all give nullopt.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"http://web:81/RegUser/demo/a.jpg", QString("a.jpg")},
        {"http://web:81/RegUser/demo/..", std::nullopt},
        {"http://web:81/RegUser/demo/../../TBImg/ver.ini", std::nullopt},
        {"http://web:81/RegUser/demo/sub/a.jpg", std::nullopt},
        {"http://web:81/RegUser/demo/a\r\nDELE b.jpg", std::nullopt},
        {"http://web:81/RegUser/demo/", std::nullopt},
        {"http://other/RegUser/demo/a.jpg", std::nullopt},
        {"http://web:81/RegUser/demox/a.jpg", std::nullopt},
    };
    for (const auto& [entry, name] : cases)
        EXPECT_EQ(space.entryName(entry), name) << entry.toStdString();
}

// A refused delete keeps the entry and says why.
TEST(Orbisk, ADeleteThatFailsKeepsTheEntryAndSaysSo) {
    struct Case {
        const char* what;
        QString permissions;
        QString name;
        bool removeFirst; // the file is gone from the server before the delete
    };
    // In pyftpdlib permissions "elr" allows listing and reading but not deleting. The second case
    // has full rights, but the file is removed on disk after the import, so the delete finds
    // nothing.
    const Case cases[] = {
        {"read-only login", "elr", "a.jpg", false},
        {"file already gone", "elradfmwMT", "a.jpg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServerOptions options;
        options.users = {mevotest::FtpUser{"tester", "t3st-pw", {}, c.permissions}};
        FtpServer server(options);
        ASSERT_TRUE(server.started()) << server.error().toStdString();
        const QString path = put(server, c.name);
        put(server, "other.jpg");
        Orbisk o(hostedOf(server));
        o.import();
        const QStringList listed = o.entries();
        ASSERT_EQ(listed, (QStringList{o.address(c.name), o.address("other.jpg")}));
        if (c.removeFirst)
            QFile::remove(path);
        o.select(0);
        o.deleteSelected();
        // The list is unchanged after the failed delete: the entry stays and keeps its place.
        EXPECT_EQ(o.entries(), listed);
        EXPECT_TRUE(o.w().lSt->text().startsWith(QStringLiteral("【错误提示】")))
            << o.w().lSt->text().toStdString();
        EXPECT_TRUE(o.w().lSt->text().endsWith(QStringLiteral("文件没有删除。")));
        // Both delete and import are enabled again, so the failure leaves the window usable.
        EXPECT_TRUE(o.w().cmdDel->isEnabled() && o.w().Command2->isEnabled());
        EXPECT_EQ(QFile::exists(path), !c.removeFirst);
    }
}

// Whatever keeps the server from answering, the window keeps answering while it waits and
// then says the server could not be reached, without the password.
TEST(Orbisk, AServerThatCannotBeReachedIsReportedNotShownAsAnEmptyFolder) {
    FtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    put(server, "a.jpg");
    // The silent server queues connections but never accepts them, so a client waits until its own
    // timeout.
    mevotest::SilentServer silent;
    const QString wrong = QStringLiteral("Wr0ng-Secret");
    struct Case {
        const char* what;
        Hosted hosted;
    };
    // Three ways to fail: no answer, a refused connection, and a rejected login. All three must
    // give the same message.
    const Case cases[] = {
        {"silent server",
         {QStringLiteral("127.0.0.1:%1").arg(silent.port()), "127.0.0.1:1", "tester", wrong}},
        {"nothing listening",
         {QStringLiteral("127.0.0.1:%1").arg(mevotest::unusedLoopbackPort()), "127.0.0.1:1", "tester",
          wrong}},
        {"wrong password", {hostedOf(server).ftpHost, hostedOf(server).webHost, server.user(), wrong}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Orbisk o(c.hosted);
        frmOrbisk& w = o.w();
        w.Command2->click();
        // Busy right after the click shows that the click returned before the server answered.
        ASSERT_TRUE(w.busy()) << "the call runs off the window's thread";
        EXPECT_FALSE(w.Command2->isEnabled());
        EXPECT_FALSE(w.cmdDel->isEnabled());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // The window goes on handling events meanwhile.
        bool ticked = false;
        // The timer fires only if the event loop keeps running while the call is pending.
        QTimer::singleShot(50, &w, [&] { ticked = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 5000));

        ASSERT_TRUE(o.waitForServer());
        EXPECT_EQ(w.lSt->text(), QStringLiteral("【错误提示】无法连接或登录网络空间服务器,没有导入文件。"));
        // The wrong password must not appear in the status text.
        EXPECT_FALSE(w.lSt->text().contains(wrong));
        EXPECT_EQ(w.List1->count(), 0);
        EXPECT_TRUE(w.Command2->isEnabled());
        EXPECT_FALSE(w.cmdDel->isEnabled() || w.Command1->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // Confirms the first case really reached the silent server, rather than failing for some other
    // reason.
    EXPECT_TRUE(silent.contacted());
}

TEST(Orbisk, ClosingWhileTheServerIsSilentDoesNotWaitForIt) {
    mevotest::SilentServer silent;
    FtpOptions patient;
    // A 120 s connect limit makes any wait for the call far longer than the 60 s allowed below.
    patient.connectTimeout = std::chrono::seconds(120);
    auto o = std::make_unique<Orbisk>(
        Hosted{QStringLiteral("127.0.0.1:%1").arg(silent.port()), "127.0.0.1:1", "tester", "pw"}, patient);
    o->w().Command2->click();
    // Waits until the connection sits in the silent server's backlog, so the call is really in
    // progress when the window closes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.contacted(); }, 10000));
    QElapsedTimer timer;
    timer.start();
    o->w().close();
    o.reset();
    // Closing and destroying the window must take well under the connect limit. The override
    // cursor must also be gone.
    EXPECT_LT(timer.elapsed(), 60000) << "the call was abandoned, not waited for";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Orbisk, ThePasswordComesFromTheKeyringBeforeTheSettings) {
    // Runs only when MEVO_EXPECT_KEYRING is "1", since the rest needs a working keyring.
    if (qEnvironmentVariable("MEVO_EXPECT_KEYRING") != QLatin1String("1"))
        GTEST_SKIP() << "no keyring in this run";
    FtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    put(server, "a.jpg");
    Hosted hosted = hostedOf(server);
    // The defaults file gets a wrong password, so a successful import proves the keyring value was
    // used.
    hosted.password = QStringLiteral("not-this-one");
    SecretStore keyring;
    ASSERT_TRUE(keyring.store(QStringLiteral("HostedFtpPassword"), server.password()));
    Orbisk o(hosted);
    o.import();
    // Cleared once the import is done, so the stored password does not remain for later runs.
    keyring.clear(QStringLiteral("HostedFtpPassword"));
    EXPECT_EQ(o.entries(), QStringList{o.address("a.jpg")});
}

// Selecting writes Temp.htm and the browser shows the picture the web server delivers,
// whatever the name holds; closing the window deletes the page.
TEST(Orbisk, TheSelectedPictureShowsInTheBrowserAndNoNameRunsAnything) {
    FtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    // The name carries quotes, an event-handler attribute, a tag and an ampersand. Written raw
    // into the page, it would add markup.
    const QString hostile = QStringLiteral("q\" onerror=\"document.title='pwned'\" <b>&%.png");
    const QStringList names = {QStringLiteral("red.png"), hostile, QString::fromUtf8("红色 包#?.png")};
    // Widths 40, 41 and 42 identify the three files.
    for (int i = 0; i < names.size(); ++i)
        put(server, names[i], Qt::red, 40 + i);
    Orbisk o(hostedOf(server));
    frmOrbisk& w = o.w();
    o.import();
    ASSERT_EQ(w.List1->count(), 3);

    for (int row = 0; row < 3; ++row) {
        const QString entry = w.List1->item(row)->text();
        // The listed address's last segment is looked up in names. red.png expects width 40 and
        // the hostile name 41.
        const int width = 40 + int(names.indexOf(entry.section('/', -1)));
        SCOPED_TRACE(entry.toStdString());
        EXPECT_EQ(selectAndWaitForPicture(o, row), width) << "the web server delivered this very file";
        EXPECT_EQ(w.lSt->text(), QStringLiteral("图片URL: ") + entry);
        ASSERT_TRUE(QFile::exists(w.tempPagePath()));
        // The image has only a src attribute and the body holds a single element, so nothing from
        // the name became markup. An unchanged title shows the handler never ran.
        EXPECT_EQ(evaluate(w.Web, "document.images[0].getAttributeNames().join(',')").toString(), "src");
        EXPECT_EQ(evaluate(w.Web, "document.body.getElementsByTagName('*').length").toInt(), 1);
        EXPECT_NE(evaluate(w.Web, "document.title").toString(), "pwned");
    }

    o.select(int(o.entries().indexOf(o.address(hostile))));
    QFile page(w.tempPagePath());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // Quotes, spaces, < and > and % are percent-encoded and & becomes &amp;. The page is one img
    // element followed by CRLF.
    EXPECT_EQ(page.readAll(),
              QStringLiteral("<img src=\"http://127.0.0.1:%1/RegUser/demo/"
                             "q%22%20onerror=%22document.title='pwned'%22%20%3Cb%3E&amp;%25.png\"></img>\r\n")
                  .arg(server.httpPort())
                  .toUtf8());
    page.close();

    // The picture is really on screen: a red pixel inside it.
    ASSERT_EQ(selectAndWaitForPicture(o, int(o.entries().indexOf(o.address("red.png")))), 40);
    QImage shown;
    (void)QTest::qWaitFor(
        [&] {
            shown = w.Web->grab().toImage();
            return shown.pixelColor(20, 20) == QColor(Qt::red);
        },
        10000);
    EXPECT_EQ(shown.pixelColor(20, 20), QColor(Qt::red));

    w.close();
    // Closing the window deletes the page it wrote.
    EXPECT_FALSE(QFile::exists(w.tempPagePath()));
}

TEST(Orbisk, APageThatCannotBeWrittenIsReportedAndNothingOldIsShown) {
    FtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    put(server, "a.jpg");
    Orbisk o(hostedOf(server));
    // A plain file where the window's folder should go makes the page write fail.
    o.temp.write("orbisk", "a file where the folder should be");
    o.import();
    const QUrl before = o.w().Web->url();
    o.select(0);
    EXPECT_TRUE(o.w().lSt->text().startsWith(QStringLiteral("【错误提示】无法写入")))
        << o.w().lSt->text().toStdString();
    // The browser keeps its previous URL instead of loading a stale page.
    EXPECT_EQ(o.w().Web->url(), before);
}

TEST(Orbisk, TheListAndBrowserFollowTheWindowAndATooSmallWindowKeepsTheirHeight) {
    Orbisk o(Hosted{"127.0.0.1:1", "127.0.0.1:1", "u", "p"});
    frmOrbisk& w = o.w();
    const auto sizeTo = [&](int width, int height) {
        w.resize(width, height);
        QCoreApplication::processEvents();
    };
    sizeTo(800, 600);
    const QRect outer = w.frameGeometry();
    const int listHeight = outer.height() - 43 - 40; // 645 and 600 twips
    EXPECT_EQ(w.List1->height(), listHeight);
    EXPECT_EQ(w.Web->height(), listHeight);
    // The width is computed in twips and then turned back into pixels. For an 800-pixel frame:
    // (12000 - 2915) / 15 ≈ 605.7, rounded to 606.
    EXPECT_EQ(w.Web->width(), qRound((outer.width() * 15 - 2715 - 200) / 15.0));
    EXPECT_EQ(w.List1->width(), 166);

    // At a height of 60 the computed list height would be negative, so the list and browser keep
    // their earlier height.
    sizeTo(700, 60);
    EXPECT_EQ(w.List1->height(), listHeight) << "a window too low keeps the list's height";
    EXPECT_EQ(w.Web->height(), listHeight);
    const int webWidth = w.Web->width();
    // The width still follows the frame here, using the same combined 2915-twip margin as above.
    EXPECT_EQ(webWidth, qRound((w.frameGeometry().width() * 15 - 2915) / 15.0));

    sizeTo(150, 500);
    // When narrow but tall enough, the list height still follows the frame minus the 83 pixels of
    // the two margins.
    EXPECT_EQ(w.List1->height(), w.frameGeometry().height() - 83);
    EXPECT_EQ(w.Web->width(), webWidth) << "too narrow: the width stays";
}

} // namespace
