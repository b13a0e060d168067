/*
 * Creates the notification-area icon with a menu parented to the window: a bold "Przywróć" item
 * and the given quit action. The restore item, a single click and a double click all lead to
 * `restoreRequested`.
 */
#include "app/TrayIcon.h"

#include <QAction>
#include <QMenu>

#include "gui/common/AppIcons.h"

// The picture is drawn when the icon is first shown.
TrayIcon::TrayIcon(QAction* quitAction, QWidget* window)
    : QSystemTrayIcon(AppIcons::Deferred(AppIcons::TrayIcon), window) {
    setObjectName(QStringLiteral("trayIcon"));
    setToolTip(QStringLiteral("Vellumar"));
    trayMenu = new QMenu(window);
    trayMenu->setObjectName(QStringLiteral("trayMenu"));
    restoreAction = trayMenu->addAction(QStringLiteral("Przywróć"));
    restoreAction->setObjectName(QStringLiteral("restoreAction"));
    QFont bold = restoreAction->font();
    bold.setBold(true); // the default item
    restoreAction->setFont(bold);
    trayMenu->addAction(quitAction);
    setContextMenu(trayMenu);
    connect(restoreAction, &QAction::triggered, this, &TrayIcon::restoreRequested);
    connect(this, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // `Trigger` is a single click; other reasons, such as the context-menu request, do not
        // restore.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
            emit restoreRequested();
        }
    });
}
