/*
 * Passes each open or save to one lazily made TransferDialog and tracks whether an FTP login is in
 * use. The login flag chooses whether the dialog refills its login fields. LocationUsed sets the
 * flag and announces the host and user, and DiscardLogin clears the flag and announces it.
 */
#include "gui/remote/RemoteTransport.h"

#include "gui/remote/TransferDialog.h"

RemoteTransport::RemoteTransport(Prompts& prompts, QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_prompts(prompts), m_dialogParent(dialogParent) {}

TransferDialog& RemoteTransport::Dialog() {
    // The factory runs only on the first call; later calls return the same dialog.
    return *m_dialog.Get([this] { return new TransferDialog(m_prompts, m_dialogParent); });
}

bool RemoteTransport::Download(QString& location, QByteArray& buffer, const QStringList& recentAddresses) {
    return Dialog().DownloadToStream(location, buffer, m_loginInUse, recentAddresses);
}

bool RemoteTransport::Upload(QString& location, const QByteArray& buffer,
                             const QStringList& recentAddresses) {
    return Dialog().UploadFromStream(location, buffer, m_loginInUse, recentAddresses);
}

void RemoteTransport::LocationUsed(Locations::Kind sourceKind) {
    if (sourceKind != Locations::Kind::Ftp) {
        return;
    }
    m_loginInUse = true;
    emit loginInUse(Dialog().FtpHost(), Dialog().FtpUser());
}

void RemoteTransport::DiscardLogin() {
    // Existing() makes no dialog, so discarding before any transfer only clears the flag and still
    // emits loginDiscarded.
    if (TransferDialog* dialog = m_dialog.Existing()) {
        dialog->ForgetFtpLogin();
    }
    m_loginInUse = false;
    emit loginDiscarded();
}
