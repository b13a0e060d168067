// vellumar-cli against hostile inputs and surroundings: notebook text meant to fool a terminal, files
// that are no regular files, a file-size limit, Ctrl+C at the password prompt, an endless password
// descriptor and a dangling link where a new notebook is to go. The tool runs as a child process; where
// it matters its standard output or its controlling terminal is a real pseudo-terminal.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "TestFiles.h"
#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"

using namespace NotebookFormat;

namespace {

const QString kPassword = QStringLiteral("hasło-do-notatnika");

// A pseudo-terminal: the test reads what the tool writes to the terminal side.
class PseudoTerminal {
public:
    explicit PseudoTerminal(bool raw) {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
            return;
        }
        m_terminal = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
        if (raw && m_terminal >= 0) {
            // Output exactly as written: no LF turned into CR LF by the terminal.
            termios settings{};
            tcgetattr(m_terminal, &settings);
            cfmakeraw(&settings);
            tcsetattr(m_terminal, TCSANOW, &settings);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal() {
        if (m_terminal >= 0) {
            ::close(m_terminal);
        }
        if (m_master >= 0) {
            ::close(m_master);
        }
    }
    bool ok() const { return m_master >= 0 && m_terminal >= 0; }
    int terminal() const { return m_terminal; }
    // What the terminal side has been sent so far.
    QByteArray read() {
        QByteArray all;
        char buffer[4096];
        for (;;) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                return all;
            }
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) {
                return all;
            }
            all.append(buffer, n);
        }
    }
    void type(const QByteArray& keys) {
        [[maybe_unused]] ssize_t n = ::write(m_master, keys.constData(), keys.size());
    }
    bool echoOn() const {
        termios settings{};
        return tcgetattr(m_terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    }

private:
    int m_master = -1;
    int m_terminal = -1;
};

struct Run {
    int code = -1; // -2: ended by a signal; -3: still running after the time allowed, then killed
    QByteArray out;
    QString err;
};

// How the child is set up between fork and exec.
struct Setup {
    int stdoutTerminal = -1;      // standard output on this terminal
    int controllingTerminal = -1; // a session of its own with this controlling terminal (and stdio on it)
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

QProcess* start(QProcess& p, const QString& program, const QStringList& args, const QStringList& env,
                const Setup& setup) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("VELLUMAR_PASSWORD"));
    e.remove(QStringLiteral("VELLUMAR_NEW_PASSWORD"));
    for (const QString& kv : env) {
        e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    }
    p.setProcessEnvironment(e);
    p.setChildProcessModifier([setup] {
        // The tool is to handle these itself, whatever the test program does.
        std::signal(SIGXFSZ, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        if (setup.fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (setup.stdoutTerminal >= 0) {
            ::dup2(setup.stdoutTerminal, STDOUT_FILENO);
        }
        if (setup.controllingTerminal >= 0) {
            ::setsid();
            ::ioctl(setup.controllingTerminal, TIOCSCTTY, 0);
            ::dup2(setup.controllingTerminal, STDIN_FILENO);
            ::dup2(setup.controllingTerminal, STDOUT_FILENO);
        }
    });
    p.start(program, args);
    return &p;
}

Run finish(QProcess& p, int timeoutMs) {
    Run r;
    if (!p.waitForStarted()) {
        return r;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.code = -3;
    } else {
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Run cli(const QStringList& args, const Setup& setup = {}, const QStringList& env = {}) {
    QProcess p;
    start(p, QStringLiteral(VELLUMAR_CLI), args, env, setup);
    return finish(p, 20000);
}

// A notebook whose texts hold what a terminal would obey: a CR that lets the rest overwrite the line,
// C1 controls (CSI, OSC), a right-to-left override, and a backslash.
QByteArray hostileNotebook() {
    NotebookDocument doc;
    doc.NewNotebook();
    pugi::xml_node root = doc.RootElement();
    NotebookDocument::SetElementText(root, QStringLiteral("kolor\u009b31m czerwony \\ ukośnik"));
    pugi::xml_node folder = root.append_child("Dir");
    NotebookDocument::SetAttributeText(folder, "Name", QStringLiteral("Banki\u202Egpj.exe"));
    pugi::xml_node key = root.append_child("Key");
    NotebookDocument::SetAttributeText(key, "Name", QStringLiteral("Konto\u009d0;tytuł"));
    pugi::xml_node row = key.append_child("Row");
    NotebookDocument::SetAttributeText(row, "Name", QStringLiteral("Login / hasło"));
    NotebookDocument::SetAttributeText(row, "Height", QStringLiteral("30"));
    // A CR of its own comes only from a character reference; the program itself writes none.
    NotebookDocument::SetElementText(row, QStringLiteral("jan@CR@FAKE PASSWORD: 1234"));
    QByteArray bytes;
    SavePlainBytes(doc, bytes, nullptr);
    if (!bytes.startsWith("\xFF\xFE")) {
        return bytes.replace("@CR@", "&#13;");
    }
    QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    text.replace(QStringLiteral("@CR@"), QStringLiteral("&#13;"));
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QByteArray notebookWithNotes(const QString& notes) {
    NotebookDocument doc;
    doc.NewNotebook();
    NotebookDocument::SetElementText(doc.RootElement(), notes);
    QByteArray bytes;
    SavePlainBytes(doc, bytes, nullptr);
    return bytes;
}

} // namespace

class TestCliInputs : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(writeFile(path(QStringLiteral("wrogi.vlm")), hostileNotebook()));
    }

    // On a terminal what it would act on is shown escaped; to a pipe the text goes as it is.
    void terminalSeesEscapes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("onTerminal");
        QTest::addColumn<QByteArray>("toPipe");
        QTest::newRow("ls: caption with a right-to-left override")
            << QStringList{QStringLiteral("ls")}
            << QByteArray("Banki\\u202egpj.exe/\nKonto\\u009d0;tytu\xc5\x82\n")
            << QByteArray("Banki\xe2\x80\xae"
                          "gpj.exe/\nKonto\xc2\x9d"
                          "0;tytu\xc5\x82\n");
        QTest::newRow("show: value with a CR")
            << QStringList{QStringLiteral("show"), QStringLiteral("Konto\u009d0;tytuł")}
            << QByteArray("Login / has\xc5\x82o: jan\\rFAKE PASSWORD: 1234\n")
            << QByteArray("Login / has\xc5\x82o: jan\rFAKE PASSWORD: 1234\n");
        QTest::newRow("show: notes with CSI and a backslash")
            << QStringList{QStringLiteral("show"), QStringLiteral("/")}
            << QByteArray("kolor\\u009b31m czerwony \\\\ uko\xc5\x9bnik\n")
            << QByteArray("kolor\xc2\x9b"
                          "31m czerwony \\ uko\xc5\x9bnik\n");
        QTest::newRow("search: path of a record")
            << QStringList{QStringLiteral("search"), QStringLiteral("FAKE"), QStringLiteral("--records")}
            << QByteArray("Konto\\u009d0;tytu\xc5\x82\n")
            << QByteArray("Konto\xc2\x9d"
                          "0;tytu\xc5\x82\n");
    }
    void terminalSeesEscapes() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, onTerminal);
        QFETCH(QByteArray, toPipe);
        args.insert(1, path(QStringLiteral("wrogi.vlm")));

        const Run piped = cli(args);
        QCOMPARE(piped.code, 0);
        QCOMPARE(piped.out, toPipe);

        PseudoTerminal pty(true);
        QVERIFY(pty.ok());
        Setup setup;
        setup.stdoutTerminal = pty.terminal();
        const Run shown = cli(args, setup);
        QCOMPARE(shown.code, 0);
        QCOMPARE(pty.read(), onTerminal);
    }

    // JSON escapes C0 controls itself; on a terminal C1 controls and overrides are escaped too, and the
    // output is the same JSON.
    void jsonOnATerminal() {
        const QStringList args{QStringLiteral("ls"), path(QStringLiteral("wrogi.vlm")),
                               QStringLiteral("--json")};
        const Run piped = cli(args);
        QCOMPARE(piped.code, 0);
        PseudoTerminal pty(true);
        QVERIFY(pty.ok());
        Setup setup;
        setup.stdoutTerminal = pty.terminal();
        QCOMPARE(cli(args, setup).code, 0);
        const QByteArray shown = pty.read();
        QVERIFY2(!shown.contains("\xe2\x80\xae") && !shown.contains("\xc2\x9d"), shown.constData());
        QVERIFY2(shown.contains("Banki\\u202egpj.exe"), shown.constData());
        QCOMPARE(QJsonDocument::fromJson(shown), QJsonDocument::fromJson(piped.out));
        QCOMPARE(
            QJsonDocument::fromJson(shown).array().at(0).toObject().value(QStringLiteral("name")).toString(),
            QStringLiteral("Banki\u202Egpj.exe"));
    }

    // Only regular files are notebooks: a FIFO would block for ever, a device never end.
    void nonRegularInputs_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("FIFO") << "@fifo";
        QTest::newRow("/dev/zero") << "/dev/zero";
        QTest::newRow("folder") << "@folder";
    }
    void nonRegularInputs() {
        QFETCH(QString, file);
        if (file == QLatin1StringView("@fifo")) {
            file = path(QStringLiteral("kolejka.vlm"));
            QFile::remove(file);
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (file == QLatin1StringView("@folder")) {
            file = path(QStringLiteral("folder.vlm"));
            QVERIFY(QDir().mkpath(file));
        }
        const Run r = cli({QStringLiteral("ls"), file});
        QCOMPARE(r.code, 4);
        QVERIFY2(r.err.contains(file) && r.err.contains(QStringLiteral("zwykły plik")), qPrintable(r.err));
    }

    // A write past the file-size limit is an input/output error like any other; the old file stays.
    void fileSizeLimit() {
        const QString file = path(QStringLiteral("duzy.vlm"));
        const QByteArray bytes = notebookWithNotes(QString(20000, u'x'));
        QVERIFY(writeFile(file, bytes));
        Setup setup;
        setup.fileSizeLimit = 8192;
        const Run r = cli({QStringLiteral("convert"), file, QStringLiteral("--to"), QStringLiteral("plain"),
                           QStringLiteral("--in-place")},
                          setup);
        QCOMPARE(r.code, 4);
        QVERIFY2(r.err.contains(QStringLiteral("Błąd zapisu pliku")), qPrintable(r.err));
        QCOMPARE(readFile(file), bytes);
        const QStringList left = QDir(m_dir.path()).entryList({QStringLiteral("duzy*")}, QDir::Files);
        QCOMPARE(left, QStringList{QStringLiteral("duzy.vlm")});
    }

    // Ctrl+C at the password prompt ends the tool as Ctrl+C does, and the terminal echoes again.
    void interruptAtThePasswordPrompt() {
        const QString file = path(QStringLiteral("chroniony.vlm"));
        QByteArray bytes = notebookWithNotes(QStringLiteral("tajne"));
        QVERIFY(ProtectStream(bytes, file, kPassword, false, {}, false).ok);
        QVERIFY(writeFile(file, bytes));
        PseudoTerminal pty(false);
        QVERIFY(pty.ok());
        QVERIFY(pty.echoOn());
        Setup setup;
        setup.controllingTerminal = pty.terminal();
        QProcess p;
        start(p, QStringLiteral(VELLUMAR_CLI), {QStringLiteral("ls"), file}, {}, setup);
        QVERIFY(p.waitForStarted());
        QByteArray prompt;
        QTRY_VERIFY_WITH_TIMEOUT((prompt += pty.read()).contains("Has\xc5\x82o do"), 10000);
        QVERIFY(!pty.echoOn()); // the prompt hides what is typed
        pty.type("abc\x03");
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit); // ended by SIGINT, as Ctrl+C ends a program
        QVERIFY(pty.echoOn());
    }

    // A password descriptor gives one line of at most 4 KiB; more is refused, never read on for ever.
    void passwordDescriptorCapped_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("code");
        QTest::newRow("endless zeros") << "/dev/zero" << 2;
        QTest::newRow("5000 bytes, no line end") << "@5000" << 2;
        QTest::newRow("4000 bytes and a line end: read, wrong") << "@4000" << 3;
    }
    void passwordDescriptorCapped() {
        QFETCH(QString, source);
        QFETCH(int, code);
        if (source.startsWith(u'@')) {
            const int size = source.mid(1).toInt();
            source = path(QStringLiteral("haslo-%1").arg(size));
            QVERIFY(writeFile(source, QByteArray(size, 'h') + (size < 4096 ? "\n" : "")));
        }
        const QString file = path(QStringLiteral("chroniony-fd.vlm"));
        QByteArray bytes = notebookWithNotes(QStringLiteral("tajne"));
        QVERIFY(ProtectStream(bytes, file, kPassword, false, {}, false).ok);
        QVERIFY(writeFile(file, bytes));
        QProcess p;
        start(p, QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"), QStringLiteral("exec \"$0\" ls \"$1\" --password-fd 3 3<\"$2\""),
               QStringLiteral(VELLUMAR_CLI), file, source},
              {}, {});
        const Run r = finish(p, 20000);
        QCOMPARE(r.code, code);
        if (code == 2) {
            QVERIFY2(r.err.contains(QStringLiteral("4 KiB")), qPrintable(r.err));
        }
    }

    // `new` never writes through a dangling link to a file somewhere else.
    void newRefusesADanglingLink() {
        const QString elsewhere = path(QStringLiteral("gdzie-indziej"));
        QVERIFY(QDir().mkpath(elsewhere));
        const QString target = elsewhere + QStringLiteral("/cel.vlm");
        const QString link = path(QStringLiteral("dowiazanie.vlm"));
        QVERIFY(QFile::link(target, link));
        const Run r = cli({QStringLiteral("new"), link});
        QCOMPARE(r.code, 4);
        QVERIFY2(r.err.contains(link), qPrintable(r.err));
        QVERIFY(!QFile::exists(target));
        QVERIFY(QFileInfo(link).isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestCliInputs)
#include "tst_cliinputs.moc"
