#pragma once

#include <QString>
#include <QStringList>

namespace mevo {

struct Intake {
    QStringList entries; // the picture list, in order, without duplicates
    QStringList missing; // paths that are neither a file nor a folder
};

// Builds the picture list from command-line paths. A file is listed as given (made
// absolute). A folder adds its plain, visible files whose names end in jpg, bmp, gif or png
// (any case), in the order the file system lists them, without descending into
// sub-folders, as "添加文件夹" does. A path already in the list is not added again.
Intake collectPictures(const QStringList& paths);

} // namespace mevo
