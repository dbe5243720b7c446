#pragma once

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

} // namespace mevo
