// Every running copy listens at a socket of its own in the per-user folder; a later copy connects to
// the first one that answers and, when told to switch, sends it the notebooks it was given and "restore".
// Plain local stream sockets and the event loop's socket notifiers do it: no socket library is loaded for
// this at start-up.

#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

#include "app/SingleCopyGuard.h"
#include "core/contracts/Prompts.h"

struct SingleCopyGuard::Peer {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QByteArray pending;    // the start of a line not ended yet
    QStringList notebooks; // handed over so far, waiting for the "restore" that ends the request
};

namespace {

bool isSocket(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool toAddress(const QByteArray& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::copy(path.begin(), path.end(), address.sun_path);
    return true;
}

// Whether the process at the other end of a connected socket runs as this user.
bool peerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer) &&
           peer.uid == ::getuid();
}

// The names in the folder that are sockets, in name order. Names starting with a dot are sockets still
// being set up (see listenForOtherCopies) and are passed over.
std::vector<QByteArray> socketNames(const QByteArray& folder) {
    std::vector<QByteArray> names;
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        QByteArray name(entry->d_name);
        if (entry->d_type == DT_SOCK || (entry->d_type == DT_UNKNOWN && isSocket(folder + '/' + name))) {
            names.push_back(std::move(name));
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A socket connected to the copy listening at `path`, or -1. A socket nobody listens at was left by a
// copy that crashed: it goes, so it can never block a start.
int connectTo(const QByteArray& path) {
    sockaddr_un address;
    if (!toAddress(path, address)) {
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // A copy too busy to take the connection (its queue is full) is waited for this long at most; the
    // same bound holds for sending it the request.
    const timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        if (peerIsThisUser(fd)) {
            return fd;
        }
    } else if (errno == ECONNREFUSED) {
        ::unlink(path.constData());
    }
    ::close(fd);
    return -1;
}

// All of `bytes`, or false once a send fails (each send bounded by the socket's time-out).
bool sendAll(int fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        sent += n;
    }
    return true;
}

const QByteArray kOpenPrefix("open ");

// The first copy that answers at one of the folder's sockets, or -1.
int connectToRunningCopy(const QByteArray& folder) {
    for (const QByteArray& name : socketNames(folder)) {
        const int fd = connectTo(folder + '/' + name);
        if (fd >= 0) {
            return fd;
        }
    }
    return -1;
}

} // namespace

QString SingleCopyGuard::DefaultFolder() {
    // Per user: the runtime folder belongs to the user alone; the uid guards a shared fallback folder.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    const QString folder = dir + QStringLiteral("/TForm_1VLM-%1").arg(static_cast<qulonglong>(::getuid()));
    const QByteArray native = QFile::encodeName(folder);
    // Only a folder of ours, closed to others, is trusted: another user's sockets would be told to
    // restore or would answer for a copy that does not run.
    ::mkdir(native.constData(), S_IRWXU); // one already there is checked as any other
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        return {};
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        if (::chmod(native.constData(), S_IRWXU) != 0 || ::lstat(native.constData(), &info) != 0 ||
            !S_ISDIR(info.st_mode) || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
            return {};
        }
    }
    return folder;
}

SingleCopyGuard::SingleCopyGuard(Prompts& prompts, QString folder, QObject* parent)
    : QObject(parent), m_prompts(prompts), m_folder(std::move(folder)) {}

SingleCopyGuard::~SingleCopyGuard() {
    for (const std::unique_ptr<Peer>& peer : m_peers) {
        delete peer->notifier;
        ::close(peer->fd);
    }
    if (m_listener >= 0) {
        delete m_listenerNotifier;
        ::close(m_listener);
        // Only while the name is still this copy's socket: nothing put there since is removed.
        struct stat info {};
        if (::lstat(m_socketPath.constData(), &info) == 0 && quint64(info.st_dev) == m_socketDevice &&
            quint64(info.st_ino) == m_socketInode) {
            ::unlink(m_socketPath.constData());
        }
    }
}

QByteArray SingleCopyGuard::SwitchRequest(const QStringList& notebooks) {
    QByteArray request;
    int handed = 0;
    for (const QString& notebook : notebooks) {
        const QByteArray line = kOpenPrefix + notebook.toUtf8().toPercentEncoding() + '\n';
        if (line.size() > MaxLineLength || handed == MaxNotebooks) {
            continue; // no path that long exists; past the limit the other copy would not take it
        }
        request += line;
        ++handed;
    }
    return request + "restore\n";
}

bool SingleCopyGuard::CheckSingleCopy(bool blockCopies, const QStringList& notebooks) {
    if (m_folder.isEmpty()) {
        return false; // no safe place to meet other copies: this copy neither finds them nor is found
    }
    if (blockCopies) {
        const int other = connectToRunningCopy(QFile::encodeName(m_folder));
        if (other >= 0) {
            const auto closeOther = qScopeGuard([other] { ::close(other); });
            if (m_prompts.question(QStringLiteral("Ten program jest już uruchomiony. Przełączyć?"), false,
                                   QStringLiteral("Vellumar")) == Prompts::Answer::Yes) {
                // Bounded by the socket's send time-out. A copy that ended meanwhile cannot be brought
                // to the front; this one ends all the same, as the user asked.
                sendAll(other, SwitchRequest(notebooks));
                return true;
            }
        }
    }
    listenForOtherCopies();
    return false;
}

void SingleCopyGuard::listenForOtherCopies() {
    // The process id makes the name unique among running copies; the counter among guards of one
    // process (the tests make several windows).
    static int guardsListening = 0;
    const QString base = QStringLiteral("%1-%2").arg(::getpid()).arg(++guardsListening);
    const QByteArray name = QFile::encodeName(m_folder + u'/' + base);
    // Made under a hidden name, which later copies pass over, and renamed once it listens: a copy that
    // looks meanwhile never takes it for a socket left by a crash.
    const QByteArray making = QFile::encodeName(m_folder + QStringLiteral("/.") + base);
    sockaddr_un address;
    if (!toAddress(making, address)) {
        return; // the folder's path is too long for a socket (the final name is one byte shorter)
    }
    ::unlink(making.constData()); // left by a crashed process that had our id
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    struct stat made {};
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(making.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, MaxPeers) != 0 ||
        ::rename(making.constData(), name.constData()) != 0 || ::lstat(name.constData(), &made) != 0) {
        ::close(fd);
        ::unlink(making.constData());
        return;
    }
    m_listener = fd;
    m_socketPath = name;
    m_socketDevice = quint64(made.st_dev);
    m_socketInode = quint64(made.st_ino);
    m_listenerNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    m_listenerNotifier->setObjectName(QStringLiteral("SingleCopyServer"));
    connect(m_listenerNotifier, &QSocketNotifier::activated, this, &SingleCopyGuard::acceptPeers);
}

void SingleCopyGuard::acceptPeers() {
    // Everything waiting is taken at once, so the listener does not wake the loop again for it.
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the connection stays queued; look again in a moment
                // rather than being woken for it at once, over and over.
                m_listenerNotifier->setEnabled(false);
                QTimer::singleShot(200, this, [this] { m_listenerNotifier->setEnabled(true); });
            }
            return;
        }
        if (!peerIsThisUser(fd) || m_peers.size() >= std::size_t(MaxPeers)) {
            ::close(fd);
            continue;
        }
        auto peer = std::make_unique<Peer>();
        peer->fd = fd;
        peer->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(peer->notifier, &QSocketNotifier::activated, this, [this, p = peer.get()] { readPeer(p); });
        m_peers.push_back(std::move(peer));
    }
}

void SingleCopyGuard::readPeer(Peer* peer) {
    bool restore = false;
    QStringList handed;
    bool done = false;
    char buffer[4096];
    // A few reads per wake-up at most: a peer that keeps sending cannot hold the event loop.
    for (int round = 0; round < 4 && !done; ++round) {
        const ssize_t got = ::recv(peer->fd, buffer, sizeof(buffer), 0);
        if (got < 0) {
            done = errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
            break;
        }
        if (got == 0) {
            done = true; // the peer is finished; an unended last line means nothing
            break;
        }
        peer->pending.append(buffer, got);
        for (qsizetype end = peer->pending.indexOf('\n'); end >= 0; end = peer->pending.indexOf('\n')) {
            const QByteArray line = peer->pending.first(end).trimmed();
            if (line == "restore") {
                restore = true;
                handed += std::exchange(peer->notebooks, {});
            } else if (line.startsWith(kOpenPrefix) && peer->notebooks.size() < MaxNotebooks) {
                const QString notebook =
                    QString::fromUtf8(QByteArray::fromPercentEncoding(line.sliced(kOpenPrefix.size())));
                if (!notebook.isEmpty()) {
                    peer->notebooks << notebook;
                }
            }
            peer->pending.remove(0, end + 1);
        }
        done = peer->pending.size() > MaxLineLength; // no line of ours is that long
    }
    if (done) {
        dropPeer(peer);
    }
    // Last, with the peer already dealt with: the window's answer may run an event loop of its own.
    if (restore) {
        emit restoreRequested();
        if (!handed.isEmpty()) {
            emit openRequested(handed);
        }
    }
}

void SingleCopyGuard::dropPeer(Peer* peer) {
    const auto found = std::find_if(m_peers.begin(), m_peers.end(),
                                    [peer](const std::unique_ptr<Peer>& p) { return p.get() == peer; });
    if (found == m_peers.end()) {
        return;
    }
    // The notifier may be the one whose signal runs now: it goes once that is over.
    peer->notifier->setEnabled(false);
    peer->notifier->deleteLater();
    ::close(peer->fd);
    m_peers.erase(found);
}
