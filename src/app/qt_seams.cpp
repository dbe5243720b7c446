/*
 * Implements the dialog, launcher and beeper seams. QtDialogs shows real Qt message and input
 * boxes. LoggingDialogs appends one tab-separated line per box to a file and returns the negative
 * answer. realSeams hands out function-local static instances and picks the logging dialogs
 * whenever MEVOBATCH_DIALOG_LOG is set. Every box gets its title through titleOr, so an empty
 * title falls back to the parent window's title or the application's display name.
 */
#include "app/qt_seams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QWidget>

namespace mevo {

namespace {

QString titleOr(const QString& title, QWidget* parent) {
    if (!title.isEmpty())
        return title;
    // window() is the parent's top-level widget, which may be the parent itself.
    if (parent && parent->window())
        return parent->window()->windowTitle();
    return QApplication::applicationDisplayName();
}

} // namespace

void QtDialogs::error(QWidget* parent, const QString& text, const QString& title) {
    QMessageBox::critical(parent, titleOr(title, parent), text);
}

bool QtDialogs::question(QWidget* parent, const QString& text, const QString& title) {
    // Yes is the default button; any other result, including closing the box, counts as No.
    return QMessageBox::question(parent, titleOr(title, parent), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

void QtDialogs::information(QWidget* parent, const QString& text, const QString& title) {
    QMessageBox::information(parent, titleOr(title, parent), text);
}

std::optional<QString> QtDialogs::inputBox(QWidget* parent, const QString& prompt, const QString& title,
                                           const QString& defaultText) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, titleOr(title, parent), prompt, QLineEdit::Normal, defaultText, &ok);
    // ok is false only on cancel, so an accepted empty text still yields a value while cancel
    // yields nothing.
    if (!ok)
        return std::nullopt;
    return text;
}

void LoggingDialogs::log(const char* kind, const QString& title, const QString& text) {
    QFile f(logFile_);
    // A file that cannot be opened drops the entry silently; the caller still gets its default
    // answer.
    if (!f.open(QIODevice::Append))
        return;
    QString flat = text;
    // Escaping CR and LF keeps each box on one line. For example, a text "a", newline, "b" is
    // written as a, backslash, n, b.
    flat.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    f.write(QStringLiteral("%1\t%2\t%3\n").arg(QLatin1String(kind), title, flat).toUtf8());
}

void LoggingDialogs::error(QWidget* parent, const QString& text, const QString& title) {
    log("error", titleOr(title, parent), text);
}

bool LoggingDialogs::question(QWidget* parent, const QString& text, const QString& title) {
    log("question", titleOr(title, parent), text);
    return false;
}

void LoggingDialogs::information(QWidget* parent, const QString& text, const QString& title) {
    log("information", titleOr(title, parent), text);
}

std::optional<QString> LoggingDialogs::inputBox(QWidget* parent, const QString& prompt, const QString& title,
                                                const QString&) {
    log("input", titleOr(title, parent), prompt);
    return std::nullopt;
}

bool DesktopLauncher::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool DesktopLauncher::startProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

void SystemBeeper::beep() {
    QApplication::beep();
}

Seams realSeams() {
    static QtDialogs qtDialogs;
    // The statics are built on the first call, so the log file name is read only then. The choice
    // at the next step is evaluated again on every call.
    static LoggingDialogs loggingDialogs(qEnvironmentVariable("MEVOBATCH_DIALOG_LOG"));
    static DesktopLauncher launcher;
    static SystemClock clock;
    static SystemBeeper beeper;
    Seams s;
    s.dialogs = qEnvironmentVariableIsSet("MEVOBATCH_DIALOG_LOG") ? static_cast<Dialogs*>(&loggingDialogs)
                                                                  : static_cast<Dialogs*>(&qtDialogs);
    s.launcher = &launcher;
    s.clock = &clock;
    s.beeper = &beeper;
    return s;
}

} // namespace mevo
