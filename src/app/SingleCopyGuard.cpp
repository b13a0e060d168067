// The single-copy guard: a copy of the program started while another runs asks whether to switch to
// it. Every running copy listens, however it came to run (first, allowed after the question, or started
// with the guard off), each at a socket of its own in one folder per user, so a later copy finds any of
// them.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "Unit1.h"

namespace {

bool isSocket(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The first copy that answers at one of the folder's sockets. A socket nobody listens at was left by a
// copy that crashed: it goes, so it can never block a start.
std::unique_ptr<QLocalSocket> connectToRunningCopy(const QString& folder) {
    const QStringList names = QDir(folder).entryList(QDir::System | QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder + u'/' + name;
        if (!isSocket(path)) {
            continue;
        }
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(path);
        if (socket->waitForConnected(1000)) {
            return socket;
        }
        if (socket->error() == QLocalSocket::ConnectionRefusedError) {
            QFile::remove(path);
        }
    }
    return nullptr;
}

} // namespace

QString TForm_1VLM::SingleCopyFolder() {
    // Per user: the runtime folder belongs to the user alone; the uid guards a shared fallback folder.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    const QString folder = dir + QStringLiteral("/TForm_1VLM-%1").arg(static_cast<qulonglong>(::getuid()));
    // Only a folder of ours, closed to others, is trusted: another user's sockets would be told to
    // restore or would answer for a copy that does not run.
    QDir().mkpath(folder);
    const QFileInfo made(folder);
    if (made.isSymLink() || !made.isDir() || made.ownerId() != ::getuid()) {
        return {};
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QFileInfo closed(folder);
    if (closed.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)) {
        return {};
    }
    return folder;
}

void TForm_1VLM::CheckSingleCopy() {
    const QString folder = SingleCopyFolder();
    if (folder.isEmpty()) {
        return; // no safe place to meet other copies: this copy neither finds them nor is found
    }
    if (m_state.Options.BlokujKopieProgramu) {
        if (std::unique_ptr<QLocalSocket> other = connectToRunningCopy(folder)) {
            if (m_prompts.question(QStringLiteral("Ten program jest już uruchomiony. Przełączyć?"), false,
                                   QStringLiteral("Vellumar")) == Prompts::Answer::Yes) {
                other->write("restore\n");
                other->flush();
                other->waitForBytesWritten(1000);
                other->disconnectFromServer();
                if (other->state() != QLocalSocket::UnconnectedState) {
                    other->waitForDisconnected(1000);
                }
                m_terminatedByGuard = true;
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                return;
            }
            other->disconnectFromServer();
        }
    }
    ListenForOtherCopies(folder);
}

void TForm_1VLM::ListenForOtherCopies(const QString& folder) {
    // The process id makes the name unique among running copies; the counter among windows of one
    // process (the tests make several).
    static int windowsMade = 0;
    const QString name = folder + QStringLiteral("/%1-%2").arg(::getpid()).arg(++windowsMade);
    m_copyServer = new QLocalServer(this);
    m_copyServer->setObjectName(QStringLiteral("SingleCopyServer"));
    m_copyServer->setSocketOptions(QLocalServer::UserAccessOption);
    // A name left by a crashed process that had our id.
    QLocalServer::removeServer(name);
    if (!m_copyServer->listen(name)) {
        delete m_copyServer;
        m_copyServer = nullptr;
        return;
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
