#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStyle>

#include <functional>

namespace AppIcons {

// The picture of every command, in one table: the name of the desktop icon theme's picture where the
// freedesktop icon naming list has one for the command's meaning (empty where it has none), and
// the program's own picture, drawn for it (src/gui/pictures/NAME.svg). The theme's picture is taken when
// the desktop's theme has it, else the program's own; never a picture meant for something else.
struct CommandPicture {
    const char* command;   // the action's object name
    const char* themeName; // empty: no standard name for this meaning
    const char* picture;   // the program's own picture
};
const QList<CommandPicture>& CommandPictures();

// The program's own picture `picture`: drawn at the sizes it was rendered at when the program was built
// (kept as PNG files, read with the PNG reader alone) and from its SVG at larger sizes.
QIcon OwnPicture(const QString& picture);
// The sizes the program's own pictures were rendered at.
inline constexpr int kRenderedSizes[] = {16, 24, 32, 48};
// The resource of the picture `picture` rendered at `size` pixels, and of its SVG.
QString RenderedPicturePath(const QString& picture, int size);
QString ScalablePicturePath(const QString& picture);

// The picture of the command named `actionName` as the table says (null for a command without one).
// Looked up when it is first drawn or measured (see `Deferred`).
QIcon ForAction(const QString& actionName);
// An icon that `make` makes when the icon is first drawn or measured: the theme lookup and the decoding
// of the pictures wait for the first button or menu that shows it instead of running at start-up for
// every command. Until then the icon is not null, so `make` must give an icon that is not null either.
QIcon Deferred(std::function<QIcon()> make);
// The style's standard icon `which`, drawn the same, but at small sizes from the style's one small
// picture alone: the style's whole icon decodes every size it has (up to 128 pixels) when it is made.
QIcon Standard(const QStyle* style, QStyle::StandardPixmap which);
// The notification-area icon and the window icon: "vellumar" from the desktop theme when the program is
// installed, else the scalable picture built into the program.
QIcon TrayIcon();
// Makes `TrayIcon` the icon of every window of the program, unless that is done already. Decoding it
// waits until the main window has painted, or until the first question shown before that.
void UseProgramIcon();

} // namespace AppIcons
