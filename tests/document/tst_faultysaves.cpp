// Saving under faults, in a child process that runs the program's own save path: whatever happens, the
// file is afterwards either byte for byte what it was or the complete new file, and no temporary file is
// left beside it.
#include "core/files/WholeFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

#include "TestFiles.h"
#include "Tmpfs.h"

namespace {

enum class Fault { FileSizeLimit, FullFileSystem, ReadOnlyFolder, OverSymlink, OverDirectory };

struct Kind {
    const char* name = "";
    int oldSize = 0; // the child's size argument for the file that is there
    int newSize = 0; // and for the one being saved
};
// Sizes that make the new file well over 60 KB, so a limit or a small file system cuts it.
const Kind kKinds[] = {{"notebook", 2, 400}, {"settings", 3, 3000}, {"templates", 2, 600}};

QStringList entriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

struct ChildResult {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString output;
};

// Runs save_child; `limit` > 0 sets a file-size limit, `asNobody` drops root's rights first.
ChildResult runChild(const char* kind, const QString& file, int size, rlim_t limit = 0,
                     bool asNobody = false) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([limit, asNobody] {
        if (limit > 0) {
            rlimit l{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &l);
        }
        if (asNobody && ::geteuid() == 0) {
            (void)!::setgid(65534);
            (void)!::setuid(65534);
        }
    });
    child.start(QStringLiteral(SAVE_CHILD), {QString::fromLatin1(kind), file, QString::number(size)});
    child.waitForFinished(120000);
    return {child.exitStatus(), child.exitCode(), QString::fromUtf8(child.readAll())};
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Kind)

class TestFaultySaves : public QObject {
    Q_OBJECT

    QTemporaryDir m_scratch;
    QString m_folder;

    // The bytes a clean save of this size writes, from a run of its own.
    QByteArray cleanSave(const char* kind, int size, const QString& name) {
        const QString file = m_scratch.filePath(QStringLiteral("ref-") + name);
        QFile::remove(file);
        const ChildResult run = runChild(kind, file, size);
        if (run.status != QProcess::NormalExit || run.exitCode != 0) {
            qWarning("clean save failed: %s", qPrintable(run.output));
            return {};
        }
        return readFile(file);
    }

    // The file that is there before the save and the one the save writes, each from a clean save.
    std::pair<QByteArray, QByteArray> cleanSaves(const Kind& kind, const QString& name) {
        return {cleanSave(kind.name, kind.oldSize, name), cleanSave(kind.name, kind.newSize, name)};
    }

private slots:
    void init() {
        QVERIFY(m_scratch.isValid());
        m_folder = m_scratch.filePath(
            QStringLiteral("folder-") +
            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').replace(u',', u'_'));
        QVERIFY(QDir().mkpath(m_folder));
        // Another user must reach the folder for the read-only case.
        QFile::setPermissions(m_scratch.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                    QFileDevice::ExeOther);
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    }
    void cleanup() {
        QFile::setPermissions(m_folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void faults_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Fault>("fault");
        const std::pair<Fault, const char*> faults[] = {{Fault::FileSizeLimit, "file-size limit"},
                                                        {Fault::FullFileSystem, "full file system"},
                                                        {Fault::ReadOnlyFolder, "read-only folder"},
                                                        {Fault::OverSymlink, "over a symlink"},
                                                        {Fault::OverDirectory, "over a directory"}};
        for (const Kind& kind : kKinds) {
            for (const auto& [fault, name] : faults) {
                QTest::addRow("%s, %s", kind.name, name) << kind << fault;
            }
        }
    }
    void faults() {
        QFETCH(Kind, kind);
        QFETCH(Fault, fault);
        const QString name = QStringLiteral("plik.dat");
        const auto [oldBytes, newBytes] = cleanSaves(kind, name);
        QVERIFY(!oldBytes.isEmpty());
        QVERIFY(newBytes.size() > 60000);

        std::optional<Tmpfs> tmpfs;
        if (fault == Fault::FullFileSystem) {
            // Room for the old file and a little more, not for the new one beside it.
            tmpfs.emplace(m_folder, "size=" + QByteArray::number(oldBytes.size() + 64 * 1024));
            VELLUMAR_SKIP_UNLESS_MOUNTED(*tmpfs);
        }
        QString target = QDir(m_folder).filePath(name);
        QString realFile = target;
        if (fault == Fault::OverSymlink) {
            QVERIFY(QDir(m_folder).mkdir(QStringLiteral("prawdziwy")));
            realFile = QDir(m_folder).filePath(QStringLiteral("prawdziwy/") + name);
            QVERIFY(QFile::link(QStringLiteral("prawdziwy/") + name, target));
        }
        if (fault == Fault::OverDirectory) {
            QVERIFY(QDir(m_folder).mkpath(name + QStringLiteral("/w-srodku")));
        } else {
            QVERIFY(writeFile(realFile, oldBytes));
            QFile::setPermissions(realFile,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        }
        const QStringList entriesBefore = entriesOf(m_folder);
        rlim_t limit = 0;
        bool asNobody = false;
        if (fault == Fault::FileSizeLimit) {
            limit = rlim_t(newBytes.size() / 2);
        }
        if (fault == Fault::ReadOnlyFolder) {
            QVERIFY(QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                        QFileDevice::ReadOther | QFileDevice::ExeOther));
            asNobody = true; // root writes into any folder
        }

        const ChildResult run = runChild(kind.name, target, kind.newSize, limit, asNobody);
        QCOMPARE(run.status, QProcess::NormalExit); // never ended by a signal (SIGXFSZ)
        if (fault == Fault::OverSymlink) {
            QCOMPARE(run.exitCode, 0);
            QVERIFY(QFileInfo(target).isSymLink()); // the link stays, its file gets the new bytes
            QCOMPARE(readFile(realFile), newBytes);
            QCOMPARE(entriesOf(QDir(m_folder).filePath(QStringLiteral("prawdziwy"))), QStringList{name});
        } else {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(!run.output.trimmed().isEmpty(), "a failed save gives its reason");
            if (fault == Fault::FileSizeLimit) {
                QVERIFY2(run.output.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
                         qPrintable(run.output));
            }
            if (fault == Fault::FullFileSystem) {
                QVERIFY2(run.output.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                         qPrintable(run.output));
            }
            if (fault == Fault::OverDirectory) {
                QVERIFY(QFileInfo(target).isDir());
                QCOMPARE(entriesOf(target), QStringList{QStringLiteral("w-srodku")});
            } else {
                QCOMPARE(readFile(target), oldBytes);
            }
        }
        QCOMPARE(entriesOf(m_folder), entriesBefore); // no temporary file left behind
    }

    // SIGKILL at random moments of a save, many times over: the file is the old one or the new one, whole.
    void killedHalfway_data() {
        QTest::addColumn<Kind>("kind");
        for (const Kind& kind : kKinds) {
            QTest::addRow("%s", kind.name) << kind;
        }
    }
    void killedHalfway() {
        QFETCH(Kind, kind);
        const QString name = QStringLiteral("plik.dat");
        const auto [oldBytes, newBytes] = cleanSaves(kind, name);
        QVERIFY(!oldBytes.isEmpty() && !newBytes.isEmpty());
        const QString target = QDir(m_folder).filePath(name);

        // How long a whole save takes here, so the kills spread over all of it.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(writeFile(target, oldBytes));
        QCOMPARE(runChild(kind.name, target, kind.newSize).exitCode, 0);
        const qint64 saveMs = std::max<qint64>(clock.elapsed(), 5);

        QRandomGenerator random(20261216);
        int old = 0, complete = 0, leftBehind = 0;
        for (int round = 0; round < 20; ++round) {
            QVERIFY(writeFile(target, oldBytes));
            QProcess child;
            child.start(QStringLiteral(SAVE_CHILD),
                        {QString::fromLatin1(kind.name), target, QString::number(kind.newSize)});
            QVERIFY(child.waitForStarted());
            QThread::usleep(random.bounded(quint32(saveMs * 1000 * 12 / 10)));
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
            const QByteArray now = readFile(target);
            QVERIFY2(
                now == oldBytes || now == newBytes,
                qPrintable(
                    QStringLiteral("round %1: %2 bytes, neither old nor new").arg(round).arg(now.size())));
            (now == oldBytes ? old : complete)++;
            // The system cannot replace a file by an unnamed one: the finished temporary file gets a name
            // of its own for the instant before it is renamed over the target. A kill in exactly that
            // instant leaves it behind; it must then be the complete new file, never a part of one.
            QStringList entries = entriesOf(m_folder);
            entries.removeOne(name);
            if (!entries.isEmpty()) {
                QCOMPARE(entries.size(), 1);
                QVERIFY2(entries.first().startsWith(name + u'.'), qPrintable(entries.first()));
                const QString left = QDir(m_folder).filePath(entries.first());
                QCOMPARE(readFile(left), newBytes);
                ++leftBehind;
                QVERIFY(QFile::remove(left));
            }
            QCOMPARE(entriesOf(m_folder), QStringList{name});
        }
        qInfo("%s: killed 20 times, old file kept %d times, new file complete %d times, complete temporary "
              "file left %d times",
              kind.name, old, complete, leftBehind);
    }

    // Whether a file fits is decided from its size and the memory left, before anything is read.
    void tooLargeReason_data() {
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<qint64>("available");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a third of the memory fits") << qint64(300) << qint64(900) << false;
        QTest::newRow("a byte more does not") << qint64(301) << qint64(900) << true;
        QTest::newRow("2 GB with 4 GB left") << (qint64(2) << 30) << (qint64(4) << 30) << true;
        QTest::newRow("memory unknown") << (qint64(2) << 30) << qint64(-1) << false;
    }
    void tooLargeReason() {
        QFETCH(qint64, fileSize);
        QFETCH(qint64, available);
        QFETCH(bool, refused);
        const QString reason = WholeFile::TooLargeReason(fileSize, available);
        QCOMPARE(!reason.isEmpty(), refused);
        if (refused) {
            QVERIFY2(reason.startsWith(QStringLiteral("Plik jest za duży")), qPrintable(reason));
        }
    }
    // A (sparse) file larger than the memory left is refused with that reason, not read.
    void tooLargeFileNotRead() {
        const qint64 available = WholeFile::AvailableMemory();
        if (available < 0) {
            QSKIP("the system does not say how much memory is left (no MemAvailable in /proc/meminfo)");
        }
        const QString path = m_scratch.filePath(QStringLiteral("ogromny.vlm"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (!file.resize(available * 2)) {
            QSKIP(qPrintable(QStringLiteral("cannot make a sparse file here: %1").arg(file.errorString())));
        }
        file.close();
        QByteArray bytes("x");
        QString reason;
        QVERIFY(!WholeFile::Read(path, bytes, &reason));
        QVERIFY(bytes.isEmpty());
        QVERIFY2(reason.startsWith(QStringLiteral("Plik jest za duży")), qPrintable(reason));
        QFile::remove(path);
    }

    // The program itself: a write past the file-size limit at start-up (the template store) must not end it.
    void programSurvivesFileSizeLimit() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral("config"));
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setChildProcessModifier([] {
            rlimit l{16, 16};
            ::setrlimit(RLIMIT_FSIZE, &l);
        });
        program.start(QStringLiteral(VELLUMAR_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        // The template store is written just after the first paint; give it time to try.
        const QString store = home.filePath(QStringLiteral("config/Quorim/vlm/VellumarTemp.ini"));
        QVERIFY(!program.waitForFinished(4000)); // still running: the write failed, the program did not
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        program.waitForFinished();
        QVERIFY(!QFileInfo::exists(store)); // the failed write left neither a cut file
        for (const QString& entry : entriesOf(home.filePath(QStringLiteral("config/Quorim/vlm")))) {
            QVERIFY2(entry == QStringLiteral("Vellumar.ini"), qPrintable(entry)); // nor a temporary one
        }
    }
};

QTEST_GUILESS_MAIN(TestFaultySaves)
#include "tst_faultysaves.moc"
