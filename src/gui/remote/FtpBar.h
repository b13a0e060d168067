#pragma once

#include <QString>
#include <QToolBar>

#include <functional>

#include "core/remote/Locations.h"
#include "core/remote/RemoteFiles.h"

class QAction;
class QLabel;
class QToolButton;
class TransferDialog;

// The FTP connection bar along the bottom of the main window: it shows the FTP host and user the
// transfer dialog remembers, and "Odrzuć" forgets them. Transfers go through it because whether it is
// shown decides whether the dialog starts with the remembered login filled in.
//
// Needs: the transfer dialog (which holds the login), or what makes it when it is first needed, and the
// action `ftpDiscardAction` (its button).
// Announces: `visibilityChanged` of QToolBar.
class FtpBar : public QToolBar, public RemoteFiles {
    Q_OBJECT

public:
    FtpBar(TransferDialog& dialog, QAction* ftpDiscardAction, QWidget* parent = nullptr);
    FtpBar(std::function<TransferDialog&()> dialog, QAction* ftpDiscardAction, QWidget* parent = nullptr);

    bool Download(QString& location, QByteArray& buffer, const QStringList& recentAddresses) override;
    bool Upload(QString& location, const QByteArray& buffer, const QStringList& recentAddresses) override;
    // Whether the bar is meant to be on screen (also while its window is hidden).
    bool Shown() const { return !isHidden(); }

    QLabel* ftpCaption = nullptr;
    QToolButton* discardButton = nullptr;
    QLabel* hostCaption = nullptr;
    QLabel* hostLabel = nullptr;
    QLabel* userCaption = nullptr;
    QLabel* userLabel = nullptr;

public slots:
    // After a successful open or save: an FTP one shows the bar with the login used; others change nothing.
    void ShowFtpBar(Locations::Kind sourceKind);
    void onFtpDiscardTriggered();

private:
    std::function<TransferDialog&()> m_dialog;
};
