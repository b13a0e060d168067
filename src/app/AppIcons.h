#pragma once

#include <QIcon>
#include <QString>

#include <functional>

class QStyle;

namespace AppIcons {

// The picture of a command: the desktop theme's icon where one fits, else a standard style icon,
// else a small picture drawn here. Looked up when it is first drawn or measured (see `Deferred`).
QIcon ForAction(const QString& actionName, const QStyle* style);
// An icon that `make` makes when the icon is first drawn or measured: the theme lookup and the decoding
// of the pictures wait for the first button or menu that shows it instead of running at start-up for
// every command. Until then the icon is not null, so `make` must give an icon that is not null either.
QIcon Deferred(std::function<QIcon()> make);
// The notification-area icon and the window icon: "vellumar" from the desktop theme when the program is
// installed, else the scalable picture built into the program.
QIcon TrayIcon();

} // namespace AppIcons
