#include "TrayIcon.h"

#include <QAction>
#include <QMenu>

#include "AppIcons.h"

// The picture is drawn when the icon is first shown.
TrayIcon::TrayIcon(QAction* aZakoncz, QWidget* window)
    : QSystemTrayIcon(AppIcons::Deferred(AppIcons::TrayIcon), window) {
    setObjectName(QStringLiteral("TrayIcon1"));
    setToolTip(QStringLiteral("Vellumar"));
    popmenuTrayIcon = new QMenu(window);
    popmenuTrayIcon->setObjectName(QStringLiteral("popmenuTrayIcon"));
    pmPrzywroc = popmenuTrayIcon->addAction(QStringLiteral("Przywróć"));
    pmPrzywroc->setObjectName(QStringLiteral("pmPrzywroc"));
    QFont bold = pmPrzywroc->font();
    bold.setBold(true); // the default item
    pmPrzywroc->setFont(bold);
    popmenuTrayIcon->addAction(aZakoncz);
    setContextMenu(popmenuTrayIcon);
    connect(pmPrzywroc, &QAction::triggered, this, &TrayIcon::restoreRequested);
    connect(this, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
            emit restoreRequested();
        }
    });
}
