#pragma once

#include <QObject>
#include <QString>

#include "core/remote/Locations.h"
#include "core/remote/RemoteFiles.h"
#include "gui/common/FirstUse.h"

class Prompts;
class TransferDialog;
class QWidget;

// The remote side of opening and saving: every HTTP and FTP transfer goes through the transfer dialog it
// owns (made for the first transfer, then kept as long as its parent window). After an FTP location has
// been used, its login stays in use: the next dialog starts with it filled in, until it is discarded.
//
// Needs: `Prompts`, the window the dialog belongs to.
// Announces: `loginInUse` (the host and user of the FTP login now in use), `loginDiscarded`.
class RemoteTransport : public QObject, public RemoteFiles {
    Q_OBJECT

public:
    RemoteTransport(Prompts& prompts, QWidget* dialogParent, QObject* parent = nullptr);

    bool Download(QString& location, QByteArray& buffer, const QStringList& recentAddresses) override;
    bool Upload(QString& location, const QByteArray& buffer, const QStringList& recentAddresses) override;
    // Whether an FTP login is in use, so the next dialog offers it.
    bool LoginInUse() const { return m_loginInUse; }
    // The transfer dialog, made when first asked for.
    TransferDialog& Dialog();

public slots:
    // After a successful open or save: an FTP one puts its login in use; others change nothing.
    void LocationUsed(Locations::Kind sourceKind);
    // "Odrzuć": the login is forgotten and no longer offered.
    void DiscardLogin();

signals:
    void loginInUse(const QString& host, const QString& user);
    void loginDiscarded();

private:
    Prompts& m_prompts;
    QWidget* m_dialogParent;
    FirstUse<TransferDialog> m_dialog;
    bool m_loginInUse = false;
};
