#pragma once

#include <QString>
#include <QToolBar>

#include <functional>

#include "RemoteFiles.h"

class QAction;
class QLabel;
class QToolButton;
class TForm_ZdalnyPlik;

// The FTP connection bar along the bottom of the main window: it shows the FTP host and user the
// transfer dialog remembers, and "Odrzuć" forgets them. Transfers go through it because whether it is
// shown decides whether the dialog starts with the remembered login filled in.
//
// Needs: the transfer dialog (which holds the login), or what makes it when it is first needed, and the
// action `aFtpOdrzuc` (its button).
// Announces: `visibilityChanged` of QToolBar.
class FtpBar : public QToolBar, public RemoteFiles {
    Q_OBJECT

public:
    FtpBar(TForm_ZdalnyPlik& dialog, QAction* aFtpOdrzuc, QWidget* parent = nullptr);
    FtpBar(std::function<TForm_ZdalnyPlik&()> dialog, QAction* aFtpOdrzuc, QWidget* parent = nullptr);

    bool Download(QString& location, QByteArray& buffer, const QStringList& recentAddresses) override;
    bool Upload(QString& location, const QByteArray& buffer, const QStringList& recentAddresses) override;
    // Whether the bar is meant to be on screen (also while its window is hidden).
    bool Shown() const { return !isHidden(); }

    QLabel* Label1 = nullptr;
    QToolButton* btnFtpOdrzuc = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;

public slots:
    // After a successful open or save: an FTP one shows the bar with the login used; others change nothing.
    void ShowFtpBar(const QString& sourceKind);
    void aFtpOdrzucExecute();

private:
    std::function<TForm_ZdalnyPlik&()> m_dialog;
};
