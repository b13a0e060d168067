// vellumar-cli's commands that change a notebook, its import and export of a password keeper's files,
// one row's value, help and version; run as a child process on notebooks in each form.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "TestFiles.h"
#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"

using namespace NotebookFormat;

namespace {

// Protects every encrypted fixture and is passed to every run of the tool below.
const QString kPassword = QStringLiteral("Zażółć 🔑");

struct Run {
    int code = -1;
    QByteArray out;
    QString err;
};

// Unlike the reading tests, every run gets kPassword in VELLUMAR_PASSWORD whatever the form, and
// no new password; `input` goes to standard input and is closed afterwards.
Run cli(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("VELLUMAR_PASSWORD"), kPassword);
    e.remove(QStringLiteral("VELLUMAR_NEW_PASSWORD"));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(VELLUMAR_CLI), args);
    if (!p.waitForStarted()) {
        return {};
    }
    p.write(input);
    p.closeWriteChannel();
    // Waits at most 120000 ms; a crash gives -2 and a tool that cannot be started gives the
    // default code -1.
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Two siblings named "Dwa" (a folder and a record) make any path through them ambiguous.
const QString kFixture = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-16\"?><Root Name=\"Moje wpisy\"><Dir Name=\"Banki\">Notatki"
    "<Key Name=\"Konto\"><Row Name=\"Login\" Height=\"30\">jan</Row><Row Name=\"Hasło\" "
    "Height=\"45\">stare</Row>"
    "</Key><Key Name=\"Poczta\"><Row Name=\"Opis\" Height=\"60\">o</Row></Key></Dir><Dir Name=\"Puste\"/>"
    "<Dir Name=\"Dwa\"/><Key Name=\"Dwa\"><Row Name=\"Nazwa\" Height=\"30\">x</Row></Key></Root>");

// Parses the XML above, saves it as plain and wraps it for an encrypted form; an XML that does not
// parse gives an empty result, which initTestCase() rejects.
QByteArray fixtureBytes(StoredForm form) {
    NotebookDocument doc;
    const QByteArray xml = kFixture.toUtf8();
    if (!doc.LoadFromBuffer(xml.constData(), std::size_t(xml.size()))) {
        return {};
    }
    QByteArray bytes;
    SavePlainBytes(doc, bytes, nullptr);
    if (form != StoredForm::Plain) {
        ProtectStream(bytes, QStringLiteral("x"), kPassword, false, {}, form == StoredForm::Strong);
    }
    return bytes;
}

// Used only in data row names here.
QString formName(StoredForm form) {
    return form == StoredForm::Plain       ? QStringLiteral("plain")
           : form == StoredForm::Protected ? QStringLiteral("protected")
                                           : QStringLiteral("strong");
}

// The element at a path of captions (the first of a caption, in document order), or none.
pugi::xml_node find(const NotebookDocument& doc, const QString& path) {
    // Starts at the root, so an empty path or "/" gives the root itself.
    pugi::xml_node node = doc.RootElement();
    // Captions are compared as they are, with no "\/" escaping, so a caption holding "/" cannot be
    // reached. Example: "Dwa" stops at the folder, the first of the two siblings.
    for (const QString& segment : path.split(u'/', Qt::SkipEmptyParts)) {
        pugi::xml_node found;
        for (pugi::xml_node child : node.children()) {
            // KindIndex() above 0 is taken for folders and records, so other children such as Row
            // are never matched.
            if (NotebookDocument::KindIndex(child) > 0 &&
                NotebookDocument::AttributeText(child, "Name") == segment) {
                found = child;
                break;
            }
        }
        // An unfound segment leaves a null node, which has no children, so every later segment
        // stays unfound and the result is null.
        node = found;
    }
    return node;
}

// A record as "name(height)=value|…", a folder as "folder[notes] children".
QString describe(pugi::xml_node element) {
    // Example: the fixture's "Banki/Konto" gives "Login(30)=jan|Hasło(45)=stare"; the fixture's
    // "Banki" gives "folder[Notatki] 2".
    if (!element) {
        return QStringLiteral("missing");
    }
    // KindIndex() 2 is taken for a record, anything else for a folder.
    if (NotebookDocument::KindIndex(element) == 2) {
        QStringList rows;
        for (pugi::xml_node row : element.children("Row")) {
            rows << QStringLiteral("%1(%2)=%3")
                        .arg(NotebookDocument::AttributeText(row, "Name"),
                             NotebookDocument::AttributeText(row, "Height"),
                             NotebookDocument::ElementText(row));
        }
        return rows.join(u'|');
    }
    // Counts the folder's folder and record children; its notes are its element text, not a child.
    int children = 0;
    for (pugi::xml_node child : element.children()) {
        children += NotebookDocument::KindIndex(child) > 0 ? 1 : 0;
    }
    return QStringLiteral("folder[%1] %2").arg(NotebookDocument::ElementText(element)).arg(children);
}

// The file's inode number, or 0 when stat() fails; a file replaced by a rename gets a new inode,
// while one rewritten in place keeps the old one.
ino_t inodeOf(const QString& file) {
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// Runs the tool's writing commands, import and export, help, version and the bash completion
// script, each notebook being a fresh fixture.
class TestCliEdit : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the folders so that each fixture sits alone and the check for files left beside it
    // sees nothing else.
    int m_next = 0;

    // The fixture in `form`, alone in a folder of its own.
    QString fixture(StoredForm form) {
        // Pre-increment: the first fixture goes into folder "1".
        const QString folder = m_dir.filePath(QString::number(++m_next));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/notatnik.vlm");
        writeFile(file, fixtureBytes(form));
        return file;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Every test rests on this fixture, so an XML that fails to parse stops the run here.
        QVERIFY(!fixtureBytes(StoredForm::Plain).isEmpty());
    }

    // Each write command on each form: done, the form and the password kept, the file replaced in one
    // atomic write (a new file renamed over the old, nothing left beside it), the change where asked.
    void writeCommands_data() {
        // The argument lists leave out the notebook, which writeCommands() inserts right after the
        // command.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        // Path of the element to describe once the command is done; "" is the root.
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("expected");
        // A path that must no longer exist after the command; empty when nothing should go.
        QTest::addColumn<QString>("gone");
        QTest::addColumn<int>("form");
        struct Case {
            const char* name;
            QStringList args;
            QByteArray input;
            QString probe;
            QString expected;
            QString gone;
        };
        // The root has four children: "Banki", "Puste" and the two "Dwa", which gives the "4"
        // after its notes are edited. Notes given as an argument gain a final newline ("korzeń"
        // becomes "korzeń\n").
        const QList<Case> cases = {
            {"mkdir", {"mkdir", "Banki/Nowy katalog"}, {}, "Banki/Nowy katalog", "folder[] 0", {}},
            {"add with the standard template, a secret from stdin",
             {"add", "Banki/Bank Śląski", "--row", "Login=ola", "--row", "Hasło=-", "--row", "Opis=a=b"},
             "sekret z\nlinią\n",
             "Banki/Bank Śląski",
             "Nazwa(30)=|Login / hasło(60)=|Opis(180)=a=b|Login(30)=ola|Hasło(30)=sekret z\nlinią",
             {}},
            {"edit rows",
             {"edit", "Banki/Konto", "--row", "Hasło=nowe", "--row", "PIN=12"},
             {},
             "Banki/Konto",
             "Login(30)=jan|Hasło(45)=nowe|PIN(30)=12",
             {}},
            {"edit notes from stdin",
             {"edit", "Banki", "--note", "-"},
             "linia 1\nlinia 2\n",
             "Banki",
             "folder[linia 1\nlinia 2\n] 2",
             {}},
            {"edit the root's notes", {"edit", "/", "--note", "korzeń"}, {}, "", "folder[korzeń\n] 4", {}},
            {"mv",
             {"mv", "Banki/Konto", "Puste"},
             {},
             "Puste/Konto",
             "Login(30)=jan|Hasło(45)=stare",
             "Banki/Konto"},
            {"rm a record", {"rm", "Banki/Poczta"}, {}, "Banki", "folder[Notatki] 1", "Banki/Poczta"},
            {"rm -r a folder", {"rm", "-r", "Banki"}, {}, "Puste", "folder[] 0", "Banki"},
            {"import CSV from stdin",
             {"import", "-"},
             "Title,Password\nW,p\n",
             "Import ze standardowego wejścia/W",
             "Nazwa(30)=W|Hasło(30)=p",
             {}},
        };
        // Each case runs in all three forms, 27 rows in all.
        for (StoredForm form : {StoredForm::Plain, StoredForm::Protected, StoredForm::Strong}) {
            for (const Case& c : cases) {
                QTest::addRow("%s, %s", c.name, qPrintable(formName(form)))
                    << c.args << c.input << c.probe << c.expected << c.gone << int(form);
            }
        }
    }
    void writeCommands() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, probe);
        QFETCH(QString, expected);
        QFETCH(QString, gone);
        QFETCH(int, form);
        const QString file = fixture(StoredForm(form));
        // Taken before the run, so a changed inode proves the notebook was replaced by a new file.
        const ino_t before = inodeOf(file);
        // The notebook goes right after the command, for example "mkdir NOTEBOOK Banki/Nowy
        // katalog".
        args.insert(1, file);
        const Run r = cli(args, input);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(inodeOf(file) != before);
        // Hidden entries are listed too, so any temporary or backup file left beside the notebook
        // fails the test.
        QCOMPARE(
            QDir(QFileInfo(file).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("notatnik.vlm")});
        QByteArray bytes = readFile(file);
        // The command must keep the notebook's form.
        QCOMPARE(int(DetectForm(bytes)), form);
        NotebookDocument doc;
        // Reopened with kPassword, so the password must have been kept.
        const LoadResult loaded = LoadNotebookStream(doc, bytes, file, kPassword, {});
        QVERIFY2(loaded.ok, qPrintable(loaded.message));
        // The stored text may hold CR LF; it is turned into LF to match the expected strings.
        QCOMPARE(describe(find(doc, probe)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), expected);
        if (!gone.isEmpty()) {
            QVERIFY(!find(doc, gone));
        }
    }

    // A bad path or a refused change: the exit code and message, and the file not touched at all.
    void refused_data() {
        // Each case runs on a fresh protected fixture. The expected codes: 1 for a path or file
        // not found, 2 for a refused or wrongly asked change, 3 for input that cannot be read.
        // `message` is a part of the standard error text.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("mkdir under nothing")
            << QStringList{"mkdir", "Brak/X"} << QByteArray() << 1 << "Nie znaleziono: Brak";
        QTest::newRow("edit of nothing") << QStringList{"edit", "Banki/Brak", "--row", "a=b"} << QByteArray()
                                         << 1 << "Nie znaleziono: Banki/Brak";
        QTest::newRow("mv to nothing")
            << QStringList{"mv", "Banki/Konto", "Brak"} << QByteArray() << 1 << "Nie znaleziono: Brak";
        QTest::newRow("rm of nothing")
            << QStringList{"rm", "Banki/Konto/Login"} << QByteArray() << 1 << "Nie znaleziono";
        QTest::newRow("unknown template") << QStringList{"add", "Banki/X", "--template", "Karta"}
                                          << QByteArray() << 1 << "Nie ma szablonu \"Karta\"";
        // Naming a caption that two siblings share is refused, and the message names both, folder
        // first and record second.
        QTest::newRow("two siblings of one caption") << QStringList{"rm", "-r", "Dwa"} << QByteArray() << 2
                                                     << "katalog (pierwszy) \"Dwa\" i wpis (drugi)";
        QTest::newRow("ambiguous on the way")
            << QStringList{"add", "Dwa/X"} << QByteArray() << 2 << "niejednoznaczna";
        QTest::newRow("folder with contents without -r")
            << QStringList{"rm", "Banki"} << QByteArray() << 2 << "nie jest pusty";
        QTest::newRow("the root") << QStringList{"rm", "-r", "/"} << QByteArray() << 2 << "Korzenia";
        QTest::newRow("caption taken")
            << QStringList{"mkdir", "Banki/Konto"} << QByteArray() << 2 << "Już istnieje wpis";
        QTest::newRow("into itself") << QStringList{"mv", "Banki", "Banki"} << QByteArray() << 2
                                     << "do niego samego";
        QTest::newRow("into a record")
            << QStringList{"mv", "Puste", "Banki/Konto"} << QByteArray() << 2 << "Cel to wpis";
        QTest::newRow("rows for a folder")
            << QStringList{"edit", "Banki", "--row", "a=b"} << QByteArray() << 2 << "--note";
        QTest::newRow("notes for a record")
            << QStringList{"edit", "Banki/Konto", "--note", "x"} << QByteArray() << 2 << "--row";
        QTest::newRow("row without =")
            << QStringList{"edit", "Banki/Konto", "--row", "Hasło"} << QByteArray() << 2 << "NAZWA=WARTOŚĆ";
        QTest::newRow("stdin twice") << QStringList{"add", "Banki/X", "--row", "a=-", "--row", "b=-"}
                                     << QByteArray() << 2 << "Tylko jedna";
        QTest::newRow("import of a missing file")
            << QStringList{"import", "brak.csv"} << QByteArray() << 1 << "Nie ma takiego pliku";
        // An unclosed quote is reported with the line it starts on.
        QTest::newRow("import of an open quote") << QStringList{"import", "-"} << QByteArray("Title\n\"A\n")
                                                 << 3 << "Niezamknięty cudzysłów (wiersz 2)";
        QTest::newRow("import of an unknown format")
            << QStringList{"import", "-", "--format", "xml"} << QByteArray() << 2 << "--format";
    }
    void refused() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QFETCH(QString, message);
        // Protected, so each refused command has also had to open an encrypted file.
        const QString file = fixture(StoredForm::Protected);
        const QByteArray before = readFile(file);
        const ino_t inode = inodeOf(file);
        args.insert(1, file);
        const Run r = cli(args, input);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Same bytes and same inode: a refused command must not even rewrite the file with
        // unchanged content.
        QCOMPARE(readFile(file), before);
        QCOMPARE(inodeOf(file), inode);
    }

    // Out as KeePass XML (owner-only file) and in again as a new folder; CSV says what it leaves out.
    void exportAndImport() {
        const QString file = fixture(StoredForm::Protected);
        const QString xml = m_dir.filePath(QStringLiteral("eksport.xml"));
        Run r = cli({"export", file, "--format", "keepass-xml", "-o", xml});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(xml).constData(), &st), 0);
        // The exported file may be read and written only by its owner.
        QCOMPARE(st.st_mode & 0777, 0600u);
        // The password row's value is written as a protected value.
        QVERIFY(readFile(xml).contains("<Value ProtectInMemory=\"True\">stare</Value>"));

        // Importing into the same notebook adds a folder named after the imported file; the counts
        // match the fixture's three folders and three records.
        r = cli({"import", file, xml});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral(
                     "Katalog \"Import z eksport.xml\". Zaimportowano katalogi: 3, wpisy: 3.")),
                 qPrintable(r.err));
        // -a prints the value of one row alone; naming a row the record lacks exits 1.
        r = cli({"show", file, "Import z eksport.xml/Banki/Konto", "-a", "Hasło"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QByteArray("stare\n"));
        r = cli({"show", file, "Import z eksport.xml/Banki/Konto", "-a", "PIN"});
        QCOMPARE(r.code, 1);

        r = cli({"export", file, "--format", "csv"});
        QCOMPARE(r.code, 0);
        // CSV header line, with CR LF line ends and every field quoted.
        QVERIFY(
            r.out.startsWith("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\"\r\n"));
        // Group is the path of captions from the root, joined with "/".
        QVERIFY(r.out.contains("\"Moje wpisy/Banki\",\"Konto\",\"jan\",\"stare\",\"\",\"\",\"\"\r\n"));
        // Both "Dwa" records: their "Nazwa" row has no column; both "Banki" notes, both empty folders.
        QVERIFY2(
            r.err.contains(QStringLiteral("wiersze wpisów: 2, notatki katalogów: 2, katalogi bez wpisów: 4")),
            qPrintable(r.err));
        // The text export is still the default.
        r = cli({"export", file, "--utf8"});
        QCOMPARE(r.code, 0);
        // The text export starts with a line of 60 dashes and then the root's caption.
        QVERIFY(r.out.startsWith(QByteArray(60, '-') + "\nMoje wpisy\n"));
        // --utf8 applies only to the text format and is refused as wrong use with CSV.
        QCOMPARE(cli({"export", file, "--format", "csv", "--utf8"}).code, 2);
    }

    void helpAndVersion() {
        Run r = cli({"--version"});
        QCOMPARE(r.code, 0);
        // The version text comes from VELLUMAR_FILE_VERSION, which is joined here with string
        // literals.
        QCOMPARE(r.out, QByteArray("vellumar-cli " VELLUMAR_FILE_VERSION "\n"));
        r = cli({"help"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith("Użycie: vellumar-cli POLECENIE"));
        QVERIFY(r.out.contains("  import NOTATNIK PLIK"));
        r = cli({"help", "mv"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith("Użycie: vellumar-cli mv NOTATNIK ŚCIEŻKA CEL\n"));
        // Help for an unknown command is wrong use.
        QCOMPARE(cli({"help", "nic"}).code, 2);
        // Every command the general help lists has a help of its own.
        const QByteArray general = cli({"help"}).out;
        for (const char* command : {"ls", "show", "search", "export", "import", "mkdir", "add", "edit", "mv",
                                    "rm", "convert", "passwd", "new", "help"}) {
            // A command counts as listed when it follows a newline and two spaces and is followed
            // by a space.
            QVERIFY2(general.contains(QByteArray("\n  ") + command + ' '), command);
            QVERIFY2(cli({"help", command}).code == 0, command);
        }
    }

    // The bash completion offers what the tool takes.
    void completion_data() {
        // `words` is the command line as bash splits it, the last word being the one being
        // completed; `offered` is the completion reply joined by spaces.
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("offered");
        QTest::newRow("commands") << QStringList{"vellumar-cli", "m"} << "mkdir mv";
        QTest::newRow("help's commands") << QStringList{"vellumar-cli", "help", "e"} << "export edit";
        QTest::newRow("export formats")
            << QStringList{"vellumar-cli", "export", "n.vlm", "--format", ""} << "text keepass-xml csv";
        QTest::newRow("import formats")
            << QStringList{"vellumar-cli", "import", "n.vlm", "--format", ""} << "keepass-xml csv";
        QTest::newRow("rm options") << QStringList{"vellumar-cli", "rm", "n.vlm", "-"}
                                    << "-r --password-fd --help";
        QTest::newRow("forms") << QStringList{"vellumar-cli", "new", "n.vlm", "--to", "p"}
                               << "plain protected";
        // After --row nothing is offered, since any row name is possible.
        QTest::newRow("no guess at a row") << QStringList{"vellumar-cli", "add", "n", "p", "--row", ""} << "";
    }
    void completion() {
        QFETCH(QStringList, words);
        QFETCH(QString, offered);
        QStringList quoted;
        for (const QString& w : words) {
            // Single quotes make each word one element of the bash array, the empty last word
            // included.
            quoted << u'\'' + w + u'\'';
        }
        QProcess bash;
        // Sources the completion script, sets COMP_WORDS and COMP_CWORD to the index of the last
        // word, calls _vellumar_cli and prints COMPREPLY; for {"vellumar-cli", "m"}, COMP_CWORD is
        // 1.
        bash.start(
            QStringLiteral("bash"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "source '%1'; COMP_WORDS=(%2); COMP_CWORD=%3; _vellumar_cli; echo \"${COMPREPLY[*]}\"")
                 .arg(QStringLiteral(VELLUMAR_COMPLETION), quoted.join(u' '))
                 .arg(words.size() - 1)});
        QVERIFY(bash.waitForFinished(30000));
        QCOMPARE(bash.exitCode(), 0);
        // trimmed() drops the newline that echo adds.
        QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).trimmed(), offered);
    }

    // Every command of the general help is completed.
    void completionKnowsEveryCommand() {
        const QString general = QString::fromUtf8(cli({"help"}).out);
        const QString script = QString::fromUtf8(readFile(QStringLiteral(VELLUMAR_COMPLETION)));
        // The list of commands is read from the script's "local commands=" line and split at
        // spaces.
        const QStringList completed = QRegularExpression(QStringLiteral("local commands=\"([^\"]*)\""))
                                          .match(script)
                                          .captured(1)
                                          .split(u' ');
        // Matches the command lines of the general help: two spaces, a lower-case name, a space.
        const QRegularExpression listed(QStringLiteral("\\n  ([a-z]+) "));
        int commands = 0;
        for (auto it = listed.globalMatch(general); it.hasNext();) {
            const QString command = it.next().captured(1);
            QVERIFY2(completed.contains(command), qPrintable(command));
            ++commands;
        }
        // More than ten matches prove the pattern really found the help's commands instead of
        // passing on none.
        QVERIFY(commands > 10);
    }
};

// No GUI needed; the tool and bash run as child processes.
QTEST_GUILESS_MAIN(TestCliEdit)
#include "tst_cliedit.moc"
