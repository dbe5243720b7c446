#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mevo {

// The extension rule of the picture list: the name's last three characters are jpg, bmp,
// gif or png in any case (so "scanjpg" passes and "photo.jpeg" does not).
bool hasPictureExtension(const QString& name);

// The candidates of "添加文件夹": every plain, visible file of the folder whose name passes
// the extension rule, as folder + "/" + name, by name regardless of case (as a file manager
// shows the folder). Empty when the folder cannot be read. The window and mevobatch-cli both
// list folders through this, so one folder gives the same numbering in both.
QStringList picturesInFolder(const QString& folder);

// A picture found below a folder, and the folder it lies in relative to the folder that was
// added: "" for the added folder itself, "鞋/红色" for <added>/鞋/红色/01.jpg.
struct FolderPicture {
    QString path;
    QString relativeFolder;

    bool operator==(const FolderPicture&) const = default;
};

// "添加文件夹" with its subfolders: the folder's own pictures (picturesInFolder's order), then
// each visible subfolder's, the subfolders by name regardless of case, each one whole before
// the next. A folder reached a second time through a link is not read again. `folders`, when
// given, receives every folder read, the added one first.
QList<FolderPicture> picturesInFolderTree(const QString& folder, QStringList* folders = nullptr);

} // namespace mevo
