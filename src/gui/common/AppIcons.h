#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>

#include <functional>

namespace AppIcons {

// The picture of a command: the desktop theme's icon where one fits, else a standard style icon,
// else a small picture drawn here. Looked up when it is first drawn or measured (see `Deferred`).
QIcon ForAction(const QString& actionName, const QStyle* style);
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
