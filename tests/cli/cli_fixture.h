/*
 * Sets up each CLI test in its own temporary folder and runs the built mevobatch-cli there as a
 * child process. SetUp makes the settings folder and the program folder, writeSettings fills the
 * settings file, and picture saves source pictures into any subfolder. cli and startCli then run
 * the program with an environment that points it at these folders. cli waits for the end and
 * returns the exit code with both output streams as text, and sourcesInOrder reads back from the
 * standard error text the order in which the run took its sources.
 */
#pragma once

// Runs the real mevobatch-cli in a child process with its own settings file and program folder.

#include "support/pictures.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file reads as no bytes
// instead of stopping the test.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct CliResult {
    // -1 stands for a process that did not end normally or was never started.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real mevobatch-cli with its own settings file, program folder and no keyring.
class CliTest : public ::testing::Test {
protected:
    mevotest::TempDir dir;

    // Every test starts with an empty settings folder and an empty program folder.
    void SetUp() override {
        dir.mkdir(QStringLiteral("config/mevobatch"));
        dir.mkdir(QStringLiteral("home/zp"));
    }

    void writeSettings(const QByteArray& ini) {
        dir.write(QStringLiteral("config/mevobatch/mevobatch.ini"), ini);
    }

    void startCli(QProcess& p, const QStringList& arguments, const QStringList& extraEnvironment = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        env.insert(QStringLiteral("MEVOBATCH_HOME"), dir.file(QStringLiteral("home")));
        // A bus address at a path that does not exist, together with removing XDG_RUNTIME_DIR,
        // leaves the program no session bus to reach.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent/mevo-bus"));
        // Removed, so a password reaches the program only when a test passes it in
        // extraEnvironment.
        env.remove(QStringLiteral("MEVOBATCH_FTP_PASSWORD"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        // Each entry is split at its first '=': "A=b=c" sets A to "b=c".
        for (const QString& kv : extraEnvironment)
            env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MEVOBATCH_CLI), arguments);
    }

    CliResult cli(const QStringList& arguments, const QStringList& extraEnvironment = {}) {
        QProcess p;
        startCli(p, arguments, extraEnvironment);
        // Waits up to 120 s; after a crash the exit code is reported as -1.
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // Creates the picture's folders first and saves at quality 92 where the format takes one.
    QString picture(const QString& relative, const QImage& image) {
        const QString path = dir.file(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(mevotest::savePicture(image, path, 92)) << relative.toStdString();
        return path;
    }

    // The sources in the order the run took them, from its plain progress lines.
    static QStringList sourcesInOrder(const QString& stderrText) {
        QStringList sources;
        // Matches one progress line such as 进度:3/4 followed by a source path and an arrow,
        // capturing the path; MultilineOption lets ^ and $ match at every line of the text.
        static const QRegularExpression line(QStringLiteral("^进度:\\d+/\\d+ (.*) -> .*$"),
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(stderrText); it.hasNext();)
            sources << it.next().captured(1);
        return sources;
    }
};

} // namespace
