#pragma once

#include <QSystemTrayIcon>

class QAction;
class QMenu;
class QWidget;

// The icon `trayIcon` in the notification area, shown while the window is hidden there, with its menu
// `trayMenu`: "Przywróć" (the default item, in bold) and the quit command.
//
// Needs: the quit command `quitAction` and the window that owns the menu. Announces: `restoreRequested`
// (a click or a double click on the icon, or "Przywróć"); showing and hiding the icon is its owner's.
class TrayIcon : public QSystemTrayIcon {
    Q_OBJECT

public:
    TrayIcon(QAction* quitAction, QWidget* window);

    QMenu* trayMenu = nullptr;
    QAction* restoreAction = nullptr;

signals:
    void restoreRequested();
};
