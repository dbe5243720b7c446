#pragma once

// The independent readers and writers the format tests check against: ImageMagick, Pillow,
// dwebp, ExifTool (scripts/install-deps installs them).

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace enginetest {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The program's full path, empty when it is not installed.
inline QString tool(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

inline ToolRun runTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    ToolRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Runs a Python program with Pillow (Debian python3-pil) on the arguments.
inline ToolRun runPython(const char* program, const QStringList& arguments) {
    return runTool(QStringLiteral("/usr/bin/python3"),
                   QStringList{QStringLiteral("-c"), QString::fromUtf8(program)} + arguments);
}

// ImageMagick's conversion of `input` to sRGB through its embedded profile, read back as
// 8-bit pixels (a PPM holds no colour chunks of its own).
inline QImage imageMagickToSrgb(const QString& input, const QString& srgbIcc, const QString& scratchPpm) {
    const ToolRun r = runTool(tool(QStringLiteral("convert")),
                              {input, QStringLiteral("-profile"), srgbIcc, QStringLiteral("-depth"),
                               QStringLiteral("8"), QStringLiteral("ppm:") + scratchPpm});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QImage(scratchPpm).convertToFormat(QImage::Format_RGB32);
}

} // namespace enginetest
