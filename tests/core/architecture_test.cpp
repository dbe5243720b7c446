// The floors of the source tree: which folder may include which, and that every settings
// key is spelled in one place only.

#include "core/settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <map>

namespace {

// Root of every scan, taken from the build-defined MEVO_SOURCE_DIR; all paths below are relative
// to it.
const QString kSource = QStringLiteral(MEVO_SOURCE_DIR);

// One scanned header or source file, read whole so the tests can search its text with regular
// expressions.
struct SourceFile {
    // First component of path, so a file at the root of the tree gets its own file name here and
    // matches no folder rule.
    QString folder; // the folder under src/
    QString path;   // relative to src/
    QString text;
};

// Walks every *.h and *.cpp file under kSource, subfolders included; a file that cannot be opened
// is skipped, so no test checks it.
QList<SourceFile> sourceFiles() {
    QList<SourceFile> files;
    QDirIterator it(kSource, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString relative = QDir(kSource).relativeFilePath(path);
        // A relative path such as "engine/resample.cpp" gives folder "engine"; the text is decoded
        // as UTF-8.
        files.append({relative.section(QLatin1Char('/'), 0, 0), relative, QString::fromUtf8(f.readAll())});
    }
    return files;
}

// Returns the first path component of each quoted include whose path starts with lowercase letters
// or underscores and a slash, so "core/settings.h" gives "core" while "engine_test_util.h", having
// no slash, gives nothing; MultilineOption makes ^ match at each line start, and the \s* parts
// accept indented and "# include" forms.
QStringList projectIncludes(const QString& text) {
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([a-z_]+)/"),
                                            QRegularExpression::MultilineOption);
    QStringList folders;
    for (auto m = include.globalMatch(text); m.hasNext();)
        folders << m.next().captured(1);
    return folders;
}

// Same line-by-line scan for angle-bracket includes, returning the whole name between the
// brackets, such as "QDir" or "QtWidgets/QWidget".
QStringList angleIncludes(const QString& text) {
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+<([^>]+)>"),
                                            QRegularExpression::MultilineOption);
    QStringList headers;
    for (auto m = include.globalMatch(text); m.hasNext();)
        headers << m.next().captured(1);
    return headers;
}

// Arrows that must never exist: a folder and the folders it may not include.
TEST(Architecture, NoArrowPointsUp) {
    // Keys are folders under the source root, values the folders whose headers they must not
    // include; a folder that is not a key, such as "app", is not checked at all.
    const std::map<QString, QStringList> never = {
        {QStringLiteral("core"),
         {"engine", "ftp", "batch", "app", "picturelist", "preview", "viewer", "shell", "look",
          "spacemanager", "cli"}},
        {QStringLiteral("engine"),
         {"ftp", "batch", "app", "picturelist", "preview", "viewer", "shell", "look", "spacemanager", "cli"}},
        {QStringLiteral("ftp"),
         {"engine", "batch", "app", "picturelist", "preview", "viewer", "shell", "look", "spacemanager",
          "cli"}},
        {QStringLiteral("batch"), {"app", "picturelist", "preview", "viewer", "look", "spacemanager", "cli"}},
        {QStringLiteral("picturelist"), {"app", "spacemanager", "cli"}},
        {QStringLiteral("preview"), {"app", "spacemanager", "cli"}},
        {QStringLiteral("viewer"), {"app", "spacemanager", "cli"}},
        {QStringLiteral("shell"), {"app", "spacemanager", "cli"}},
        {QStringLiteral("look"), {"app", "spacemanager", "cli"}},
        {QStringLiteral("cli"), {"app", "spacemanager", "picturelist", "preview", "viewer", "look"}},
        {QStringLiteral("spacemanager"), {"app", "engine", "cli"}},
    };
    // Counts the files that fell under a rule; the bound at the end fails the test if the scan
    // found too few files, where every check would otherwise pass without looking.
    int checked = 0;
    for (const SourceFile& f : sourceFiles()) {
        const auto rule = never.find(f.folder);
        if (rule == never.end())
            continue;
        // Each quoted include is checked on its own, so one file can report several forbidden
        // folders.
        for (const QString& included : projectIncludes(f.text))
            EXPECT_FALSE(rule->second.contains(included))
                << f.path.toStdString() << " includes a header of " << included.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

// The floors below the windows know no widget: none of their files includes a header of Qt's
// widget module.
TEST(Architecture, TheLowerFloorsKnowNoWidget) {
    // Each widget header is stored both bare and with the "QtWidgets/" prefix, matching either way
    // a file may spell the include.
    QSet<QString> widgetHeaders;
    // The macro may hold several directories separated by semicolons; only those ending in
    // QtWidgets are listed.
    for (const QString& dir : QStringLiteral(MEVO_QT_WIDGETS_INCLUDE_DIR).split(QLatin1Char(';'))) {
        if (!dir.endsWith(QLatin1String("QtWidgets")))
            continue;
        for (const QString& name : QDir(dir).entryList(QDir::Files))
            widgetHeaders << name << QStringLiteral("QtWidgets/") + name;
    }
    // Without this guard an empty set, for example from a wrong directory, would let the loop
    // below pass every file.
    ASSERT_TRUE(widgetHeaders.contains(QStringLiteral("QWidget")));
    const QStringList widgetFree = {"core", "engine", "ftp", "batch", "cli"};
    for (const SourceFile& f : sourceFiles()) {
        if (!widgetFree.contains(f.folder))
            continue;
        // The prefix test also catches the module header <QtWidgets> itself and any QtWidgets path
        // the folder listing lacked.
        for (const QString& header : angleIncludes(f.text))
            EXPECT_FALSE(widgetHeaders.contains(header) || header.startsWith(QLatin1String("QtWidgets")))
                << f.path.toStdString() << " includes <" << header.toStdString() << ">";
    }
}

// For every entry of the table, its key in double quotes must occur in core/settings.cpp and in no
// other file; a key quoted nowhere also fails, because the list is then empty.
TEST(Architecture, EverySettingsKeyIsSpelledInOneFile) {
    const QList<SourceFile> files = sourceFiles();
    for (const mevo::SettingEntry& entry : mevo::allSettings()) {
        // The surrounding quotes keep a key that is only part of a longer word or key from
        // counting as a match.
        const QString quoted = QLatin1Char('"') + QLatin1String(entry.key) + QLatin1Char('"');
        QStringList where;
        for (const SourceFile& f : files)
            if (f.text.contains(quoted))
                where << f.path;
        EXPECT_EQ(where, QStringList{QStringLiteral("core/settings.cpp")}) << entry.key;
    }
}

} // namespace
