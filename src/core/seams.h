#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QWidget;

namespace mevo {

// Message boxes and the input box. Titles default to the program's caption.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void error(QWidget* parent, const QString& text, const QString& title = {}) = 0;
    virtual bool question(QWidget* parent, const QString& text, const QString& title = {}) = 0;
    virtual void information(QWidget* parent, const QString& text, const QString& title = {}) = 0;
    // The typed text, or nothing when the user cancelled.
    virtual std::optional<QString> inputBox(QWidget* parent, const QString& prompt, const QString& title,
                                            const QString& defaultText = {}) = 0;
};

// Opens addresses, folders and files with the desktop's programs and starts programs.
// Arguments are handed over as arguments, never pasted into a command line.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool openUrl(const QUrl& url) = 0;
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

// Local time.
class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// The seams a window works through; every pointer is set.
struct Seams {
    Dialogs* dialogs = nullptr;
    Launcher* launcher = nullptr;
    Clock* clock = nullptr;
    Beeper* beeper = nullptr;
};

} // namespace mevo
