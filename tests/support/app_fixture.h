#pragma once

// A main window over a private program folder and settings file, with recording seams.
// Header-only so that only tests that link mevo_app include it.

#include "app/frm_main.h"
#include "core/app_state.h"
#include "core/hosted_space.h"
#include "core/secret_store.h"
#include "core/settings_store.h"
#include "support/recording_seams.h"
#include "support/temp_dir.h"

#include <QDir>
#include <memory>

namespace mevotest {

class AppFixture {
public:
    AppFixture()
        : home_("MEVOBATCH_HOME", temp.file(QStringLiteral("home")).toUtf8()),
          settings(temp.file(QStringLiteral("config/mevobatch.ini"))) {
        for (const char* sub : {"bk", "sy", "zp", "user"})
            QDir().mkpath(programFolder() + QLatin1Char('/') + QLatin1String(sub));
        hosted.HostedFtpHost = QStringLiteral("127.0.0.1:2121");
        hosted.HostedWebHost = QStringLiteral("127.0.0.1:8021");
        hosted.HostedFtpUser = QStringLiteral("mevo");
        hosted.HostedFtpPassword = QStringLiteral("mv2009");
        hosted.HostedAccount = QStringLiteral("demo");
    }

    QString programFolder() const { return temp.file(QStringLiteral("home")); }

    mevo::Seams seams() { return {&dialogs, &launcher, &clock, &beeper}; }

    // Creates the main window (running its load step); call after preparing files and settings.
    mevo::frmMain& window() {
        if (!window_)
            window_ =
                std::make_unique<mevo::frmMain>(mevo::MainContext{state, settings, secrets, seams(), hosted});
        return *window_;
    }

    TempDir temp;

private:
    ScopedEnv home_;

public:
    mevo::SettingsStore settings;
    mevo::SecretStore secrets;
    mevo::AppState state;
    mevo::HostedSpace hosted;
    RecordingDialogs dialogs;
    RecordingLauncher launcher;
    FixedClock clock;
    CountingBeeper beeper;

private:
    std::unique_ptr<mevo::frmMain> window_;
};

} // namespace mevotest
