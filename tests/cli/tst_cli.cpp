// vellumar-cli run as a child process on notebooks in each form.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "core/export/NotebookExport.h"
#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"

using namespace NotebookFormat;

namespace {

// Holds Polish letters and an emoji, so each way the tool takes a password has to carry non-ASCII
// UTF-8 through unchanged; every encrypted fixture is protected with it.
const QString kPassword = QStringLiteral("Zażółć 🔑");

// Outcome of one run of the tool: exit code, raw standard output bytes and standard error decoded
// as UTF-8.
struct Run {
    // Stays -1 when the tool cannot be started, which no test expects, so such a run fails every
    // code comparison.
    int code = -1;
    QByteArray out;
    QString err;
};

// Runs the tool with the arguments; `env` adds variables, `input` goes to its standard input.
Run cli(const QStringList& args, const QStringList& env = {}, const QByteArray& input = {}) {
    QProcess p;
    // Starts from the test's own environment, so the tool still finds whatever it needs from the
    // caller's setup.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Both password variables are removed first, so a value set in the shell running the tests
    // cannot open a notebook that a test expects to stay locked; only `env` can put them back.
    e.remove(QStringLiteral("VELLUMAR_PASSWORD"));
    e.remove(QStringLiteral("VELLUMAR_NEW_PASSWORD"));
    for (const QString& kv : env) {
        // Each entry is split at its first '=' only, so a value may itself contain '=':
        // "VELLUMAR_PASSWORD=a=b" sets the variable to "a=b".
        e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    }
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(VELLUMAR_CLI), args);
    if (!p.waitForStarted()) {
        return {};
    }
    // The input is written even when empty, and the channel is then closed, so a tool reading a
    // password from descriptor 0 sees end of input instead of waiting for more.
    p.write(input);
    p.closeWriteChannel();
    // Waits at most 120000 ms; the result is read whether or not the tool finished in that time.
    p.waitForFinished(120000);
    // A crash gives -2 instead of exitCode(), which carries no meaning after an abnormal exit, so
    // it can never pass for a success or for an expected error code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Environment for cli() that opens the encrypted fixtures; a different argument gives a password
// that does not open them.
QStringList withPassword(const QString& password = kPassword) {
    return {QStringLiteral("VELLUMAR_PASSWORD=") + password};
}

// The fixture: captions with "/" and Polish letters, notes, a record with a two-line value.
void buildFixture(NotebookDocument& doc) {
    // A fresh notebook first, so RootElement() returns the root the rest of the fixture hangs
    // from.
    doc.NewNotebook();
    pugi::xml_node root = doc.RootElement();
    // Texts are stored with CR LF line ends; fixtureBytes() explains why the stored bytes are
    // taken after one reading. The "żółw" here is what the case-insensitive search for "ŻÓŁW" has
    // to find.
    NotebookDocument::SetElementText(root, QStringLiteral("Notatki korzenia: żółw\r\n"));
    pugi::xml_node banki = root.append_child("Dir");
    // A caption holding "/" makes the tests address this folder as "Banki \/ karty", which
    // exercises the tool's escaping of path separators.
    NotebookDocument::SetAttributeText(banki, "Name", QStringLiteral("Banki / karty"));
    NotebookDocument::SetElementText(banki, QStringLiteral("PIN do karty: 1234\r\ndruga linia\r\n"));
    pugi::xml_node key = banki.append_child("Key");
    NotebookDocument::SetAttributeText(key, "Name", QStringLiteral("Konto Łódź"));
    // Appends one Row with the given Name, Height "30" and text to the record `k`.
    const auto row = [](pugi::xml_node k, const QString& name, const QString& value) {
        pugi::xml_node r = k.append_child("Row");
        NotebookDocument::SetAttributeText(r, "Name", name);
        NotebookDocument::SetAttributeText(r, "Height", QStringLiteral("30"));
        NotebookDocument::SetElementText(r, value);
    };
    row(key, QStringLiteral("Nazwa"), QStringLiteral("Konto osobiste"));
    // Two-line value: `show` prints its second line under the first, padded to the width of "Login
    // / hasło: ", which is 15 characters.
    row(key, QStringLiteral("Login / hasło"), QStringLiteral("jan\r\nŚliwka#2"));
    // Appended after "Banki / karty", yet `ls` lists it first, so the listing order comes from the
    // tool and not from document order.
    pugi::xml_node archiwum = root.append_child("Dir");
    NotebookDocument::SetAttributeText(archiwum, "Name", QStringLiteral("archiwum"));
    // A record directly under the root, which `ls` lists last and without the trailing "/" that
    // marks folders.
    pugi::xml_node zeszyt = root.append_child("Key");
    NotebookDocument::SetAttributeText(zeszyt, "Name", QStringLiteral("Zeszyt"));
    row(zeszyt, QStringLiteral("Opis"), QStringLiteral("zwykły"));
}

// The fixture as the program writes it once read: the reader turns CR LF inside a text into LF, so the
// bytes are taken after one reading.
QByteArray fixtureBytes(StoredForm form) {
    NotebookDocument built;
    buildFixture(built);
    QByteArray bytes;
    // Errors are not checked here; a broken fixture shows up as failed comparisons in the tests
    // that use it.
    SavePlainBytes(built, bytes, nullptr);
    NotebookDocument doc;
    LoadPlainBytes(doc, bytes.constData(), std::size_t(bytes.size()), nullptr);
    // The second save writes what the program itself writes after reading, so a notebook converted
    // by the tool and back to plain can be compared byte for byte with the fixture.
    SavePlainBytes(doc, bytes, nullptr);
    if (form != StoredForm::Plain) {
        // Encrypted forms wrap the plain bytes with kPassword; the last argument chooses the
        // strong form over the protected one.
        ProtectStream(bytes, QStringLiteral("x"), kPassword, false, {}, form == StoredForm::Strong);
    }
    return bytes;
}

// Gives the name used both in the fixture file names and as the `--to` argument of `convert`; any
// value other than Plain or Protected gives "strong".
QString formName(int form) {
    switch (StoredForm(form)) {
    case StoredForm::Plain:
        return QStringLiteral("plain");
    case StoredForm::Protected:
        return QStringLiteral("protected");
    default:
        return QStringLiteral("strong");
    }
}

} // namespace

// Runs the built tool as a child process on fixture files kept in one temporary folder shared by
// every test of the class.
class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The fixture in the form of the current data row, written to its own file.
    QString fixture(int form) {
        // One file per form, written the first time it is asked for and reused after that, so no
        // test may change these files; tests that write work on copies or on new targets.
        const QString file = path(QStringLiteral("notatnik-%1.vlm").arg(formName(form)));
        if (!QFile::exists(file)) {
            writeFile(file, fixtureBytes(StoredForm(form)));
        }
        return file;
    }

    // One data row per stored form, so each test that uses it runs three times.
    static void formRows() {
        QTest::addColumn<int>("form");
        QTest::newRow("plain") << int(StoredForm::Plain);
        QTest::newRow("protected") << int(StoredForm::Protected);
        QTest::newRow("strong") << int(StoredForm::Strong);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readingCommands_data() { formRows(); }
    void readingCommands() {
        QFETCH(int, form);
        const QString file = fixture(form);
        // Plain notebooks are opened without a password variable; both encrypted forms get
        // kPassword.
        const QStringList env = form == int(StoredForm::Plain) ? QStringList() : withPassword();

        // With -R the whole tree is listed: folders end in "/", the children of a folder are
        // indented by two spaces, and the "/" inside a caption is escaped as "\/".
        Run r = cli({QStringLiteral("ls"), file, QStringLiteral("-R")}, env);
        QCOMPARE(r.code, 0);
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("archiwum/\n"
                                                          "Banki \\/ karty/\n"
                                                          "  Konto Łódź\n"
                                                          "Zeszyt\n"));
        r = cli({QStringLiteral("ls"), file}, env);
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("archiwum/\nBanki \\/ karty/\nZeszyt\n"));
        // A folder named by its escaped path lists only its own children.
        r = cli({QStringLiteral("ls"), file, QStringLiteral("Banki \\/ karty")}, env);
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("Konto Łódź\n"));

        r = cli({QStringLiteral("show"), file, QStringLiteral("Banki \\/ karty/Konto Łódź")}, env);
        QCOMPARE(r.code, 0);
        // One "name: value" line per row, in row order, with each further line of a value padded
        // to line up under the first.
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("Nazwa: Konto osobiste\n"
                                                          "Login / hasło: jan\n"
                                                          "               Śliwka#2\n"));
        // A folder's notes are shown; leading and trailing "/" are accepted, and the notes' CR LF
        // has become LF after the reading done in fixtureBytes().
        r = cli({QStringLiteral("show"), file, QStringLiteral("/Banki \\/ karty/")}, env);
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("PIN do karty: 1234\ndruga linia\n"));
        // "/" alone names the root, whose notes are shown.
        r = cli({QStringLiteral("show"), file, QStringLiteral("/")}, env);
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("Notatki korzenia: żółw\n"));

        // Search prints the path of every match; here the match is in a folder's notes.
        r = cli({QStringLiteral("search"), file, QStringLiteral("PIN")}, env);
        QCOMPARE(r.code, 0);
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("Banki \\/ karty\n"));
        // The match ignores case, Polish letters included, and a match in the root's notes is
        // printed as "/".
        r = cli({QStringLiteral("search"), file, QStringLiteral("ŻÓŁW")}, env);
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("/\n"));
        // "śliwka" appears only in a record's row value, so it is found only with --records;
        // without it the same search finds nothing, exits with 1 and prints nothing.
        r = cli({QStringLiteral("search"), file, QStringLiteral("śliwka"), QStringLiteral("--records")}, env);
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("Banki \\/ karty/Konto Łódź\n"));
        r = cli({QStringLiteral("search"), file, QStringLiteral("śliwka")}, env);
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
    }

    // The export is byte for byte what the window's export command writes for the same notebook.
    void exportMatchesTheWindow_data() { formRows(); }
    // The reference export is made in this process by NotebookExport, and the tool's output for
    // every form must equal it byte for byte.
    void exportMatchesTheWindow() {
        QFETCH(int, form);
        const QString file = fixture(form);
        const QStringList env = form == int(StoredForm::Plain) ? QStringList() : withPassword();
        NotebookDocument doc;
        // Loaded from the plain bytes whatever the row's form, so an encrypted notebook must
        // export exactly as its plain content does.
        QByteArray bytes = fixtureBytes(StoredForm::Plain);
        QVERIFY(LoadNotebookStream(doc, bytes, file, {}, {}).ok);
        const QString windowExport = path(QStringLiteral("okno-%1.txt").arg(formName(form)));
        QString reason;
        QVERIFY2(NotebookExport::WriteExportFile(windowExport, doc, &reason), qPrintable(reason));
        const QByteArray expected = readFile(windowExport);
        // The reference starts with the UTF-16 little-endian byte order mark, which the --utf8
        // case below drops.
        QVERIFY(expected.startsWith("\xFF\xFE"));

        Run r = cli({QStringLiteral("export"), file}, env);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, expected);
        const QString out = path(QStringLiteral("cli-%1.txt").arg(formName(form)));
        r = cli({QStringLiteral("export"), file, QStringLiteral("-o"), out}, env);
        QCOMPARE(r.code, 0);
        QCOMPARE(readFile(out), expected);
        // --utf8 must give the same text as UTF-8 with LF line ends: the two-byte mark is skipped
        // and the rest read as (size − 2) / 2 UTF-16 units, so a 12-byte file gives 5 units, then
        // CR LF becomes LF.
        r = cli({QStringLiteral("export"), file, QStringLiteral("--utf8")}, env);
        QCOMPARE(r.out, QString::fromUtf16(reinterpret_cast<const char16_t*>(expected.constData() + 2),
                                           (expected.size() - 2) / 2)
                            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                            .toUtf8());
    }

    void jsonParses_data() { formRows(); }
    void jsonParses() {
        QFETCH(int, form);
        const QString file = fixture(form);
        const QStringList env = form == int(StoredForm::Plain) ? QStringList() : withPassword();
        QJsonParseError error{};
        Run r = cli({QStringLiteral("ls"), file, QStringLiteral("-R"), QStringLiteral("--json")}, env);
        // array() gives an empty array when the output is not a JSON array; the parse error is
        // checked right after.
        const QJsonArray tree = QJsonDocument::fromJson(r.out, &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Three top-level entries in the same order as `ls`, so index 1 is the "Banki / karty"
        // folder.
        QCOMPARE(tree.size(), 3);
        const QJsonObject banki = tree.at(1).toObject();
        // "name" holds the caption as it is, with a bare "/", while "path" below holds the escaped
        // form.
        QCOMPARE(banki.value(QStringLiteral("name")).toString(), QStringLiteral("Banki / karty"));
        QCOMPARE(banki.value(QStringLiteral("kind")).toString(), QStringLiteral("folder"));
        const QJsonObject konto = banki.value(QStringLiteral("children")).toArray().at(0).toObject();
        QCOMPARE(konto.value(QStringLiteral("path")).toString(),
                 QStringLiteral("Banki \\/ karty/Konto Łódź"));
        QCOMPARE(konto.value(QStringLiteral("kind")).toString(), QStringLiteral("record"));

        // The "path" from the listing is passed straight back to `show`, so it must be a path the
        // tool accepts.
        r = cli({QStringLiteral("show"), file, konto.value(QStringLiteral("path")).toString(),
                 QStringLiteral("--json")},
                env);
        const QJsonObject shown = QJsonDocument::fromJson(r.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray rows = shown.value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 2);
        // A multi-line row value comes back in JSON joined with LF.
        QCOMPARE(rows.at(1).toObject().value(QStringLiteral("value")).toString(),
                 QStringLiteral("jan\nŚliwka#2"));

        r = cli({QStringLiteral("search"), file, QStringLiteral("a"), QStringLiteral("--json")}, env);
        // The size is compared first; a failed parse gives an empty array and fails here before
        // the error check.
        QCOMPARE(QJsonDocument::fromJson(r.out, &error).array().size(), 2);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }

    // A wrong password (or none that opens) gives 3 and writes nothing.
    void wrongPassword_data() {
        QTest::addColumn<int>("form");
        QTest::newRow("protected") << int(StoredForm::Protected);
        QTest::newRow("strong") << int(StoredForm::Strong);
    }
    // Every command, reading or writing, must exit with 3 under a wrong password, print nothing to
    // standard output, create no target and leave the notebook's bytes as they were.
    void wrongPassword() {
        QFETCH(int, form);
        const QString file = fixture(form);
        const QByteArray before = readFile(file);
        const QString target = path(QStringLiteral("nie-powinno-byc-%1.vlm").arg(formName(form)));
        // A password that opens neither encrypted fixture.
        const QStringList env = withPassword(QStringLiteral("złe hasło"));
        Run r = cli({QStringLiteral("ls"), file}, env);
        QCOMPARE(r.code, 3);
        QVERIFY(r.out.isEmpty());
        // The message is the one NotebookFormat itself uses for a wrong password.
        QVERIFY2(r.err.contains(kWrongPasswordMessage), qPrintable(r.err));
        r = cli({QStringLiteral("convert"), file, QStringLiteral("--to"), QStringLiteral("plain"),
                 QStringLiteral("-o"), target},
                env);
        QCOMPARE(r.code, 3);
        QVERIFY(!QFile::exists(target));
        // Changing the password still needs the current one to open the file, so a wrong current
        // password refuses the change even with a new one given.
        r = cli({QStringLiteral("passwd"), file},
                env + QStringList{QStringLiteral("VELLUMAR_NEW_PASSWORD=nowe")});
        QCOMPARE(r.code, 3);
        r = cli({QStringLiteral("export"), file, QStringLiteral("-o"), target}, env);
        QCOMPARE(r.code, 3);
        QVERIFY(!QFile::exists(target));
        // Compares with the bytes read before any command, so no run above may have rewritten the
        // notebook.
        QCOMPARE(readFile(file), before);
        // The password from a descriptor (here standard input) is taken the same way.
        r = cli({QStringLiteral("ls"), file, QStringLiteral("--password-fd"), QStringLiteral("0")}, {},
                "z\xC5\x82"
                "e\n");
        QCOMPARE(r.code, 3);
        // The right password followed by a newline opens the file, so the newline ends the
        // password and is not part of it.
        r = cli({QStringLiteral("ls"), file, QStringLiteral("--password-fd"), QStringLiteral("0")}, {},
                kPassword.toUtf8() + "\n");
        QCOMPARE(r.code, 0);
    }

    // plain → strong → protected → plain, each step read back by the window's reader and the last one
    // equal to the first byte for byte.
    void convertRoundTrip() {
        // Each step converts the previous step's output, so the final plain file has passed
        // through both encrypted forms.
        const QString start = fixture(int(StoredForm::Plain));
        QString from = start;
        // The password that opens `from`, empty while `from` is plain.
        QString password;
        for (const QString& to :
             {QStringLiteral("strong"), QStringLiteral("protected"), QStringLiteral("plain")}) {
            const QString target = path(QStringLiteral("obieg-%1.vlm").arg(to));
            QStringList env;
            if (!password.isEmpty()) {
                env << QStringLiteral("VELLUMAR_PASSWORD=") + password;
            }
            // Only the step out of plain needs a new password; later steps are given only the
            // current one, so the password must carry over from one encrypted form to the other.
            if (to != u"plain" && password.isEmpty()) {
                env << QStringLiteral("VELLUMAR_NEW_PASSWORD=") + kPassword;
            }
            const Run r = cli(
                {QStringLiteral("convert"), from, QStringLiteral("--to"), to, QStringLiteral("-o"), target},
                env);
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QByteArray bytes = readFile(target);
            // The bytes written must be of the form asked for, as told by DetectForm().
            QCOMPARE(formName(int(DetectForm(bytes))), to);
            password = to == u"plain" ? QString() : kPassword;
            NotebookDocument doc;
            // Each result is also read by the library's own loader, not only by the tool, with the
            // password that step should have kept.
            const LoadResult loaded = LoadNotebookStream(doc, bytes, target, password, {});
            QVERIFY2(loaded.ok, qPrintable(loaded.message));
            QCOMPARE(NotebookDocument::AttributeText(doc.RootElement().child("Dir"), "Name"),
                     QStringLiteral("Banki / karty"));
            from = target;
        }
        // After plain → strong → protected → plain the bytes equal the fixture, which holds
        // because fixtureBytes() stores what the program writes after one reading.
        QCOMPARE(readFile(from), readFile(start));

        // In place, then the new password, then back.
        const QString file = path(QStringLiteral("w-miejscu.vlm"));
        QVERIFY(writeFile(file, readFile(start)));
        // --in-place converts the file itself; a new password is needed because the file starts
        // plain.
        Run r = cli({QStringLiteral("convert"), file, QStringLiteral("--to"), QStringLiteral("strong"),
                     QStringLiteral("--in-place")},
                    {QStringLiteral("VELLUMAR_NEW_PASSWORD=pierwsze")});
        QCOMPARE(r.code, 0);
        QCOMPARE(DetectForm(readFile(file)), StoredForm::Strong);
        // `passwd` keeps the strong form; afterwards the old password exits 3 and the new one
        // opens.
        r = cli({QStringLiteral("passwd"), file}, {QStringLiteral("VELLUMAR_PASSWORD=pierwsze"),
                                                   QStringLiteral("VELLUMAR_NEW_PASSWORD=drugie")});
        QCOMPARE(r.code, 0);
        QCOMPARE(DetectForm(readFile(file)), StoredForm::Strong);
        QCOMPARE(cli({QStringLiteral("ls"), file}, {QStringLiteral("VELLUMAR_PASSWORD=pierwsze")}).code, 3);
        QCOMPARE(cli({QStringLiteral("ls"), file}, {QStringLiteral("VELLUMAR_PASSWORD=drugie")}).code, 0);
        r = cli({QStringLiteral("convert"), file, QStringLiteral("--to"), QStringLiteral("plain"),
                 QStringLiteral("--in-place")},
                {QStringLiteral("VELLUMAR_PASSWORD=drugie")});
        QCOMPARE(r.code, 0);
        // Going back to plain in place restores the fixture's exact bytes.
        QCOMPARE(readFile(file), readFile(start));
    }

    // `new` must write exactly what SavePlainBytes() gives for a fresh notebook; a second `new` on
    // the same file exits 4 and leaves the file unchanged.
    void newNotebook() {
        const QString file = path(QStringLiteral("nowy.vlm"));
        Run r = cli({QStringLiteral("new"), file});
        QCOMPARE(r.code, 0);
        NotebookDocument doc;
        doc.NewNotebook();
        QByteArray expected;
        QVERIFY(SavePlainBytes(doc, expected, nullptr));
        QCOMPARE(readFile(file), expected);
        r = cli({QStringLiteral("new"), file});
        QCOMPARE(r.code, 4);
        QCOMPARE(readFile(file), expected);
    }

    // The tokens "@plain" and "@empty" in the arguments are replaced with file paths in errors().
    // The expected codes: 2 for wrong use, 1 for a missing file or path, 3 for an empty notebook
    // file, 0 for help.
    void errors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        const QString plain = QStringLiteral("@plain");
        QTest::newRow("no command") << QStringList() << 2;
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frob"), plain} << 2;
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("ls"), plain, QStringLiteral("--frob")} << 2;
        // A password on the command line is refused as wrong use; only the environment or a
        // descriptor may carry one.
        QTest::newRow("password as an argument")
            << QStringList{QStringLiteral("ls"), plain, QStringLiteral("--password"), QStringLiteral("x")}
            << 2;
        QTest::newRow("missing argument") << QStringList{QStringLiteral("show"), plain} << 2;
        QTest::newRow("no such file")
            << QStringList{QStringLiteral("ls"), QStringLiteral("/nie/ma/takiego.vlm")} << 1;
        QTest::newRow("no such path")
            << QStringList{QStringLiteral("show"), plain, QStringLiteral("Brak/Nic")} << 1;
        QTest::newRow("convert without target")
            << QStringList{QStringLiteral("convert"), plain, QStringLiteral("--to"), QStringLiteral("plain")}
            << 2;
        QTest::newRow("convert to an unknown form")
            << QStringList{QStringLiteral("convert"), plain, QStringLiteral("--to"), QStringLiteral("zip"),
                           QStringLiteral("--in-place")}
            << 2;
        // A plain notebook has no password to change, which the tool treats as wrong use.
        QTest::newRow("passwd of a plain notebook") << QStringList{QStringLiteral("passwd"), plain} << 2;
        // `ls` takes a folder; naming a record is wrong use.
        QTest::newRow("ls of a record")
            << QStringList{QStringLiteral("ls"), plain, QStringLiteral("Banki \\/ karty/Konto Łódź")} << 2;
        // An empty file exits 3, the same code as a wrong password.
        QTest::newRow("empty file") << QStringList{QStringLiteral("ls"), QStringLiteral("@empty")} << 3;
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0;
        QTest::newRow("help of a command")
            << QStringList{QStringLiteral("convert"), QStringLiteral("--help")} << 0;
    }
    void errors() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        // replaceInStrings() works on every argument, so a token can stand anywhere in the list.
        args.replaceInStrings(QStringLiteral("@plain"), fixture(int(StoredForm::Plain)));
        if (args.contains(QStringLiteral("@empty"))) {
            // Written empty on each run that needs it.
            QVERIFY(writeFile(path(QStringLiteral("pusty.vlm")), {}));
            args.replaceInStrings(QStringLiteral("@empty"), path(QStringLiteral("pusty.vlm")));
        }
        const Run r = cli(args);
        QCOMPARE(r.code, code);
        // Only the help rows expect 0, and their output names the tool.
        if (code == 0) {
            QVERIFY(r.out.contains("vellumar-cli"));
        } else {
            // A failure must either start standard error with the tool's name or print the usage
            // text, which contains "Użycie".
            QVERIFY(r.err.startsWith(QStringLiteral("vellumar-cli: ")) ||
                    r.err.contains(QStringLiteral("Użycie")));
        }
    }
};

// The tests need an event loop but no GUI, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
