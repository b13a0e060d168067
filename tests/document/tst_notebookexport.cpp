// The notebook's text for printing and export, and the export file.
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "NotebookGenerator.h"
#include "TestFiles.h"
#include "Tmpfs.h"
#include "core/export/NotebookExport.h"
#include "core/notebook/NotebookDocument.h"

namespace {

const QString kRule(60, u'-');

QByteArray utf16le(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray(encoder(text));
}

// A block as the export writes it, each line ended by LF.
QString block(const QString& path, const QString& text = {}) {
    return kRule + u'\n' + path + u'\n' + kRule + u'\n' + text + u'\n';
}

// The export file for an export text (blocks as block() makes them): CR LF after each of a block's four
// lines, what the lines hold, line breaks within a path or a note included, as it stands.
QByteArray exportFileOf(const QString& text) {
    const QString ruleBetween = u'\n' + kRule + u'\n';
    QString lines;
    qsizetype at = 0;
    while (at < text.size()) {
        at += kRule.size() + 1;
        const qsizetype pathEnd = text.indexOf(ruleBetween, at);
        const QString path = text.mid(at, pathEnd - at);
        at = pathEnd + ruleBetween.size();
        qsizetype noteEnd = text.indexOf(ruleBetween, at);
        if (noteEnd < 0) {
            noteEnd = text.size() - 1;
        }
        const QString note = text.mid(at, noteEnd - at);
        at = noteEnd + 1;
        for (const QString& line : {kRule, path, kRule, note}) {
            lines += line + QStringLiteral("\r\n");
        }
    }
    return QByteArray("\xFF\xFE") + utf16le(lines);
}

bool load(NotebookDocument& doc, const QString& xml) {
    const QByteArray bytes = xml.toUtf8();
    return doc.LoadFromBuffer(bytes.constData(), std::size_t(bytes.size()));
}

// ---- an export built straight from the file, sharing nothing with the program's reading or tree ----

struct RefItem {
    int kind = 0;
    QString caption;
    QString text;
    std::vector<std::unique_ptr<RefItem>> children;
};

bool refLess(const std::unique_ptr<RefItem>& a, const std::unique_ptr<RefItem>& b) {
    if (a->kind != b->kind) {
        return a->kind < b->kind;
    }
    const QString la = a->caption.toLower();
    const QString lb = b->caption.toLower();
    return std::u16string_view(reinterpret_cast<const char16_t*>(la.utf16()), std::size_t(la.size())) <
           std::u16string_view(reinterpret_cast<const char16_t*>(lb.utf16()), std::size_t(lb.size()));
}

// Reads the notebook's items with Qt's stream reader: Root, Dir and Key are items; an item's text is its
// last run of non-blank character data directly inside it.
std::unique_ptr<RefItem> readReference(const QByteArray& bytes) {
    QXmlStreamReader reader(bytes);
    std::unique_ptr<RefItem> root;
    std::vector<RefItem*> open; // nullptr for elements that are not items
    bool lastWasText = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            lastWasText = false;
            const QStringView name = reader.name();
            const int kind = name == u"Root" ? 0 : name == u"Dir" ? 1 : name == u"Key" ? 2 : -1;
            RefItem* parent = open.empty() ? nullptr : open.back();
            if (kind < 0 || (kind > 0 && !parent) || (kind == 0 && !open.empty())) {
                open.push_back(nullptr);
                break;
            }
            auto item = std::make_unique<RefItem>();
            item->kind = kind;
            item->caption = reader.attributes().value(QStringLiteral("Name")).toString();
            open.push_back(item.get());
            if (parent) {
                parent->children.push_back(std::move(item));
            } else {
                root = std::move(item);
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            lastWasText = false;
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty() && open.back() && !reader.isWhitespace()) {
                if (lastWasText) {
                    open.back()->text += reader.text();
                } else {
                    open.back()->text = reader.text().toString();
                }
                lastWasText = true;
            }
            break;
        default:
            lastWasText = false;
            break;
        }
    }
    if (reader.hasError()) {
        qWarning() << reader.errorString();
        return nullptr;
    }
    return root;
}

void appendReference(QString& out, RefItem& item, const QString& path) {
    out += kRule + QStringLiteral("\r\n") + path + QStringLiteral("\r\n") + kRule + QStringLiteral("\r\n");
    out += item.text + QStringLiteral("\r\n"); // the note's own line breaks as they stand
    std::stable_sort(item.children.begin(), item.children.end(), refLess);
    for (auto& child : item.children) {
        appendReference(out, *child, path + QStringLiteral(" >> ") + child->caption);
    }
}

} // namespace

class TestNotebookExport : public QObject {
    Q_OBJECT

private slots:
    // A new notebook: the byte order mark, then four lines each ended by CR LF.
    void newNotebookExportsFourLines() {
        NotebookDocument doc;
        doc.NewNotebook();
        const QByteArray expected =
            QByteArray("\xFF\xFE") +
            utf16le(kRule + QStringLiteral("\r\nMoje wpisy\r\n") + kRule + QStringLiteral("\r\n\r\n"));
        QCOMPARE(NotebookExport::EncodeUtf16Crlf(NotebookExport::ExportText(doc)), expected);
        QCOMPARE(expected.size(), 2 + 2 * (60 + 2 + 10 + 2 + 60 + 2 + 2));

        // The file holds exactly these bytes; a new file is its owner's alone; an existing one is replaced.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("eksport.txt"));
        QString reason;
        QVERIFY(NotebookExport::WriteExportFile(path, NotebookExport::ExportText(doc), &reason));
        QCOMPARE(readFile(path), expected);
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QVERIFY(writeFile(path, QByteArray(5000, 'x')));
        QVERIFY(NotebookExport::WriteExportFile(path, NotebookExport::ExportText(doc), &reason));
        QCOMPARE(readFile(path), expected);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("eksport.txt")}));
    }

    // Blocks, paths and order of whole notebooks.
    void exportText_data() {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("expected");
        const QString root = QStringLiteral("Moje wpisy");
        QTest::newRow("record: its path, an empty fourth line")
            << R"(<Root Name="Moje wpisy"><Key Name="Konto"><Row Name="Nazwa" Height="30">bank</Row>)"
               R"(<Row Name="Opis">x</Row></Key></Root>)"
            << block(root) + block(QStringLiteral("Moje wpisy >> Konto"));
        QTest::newRow("item three levels deep")
            << R"(<Root Name="Moje wpisy"><Dir Name="Banki"><Key Name="Konto"/></Dir></Root>)"
            << block(root) + block(QStringLiteral("Moje wpisy >> Banki")) +
                   block(QStringLiteral("Moje wpisy >> Banki >> Konto"));
        QTest::newRow("notes with line breaks stay as they stand")
            << "<Root Name=\"Moje wpisy\">pierwsza\ndruga\n\nczwarta<Dir "
               "Name=\"Poczta\">a&#13;\nb</Dir></Root>"
            << block(root, QStringLiteral("pierwsza\ndruga\n\nczwarta")) +
                   block(QStringLiteral("Moje wpisy >> Poczta"), QStringLiteral("a\r\nb"));
        QTest::newRow("siblings as the tree sorts them: folders first, lower-cased code units")
            << R"(<Root Name="Moje wpisy"><Key Name="alfa"/><Dir Name="zeta"/><Dir Name="ćma"/>)"
               R"(<Dir Name="Alfa"/><Dir Name="beta"/><Key Name="Zeta"/></Root>)"
            << block(root) + block(QStringLiteral("Moje wpisy >> Alfa")) +
                   block(QStringLiteral("Moje wpisy >> beta")) + block(QStringLiteral("Moje wpisy >> zeta")) +
                   block(QStringLiteral("Moje wpisy >> ćma")) + block(QStringLiteral("Moje wpisy >> alfa")) +
                   block(QStringLiteral("Moje wpisy >> Zeta"));
        // More equal siblings than an unstable sort keeps in order.
        QString sameCaptions = QStringLiteral("<Root Name=\"R\">");
        QString sameCaptionsExport = block(QStringLiteral("R"));
        for (int i = 0; i < 40; ++i) {
            sameCaptions += QStringLiteral("<Dir Name=\"Bank\">%1</Dir>").arg(i);
            sameCaptionsExport += block(QStringLiteral("R >> Bank"), QString::number(i));
        }
        QTest::newRow("40 siblings with one caption keep the document's order")
            << sameCaptions + QStringLiteral("</Root>") << sameCaptionsExport;
        QTest::newRow("depth first: each folder followed by everything below it")
            << R"(<Root Name="R"><Dir Name="B"><Dir Name="B2"><Key Name="k"/></Dir></Dir>)"
               R"(<Dir Name="A"><Key Name="a1"/><Dir Name="A1"/></Dir></Root>)"
            << block(QStringLiteral("R")) + block(QStringLiteral("R >> A")) +
                   block(QStringLiteral("R >> A >> A1")) + block(QStringLiteral("R >> A >> a1")) +
                   block(QStringLiteral("R >> B")) + block(QStringLiteral("R >> B >> B2")) +
                   block(QStringLiteral("R >> B >> B2 >> k"));
        QTest::newRow("folder notes only, not its children's; other elements are not items")
            << R"(<Root Name="Moje wpisy"><Dir Name="D">notatki<Key Name="K">tekst wpisu<Row Name="r">v</Row></Key>)"
               R"(<Inny Name="X">ukryty</Inny></Dir></Root>)"
            << block(root) + block(QStringLiteral("Moje wpisy >> D"), QStringLiteral("notatki")) +
                   block(QStringLiteral("Moje wpisy >> D >> K"), QStringLiteral("tekst wpisu"));
        QTest::newRow("the last text node counts; missing captions are empty")
            << R"(<Root>pierwszy<!-- k -->drugi<Dir><Key/></Dir></Root>)"
            << block(QString(), QStringLiteral("drugi")) + block(QStringLiteral(" >> ")) +
                   block(QStringLiteral(" >>  >> "));
        // Sorted by UTF-16 units of the lower-case captions; a caption's byte order mark is dropped as
        // everywhere a caption is shown; a CR at the end of a caption or text stays before the line's end.
        QTest::newRow("captions beyond ASCII and line breaks in them")
            << QStringLiteral("<Root Name=\"R&#13;\"><Dir Name=\"&#xFEFF;B\">x&#13;</Dir><Dir Name=\"Ł\"/>"
                              "<Dir Name=\"a&#10;c\"/><Key Name=\"\U0001F600&#13;&#10;\"/><Dir Name=\"Z\"/>"
                              "<Dir Name=\"ż\"><![CDATA[<k>\r\n]]></Dir><Key Name=\"Ä\"/></Root>")
            << block(QStringLiteral("R\r")) + block(QStringLiteral("R\r >> a\nc")) +
                   block(QStringLiteral("R\r >> B"), QStringLiteral("x\r")) +
                   block(QStringLiteral("R\r >> Z")) + block(QStringLiteral("R\r >> Ł")) +
                   block(QStringLiteral("R\r >> ż"), QStringLiteral("<k>\n")) +
                   block(QStringLiteral("R\r >> Ä")) + block(QStringLiteral("R\r >> \U0001F600\r\n"));
    }
    void exportText() {
        QFETCH(QString, xml);
        QFETCH(QString, expected);
        NotebookDocument doc;
        QVERIFY(load(doc, xml));
        QCOMPARE(NotebookExport::ExportText(doc), expected);
        // The file, made block by block straight from the document, holds the same text.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("eksport.txt"));
        QString reason;
        QVERIFY2(NotebookExport::WriteExportFile(path, doc, &reason), qPrintable(reason));
        QCOMPARE(readFile(path), exportFileOf(expected));
    }

    // Only the ends of a block's four lines are CR LF; a note's own line breaks are written as they stand
    // in the document.
    void exportFileKeepsTheNotesLineBreaks_data() {
        QTest::addColumn<QString>("notesXml");
        QTest::addColumn<QString>("notes");
        QTest::newRow("LF") << "n1\nn2"
                            << "n1\nn2";
        QTest::newRow("lone CR") << "n1&#13;n2"
                                 << "n1\rn2";
        QTest::newRow("CR LF") << "n1&#13;&#10;n2"
                               << "n1\r\nn2";
        QTest::newRow("LF at the end") << "n1\n"
                                       << "n1\n";
    }
    void exportFileKeepsTheNotesLineBreaks() {
        QFETCH(QString, notesXml);
        QFETCH(QString, notes);
        NotebookDocument doc;
        QVERIFY(load(doc, QStringLiteral("<Root Name=\"Moje wpisy\">%1</Root>").arg(notesXml)));
        const QByteArray expected =
            QByteArray("\xFF\xFE") + utf16le(kRule + QStringLiteral("\r\nMoje wpisy\r\n") + kRule +
                                             QStringLiteral("\r\n") + notes + QStringLiteral("\r\n"));
        QCOMPARE(NotebookExport::ExportFileBytes(doc), expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("eksport.txt"));
        QString reason;
        QVERIFY2(NotebookExport::WriteExportFile(path, doc, &reason), qPrintable(reason));
        QCOMPARE(readFile(path), expected);
    }

    // One item's block (printing the selected item) for items at every level.
    void itemText() {
        NotebookDocument doc;
        QVERIFY(load(doc, QStringLiteral(R"(<Root Name="Moje wpisy">n<Dir Name="Banki">b<Key Name="Konto">)"
                                         R"(<Row Name="Nazwa">x</Row></Key></Dir></Root>)")));
        const pugi::xml_node root = doc.RootElement();
        const pugi::xml_node dir = root.child("Dir");
        QCOMPARE(NotebookExport::ItemText(root), block(QStringLiteral("Moje wpisy"), QStringLiteral("n")));
        QCOMPARE(NotebookExport::ItemText(dir),
                 block(QStringLiteral("Moje wpisy >> Banki"), QStringLiteral("b")));
        QCOMPARE(NotebookExport::ItemText(dir.child("Key")),
                 block(QStringLiteral("Moje wpisy >> Banki >> Konto")));
    }

    // Every line, the last one too, ends with CR LF, whatever break it had.
    void encodeUtf16Crlf_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lines"); // the expected text, after the byte order mark
        QTest::newRow("empty: byte order mark only") << ""
                                                     << "";
        QTest::newRow("last line without a break") << "a"
                                                   << "a\r\n";
        QTest::newRow("LF") << "a\nb\n"
                            << "a\r\nb\r\n";
        QTest::newRow("CR LF stays one break") << "a\r\nb"
                                               << "a\r\nb\r\n";
        QTest::newRow("lone CR") << "a\rb\r"
                                 << "a\r\nb\r\n";
        QTest::newRow("empty lines") << "\n\r\n\r"
                                     << "\r\n\r\n\r\n";
        QTest::newRow("CR at the end, LF at the start") << "\na\r"
                                                        << "\r\na\r\n";
        QTest::newRow("Polish letters and a surrogate pair")
            << QStringLiteral("zażółć gęślą jaźń \U0001F511")
            << QStringLiteral("zażółć gęślą jaźń \U0001F511\r\n");
    }
    void encodeUtf16Crlf() {
        QFETCH(QString, text);
        QFETCH(QString, lines);
        QCOMPARE(NotebookExport::EncodeUtf16Crlf(text), QByteArray("\xFF\xFE") + utf16le(lines));
    }

    // The export of a big notebook equals the one built here from the file with Qt's own XML reader.
    void bigNotebookMatchesReference() {
        NotebookGeneratorOptions options;
        options.records = 100000;
        const QByteArray file = GenerateNotebookBytes(options);
        NotebookDocument doc;
        QString error;
        QVERIFY2(doc.LoadFromBuffer(file.constData(), std::size_t(file.size()), &error), qPrintable(error));
        const std::unique_ptr<RefItem> root = readReference(file);
        QVERIFY(root);
        QString reference;
        appendReference(reference, *root, root->caption);
        const QByteArray expected = QByteArray("\xFF\xFE") + utf16le(reference);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wszystko.txt"));
        QString reason;
        QVERIFY2(NotebookExport::WriteExportFile(path, doc, &reason), qPrintable(reason));
        const QByteArray written = readFile(path);
        const auto mismatch = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
        const qsizetype at = mismatch.first - written.begin();
        QVERIFY2(written == expected,
                 qPrintable(QStringLiteral("sizes %1 / %2, first difference at byte %3: %4")
                                .arg(written.size())
                                .arg(expected.size())
                                .arg(at)
                                .arg(QString::fromUtf16(
                                    reinterpret_cast<const char16_t*>(written.constData() + (at & ~1)),
                                    std::min<qsizetype>(60, (written.size() - at) / 2)))));
        // The whole text encoded at once gives the same bytes.
        QVERIFY(exportFileOf(NotebookExport::ExportText(doc)) == expected);
        // Every record is there, each in a block of its own.
        QCOMPARE(reference.count(kRule + QStringLiteral("\r\n")), 2 * (100000 + 1 + 20 + 20 * 10));
    }

    // The file written block by block equals the whole text encoded at once, also with notes far longer
    // than the buffer the blocks go through, and line breaks of every kind.
    void streamedFileEqualsWholeText_data() {
        QTest::addColumn<int>("noteLength");
        QTest::newRow("short notes") << 10;
        QTest::newRow("notes just under a quarter of the buffer") << 65000;
        QTest::newRow("notes longer than the buffer") << 300000;
    }
    void streamedFileEqualsWholeText() {
        QFETCH(int, noteLength);
        NotebookDocument doc;
        doc.NewNotebook();
        const QStringList breaks = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};
        pugi::xml_node parent = doc.RootElement();
        for (int i = 0; i < 12; ++i) {
            QString note;
            while (note.size() < noteLength) {
                note += QStringLiteral("żółw %1").arg(note.size()) + breaks.at((note.size() + i) % 3);
            }
            pugi::xml_node dir = parent.append_child("Dir");
            dir.append_attribute("Name").set_value(
                QStringLiteral("Katalog %1").arg(11 - i).toUtf8().constData());
            NotebookDocument::SetElementText(dir, note);
            parent.append_child("Key").append_attribute("Name").set_value("Wpis");
            parent = i % 2 ? dir : parent;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("eksport.txt"));
        QString reason;
        QVERIFY2(NotebookExport::WriteExportFile(path, doc, &reason), qPrintable(reason));
        const QByteArray whole = exportFileOf(NotebookExport::ExportText(doc));
        QVERIFY(whole.size() > 12 * 2 * noteLength);
        QVERIFY(readFile(path) == whole);
    }

    // A full disk or a read-only file system: the old export stays byte for byte, no stray file is
    // left, and the reason is the system's.
    void writeFaultsKeepTheOldFile_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<int>("error");
        QTest::newRow("full disk, whole text") << false << false << ENOSPC;
        QTest::newRow("full disk, block by block") << false << true << ENOSPC;
        QTest::newRow("read-only file system, whole text") << true << false << EROFS;
        QTest::newRow("read-only file system, block by block") << true << true << EROFS;
    }
    void writeFaultsKeepTheOldFile() {
        QFETCH(bool, readOnly);
        QFETCH(bool, streamed);
        QFETCH(int, error);
        QTemporaryDir base;
        const QString folder = base.filePath(QStringLiteral("dysk"));
        Tmpfs tmpfs(folder, "size=128k,mode=0755");
        VELLUMAR_SKIP_UNLESS_MOUNTED(tmpfs);
        const QString path = folder + QStringLiteral("/eksport.txt");
        const QByteArray old("stary eksport");
        QVERIFY(writeFile(path, old));
        if (readOnly) {
            QVERIFY(tmpfs.remount(MS_RDONLY, "size=128k"));
        }
        NotebookDocument doc;
        doc.NewNotebook();
        // Far more than fits, in many blocks.
        for (int i = 0; i < 400; ++i) {
            pugi::xml_node folder = doc.RootElement().append_child("Dir");
            folder.append_attribute("Name").set_value(i);
            NotebookDocument::SetElementText(folder, QString(500, u'ż'));
        }
        QString reason;
        QVERIFY(!(streamed
                      ? NotebookExport::WriteExportFile(path, doc, &reason)
                      : NotebookExport::WriteExportFile(path, NotebookExport::ExportText(doc), &reason)));
        QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(error)));
        QCOMPARE(readFile(path), old);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("eksport.txt")}));
    }
};

QTEST_GUILESS_MAIN(TestNotebookExport)
#include "tst_notebookexport.moc"
