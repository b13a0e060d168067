// KeePass 2 XML and CSV in and out of a notebook, checked against the real keepassxc-cli.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sstream>
#include <sys/stat.h>

#include "TestFiles.h"
#include "core/interchange/EntryMapping.h"
#include "core/interchange/KeePassCsv.h"
#include "core/interchange/NotebookInterchange.h"
#include "core/notebook/NotebookDocument.h"

using NotebookInterchange::Format;

namespace {

bool load(NotebookDocument& doc, const QString& xml) {
    const QByteArray bytes = xml.toUtf8();
    return doc.LoadFromBuffer(bytes.constData(), std::size_t(bytes.size()));
}

QString lf(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A folder as text that shows everything the import must keep: its notes, then its records with every
// row (name, height, value) in document order, then its folders the same way. Line breaks as LF.
QString describe(pugi::xml_node folder, int depth = 0) {
    const QString indent(2 * depth, u' ');
    QString out = indent + QStringLiteral("notes[%1]\n").arg(lf(NotebookDocument::ElementText(folder)));
    for (pugi::xml_node key : folder.children("Key")) {
        out += indent + QStringLiteral("record[%1]\n").arg(NotebookDocument::AttributeText(key, "Name"));
        for (pugi::xml_node row : key.children("Row")) {
            out += indent + QStringLiteral("  row[%1|%2|%3]\n")
                                .arg(NotebookDocument::AttributeText(row, "Name"),
                                     NotebookDocument::AttributeText(row, "Height"),
                                     lf(NotebookDocument::ElementText(row)));
        }
    }
    for (pugi::xml_node dir : folder.children("Dir")) {
        out += indent + QStringLiteral("folder[%1]\n").arg(NotebookDocument::AttributeText(dir, "Name"));
        out += describe(dir, depth + 1);
    }
    return out;
}

// The rows of a record as "name=value" in order, line breaks as LF.
QStringList rowsOf(pugi::xml_node record) {
    QStringList rows;
    for (pugi::xml_node row : record.children("Row")) {
        rows << NotebookDocument::AttributeText(row, "Name") + u'=' + lf(NotebookDocument::ElementText(row));
    }
    return rows;
}

pugi::xml_node childNamed(pugi::xml_node parent, const char* kind, const QString& caption) {
    for (pugi::xml_node child : parent.children(kind)) {
        if (NotebookDocument::AttributeText(child, "Name") == caption) {
            return child;
        }
    }
    return {};
}

// A notebook with what a user's notebook holds: the standard template's rows, separate login and
// password rows, rows of the same name, rows named like the fields an entry always has, custom heights,
// multi-line values and notes, Polish letters, nested folders, an empty folder and an empty record.
// The notebook in samples/interchange-notebook.xml.
QString sampleText(const char* name) {
    return QString::fromUtf8(readFile(QFINDTESTDATA(QStringLiteral("samples/") + QLatin1StringView(name))));
}

class PeerTool {
public:
    // keepassxc-cli, run without a display, or empty when it is not installed.
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli")); }

    // Runs keepassxc-cli with `input` on its standard input; its standard output, or nothing and a test
    // failure when it does not end well.
    static QByteArray run(const QStringList& args, const QByteArray& input, bool* ok) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(program(), args);
        p.write(input);
        p.closeWriteChannel();
        *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!*ok) {
            qWarning("keepassxc-cli %s: %s", qPrintable(args.join(u' ')),
                     p.readAllStandardError().constData());
        }
        return p.readAllStandardOutput();
    }
};

const QByteArray kPeerPassword = "haslo-testowe\n";

} // namespace

class TestKeePassInterchange : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The KeePass XML through the peer: imported into a new database (the lowest key derivation it
    // allows), then exported in `format` ("xml" or "csv").
    QByteArray throughPeer(const QByteArray& xml, const QString& name, const QString& format) {
        if (PeerTool::program().isEmpty()) {
            qWarning("keepassxc-cli is missing: scripts/install-deps.sh installs it (package keepassxc)");
            return {};
        }
        const QString xmlFile = path(name + QStringLiteral(".xml"));
        const QString database = path(name + QStringLiteral(".kdbx"));
        QFile::remove(database);
        if (!writeFile(xmlFile, xml)) {
            return {};
        }
        bool ok = false;
        PeerTool::run({QStringLiteral("import"), QStringLiteral("-q"), QStringLiteral("-p"),
                       QStringLiteral("-t"), QStringLiteral("100"), xmlFile, database},
                      kPeerPassword + kPeerPassword, &ok);
        if (!ok) {
            return {};
        }
        const QByteArray out = PeerTool::run(
            {QStringLiteral("export"), QStringLiteral("-q"), QStringLiteral("-f"), format, database},
            kPeerPassword, &ok);
        return ok ? out : QByteArray();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Vellumar → KeePass XML → keepassxc-cli import → export -f xml → Vellumar: the imported folder holds
    // the notebook's tree exactly.
    void roundTripThroughPeer() {
        NotebookDocument doc;
        QVERIFY(load(doc, sampleText("interchange-notebook.xml")));
        const QByteArray exported = NotebookInterchange::Export(doc, Format::KeePassXml);
        const QByteArray back = throughPeer(exported, QStringLiteral("roundtrip"), QStringLiteral("xml"));
        QVERIFY(!back.isEmpty());

        NotebookDocument target;
        QVERIFY(load(target, QStringLiteral(R"(<Root Name="Cel"><Key Name="Było"/></Root>)")));
        const NotebookInterchange::ImportResult r =
            NotebookInterchange::Import(target.RootElement(), back, NotebookInterchange::GuessFormat(back),
                                        QStringLiteral("/tmp/hasla.xml"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.folderCaption, QStringLiteral("Import z hasla.xml"));
        QCOMPARE(describe(r.folder), describe(doc.RootElement()));
        QCOMPARE(r.summary.records, 5);
        QCOMPARE(r.summary.folders, 4);
        // What was there stays, the new folder comes last.
        QCOMPARE(NotebookDocument::AttributeText(target.RootElement().first_child(), "Name"),
                 QStringLiteral("Było"));
        QCOMPARE(target.RootElement().last_child(), r.folder);

        // Our own export read straight back gives the same.
        NotebookDocument direct;
        direct.NewNotebook();
        const auto d = NotebookInterchange::Import(direct.RootElement(), exported, Format::KeePassXml,
                                                   QStringLiteral("hasla.xml"));
        QVERIFY2(d.ok, qPrintable(d.error));
        QCOMPARE(describe(d.folder), describe(doc.RootElement()));
    }

    // How the rows of one record meet the fields of an entry.
    void rowsToFields_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("fields");
        const auto row = [](const QString& name, const QString& value) {
            return QStringLiteral(R"(<Row Name="%1">%2</Row>)").arg(name, value);
        };
        QTest::newRow("standard template")
            << row("Nazwa", "a") + row("Login / hasło", "jan / ta / jne") + row("Opis", "o")
            << QStringList{"UserName=jan", "Password=ta / jne", "URL=", "Notes=o", "Nazwa=a"};
        QTest::newRow("no separator: all into UserName")
            << row("Login / hasło", "jan") << QStringList{"UserName=jan", "Password=", "URL=", "Notes="};
        QTest::newRow("a Login row of its own keeps the pair whole")
            << row("Login / hasło", "a / b") + row("Login", "jan")
            << QStringList{"UserName=jan", "Password=", "URL=", "Notes=", "Login / hasło=a / b"};
        QTest::newRow("taken names are numbered")
            << row("Opis", "1") + row("Opis", "2") + row("Title", "t") + row("Notes", "n") +
                   row("Opis (2)", "x") + row("Hasło", "h") + row("Hasło", "h2")
            << QStringList{"UserName=",   "Password=h",  "URL=",           "Notes=1",     "Opis (2)=2",
                           "Title (2)=t", "Notes (2)=n", "Opis (2) (2)=x", "Hasło (2)=h2"};
        QTest::newRow("first of the address rows is the URL")
            << row("WWW", "w") + row("Adres", "a") + row("URL", "u")
            << QStringList{"UserName=", "Password=", "URL=w", "Notes=", "Adres=a", "URL (2)=u"};
    }
    void rowsToFields() {
        QFETCH(QString, rows);
        QFETCH(QStringList, fields);
        NotebookDocument doc;
        QVERIFY(load(doc, QStringLiteral(R"(<Root><Key Name="W">%1</Key></Root>)").arg(rows)));
        const pugi::xml_node record = doc.RootElement().first_child();
        const EntryMapping::Entry entry = EntryMapping::FromRecord(record, false);
        QStringList got;
        for (const EntryMapping::Field& f : entry.fields) {
            got << f.key + u'=' + f.value;
        }
        QCOMPARE(got, fields);
        QCOMPARE(entry.title, QStringLiteral("W"));
        // With the layout field the rows come back exactly.
        const QStringList before = rowsOf(record);
        EntryMapping::WriteRecord(record, EntryMapping::FromRecord(record, true));
        QCOMPARE(rowsOf(record), before);
    }

    // A KeePass XML made elsewhere (groups, Polish letters, custom fields, a multi-line note, a recycle
    // bin, history) through the peer, out again as XML and as CSV, then into a notebook: every field
    // where the mapping puts it, what has no place counted.
    void foreignEntries() {
        const QByteArray xml = readFile(QFINDTESTDATA("samples/keepass-foreign.xml"));
        QVERIFY(!xml.isEmpty());
        // Straight from the file: the summary counts what has no place.
        NotebookDocument doc;
        doc.NewNotebook();
        const auto direct = NotebookInterchange::Import(doc.RootElement(), xml, Format::KeePassXml,
                                                        QStringLiteral("obca.xml"));
        QVERIFY2(direct.ok, qPrintable(direct.error));
        QCOMPARE(direct.summary.history, 2);
        QCOMPARE(direct.summary.icons, 1);
        QCOMPARE(direct.summary.expiry, 1);
        QCOMPARE(direct.summary.autoType, 1);
        QCOMPARE(direct.summary.recycled, 1);
        QCOMPARE(direct.summary.records, 2);
        QVERIFY(direct.summary.Describe().contains(QStringLiteral("historia zmian: 2")));

        const QStringList fullRows = {"Nazwa=Żółta poczta",      "Login=jan", "Hasło=zażółć",
                                      "Adres=https://poczta.pl", "PIN=1234",  "Pytanie=Imię psa?",
                                      "Opis=linia 1\nlinia 2"};
        for (const QString& format : {QStringLiteral("xml"), QStringLiteral("csv")}) {
            const QByteArray out = throughPeer(xml, QStringLiteral("obca-") + format, format);
            QVERIFY(!out.isEmpty());
            NotebookDocument notebook;
            notebook.NewNotebook();
            const auto r = NotebookInterchange::Import(notebook.RootElement(), out,
                                                       NotebookInterchange::GuessFormat(out),
                                                       QStringLiteral("obca.") + format);
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(r.folderCaption, QStringLiteral("Import z obca.") + format);
            const pugi::xml_node mail = childNamed(r.folder, "Key", QStringLiteral("Żółta poczta"));
            QVERIFY(mail);
            if (format == u"xml") {
                QCOMPARE(rowsOf(mail), fullRows);
                QCOMPARE(lf(NotebookDocument::ElementText(r.folder)), QStringLiteral("Notatka\nbazy"));
                QCOMPARE(r.summary.history, 2);
            } else {
                // CSV has no columns for custom fields.
                QStringList csvRows = fullRows;
                csvRows.removeAll(QStringLiteral("PIN=1234"));
                csvRows.removeAll(QStringLiteral("Pytanie=Imię psa?"));
                QCOMPARE(rowsOf(mail), csvRows);
            }
            const pugi::xml_node shops = childNamed(r.folder, "Dir", QStringLiteral("Sklepy i usługi"));
            QVERIFY2(shops, qPrintable(describe(r.folder)));
            QCOMPARE(rowsOf(childNamed(shops, "Key", QStringLiteral("Sklep"))),
                     (QStringList{"Nazwa=Sklep", "Hasło=p\"a,s"}));
            // CSV cannot tell the recycle bin from any other group: there it comes along.
            QCOMPARE(!childNamed(r.folder, "Dir", QStringLiteral("Kosz")), format == u"xml");
            QCOMPARE(r.summary.records, format == u"xml" ? 2 : 3);
        }
    }

    // Our CSV read back by our import: the rows that have columns, in the folders they were in.
    void csvRoundTrip() {
        NotebookDocument doc;
        QVERIFY(load(doc, sampleText("interchange-notebook.xml")));
        const KeePassCsv::Loss loss = KeePassCsv::WhatIsLeftOut(doc);
        // Bank Śląski: "Login / hasło", the second "Opis", "Title", "Notes", two "PIN" and the nameless row;
        // both "Poczta": their "Nazwa" differs from the caption the Title column holds.
        QCOMPARE(loss.rows, 9);
        QCOMPARE(loss.folderNotes, 2);
        QCOMPARE(loss.emptyFolders, 1);
        const QByteArray csv = NotebookInterchange::Export(doc, Format::Csv);
        QVERIFY(
            csv.startsWith("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\"\r\n"));
        QCOMPARE(NotebookInterchange::GuessFormat(csv), Format::Csv);

        NotebookDocument back;
        back.NewNotebook();
        const auto r =
            NotebookInterchange::Import(back.RootElement(), csv, Format::Csv, QStringLiteral("a.csv"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.summary.records, 5);
        QCOMPARE(rowsOf(childNamed(r.folder, "Key", QStringLiteral("Poczta"))),
                 (QStringList{"Nazwa=Poczta", "Login=jan@poczta.pl", "Hasło=zażółć / gęślą",
                              "Opis=pierwsza\ndruga"}));
        const pugi::xml_node banks = childNamed(r.folder, "Dir", QStringLiteral("Banki"));
        QCOMPARE(rowsOf(childNamed(banks, "Key", QStringLiteral("Bank Śląski"))),
                 (QStringList{"Nazwa=Bank Śląski", "Login=jan", "Hasło=tajne", "Adres=https://bank.pl",
                              "Opis=opis 1"}));
        const pugi::xml_node deeper =
            childNamed(childNamed(banks, "Dir", QStringLiteral("Głęboki")), "Dir", QStringLiteral("Głębszy"));
        QCOMPARE(rowsOf(childNamed(deeper, "Key", QStringLiteral("Bez hasła"))),
                 (QStringList{"Nazwa=Bez hasła", "Login=tylko login"}));
        QVERIFY(!childNamed(banks, "Dir", QStringLiteral("Pusty")));
    }

    // CSV as other programs write it: columns in another order, a header in other letter case, a
    // UTF-8 byte order mark, LF line ends, quotes, commas and line breaks inside fields, unknown columns.
    void csvFromElsewhere() {
        const QByteArray csv = "\xEF\xBB\xBFnotes,TITLE,Password,Konto,username,Group\n"
                               "\"a \"\"b\"\"\nc\",Wpis,\"x,y\",42,jan,\n"
                               "\"\",Drugi,,,,Root/Sub\\/dir\n";
        NotebookDocument doc;
        doc.NewNotebook();
        const auto r =
            NotebookInterchange::Import(doc.RootElement(), csv, Format::Csv, QStringLiteral("b.csv"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(rowsOf(childNamed(r.folder, "Key", QStringLiteral("Wpis"))),
                 (QStringList{"Nazwa=Wpis", "Login=jan", "Hasło=x,y", "Konto=42", "Opis=a \"b\"\nc"}));
        // Not every line starts with the same group, so "Root" is a folder here.
        const pugi::xml_node sub =
            childNamed(childNamed(r.folder, "Dir", QStringLiteral("Root")), "Dir", QStringLiteral("Sub/dir"));
        QCOMPARE(rowsOf(childNamed(sub, "Key", QStringLiteral("Drugi"))),
                 (QStringList{"Nazwa=Drugi", "Konto="}));
    }

    // Bad input is refused with what and where, and the notebook stays as it was.
    void malformedRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("message");
        const QByteArray good =
            R"(<?xml version="1.0"?><KeePassFile><Root><Group><Name>a</Name>)"
            "\n<Entry><String><Key>Title</Key><Value>x</Value></String></Entry></Group></Root>"
            "</KeePassFile>";
        QTest::newRow("truncated XML") << good.left(good.size() - 30) << 0 << "wiersz 2";
        QTest::newRow("not KeePass") << QByteArray("<?xml version=\"1.0\"?>\n<Root Name=\"x\"/>") << 0
                                     << "<KeePassFile> (wiersz 2, element <Root>)";
        QTest::newRow("no root group")
            << QByteArray("<KeePassFile>\n<Root/></KeePassFile>") << 0 << "wiersz 2, element <Root>";
        QTest::newRow("value encrypted for a database")
            << QByteArray(good).replace("<Value>x", "<Value Protected=\"True\">eA==") << 0
            << "Protected=\"True\"";
        QTest::newRow("empty XML file") << QByteArray() << 0 << "Plik jest pusty.";
        QTest::newRow("open quote") << QByteArray("Title,Password\nA,\"tajne\nB,c\n") << 1
                                    << "Niezamknięty cudzysłów (wiersz 2)";
        QTest::newRow("quote inside a field") << QByteArray("Title,Password\nA,ta\"jne\n") << 1 << "wiersz 2";
        QTest::newRow("UTF-16 byte order mark")
            << QByteArray("\xFF\xFET\0i\0t\0l\0e\0\n\0", 14) << 1 << "UTF-8";
        QTest::newRow("not UTF-8") << QByteArray("Title\nA\nZ\xB3oty\n") << 1 << "UTF-8 (wiersz 3)";
        QTest::newRow("empty CSV file") << QByteArray() << 1 << "Plik jest pusty.";
        QTest::newRow("only line breaks") << QByteArray("\r\n\n") << 1 << "Plik jest pusty.";
        QTest::newRow("no header") << QByteArray("Poczta,jan,tajne\n") << 1 << "nagłówka";
        QTest::newRow("fields missing")
            << QByteArray("Title,Password\nA,b\nC\n") << 1 << "Liczba pól: 1, a w nagłówku: 2 (wiersz 3)";
    }
    void malformedRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, format);
        QFETCH(QString, message);
        NotebookDocument doc;
        QVERIFY(load(doc, sampleText("interchange-notebook.xml")));
        const QByteArray before = doc.SaveToBytes();
        const auto r = NotebookInterchange::Import(
            doc.RootElement(), bytes, format == 0 ? Format::KeePassXml : Format::Csv, QStringLiteral("zly"));
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QVERIFY2(r.error.contains(message), qPrintable(r.error));
        QCOMPARE(doc.SaveToBytes(), before);
    }

    // An entry changed in the other program after our export: fields our layout does not name come in as
    // rows of their own, after the rows the layout gives back.
    void fieldsAddedElsewhere() {
        NotebookDocument doc;
        QVERIFY(
            load(doc, QStringLiteral(R"(<Root Name="R"><Key Name="W"><Row Name="Nazwa" Height="40">n</Row>)"
                                     R"(<Row Name="Login / hasło" Height="60">jan</Row></Key></Root>)")));
        const QByteArray exported = NotebookInterchange::Export(doc, Format::KeePassXml);
        // The other program sets a password and adds a field.
        pugi::xml_document peer;
        QVERIFY(peer.load_buffer(exported.constData(), std::size_t(exported.size()), pugi::parse_default,
                                 pugi::encoding_utf8));
        pugi::xml_node entry = peer.select_node("//Entry").node();
        entry.select_node("String[Key='Password']/Value").node().text().set("nowe");
        pugi::xml_node added = entry.append_child("String");
        added.append_child("Key").text().set("Kod");
        added.append_child("Value").text().set("9");
        std::ostringstream text;
        peer.save(text);
        const QByteArray xml = QByteArray::fromStdString(text.str());
        NotebookDocument back;
        back.NewNotebook();
        const auto r =
            NotebookInterchange::Import(back.RootElement(), xml, Format::KeePassXml, QStringLiteral("x"));
        QVERIFY2(r.ok, qPrintable(r.error));
        const pugi::xml_node record = r.folder.child("Key");
        QCOMPARE(rowsOf(record), (QStringList{"Nazwa=n", "Login / hasło=jan", "Hasło=nowe", "Kod=9"}));
        QCOMPARE(NotebookDocument::AttributeText(record.first_child(), "Height"), QStringLiteral("40"));
    }

    void importFolderNames() {
        NotebookDocument doc;
        const QString xml = "<Root><Dir Name=\"Import z a.csv\"/><Key Name=\"Import z a.csv (2)\"/></Root>";
        QVERIFY(load(doc, xml));
        QCOMPARE(NotebookInterchange::ImportFolderCaption(doc.RootElement(), QStringLiteral("/x/a.csv")),
                 QStringLiteral("Import z a.csv (3)"));
        QCOMPARE(NotebookInterchange::ImportFolderCaption(doc.RootElement(), QStringLiteral("-")),
                 QStringLiteral("Import ze standardowego wejścia"));
        QCOMPARE(NotebookInterchange::FormatNamed(QStringLiteral("keepass-xml")), Format::KeePassXml);
        QVERIFY(!NotebookInterchange::FormatNamed(QStringLiteral("xml")));
        QCOMPARE(NotebookInterchange::GuessFormat("\xEF\xBB\xBF \n<?xml"), Format::KeePassXml);
    }

    // The export holds every password in the clear: the file is the owner's alone, one replaced too.
    void clearFileOwnerOnly() {
        const QString file = path(QStringLiteral("eksport.csv"));
        QVERIFY(writeFile(file, "stare"));
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QString reason;
        QVERIFY2(NotebookInterchange::WriteClearFile(file, "nowe", &reason), qPrintable(reason));
        QCOMPARE(readFile(file), QByteArray("nowe"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        const QString fresh = path(QStringLiteral("nowy.xml"));
        QVERIFY(NotebookInterchange::WriteClearFile(fresh, "x", &reason));
        QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        // A folder that cannot be written to: refused with the system's reason.
        QVERIFY(!NotebookInterchange::WriteClearFile(path(QStringLiteral("brak/x.csv")), "x", &reason));
        QVERIFY(!reason.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKeePassInterchange)
#include "tst_keepassinterchange.moc"
