// The single-copy guard's socket as other processes meet it: sockets left by crashed copies, peers that
// send garbage, nothing, or too much, and more peers at once than it serves. The guard answers in this
// process's event loop, so every peer here is a plain client socket and the test waits with QTRY.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "LocalSockets.h"
#include "ScriptedPrompts.h"
#include "app/SingleCopyGuard.h"

namespace {

// Every entry of the folder (sockets, hidden names and all).
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::System | QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

using namespace Qt::StringLiterals;

class TestSingleCopyGuard : public QObject {
    Q_OBJECT

private slots:
    // A socket nobody listens at (a copy that crashed) is removed without a question; the new copy's own
    // socket is closed to other users, answers, and goes when the copy ends.
    void staleSocketIsTakenOverAndOwnSocketGoesAtTheEnd() {
        QTemporaryDir dir;
        const QString folder = dir.path();
        QVERIFY(makeStaleSocket(folder + u"/4000001-1"_s));
        QVERIFY(makeStaleSocket(folder + u"/4000002-1"_s));
        ScriptedPrompts prompts; // a question would throw
        QString own;
        {
            SingleCopyGuard guard(prompts, folder);
            QVERIFY(!guard.CheckSingleCopy(true));
            QVERIFY(prompts.questions.isEmpty());
            QVERIFY(guard.Listening());
            const QStringList left = entries(folder);
            QCOMPARE(left.size(), 1);
            own = folder + u'/' + left.constFirst();
            QVERIFY(!left.constFirst().startsWith(u'.'));
            QCOMPARE(QFileInfo(own).permissions() &
                         (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                     QFileDevice::Permissions());
            const LocalClient probe(own);
            QVERIFY(probe.connected());
        }
        QVERIFY(entries(folder).isEmpty());
        QVERIFY(!LocalClient(own).connected());
    }

    // Whatever a peer sends, or if it sends nothing and stays, the copy goes on answering later copies;
    // only a whole line "restore" asks it to come to the front; a line too long ends the connection.
    void badPeersDoNotHoldTheCopy_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<int>("restores");
        QTest::addColumn<bool>("droppedByCopy");
        QTest::newRow("connects and says nothing") << QByteArray() << false << 0 << false;
        QTest::newRow("connects and hangs up") << QByteArray() << true << 0 << false;
        QTest::newRow("another word") << QByteArray("restored\n") << false << 0 << false;
        QTest::newRow("binary") << QByteArray("\0\xff\x01\n\n", 5) << true << 0 << false;
        QTest::newRow("restore without its line end") << QByteArray("restore") << true << 0 << false;
        QTest::newRow("restore after garbage, CR LF")
            << QByteArray("x\r\n  restore \r\n") << false << 1 << false;
        QTest::newRow("endless line") << QByteArray(4000, 'r') << false << 0 << true;
        QTest::newRow("restore then an endless line")
            << QByteArray("restore\n") + QByteArray(200, 'x') << false << 1 << true;
    }
    void badPeersDoNotHoldTheCopy() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, hangUp);
        QFETCH(int, restores);
        QFETCH(bool, droppedByCopy);
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        SingleCopyGuard first(prompts, dir.path());
        QSignalSpy restored(&first, &SingleCopyGuard::restoreRequested);
        QVERIFY(!first.CheckSingleCopy(true));
        const QString socket = dir.path() + u'/' + entries(dir.path()).constFirst();

        LocalClient peer(socket);
        QVERIFY(peer.connected());
        QVERIFY(peer.send(bytes));
        if (hangUp) {
            peer.close();
        }
        if (droppedByCopy) {
            QTRY_VERIFY(peer.closedByPeer());
        }
        QTest::qWait(50);
        QCOMPARE(restored.size(), restores);
        if (!droppedByCopy && !hangUp) {
            QVERIFY(!peer.closedByPeer()); // a peer that behaves is not cut off
        }

        // A later copy, meanwhile, is answered at once and brings this one to the front.
        SingleCopyGuard later(prompts, dir.path());
        prompts.answers << Prompts::Answer::Yes;
        QVERIFY(later.CheckSingleCopy(true));
        QCOMPARE(prompts.questions.size(), 1);
        QTRY_COMPARE(restored.size(), restores + 1);
        QVERIFY(QFile::exists(socket));
    }

    // Another user's process is not served even where it can reach the socket (here the socket's mode is
    // opened on purpose): it is cut off and cannot bring the copy to the front. Needs root, to run the
    // peer as another user.
    void otherUsersAreNotServed() {
        if (::getuid() != 0) {
            QSKIP("needs root to run a peer as another user");
        }
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ExeOther));
        ScriptedPrompts prompts;
        SingleCopyGuard first(prompts, dir.path());
        QSignalSpy restored(&first, &SingleCopyGuard::restoreRequested);
        QVERIFY(!first.CheckSingleCopy(true));
        const QString socket = dir.path() + u'/' + entries(dir.path()).constFirst();
        QVERIFY(QFile::setPermissions(socket, QFileDevice::Permissions(0x6666)));
        sockaddr_un address;
        QVERIFY(localAddress(socket, address));

        const pid_t child = ::fork();
        if (child == 0) {
            // Only calls that are safe after fork: exit code 0 when the copy hung up on us unanswered.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(2);
            }
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const timeval limit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
                ::_exit(3);
            }
            ::send(fd, "restore\n", 8, MSG_NOSIGNAL);
            char byte = 0;
            const ssize_t got = ::recv(fd, &byte, 1, 0);
            ::_exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 4);
        }
        QVERIFY(child > 0);
        int status = -1;
        bool reaped = false;
        const auto finished = [&] {
            return reaped || (reaped = ::waitpid(child, &status, WNOHANG) == child);
        };
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QTest::qWait(50);
        QCOMPARE(restored.size(), 0);

        // The copy's own user is still served.
        LocalClient own(socket);
        QVERIFY(own.send("restore\n"));
        QTRY_COMPARE(restored.size(), 1);
    }

    // Only so many peers are served at once: one more is turned away, and once one of them has gone a
    // new one is served again.
    void tooManyPeersAreTurnedAway() {
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        SingleCopyGuard first(prompts, dir.path());
        QSignalSpy restored(&first, &SingleCopyGuard::restoreRequested);
        QVERIFY(!first.CheckSingleCopy(true));
        const QString socket = dir.path() + u'/' + entries(dir.path()).constFirst();

        std::vector<std::unique_ptr<LocalClient>> silent;
        for (int i = 0; i < SingleCopyGuard::MaxPeers; ++i) {
            silent.push_back(std::make_unique<LocalClient>(socket));
            QVERIFY(silent.back()->connected());
            QTest::qWait(5); // taken before the next one queues
        }
        LocalClient extra(socket);
        QVERIFY(extra.connected()); // queued by the system, then closed by the copy
        QTRY_VERIFY(extra.closedByPeer());
        for (const auto& peer : silent) {
            QVERIFY(!peer->closedByPeer());
        }

        silent.front().reset();
        QTest::qWait(50);
        LocalClient next(socket);
        QVERIFY(next.send("restore\n"));
        QTRY_COMPARE(restored.size(), 1);
        QVERIFY(!next.closedByPeer());
    }
};

QTEST_GUILESS_MAIN(TestSingleCopyGuard)
#include "tst_singlecopyguard.moc"
