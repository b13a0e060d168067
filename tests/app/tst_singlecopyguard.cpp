// The single-copy guard's socket as other processes meet it: sockets left by crashed copies, peers that
// send garbage, nothing, or too much, and more peers at once than it serves. The guard answers in this
// process's event loop, so every peer here is a plain client socket and the test waits with QTRY.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
        QTest::newRow("endless line")
            << QByteArray(SingleCopyGuard::MaxLineLength + 100, 'r') << false << 0 << true;
        QTest::newRow("restore then an endless line")
            << QByteArray("restore\n") + QByteArray(SingleCopyGuard::MaxLineLength + 1, 'x') << false << 1
            << true;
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

    // What a later copy hands over arrives with its "restore", in its order and spelt as it was, and
    // only then; what does not fit the lines' rules is left out.
    void handedNotebooksArriveWithTheRestore_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("restores");
        QTest::addColumn<QStringList>("opened");
        const QStringList odd{u"/tmp/zażółć gęślą\njaźń.vlm"_s, u"/tmp/100% pewne\r\t+.vlm"_s,
                              u"http://127.0.0.1:8080/a%20b.vlm?x=1&y=2"_s, u"ftp://jan@host/k/o.vlm"_s};
        QTest::newRow("odd names round trip") << SingleCopyGuard::SwitchRequest(odd) << 1 << odd;
        QTest::newRow("no notebooks: restore alone")
            << SingleCopyGuard::SwitchRequest({}) << 1 << QStringList();
        QCOMPARE(SingleCopyGuard::SwitchRequest({}), QByteArray("restore\n"));
        QTest::newRow("notebooks without restore open nothing")
            << QByteArray("open %2Ftmp%2Fa.vlm\n") << 0 << QStringList();
        QTest::newRow("empty open line skipped")
            << QByteArray("open \nopen %2Fb\nrestore\n") << 1 << QStringList{u"/b"_s};
        QTest::newRow("notebooks after the restore wait for the next")
            << QByteArray("open %2Fa\nrestore\nopen %2Fb\n") << 1 << QStringList{u"/a"_s};
        const QString tooLong = u'/' + QString(SingleCopyGuard::MaxLineLength, u'x');
        QTest::newRow("a name too long for a line is not sent")
            << SingleCopyGuard::SwitchRequest({tooLong, u"/ok.vlm"_s}) << 1 << QStringList{u"/ok.vlm"_s};
        QStringList many;
        for (int i = 0; i < SingleCopyGuard::MaxNotebooks + 5; ++i) {
            many << u"/n%1.vlm"_s.arg(i);
        }
        QByteArray manyLines;
        for (const QString& name : std::as_const(many)) {
            manyLines += "open " + name.toUtf8() + '\n';
        }
        QTest::newRow("no more than the limit taken from a peer")
            << manyLines + "restore\n"
            << 1 << many.first(SingleCopyGuard::MaxNotebooks);
        QTest::newRow("no more than the limit sent")
            << SingleCopyGuard::SwitchRequest(many) << 1 << many.first(SingleCopyGuard::MaxNotebooks);
    }
    void handedNotebooksArriveWithTheRestore() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, restores);
        QFETCH(QStringList, opened);
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        SingleCopyGuard first(prompts, dir.path());
        QSignalSpy restored(&first, &SingleCopyGuard::restoreRequested);
        QSignalSpy opens(&first, &SingleCopyGuard::openRequested);
        // The window comes to the front before it is asked to open anything.
        connect(&first, &SingleCopyGuard::openRequested, this,
                [&restored] { QVERIFY(restored.size() == 1); });
        QVERIFY(!first.CheckSingleCopy(true));
        LocalClient peer(dir.path() + u'/' + entries(dir.path()).constFirst());
        QVERIFY(peer.send(bytes));
        peer.close();
        QTRY_COMPARE(restored.size(), restores);
        QTest::qWait(50);
        QCOMPARE(restored.size(), restores);
        QCOMPARE(opens.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty()) {
            QCOMPARE(opens.constFirst().constFirst().toStringList(), opened);
        }
    }

    // A real second copy, started in a folder of its own with notebooks on its command line and told to
    // switch, hands them to this one: local paths made absolute as they were spelt, addresses as given.
    void secondCopyHandsItsNotebooksOver() {
        const QString folder = SingleCopyGuard::DefaultFolder();
        QVERIFY(!folder.isEmpty());
        ScriptedPrompts prompts;
        SingleCopyGuard first(prompts, folder);
        QSignalSpy restored(&first, &SingleCopyGuard::restoreRequested);
        QSignalSpy opens(&first, &SingleCopyGuard::openRequested);
        QVERIFY(!first.CheckSingleCopy(true));

        QTemporaryDir workDir;
        const QStringList given{u"notatnik.vlm"_s,
                                u"podkatalog/../zażółć gęślą jaźń.vlm"_s,
                                u"/absolutny/plik.vlm"_s,
                                u"https://127.0.0.1:1/zdalny.vlm"_s,
                                u"ftp://jan@127.0.0.1:1/katalog/plik.vlm"_s,
                                u"./brak.vlm"_s};
        QProcess second;
        second.setWorkingDirectory(workDir.path());
        second.start(QCoreApplication::applicationDirPath() + u"/singlecopy_peer"_s,
                     QStringList{u"yes"_s, u"files"_s} + given);
        QVERIFY(second.waitForStarted());
        // The second copy blocks on our socket while we keep serving events.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        const QString out = QString::fromUtf8(second.readAllStandardOutput());
        QVERIFY2(out.contains(u"terminated=1"_s), qPrintable(out));
        QTRY_COMPARE(restored.size(), 1);
        QTRY_COMPARE(opens.size(), 1);
        const QString here = workDir.path() + u'/';
        QCOMPARE(
            opens.constFirst().constFirst().toStringList(),
            (QStringList{here + given[0], here + given[1], given[2], given[3], given[4], here + given[5]}));

        // Started without notebooks, a copy asks for the front alone, as it always did.
        second.start(QCoreApplication::applicationDirPath() + u"/singlecopy_peer"_s, {u"yes"_s});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        QTRY_COMPARE(restored.size(), 2);
        QTest::qWait(50);
        QCOMPARE(opens.size(), 1);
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
