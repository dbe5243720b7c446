#pragma once

#include <QString>

class QWidget;

namespace mevo {

class Dialogs;
class Launcher;

// Opens a web address (http, https) or a local page in the desktop's default browser.
// Anything that is not such an address is taken as a local file path. A failure has no
// effect and is not reported.
void OpenWebPage(Launcher& launcher, const QString& address);

// The Windows programs the main program starts, on this desktop: "explorer.exe" opens the
// argument (a folder) in the file manager, "notepad.exe" (with or without the system
// folder in front) opens the argument (a file) in the default text editor. Any other
// program is started by name with the argument as its single argument. A failure has no
// effect and is not reported.
void RunWindowsProgram(Launcher& launcher, const QString& program, const QString& argument);

// The companion programs live beside mevobatch (QCoreApplication::applicationDirPath()
// unless a folder is given).
QString companionProgramPath(const QString& name, const QString& programDir = {});

// "格式转换": starts Vexmo without arguments; when it cannot be started nothing is shown.
void StartFormatConverter(Launcher& launcher, const QString& programDir = {});

// "空间管理": starts Orbisk without arguments. A missing program file gets the error box
// "加载程序过程中发生错误！"; a failure to start is not reported.
void StartSpaceManager(Launcher& launcher, Dialogs& dialogs, QWidget* parent, const QString& programDir = {});

inline const QString kSpaceManagerMissing = QStringLiteral("加载程序过程中发生错误！");

} // namespace mevo
