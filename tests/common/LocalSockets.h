#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

// Local stream sockets as other processes see the program's: a socket file left by a crashed copy, and a
// client that connects to a copy and sends it whatever a test likes.

inline bool localAddress(const QString& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (static_cast<std::size_t>(native.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::copy(native.begin(), native.end(), address.sun_path);
    return true;
}

// Leaves a socket file behind with nobody listening, as a crashed copy would.
inline bool makeStaleSocket(const QString& path) {
    sockaddr_un address;
    if (!localAddress(path, address)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

// A client connection to a local socket; connected() is false when nobody answered there.
class LocalClient {
public:
    explicit LocalClient(const QString& path) {
        sockaddr_un address;
        if (!localAddress(path, address)) {
            return;
        }
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A test never hangs on a socket whose queue is full.
        const timeval limit{2, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close();
        }
    }
    ~LocalClient() { close(); }
    LocalClient(const LocalClient&) = delete;
    LocalClient& operator=(const LocalClient&) = delete;

    bool connected() const { return m_fd >= 0; }
    // True when every byte went out.
    bool send(const QByteArray& bytes) {
        return m_fd >= 0 && ::send(m_fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL) ==
                                ssize_t(bytes.size());
    }
    // True when the other end has closed the connection; never waits (the other end may be served by
    // this very thread's event loop: poll with QTRY_VERIFY).
    // A close with bytes still unread by the other end shows as a reset.
    bool closedByPeer() {
        char byte = 0;
        const ssize_t got = m_fd >= 0 ? ::recv(m_fd, &byte, 1, MSG_DONTWAIT) : -1;
        return got == 0 ||
               (got < 0 && m_fd >= 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
    void close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
};
