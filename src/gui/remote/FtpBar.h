#pragma once

#include <QString>
#include <QToolBar>

class QAction;
class QLabel;
class QToolButton;

// The FTP connection bar along the bottom of the main window: it shows the host and user of the FTP
// login in use (RemoteTransport keeps it), and its button is "Odrzuć" (`ftpDiscardAction`), which
// discards that login. It only shows: transfers do not go through it.
//
// Needs: the action `ftpDiscardAction` (its button).
// Announces: `visibilityChanged` of QToolBar.
class FtpBar : public QToolBar {
    Q_OBJECT

public:
    explicit FtpBar(QAction* ftpDiscardAction, QWidget* parent = nullptr);

    // Whether the bar is meant to be on screen (also while its window is hidden).
    bool Shown() const { return !isHidden(); }

    QLabel* ftpCaption = nullptr;
    QToolButton* discardButton = nullptr;
    QLabel* hostCaption = nullptr;
    QLabel* hostLabel = nullptr;
    QLabel* userCaption = nullptr;
    QLabel* userLabel = nullptr;

public slots:
    // The login in use: the bar shows it.
    void ShowLogin(const QString& host, const QString& user);
    // No login in use: the bar goes.
    void HideLogin();
};
