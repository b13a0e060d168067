/*
 * Checks NotebookDocument on its own, with no window. It covers the exact UTF-16 bytes of a new
 * notebook, how ElementText reads an element's own text, and how SetElementText writes it. It also
 * checks that indented files gain no text children, that unknown XML content and CR LF survive a
 * save and load, attribute and kind lookups, and that a failed load keeps the old tree. Each test
 * loads an inline XML buffer through the load helper and inspects the pugixml nodes reached
 * through Doc() and RootElement().
 */
#include <QTest>

#include "core/notebook/NotebookDocument.h"

namespace {

// Saves as UTF-8 instead of the default UTF-16, so results can be compared with plain byte
// literals using equality or endsWith.
QByteArray utf8Of(const NotebookDocument& doc) {
    return doc.SaveToBytes(pugi::encoding_utf8);
}

// Passes the QByteArray's bytes without its terminating zero; the cast is needed because
// QByteArray::size is signed while LoadFromBuffer takes std::size_t.
bool load(NotebookDocument& doc, const QByteArray& xml) {
    return doc.LoadFromBuffer(xml.constData(), static_cast<std::size_t>(xml.size()));
}

// Counts only direct pcdata children, not CDATA nodes or text deeper down, so a test can tell
// whether loading or SetElementText added or kept a stray text node beside the element children.
int textChildCount(pugi::xml_node n) {
    int count = 0;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        count += c.type() == pugi::node_pcdata ? 1 : 0;
    }
    return count;
}

} // namespace

class TestNotebookDocument : public QObject {
    Q_OBJECT

private slots:
    // A fresh object is inactive until NewNotebook. After that, the saved bytes must start with
    // the UTF-16 little-endian mark FF FE, and the rest must be exactly a declaration followed by
    // one self-closing root, with no whitespace between them.
    void newNotebookIsUtf16WithDeclarationAndOneRoot() {
        NotebookDocument doc;
        QVERIFY(!doc.Active());
        doc.NewNotebook();
        QVERIFY(doc.Active());
        const QByteArray bytes = doc.SaveToBytes();
        QVERIFY(bytes.startsWith("\xFF\xFE"));
        // Skips the two mark bytes and halves the remaining byte count to get UTF-16 code units,
        // e.g. 10 bytes after the mark give 5 units.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                                (bytes.size() - 2) / 2);
        QCOMPARE(text,
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?><Root Name=\"Moje wpisy\"/>"));
    }

    // Each row gives a document, a slash path from the document node, and the text ElementText
    // must return: only pcdata directly under that element, never its descendants' text.
    void elementTextReadsOwnTextOnly_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder notes before subfolders")
            << QByteArray("<Root Name=\"r\">notatki<Dir Name=\"d\">pod</Dir></Root>") << "Root"
            << "notatki";
        QTest::newRow("record with rows has no text")
            << QByteArray("<Root><Key Name=\"k\"><Row Name=\"a\">x</Row></Key></Root>") << "Root/Key"
            << "";
        QTest::newRow("row value") << QByteArray("<Root><Key><Row Name=\"a\">wartość</Row></Key></Root>")
                                   << "Root/Key/Row" << QStringLiteral("wartość");
        // With two text children, 'jeden' and 'dwa', the expected value is the later one alone, so
        // ElementText does not join all text children.
        QTest::newRow("later text child wins") << QByteArray("<Root>jeden<Dir/>dwa</Root>") << "Root"
                                               << "dwa";
        QTest::newRow("CR LF folded to LF on reading") << QByteArray("<Root>a\r\nb</Root>") << "Root"
                                                       << "a\nb";
        // The Dir holds only a newline and indentation, and it reads back as an empty string
        // rather than as that whitespace.
        QTest::newRow("whitespace-only text dropped")
            << QByteArray("<Root>\n  <Dir Name=\"d\">\n  </Dir>\n</Root>") << "Root/Dir"
            << "";
    }
    void elementTextReadsOwnTextOnly() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        NotebookDocument doc;
        QVERIFY(load(doc, xml));
        // first_element_by_path starts at the document node, so every path begins with Root; a
        // wrong path gives a null node, which the next check catches before ElementText runs.
        const pugi::xml_node node = doc.Doc().first_element_by_path(path.toUtf8().constData());
        QVERIFY(node);
        QCOMPARE(NotebookDocument::ElementText(node), expected);
    }

    // Tab and newline indentation between elements must not turn into pcdata children, so the
    // counts at Root, Dir and Key are all zero after loading.
    void indentedFileGainsNoTextChildren() {
        NotebookDocument doc;
        QVERIFY(load(
            doc, "<Root Name=\"r\">\n\t<Dir Name=\"d\">\n\t\t<Key Name=\"k\">\n\t\t\t<Row Name=\"a\">  </Row>"
                 "\n\t\t</Key>\n\t</Dir>\n</Root>"));
        const pugi::xml_node root = doc.RootElement();
        QCOMPARE(textChildCount(root), 0);
        QCOMPARE(textChildCount(root.child("Dir")), 0);
        QCOMPARE(textChildCount(root.child("Dir").child("Key")), 0);
        // A value of white space alone reads back empty.
        QCOMPARE(NotebookDocument::ElementText(root.child("Dir").child("Key").child("Row")), QString());
    }

    // On an element with element children but no text, SetElementText must insert the text as the
    // first child. A second call must replace that text rather than add another node, so Dir stays
    // the second child.
    void setElementTextPlacesNotesFirstAndKeepsOneTextChild() {
        NotebookDocument doc;
        QVERIFY(load(doc, "<Root Name=\"r\"><Dir Name=\"a\"/><Key Name=\"b\"/></Root>"));
        pugi::xml_node root = doc.RootElement();
        // The value carries CR LF; only where the text node goes and how many there are is checked
        // here.
        NotebookDocument::SetElementText(root, QStringLiteral("pierwsze\r\nnotatki"));
        QCOMPARE(root.first_child().type(), pugi::node_pcdata);
        QCOMPARE(textChildCount(root), 1);
        NotebookDocument::SetElementText(root, QStringLiteral("drugie"));
        QCOMPARE(textChildCount(root), 1);
        QCOMPARE(NotebookDocument::ElementText(root), QStringLiteral("drugie"));
        QCOMPARE(QString::fromLatin1(root.first_child().next_sibling().name()), QStringLiteral("Dir"));

        // An element without children, or with its single text child, simply takes the text.
        pugi::xml_node dir = root.child("Dir");
        // Two calls on the same childless folder leave one text child holding the second value.
        NotebookDocument::SetElementText(dir, QStringLiteral("x"));
        NotebookDocument::SetElementText(dir, QStringLiteral("y"));
        QCOMPARE(textChildCount(dir), 1);
        QCOMPARE(NotebookDocument::ElementText(dir), QStringLiteral("y"));

        // Every text child takes the value when text and elements are mixed.
        QVERIFY(load(doc, "<Root>a<Dir/>b</Root>"));
        NotebookDocument::SetElementText(doc.RootElement(), QStringLiteral("z"));
        QVERIFY(utf8Of(doc).endsWith("<Root>z<Dir/>z</Root>"));
    }

    // Round trip through the default UTF-16 save into a second object: the text must come back
    // with one line break between a and b.
    void crLfSurvivesWriteAndIsFoldedOnRead() {
        NotebookDocument doc;
        doc.NewNotebook();
        NotebookDocument::SetElementText(doc.RootElement(), QStringLiteral("a\r\nb"));
        const QByteArray bytes = doc.SaveToBytes();
        NotebookDocument again;
        QVERIFY(again.LoadFromBuffer(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        const QString text = NotebookDocument::ElementText(again.RootElement());
        // Written as a character reference or raw CR; either way a reader sees one line break.
        QVERIFY(text == QStringLiteral("a\r\nb") || text == QStringLiteral("a\nb"));
    }

    // The declaration, a comment, an unknown attribute, unknown elements, a processing instruction
    // and an unknown child of a record must all come back byte for byte. So the save adds no
    // indentation and drops none of these node kinds.
    void unknownContentSurvivesRoundTrip() {
        const QByteArray xml("<?xml version=\"1.0\" encoding=\"utf-8\"?><!--c--><Root Name=\"r\" Extra=\"1\">"
                             "<Inne a=\"b\"><X>t</X></Inne><?pi data?><Key Name=\"k\"><Row Name=\"n\" "
                             "Height=\"45\">v</Row><Obcy/></Key></Root>");
        NotebookDocument doc;
        QVERIFY(load(doc, xml));
        QCOMPARE(utf8Of(doc), xml);
    }

    // AttributeText returns the default only when the node or the attribute is missing. An
    // attribute that is present but empty gives an empty string, and a null node gives the
    // default.
    void attributesAndKinds() {
        NotebookDocument doc;
        QVERIFY(load(doc, "<Root Name=\"r\"><Dir/><Key Name=\"\"/><Other/></Root>"));
        const pugi::xml_node root = doc.RootElement();
        QCOMPARE(NotebookDocument::AttributeText(root, "Name", QStringLiteral("d")), QStringLiteral("r"));
        QCOMPARE(NotebookDocument::AttributeText(root.child("Dir"), "Name", QStringLiteral("d")),
                 QStringLiteral("d"));
        QCOMPARE(NotebookDocument::AttributeText(root.child("Key"), "Name", QStringLiteral("d")), QString());
        QCOMPARE(NotebookDocument::AttributeText(pugi::xml_node(), "Name", QStringLiteral("d")),
                 QStringLiteral("d"));
        // KindIndex maps Root, Dir and Key to 0, 1 and 2, and any other element name to -1.
        QCOMPARE(NotebookDocument::KindIndex(root), 0);
        QCOMPARE(NotebookDocument::KindIndex(root.child("Dir")), 1);
        QCOMPARE(NotebookDocument::KindIndex(root.child("Key")), 2);
        QCOMPARE(NotebookDocument::KindIndex(root.child("Other")), -1);
        // The overload over a name list finds nothing for the lower-case 'key' among the standard
        // kind names, and nothing at all in an empty list.
        QCOMPARE(NotebookDocument::KindIndex(NotebookDocument::StandardKindNames(), "key"), -1);
        QCOMPARE(NotebookDocument::KindIndex(QStringList(), "Key"), -1);
    }

    // A malformed buffer, with Dir never closed, must return false and fill the error text. The
    // previously loaded root, named 'stary', must still be in place afterwards.
    void failedLoadKeepsPreviousDocument() {
        NotebookDocument doc;
        QVERIFY(load(doc, "<Root Name=\"stary\"/>"));
        QString error;
        const QByteArray bad("<Root><Dir></Root>");
        QVERIFY(!doc.LoadFromBuffer(bad.constData(), static_cast<std::size_t>(bad.size()), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(NotebookDocument::AttributeText(doc.RootElement(), "Name"), QStringLiteral("stary"));
    }
};

// The GUI-less main needs no display, since these tests make no widgets.
QTEST_GUILESS_MAIN(TestNotebookDocument)
#include "tst_notebookdocument.moc"
