// The single-copy guard: a copy of the program started while another runs asks whether to switch to
// it, and the running copy listens for that request.

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

#include "Unit1.h"

QString TForm_1VLM::SingleCopyServerName() {
    // Per user: the runtime folder belongs to the user alone; the uid guards a shared fallback folder.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    return dir + QStringLiteral("/TForm_1VLM-%1").arg(static_cast<qulonglong>(::getuid()));
}

void TForm_1VLM::CheckSingleCopy() {
    const QString name = SingleCopyServerName();
    QLocalSocket probe;
    probe.connectToServer(name);
    const bool otherCopy = probe.waitForConnected(1000);
    if (!otherCopy) {
        // Nobody answers: a socket file left behind by a copy that crashed must not block us.
        probe.abort();
        ListenForOtherCopies();
        return;
    }
    if (!m_state.Options.BlokujKopieProgramu) {
        probe.disconnectFromServer();
        return;
    }
    if (m_prompts.question(QStringLiteral("Ten program jest już uruchomiony. Przełączyć?"), false,
                           QStringLiteral("Vellumar")) == Prompts::Answer::Yes) {
        probe.write("restore\n");
        probe.flush();
        probe.waitForBytesWritten(1000);
        probe.disconnectFromServer();
        if (probe.state() != QLocalSocket::UnconnectedState) {
            probe.waitForDisconnected(1000);
        }
        m_terminatedByGuard = true;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return;
    }
    probe.disconnectFromServer();
}

void TForm_1VLM::ListenForOtherCopies() {
    const QString name = SingleCopyServerName();
    m_copyServer = new QLocalServer(this);
    m_copyServer->setObjectName(QStringLiteral("SingleCopyServer"));
    m_copyServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_copyServer->listen(name)) {
        QLocalServer::removeServer(name);
        if (!m_copyServer->listen(name)) {
            delete m_copyServer;
            m_copyServer = nullptr;
            return;
        }
    }
    connect(m_copyServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_copyServer->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                while (peer->canReadLine()) {
                    if (peer->readLine().trimmed() == "restore") {
                        PrzywrocZTraya();
                    }
                }
            });
        }
    });
}
