// Every running copy listens at a socket of its own in the per-user folder; a later copy connects to
// the first one that answers and, when told to switch, sends it "restore".

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "Prompts.h"
#include "SingleCopyGuard.h"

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

QString SingleCopyGuard::DefaultFolder() {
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

SingleCopyGuard::SingleCopyGuard(Prompts& prompts, QString folder, QObject* parent)
    : QObject(parent), m_prompts(prompts), m_folder(std::move(folder)) {}

bool SingleCopyGuard::CheckSingleCopy(bool blockCopies) {
    if (m_folder.isEmpty()) {
        return false; // no safe place to meet other copies: this copy neither finds them nor is found
    }
    if (blockCopies) {
        if (std::unique_ptr<QLocalSocket> other = connectToRunningCopy(m_folder)) {
            if (m_prompts.question(QStringLiteral("Ten program jest już uruchomiony. Przełączyć?"), false,
                                   QStringLiteral("Vellumar")) == Prompts::Answer::Yes) {
                other->write("restore\n");
                other->flush();
                other->waitForBytesWritten(1000);
                other->disconnectFromServer();
                if (other->state() != QLocalSocket::UnconnectedState) {
                    other->waitForDisconnected(1000);
                }
                return true;
            }
            other->disconnectFromServer();
        }
    }
    listenForOtherCopies();
    return false;
}

void SingleCopyGuard::listenForOtherCopies() {
    // The process id makes the name unique among running copies; the counter among guards of one
    // process (the tests make several windows).
    static int guardsListening = 0;
    const QString name = m_folder + QStringLiteral("/%1-%2").arg(::getpid()).arg(++guardsListening);
    m_server = new QLocalServer(this);
    m_server->setObjectName(QStringLiteral("SingleCopyServer"));
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A name left by a crashed process that had our id.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        delete m_server;
        m_server = nullptr;
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                while (peer->canReadLine()) {
                    if (peer->readLine().trimmed() == "restore") {
                        emit restoreRequested();
                    }
                }
            });
        }
    });
}
