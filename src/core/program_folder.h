#pragma once

#include <QString>

namespace mevo {

// The program's own writable folder: $MEVOBATCH_HOME when set, else
// $XDG_DATA_HOME/mevobatch. It holds bk (borders), sy (watermarks), zp (default
// output), user (dropped pictures) and a few temporary files.
QString programFolder();

// Creates the program folder with bk, sy, zp and user. The sample borders and
// watermarks are copied into bk and sy the first time only, so that a sample the user
// deleted stays deleted. Returns false when the folder could not be made.
bool ensureProgramFolder();

// The folder of the shipped resources (sample borders and watermarks, hosted-space.ini):
// $MEVOBATCH_RESOURCES when set, else ../share/mevobatch beside the program, else the
// source tree's resources folder.
QString resourceFolder();

} // namespace mevo
