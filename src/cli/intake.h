#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mevo {

// What a folder named on the command line gave.
struct FolderIntake {
    QString folder;
    int added = 0;   // pictures listed from it
    int skipped = 0; // entries passed over: other extensions, hidden files, sub-folders (without -r)
};

struct Intake {
    QStringList entries;         // the picture list, in order, without duplicates
    QStringList relativeFolders; // each entry's folder below the folder it came from ("" for most)
    QStringList missing;         // paths that are neither a file nor a folder
    QList<FolderIntake> folders;
};

// Builds the picture list from command-line paths. A file is listed as given (made
// absolute). A folder adds what "添加文件夹" adds, in the same order (picturesInFolder): its
// plain, visible files whose names end in jpg, bmp, gif or png, by name; with `recursive`
// the pictures of its subfolders follow, as "包括子文件夹" adds them (picturesInFolderTree).
// A path already in the list is not added again.
Intake collectPictures(const QStringList& paths, bool recursive = false);

} // namespace mevo
