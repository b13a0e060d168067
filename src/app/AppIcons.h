#pragma once

#include <QIcon>
#include <QString>

class QStyle;

namespace AppIcons {

// The picture of a command: the desktop theme's icon where one fits, else a standard style icon,
// else a small picture drawn here.
QIcon ForAction(const QString& actionName, const QStyle* style);
// The notification-area icon and the window icon: "vellumar" from the desktop theme when the program is
// installed, else the scalable picture built into the program.
QIcon TrayIcon();

} // namespace AppIcons
