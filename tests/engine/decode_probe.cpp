// Decodes every file named on the command line (or listed, one per line, in a file given
// with --list) and prints one line per file: the path, then "load WxH <hash of the pixels>"
// or "refuse <error number>". A test runs it under different MALLOC_PERTURB_ values:
// pixels that depend on uninitialised memory change the hash.

#include "engine/picture_decoder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList paths = app.arguments().mid(1);
    if (paths.size() == 2 && paths[0] == QLatin1String("--list")) {
        QFile list(paths[1]);
        if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
            return 2;
        paths = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QTextStream out(stdout);
    for (const QString& path : paths) {
        const mevo::DecodedPicture d = mevo::decodePictureFile(path);
        out << path << '\t';
        if (d.error != mevo::LoadError::None) {
            out << "refuse " << static_cast<int>(d.error) << '\n';
            continue;
        }
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (int y = 0; y < d.image.height(); ++y)
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(d.image.constScanLine(y)),
                                        qsizetype(d.image.width()) * 4));
        out << "load " << d.image.width() << 'x' << d.image.height() << ' ' << hash.result().toHex() << '\n';
    }
    return 0;
}
