#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mevo {

// How the wallpaper covers the desktop; the values are those of the viewer's menu entries.
enum class WallpaperMode { Tile = 0, Stretch = 1, Centre = 2 };
std::optional<WallpaperMode> wallpaperModeFromIndex(int mode);

// The desktops whose wallpaper setting is known; Other goes through the desktop portal.
enum class DesktopKind { Gnome, Cinnamon, Mate, Xfce, Plasma, Other };

// The desktop named by a value of XDG_CURRENT_DESKTOP (a colon-separated list, the first
// known name wins).
DesktopKind desktopFromName(const QString& xdgCurrentDesktop);
// The desktop the user runs, from the environment.
DesktopKind currentDesktop();

// The values of each desktop's setting for a mode.
QString gsettingsPictureOption(WallpaperMode mode); // GNOME, Cinnamon, MATE
int xfceImageStyle(WallpaperMode mode);
int plasmaFillMode(WallpaperMode mode);

// xfconf-query's arguments that list the properties of the desktop channel.
QStringList xfceListArguments();
// One argument list per property to set: every ".../last-image" under /backdrop gets the
// file and every ".../image-style" the mode, whatever the monitors are called.
QList<QStringList> xfceSetArguments(const QStringList& properties, const QString& file, WallpaperMode mode);

// The Plasma shell script that gives every desktop the picture wallpaper with this file
// and fill mode. The file's address is written as a string literal in which every
// character that could end or escape it is a \u escape.
QString plasmaScript(const QString& file, WallpaperMode mode);

struct WallpaperOutcome {
    bool ok = false;
    QString reason; // what went wrong, in words, when not ok
};

// Makes the file the wallpaper of the desktop, as that desktop keeps it across logins.
// Waits for the desktop's answer (bounded); run it off the window's thread.
WallpaperOutcome setDesktopWallpaper(DesktopKind desktop, const QString& file, WallpaperMode mode);

// The copies of pictures made for the wallpaper: SWPIC-<n>.bmp in the program folder, a new
// name for each, since desktops may keep showing a file of the same name that was
// replaced.
QString nextWallpaperCopy(const QString& folder);
// Removes the copies made before `current` (a path nextWallpaperCopy gave).
void removeEarlierWallpaperCopies(const QString& folder, const QString& current);

} // namespace mevo
