#pragma once

// Helpers shared by the engine tests.

#include "engine/loadfit.h"
#include "engine/render_settings.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <string>

namespace enginetest {

// The smallest rectangle holding every pixel that differs from `background` by more than
// `tolerance` in some colour channel; empty when there is none.
inline QRect inkBounds(const QImage& image, QRgb background, int tolerance = 0) {
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(background)) > tolerance ||
                std::abs(qGreen(p) - qGreen(background)) > tolerance ||
                std::abs(qBlue(p) - qBlue(background)) > tolerance) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// LoadAndFit with the size boxes' texts, parsed as the window parses them.
inline mevo::LoadResult loadFit(const QString& path, const QString& widthText, const QString& heightText,
                                bool resize) {
    mevo::RenderSettings settings;
    settings.resize = resize;
    settings.size = mevo::parseTargetSize(widthText, heightText);
    return mevo::LoadAndFit(path, settings);
}

// The JPEG with an APP1 Exif segment carrying the orientation tag, put right after SOI.
inline QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
    // Big-endian TIFF: header, IFD0 at offset 8 with one entry (0x0112, SHORT, 1, value).
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2);
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8);
    tiff += char(0), tiff += char(orientation), tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8), segment += char(length & 0xFF);
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

// The benchmark photo corpus that bench/corpus/make-corpus.sh builds: MEVO_CORPUS_DIR, else
// build/corpus in the source tree.
inline QString corpusDir() {
    const QString env = qEnvironmentVariable("MEVO_CORPUS_DIR");
    return env.isEmpty() ? QStringLiteral(MEVO_DEFAULT_CORPUS_DIR) : env;
}

// Why a test that needs corpus files skipped, with the command that builds them.
inline std::string noCorpusMessage(const char* what) {
    const QString dir = corpusDir();
    return QStringLiteral("no corpus %1 in %2; build the corpus with: bench/corpus/make-corpus.sh %2 "
                          "(or set MEVO_CORPUS_DIR to one)")
        .arg(QLatin1String(what), dir)
        .toStdString();
}

} // namespace enginetest
