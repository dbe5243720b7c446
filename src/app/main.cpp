#include "app/frm_main.h"
#include "app/qt_seams.h"
#include "app/single_instance.h"
#include "batch/profile.h"
#include "core/hosted_space.h"
#include "core/memory_arenas.h"
#include "core/program_folder.h"
#include "core/secret_store.h"
#include "core/settings_store.h"
#include "look/interface.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QScreen>
#include <curl/curl.h>

int main(int argc, char** argv) {
    mevo::useOneHeapForAllThreads();
    // libcurl is set up once here, before any transfer thread can do it lazily.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const auto curlCleanup = qScopeGuard([] { curl_global_cleanup(); });
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mevobatch"));
    mevo::useInterfaceFont();
    mevo::installQtTranslations(app);
    QApplication::setApplicationVersion(QStringLiteral("3.4"));

    const mevo::Seams seams = mevo::realSeams();
    // Pictures and folders to add ("Open with" in a file manager, or typed after the name).
    const QStringList paths = mevo::startPaths(QApplication::arguments().mid(1), QDir::currentPath());
    mevo::SingleInstance instance;
    if (!instance.acquire()) {
        // A start with files hands them to the window that runs; one without has nothing to do.
        if (!paths.isEmpty() && instance.handOver(paths))
            return 0;
        seams.dialogs->error(nullptr, mevo::kAlreadyRunning, mevo::kMainCaption);
        return 1;
    }

    mevo::ensureProgramFolder();
    mevo::installExampleProfiles(mevo::profileFolder(), mevo::exampleProfileFolder());
    mevo::SettingsStore settings;
    mevo::SecretStore secrets;
    mevo::AppState state;
    const mevo::HostedSpace hosted = mevo::loadHostedSpace(settings);

    mevo::frmMain window(mevo::MainContext{state, settings, secrets, seams, hosted});
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - window.rect().center());
    }
    window.show();
    QObject::connect(&instance, &mevo::SingleInstance::pathsReceived, &window,
                     &mevo::frmMain::takeLaterStartPaths);
    window.openPaths(paths);
    return QApplication::exec();
}
