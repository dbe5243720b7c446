#include "core/settings_store.h"
#include "spacemanager/frm_orbisk.h"
#include "spacemanager/manager_setup.h"

#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <curl/curl.h>
#include <unistd.h>

namespace {

// The embedded browser's sandbox refuses to start for root and takes the whole program down
// with it; the user is told instead.
bool browserRefusesToStart() {
    return ::geteuid() == 0 && qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") == 0 &&
           !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
}

} // namespace

// Orbisk takes no arguments: everything it needs comes from mevobatch's settings file and
// the keyring.
int main(int argc, char** argv) {
    // libcurl is set up once here, before a worker thread could do it lazily.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const auto curlCleanup = qScopeGuard([] { curl_global_cleanup(); });
    // The embedded browser needs this before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orbisk"));
    QApplication::setApplicationVersion(QStringLiteral("2.0"));

    if (browserRefusesToStart()) {
        QMessageBox::critical(nullptr, mevo::kOrbiskCaption,
                              QStringLiteral("本程序的内置浏览器不能以root用户运行,请以普通用户身份启动。"));
        return 1;
    }

    const mevo::SettingsStore settings;
    const mevo::ManagerSetup setup = mevo::loadManagerSetup(settings);
    mevo::frmOrbisk window(mevo::OrbiskContext{setup.space, setup.startPage, mevo::orbiskFolder(), {}});
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - window.rect().center());
    }
    window.show();
    return QApplication::exec();
}
