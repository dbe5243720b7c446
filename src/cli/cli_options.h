#pragma once

#include "batch/output_name.h"
#include "batch/output_settings.h"
#include "batch/upload.h"
#include "engine/render_settings.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mevo {

class SettingsStore;

// The own server named on the command line or kept in the settings (the password is looked
// up later: from MEVOBATCH_FTP_PASSWORD or the keyring, never from a flag).
struct CliServer {
    QString ftpName;
    QString ftpUser;
    QString ftpDir;   // web root and picture folder together, as the network settings keep it
    QString httpBase; // empty: "http://" and the address after its "ftp://"
};

struct CliOptions {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;

    QStringList paths;
    QString outputDir;
    // The run's format: output.format when given (-f or the stored setting), else JPEG.
    OutputFormat format = OutputFormat::Jpg;
    int quality = 100;
    OutputSettings output;
    bool renameOn = true;
    QString prefix = QStringLiteral("R8P_");
    // The size as given, for the checks before a run; render.size holds it as numbers.
    QString widthText = QStringLiteral("600");
    QString heightText = QStringLiteral("0");
    RenderSettings render;

    bool upload = false;
    // Flags that change the upload target; the rest comes from the settings.
    std::optional<QString> ftpUrl, ftpUser, ftpDir, httpBase;

    int jobs = 0;
    bool quiet = false;

    // Options of the settings store that shape ErrorLog.txt and PicURL.htm.
    int bSaveErr = 1;
    int bShowURL = 1;
    int bShowURLPic = 1;
};

struct ParsedCommandLine {
    CliOptions options;
    QString error; // a usage error: exit status 2
};

// Reads the arguments (without the program name) over the defaults of the settings store
// and of the main window's initial state.
ParsedCommandLine parseCommandLine(const QStringList& arguments, const SettingsStore& settings,
                                   const QString& programFolder);

QString cliUsage();

} // namespace mevo
