// The public picture suites of tests/data against their expect.tsv tables, and decoding
// that never depends on uninitialised memory.

#include "engine/picture_decoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {

const QString kSuites = QStringLiteral(MEVO_TESTSUITES_DIR);

struct Expectation {
    QString file;
    QString verdict; // load, refuse or either
    QSize size;      // for load
};

const QStringList kPictureNames = {"*.png", "*.bmp", "*.gif", "*.jpg", "*.jpeg"};

// expect.tsv: file <TAB> load|refuse|either [<TAB> WxH [<TAB> note]]; '#' starts a comment.
QList<Expectation> readExpectations(const QString& suite) {
    QList<Expectation> rows;
    QFile f(kSuites + QLatin1Char('/') + suite + QStringLiteral("/expect.tsv"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cols = line.split(QLatin1Char('\t'));
        if (cols.size() < 2)
            continue;
        Expectation e{cols[0], cols[1].trimmed(), {}};
        if (e.verdict == QLatin1String("load") && cols.size() > 2) {
            const QStringList wh = cols[2].split(QLatin1Char('x'));
            if (wh.size() == 2)
                e.size = QSize(wh[0].toInt(), wh[1].toInt());
        }
        rows << e;
    }
    return rows;
}

TEST(Suites, EveryFileLoadsOrIsRefusedAsExpected) {
    int checked = 0;
    for (const QString suite : {"pngsuite", "bmpsuite", "gif", "jpeg"}) {
        const QList<Expectation> rows = readExpectations(suite);
        ASSERT_FALSE(rows.isEmpty()) << "no expect.tsv for " << suite.toStdString();
        // Every picture of the suite has a row, and every row names a file that is there: a
        // missing file would pass as "refused".
        const QString root = kSuites + QLatin1Char('/') + suite + QLatin1Char('/');
        QStringList listed, present;
        for (const Expectation& e : rows)
            listed << e.file;
        QDirIterator it(root, kPictureNames, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            present << it.next().mid(root.size());
        listed.sort();
        present.sort();
        EXPECT_EQ(listed, present) << suite.toStdString();
        for (const Expectation& e : rows) {
            const QString path = root + e.file;
            SCOPED_TRACE((suite + QLatin1Char('/') + e.file).toStdString());
            const mevo::DecodedPicture d = mevo::decodePictureFile(path);
            if (e.verdict == QLatin1String("load")) {
                EXPECT_EQ(d.error, mevo::LoadError::None);
                EXPECT_EQ(d.image.size(), e.size);
                EXPECT_EQ(d.sourceSize, e.size);
            } else if (e.verdict == QLatin1String("refuse")) {
                EXPECT_NE(d.error, mevo::LoadError::None);
                EXPECT_TRUE(d.image.isNull());
            } else {
                EXPECT_EQ(d.error == mevo::LoadError::None, !d.image.isNull());
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 380);
}

// Qt 6.4 garbles 16-bit RGB with a transparent colour (rows shifted, a quarter of each
// uninitialised). The suite holds the same picture stored with a palette: its transparent
// area and colours must match, up to the palette's quantisation (one near-white pixel is
// transparent only in the palette version; colours differ by up to 50).
TEST(Suites, SixteenBitPngWithTransparentColourMatchesItsPaletteTwin) {
    for (const char* prefix : {"tbbn", "tbgn"}) {
        const auto deep = mevo::decodePictureFile(kSuites + "/pngsuite/" + prefix + "2c16.png");
        const auto palette = mevo::decodePictureFile(kSuites + "/pngsuite/" + prefix + "3p08.png");
        ASSERT_EQ(deep.error, mevo::LoadError::None) << prefix;
        ASSERT_EQ(palette.error, mevo::LoadError::None) << prefix;
        int alphaMismatches = 0, worst = 0, transparent = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb a = deep.image.pixel(x, y), b = palette.image.pixel(x, y);
                transparent += qAlpha(a) == 0;
                if (qAlpha(a) != qAlpha(b))
                    ++alphaMismatches;
                else if (qAlpha(a) != 0)
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_GT(transparent, 100) << prefix;
        EXPECT_LE(alphaMismatches, 1) << prefix;
        EXPECT_LE(worst, 50) << prefix;
    }
}

// Decodes every suite file in a child process twice, with glibc filling fresh heap memory
// with two different bytes: any pixel taken from uninitialised memory changes a hash.
TEST(Suites, DecodedPixelsDoNotDependOnUninitialisedMemory) {
    // CTest names the probe; run by hand, the test finds it beside itself.
    QString probe = qEnvironmentVariable("MEVO_DECODE_PROBE");
    if (probe.isEmpty())
        probe = QCoreApplication::applicationDirPath() + QStringLiteral("/engine_decode_probe");
    ASSERT_TRUE(QFile::exists(probe)) << probe.toStdString();
    QTemporaryFile list;
    ASSERT_TRUE(list.open());
    int files = 0;
    QDirIterator it(kSuites, kPictureNames, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        list.write(it.next().toUtf8() + '\n');
        ++files;
    }
    list.flush();
    ASSERT_GT(files, 380);

    auto run = [&](const char* perturb) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MALLOC_PERTURB_"), QString::fromLatin1(perturb));
        p.setProcessEnvironment(env);
        p.start(probe, {QStringLiteral("--list"), list.fileName()});
        EXPECT_TRUE(p.waitForFinished(300000));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const QStringList first = run("85"), second = run("170");
    ASSERT_EQ(first.size(), files);
    ASSERT_EQ(second.size(), files);
    for (int i = 0; i < files; ++i)
        EXPECT_EQ(first[i], second[i]);
}

} // namespace
