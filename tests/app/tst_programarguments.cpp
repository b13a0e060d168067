// The window program's command line: what is read from it, and the real program answering --help,
// --version and a wrong option without a display, and naming a notebook it cannot find.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "TestEnvironment.h"
#include "app/ProgramArguments.h"

using namespace Qt::StringLiterals;

namespace {

// The program run with no display at all: neither X11 nor Wayland, and no platform chosen.
QProcessEnvironment withoutDisplay() {
    // Starts from the test's own environment, so everything else carries over, and drops only the
    // three variables that choose a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    return environment;
}

// Result of one run; exitCode stays -1 when the program was killed or crashed, so an expected code
// of 0 or 2 then fails the comparison.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts VELLUMAR_PROGRAM with the given arguments and environment and waits up to 60 seconds for
// it to end.
Run runProgram(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VELLUMAR_PROGRAM), arguments);
    Run run;
    // A timeout and a crash both take this path: the process is killed and waited for, so no child
    // outlives the test, and err gets a marker plus what the program wrote to standard error, so
    // the comparison on err shows why it failed.
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit) {
        program.kill();
        program.waitForFinished();
        run.err = u"did not end by itself: "_s + QString::fromUtf8(program.readAllStandardError());
        return run;
    }
    // Both streams are read only after the process has ended, so they are complete; they are
    // decoded as UTF-8 because the expected texts hold Polish letters.
    run.exitCode = program.exitCode();
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

} // namespace

class TestProgramArguments : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void namesANotebookItCannotFind();
};

// Each row gives the argument list, the expected action as an int, the notebooks (checked only for
// Start) and the error text, which is empty when there is none.
void TestProgramArguments::parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("notebooks");
    QTest::addColumn<QString>("error");
    using A = ProgramArguments::Action;
    const QStringList none;
    QTest::newRow("nothing") << none << int(A::Start) << none << QString();
    QTest::newRow("notebooks in order")
        << QStringList{u"b.vlm"_s, u"http://host/a.vlm"_s, u"-"_s} << int(A::Start)
        << QStringList{u"b.vlm"_s, u"http://host/a.vlm"_s, u"-"_s} << QString();
    // --help wins even over a later unknown -x that would otherwise make a usage error.
    QTest::newRow("help wins over notebooks")
        << QStringList{u"a.vlm"_s, u"--help"_s, u"-x"_s} << int(A::Help) << none << QString();
    QTest::newRow("short help") << QStringList{u"-h"_s} << int(A::Help) << none << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << int(A::Version) << none << QString();
    // An unknown option is an error even when a notebook follows it, and the message quotes the
    // option exactly as typed.
    QTest::newRow("unknown short option")
        << QStringList{u"-x"_s, u"a.vlm"_s} << int(A::UsageError) << none << u"nieznana opcja: -x"_s;
    QTest::newRow("unknown long option")
        << QStringList{u"--verbose"_s} << int(A::UsageError) << none << u"nieznana opcja: --verbose"_s;
    // -reverse alone is taken as Qt's in the row below, but with "=1" attached it is not
    // recognized.
    QTest::newRow("a flag of Qt's with a value")
        << QStringList{u"-reverse=1"_s} << int(A::UsageError) << none << u"nieznana opcja: -reverse=1"_s;
    // After "--", "-x.vlm" and "--help" are notebook names, not options.
    QTest::newRow("after --, options are notebooks")
        << QStringList{u"--"_s, u"-x.vlm"_s, u"--help"_s} << int(A::Start)
        << QStringList{u"-x.vlm"_s, u"--help"_s} << QString();
    // Qt's options go with their values: "-style fusion" and "--platform offscreen" take two items
    // each, "-reverse" and "-stylesheet=x.qss" one each, so only a.vlm and b.vlm remain, in their
    // order.
    QTest::newRow("Qt's options and their values are Qt's")
        << QStringList{u"-style"_s,
                       u"fusion"_s,
                       u"a.vlm"_s,
                       u"--platform"_s,
                       u"offscreen"_s,
                       u"-reverse"_s,
                       u"-stylesheet=x.qss"_s,
                       u"b.vlm"_s}
        << int(A::Start) << QStringList{u"a.vlm"_s, u"b.vlm"_s} << QString();
    // -style as the last item has no value to take, so the whole command line is a usage error.
    QTest::newRow("Qt's option without its value")
        << QStringList{u"a.vlm"_s, u"-style"_s} << int(A::UsageError) << none
        << u"opcja -style wymaga wartości"_s;
}

void TestProgramArguments::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QStringList, notebooks);
    QFETCH(QString, error);
    const ProgramArguments parsed = ProgramArguments::Parse(arguments);
    QCOMPARE(int(parsed.action), action);
    // The expected notebook list is empty for every non-Start row, and parsed.notebooks is not
    // checked there.
    if (action == int(ProgramArguments::Action::Start)) {
        QCOMPARE(parsed.notebooks, notebooks);
    }
    QCOMPARE(parsed.error, error);
}

void TestProgramArguments::answersWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // Help goes to standard output with exit code 0, and the next row shows it still does when a
    // notebook comes first.
    QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << ProgramArguments::HelpText() << QString();
    QTest::newRow("-h after a notebook")
        << QStringList{u"a.vlm"_s, u"-h"_s} << 0 << ProgramArguments::HelpText() << QString();
    QTest::newRow("--version") << QStringList{u"--version"_s} << 0
                               << u"Vellumar, wersja " VELLUMAR_PRODUCT_VERSION "\n"_s << QString();
    // A usage error gives exit code 2, nothing on standard output, and two lines on standard
    // error: the message after the program's name, then a pointer to --help.
    QTest::newRow("-x") << QStringList{u"-x"_s} << 2 << QString()
                        << u"vellumar: nieznana opcja: -x\nPomoc: vellumar --help\n"_s;
    QTest::newRow("-style without a style")
        << QStringList{u"-style"_s} << 2 << QString()
        << u"vellumar: opcja -style wymaga wartości\nPomoc: vellumar --help\n"_s;
}

void TestProgramArguments::answersWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // With no display variables set, these answers must come without needing a display; err is
    // compared first so a failed start shows its message.
    const Run run = runProgram(arguments, withoutDisplay());
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    QCOMPARE(run.exitCode, exitCode);
}

// The notebook that is there opens; the one that is not is named once on standard error, and the
// program starts all the same.
void TestProgramArguments::namesANotebookItCannotFind() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The missing file's name contains spaces, and the expected message must hold its full path
    // whole.
    const QString missing = dir.filePath(u"nie ma mnie.vlm"_s);
    const QString present = dir.filePath(u"jest.vlm"_s);
    QFile file(present);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A minimal document: one Root element with a Name attribute.
    file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><Root Name=\"Moje wpisy\"/>");
    file.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program start without a real display; the second variable is
    // passed to it as 1.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"VELLUMAR_QUIT_AFTER_FIRST_PAINT"_s, u"1"_s);
    const Run run = runProgram({present, missing}, environment);
    QCOMPARE(run.exitCode, 0);
    // Empty lines are dropped; exactly one line may name the missing notebook, with its full path,
    // and no line may mention the present one.
    const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
    const QStringList naming = lines.filter(u"nie znaleziono notatnika"_s);
    QCOMPARE(naming, QStringList{u"vellumar: nie znaleziono notatnika, pominięty: "_s + missing});
    QVERIFY2(lines.filter(present).isEmpty(), qPrintable(run.err));
}

VELLUMAR_WINDOW_TEST_MAIN(TestProgramArguments)
#include "tst_programarguments.moc"
