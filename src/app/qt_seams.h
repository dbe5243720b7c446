#pragma once

#include "core/seams.h"

namespace mevo {

// The widget implementations of the seams: Qt message boxes, xdg-open through
// QDesktopServices, detached processes, the application's beep.
class QtDialogs : public Dialogs {
public:
    void error(QWidget* parent, const QString& text, const QString& title = {}) override;
    bool question(QWidget* parent, const QString& text, const QString& title = {}) override;
    void information(QWidget* parent, const QString& text, const QString& title = {}) override;
    std::optional<QString> inputBox(QWidget* parent, const QString& prompt, const QString& title,
                                    const QString& defaultText = {}) override;
};

// Writes every box to a file instead of showing it and gives the default answer (No,
// cancelled). Chosen when MEVOBATCH_DIALOG_LOG names a file: lets scripts and tests run
// the real program without a person to close its boxes.
class LoggingDialogs : public Dialogs {
public:
    explicit LoggingDialogs(QString logFile) : logFile_(std::move(logFile)) {}
    void error(QWidget* parent, const QString& text, const QString& title = {}) override;
    bool question(QWidget* parent, const QString& text, const QString& title = {}) override;
    void information(QWidget* parent, const QString& text, const QString& title = {}) override;
    std::optional<QString> inputBox(QWidget* parent, const QString& prompt, const QString& title,
                                    const QString& defaultText = {}) override;

private:
    void log(const char* kind, const QString& title, const QString& text);
    QString logFile_;
};

class DesktopLauncher : public Launcher {
public:
    bool openUrl(const QUrl& url) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
};

class SystemBeeper : public Beeper {
public:
    void beep() override;
};

// The program's real seams (logging dialogs when MEVOBATCH_DIALOG_LOG is set).
Seams realSeams();

} // namespace mevo
