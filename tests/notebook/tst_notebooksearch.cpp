// The search without any window: the in-text rules (extend in place, move past on repeat, both
// directions) and the walk over the tree in its shown order, also through folders never opened.
#include <QTest>

#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookTreeModel.h"
#include "core/search/NotebookSearch.h"

using NotebookSearch::Direction;
using NotebookSearch::TextSelection;

// Registers Direction with the meta-type system so QTest::addColumn<Direction> and QFETCH can
// carry it in data rows.
Q_DECLARE_METATYPE(NotebookSearch::Direction)

namespace {

// Document order differs from the shown order on purpose: the tree sorts folders before records and
// captions without regard to case ("alfa" < "Zeta" < "Łódź").
const char* const kTree =
    "<Root Name=\"Moje wpisy\">Notatki: bank główny"
    "<Dir Name=\"Zeta\">bank zeta"
    "<Dir Name=\"Alfa2\">Bank wewnątrz</Dir>"
    "</Dir>"
    "<Key Name=\"Konto\">stary tekst<Row Name=\"Nazwa\">bank w wierszu, tylko w rekordzie</Row>Tekst własny "
    "rekordu</Key>"
    "<Dir Name=\"alfa\">nic tu nie ma"
    "<Key Name=\"k\"><Row Name=\"Opis\">x</Row></Key>"
    "<Dir Name=\"beta\">Tu jest BANK beta</Dir>"
    "</Dir>"
    "<Dir Name=\"Łódź\">Miasto łódź i okolice</Dir>"
    "</Root>";

// The conversion to std::size_t is needed because the size is signed; the char pointer kTree
// becomes a QByteArray at each call.
bool load(NotebookDocument& doc, const QByteArray& xml) {
    return doc.LoadFromBuffer(xml.constData(), std::size_t(xml.size()));
}

// Returns the first element in document order whose Name equals the caption, or a null node when
// none does; every Name in kTree is distinct, so each lookup is unambiguous.
pugi::xml_node byCaption(NotebookDocument& doc, const QString& caption) {
    const QByteArray query = "//*[@Name='" + caption.toUtf8() + "']";
    return doc.Doc().select_node(query.constData()).node();
}

// Asks rowCount for each index depth-first, which makes the model create the item for every
// element; the recursion does nothing else.
void fillAll(NotebookTreeModel& model, const QModelIndex& parent) {
    for (int r = 0; r < model.rowCount(parent); ++r) {
        fillAll(model, model.index(r, 0, parent));
    }
}

} // namespace

class TestNotebookSearch : public QObject {
    Q_OBJECT

private slots:
    void findInText_data();
    void findInText();
    void typingExtendsThenF3MovesOn();
    void findInTree_data();
    void findInTree();
    void findInTreeFollowsShownOrderOfChangedLevels();
    void findInTreeThroughDeepNesting();
};

// Each row is a text, the selection before the search as start and length, the search text, the
// direction, and the selection expected afterwards.
void TestNotebookSearch::findInText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<int>("foundStart"); // -1: nothing found
    QTest::addColumn<int>("foundLength");

    // 'Bank i\nbank' has matches at 0 and 7: B, a, n, k, space, i and the newline take positions 0
    // to 6.
    const QString bank = QStringLiteral("Bank i\nbank");
    QTest::newRow("first letter from the caret") << bank << 0 << 0 << "b" << Direction::Down << 0 << 1;
    // A search text that extends the selected text is looked for from the selection's start, so
    // the match grows in place: 'B' selected at 0, then 'ba', gives 0 with length 2.
    QTest::newRow("longer text extends in place") << bank << 0 << 1 << "ba" << Direction::Down << 0 << 2;
    // The same text as the selection, with case ignored, moves past the selected match, so 'ban'
    // selected at 0 gives the next match at 7.
    QTest::newRow("same text moves past the match") << bank << 0 << 3 << "ban" << Direction::Down << 7 << 3;
    QTest::newRow("same text, other case, moves past")
        << bank << 0 << 3 << "BAN" << Direction::Down << 7 << 3;
    QTest::newRow("no further match below") << bank << 7 << 4 << "bank" << Direction::Down << -1 << 0;
    // 'ban' while 'bank' is selected at 7 is a different text, so the search restarts at the
    // selection's start and finds 7 again.
    QTest::newRow("shorter text looks again from the match start")
        << bank << 7 << 4 << "ban" << Direction::Down << 7 << 3;
    QTest::newRow("upward to the earlier match") << bank << 7 << 4 << "bank" << Direction::Up << 0 << 4;
    QTest::newRow("upward from the caret at the start")
        << bank << 0 << 0 << "bank" << Direction::Up << -1 << 0;
    // Upward with 'bank' selected at 0 there is nothing before it, and the selected match itself
    // is not returned.
    QTest::newRow("upward skips the selected match") << bank << 0 << 4 << "bank" << Direction::Up << -1 << 0;
    // In 'ab ab ab' with 'ab' selected at 6, an upward 'a' gives 3, the nearest match before the
    // selection, not the first one at 0.
    QTest::newRow("upward with a changed text, nearest first")
        << QStringLiteral("ab ab ab") << 6 << 2 << "a" << Direction::Up << 3 << 1;
    // Case folding covers Polish letters: 'ŁÓDŹ' matches 'łódź' at 7 with length 4.
    QTest::newRow("letters beyond basic Latin")
        << QStringLiteral("Miasto łódź") << 0 << 0 << "ŁÓDŹ" << Direction::Down << 7 << 4;
    QTest::newRow("caret in the middle, downward")
        << QStringLiteral("bank bank") << 2 << 0 << "bank" << Direction::Down << 5 << 4;
    // The text has b at 1 and c at 3 around the newline, yet a search text containing that newline
    // finds nothing.
    QTest::newRow("never across a line break")
        << QStringLiteral("ab\ncd") << 0 << 0 << "b\nc" << Direction::Down << -1 << 0;
    // Upward, only a match that ends at or before the caret counts.
    QTest::newRow("upward: a match around the caret does not count")
        << QStringLiteral("xbank") << 2 << 0 << "ba" << Direction::Up << -1 << 0;
    // With the caret at 3 in 'xbank', 'ba' covers 1 and 2 and ends exactly at the caret, so it
    // counts.
    QTest::newRow("upward: a match ending at the caret counts")
        << QStringLiteral("xbank") << 3 << 0 << "ba" << Direction::Up << 1 << 2;
    // In 'ba xbank' with the caret at 5, the 'ba' at 4 ends at 6, past the caret, so upward
    // returns the one at 0.
    QTest::newRow("upward: the earlier of two, the later straddling")
        << QStringLiteral("ba xbank") << 5 << 0 << "ba" << Direction::Up << 0 << 2;
    // An empty search text finds nothing rather than matching at the caret.
    QTest::newRow("empty search text") << bank << 0 << 0 << "" << Direction::Down << -1 << 0;
    // Start 50 lies beyond the 11 characters, yet an upward 'b' still returns the last match at 7,
    // so the selection is brought within the text instead of rejected.
    QTest::newRow("selection beyond the text") << bank << 50 << 9 << "b" << Direction::Up << 7 << 1;
    QTest::newRow("empty text") << QString() << 0 << 0 << "b" << Direction::Down << -1 << 0;
}

void TestNotebookSearch::findInText() {
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, needle);
    QFETCH(Direction, direction);
    QFETCH(int, foundStart);
    QFETCH(int, foundLength);

    // A result is expected exactly when foundStart is not negative; then both start and length
    // must match.
    const auto found = NotebookSearch::FindInText(text, {selStart, selLength}, needle, direction);
    QCOMPARE(found.has_value(), foundStart >= 0);
    if (found) {
        QCOMPARE(*found, (TextSelection{foundStart, foundLength}));
    }
}

// The editor's sequence, each step starting from the selection the previous one left.
void TestNotebookSearch::typingExtendsThenF3MovesOn() {
    const QString notes = QStringLiteral("Bank pierwszy, potem drugi bank.");
    TextSelection sel;
    // Each typed prefix begins with the text already selected at 0, so each extends the match
    // there by one letter instead of moving on.
    for (const QString& typed : {QStringLiteral("b"), QStringLiteral("ba"), QStringLiteral("ban")}) {
        const auto found = NotebookSearch::FindInText(notes, sel, typed, Direction::Down);
        QVERIFY(found);
        QCOMPARE(found->start, 0);
        QCOMPARE(found->length, typed.size());
        sel = *found;
    }
    // Repeating 'ban' unchanged moves to the second occurrence, 'bank' near the end of the
    // sentence.
    const auto second = NotebookSearch::FindInText(notes, sel, QStringLiteral("ban"), Direction::Down);
    QVERIFY(second);
    QCOMPARE(second->start, notes.lastIndexOf(QStringLiteral("bank")));
    // No wrap-around: past the last match, a downward search returns an empty optional.
    QVERIFY(!NotebookSearch::FindInText(notes, *second, QStringLiteral("ban"), Direction::Down));
    const auto back = NotebookSearch::FindInText(notes, *second, QStringLiteral("ban"), Direction::Up);
    QVERIFY(back);
    QCOMPARE(back->start, 0);
}

// Each row names the start item by caption, a search text and a direction; only items' own text is
// searched, never captions or record rows.
void TestNotebookSearch::findInTree_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("expected"); // caption, or empty when nothing is found

    // Shown order: Moje wpisy, alfa, beta, Zeta, Alfa2, Łódź, Konto.
    QTest::newRow("down from the root skips a folder without it") << "Moje wpisy"
                                                                  << "bank" << Direction::Down << "beta";
    // beta is the last item inside alfa, so downward the walk leaves alfa and reaches the
    // root-level folder Zeta, whose text is 'bank zeta'.
    QTest::newRow("down from a folder into the next level") << "beta"
                                                            << "bank" << Direction::Down << "Zeta";
    QTest::newRow("down into a child") << "Zeta"
                                       << "bank" << Direction::Down << "Alfa2";
    // Alfa2 is the last item holding 'bank'; Łódź and Konto don't hold it in searched text, and
    // the walk stops at the end instead of wrapping to the root.
    QTest::newRow("down past the last folder: no wrap") << "Alfa2"
                                                        << "bank" << Direction::Down << "";
    QTest::newRow("up to the preceding folder") << "Alfa2"
                                                << "bank" << Direction::Up << "Zeta";
    // Upward from Zeta, the walk passes k, shown after beta in alfa and holding only a row, and
    // stops at beta, whose 'BANK' matches with case ignored.
    QTest::newRow("up into the last child of a preceding folder") << "Zeta"
                                                                  << "BANK" << Direction::Up << "beta";
    // beta's parent alfa holds 'nic tu nie ma', so the walk goes on up to the root, whose notes
    // contain 'bank'.
    QTest::newRow("up to the parent") << "beta"
                                      << "bank" << Direction::Up << "Moje wpisy";
    QTest::newRow("up from the root") << "Moje wpisy"
                                      << "bank" << Direction::Up << "";
    // beta's own text contains 'beta', yet nothing is found, because the walk begins with the item
    // after the start.
    QTest::newRow("the start item is not tested again") << "beta"
                                                        << "beta" << Direction::Down << "";
    // 'wierszu' occurs only in Konto's Row, so nothing is found.
    QTest::newRow("record rows are never searched") << "Moje wpisy"
                                                    << "wierszu" << Direction::Down << "";
    // Konto has a text node on each side of its Row; only the later one, 'Tekst własny rekordu',
    // is searched, the same text ElementText returns.
    QTest::newRow("a record's own text: its last text node") << "Moje wpisy"
                                                             << "WŁASNY" << Direction::Down << "Konto";
    // 'stary tekst' is Konto's first text node, which is not its ElementText, so it is never
    // matched.
    QTest::newRow("an earlier text node of a record is not its text") << "Moje wpisy"
                                                                      << "stary" << Direction::Down << "";
    // Upward from Łódź the walk covers Alfa2, Zeta, k, beta, alfa and the root, none holding
    // 'własny'; Konto lies below the start.
    QTest::newRow("up from a record to a record's text") << "Łódź"
                                                         << "własny" << Direction::Up << "";
    QTest::newRow("captions are not searched") << "Moje wpisy"
                                               << "Alfa2" << Direction::Down << "";
    // The upper-case search text matches 'łódź' in the notes of the folder Łódź, while the caption
    // Łódź itself is not searched.
    QTest::newRow("case folded beyond basic Latin") << "Moje wpisy"
                                                    << "ŁÓDŹ" << Direction::Down << "Łódź";
    // Konto is the last item shown, and the item just before it, Łódź, has 'Miasto', matched with
    // case ignored.
    QTest::newRow("from a record, upward") << "Konto"
                                           << "miasto" << Direction::Up << "Łódź";
    // k is a record in alfa shown after the folder beta, so downward from it the walk leaves alfa
    // and reaches Zeta.
    QTest::newRow("from a record after its folder's subfolders") << "k"
                                                                 << "bank" << Direction::Down << "Zeta";
}

void TestNotebookSearch::findInTree() {
    QFETCH(QString, from);
    QFETCH(QString, needle);
    QFETCH(Direction, direction);
    QFETCH(QString, expected);

    // The same answers whether the folders were never opened or every item has been made.
    for (const bool opened : {false, true}) {
        NotebookDocument doc;
        QVERIFY(load(doc, kTree));
        NotebookTreeModel model;
        model.Reset(doc.RootElement());
        if (opened) {
            fillAll(model, {});
        }
        // IndexOfElement gives a valid index even for an element in a folder never opened.
        const QModelIndex start = model.IndexOfElement(byCaption(doc, from));
        QVERIFY(start.isValid());
        // The count is taken after IndexOfElement, so only the search itself must add no items.
        const qsizetype itemsBefore = model.ItemCount();

        const pugi::xml_node found = NotebookSearch::FindInTree(model, start, needle, direction);
        // AttributeText of a null node gives an empty string here, so 'not found' and an expected
        // empty caption meet; the next line rules out a found element with an empty Name.
        QCOMPARE(NotebookDocument::AttributeText(found, "Name"), expected);
        QCOMPARE(bool(found), !expected.isEmpty());
        // The walk reads unopened folders from the document and makes no items.
        QCOMPARE(model.ItemCount(), itemsBefore);
    }
}

// A new item stays where it was added until the tree is sorted; the walk follows what is shown.
void TestNotebookSearch::findInTreeFollowsShownOrderOfChangedLevels() {
    NotebookDocument doc;
    QVERIFY(load(doc, kTree));
    NotebookTreeModel model;
    model.Reset(doc.RootElement());
    const QModelIndex root = model.RootIndex();
    // AppendChild puts aaa at the end of the root's rows, after the record Konto, where it stays
    // until SortTree.
    const QModelIndex added = model.AppendChild(root, "Dir", QStringLiteral("aaa"));
    NotebookDocument::SetElementText(model.Element(added), QStringLiteral("bank nowy"));

    // Shown last for now, after the record.
    QCOMPARE(NotebookDocument::AttributeText(
                 NotebookSearch::FindInTree(model, root, QStringLiteral("bank"), Direction::Down), "Name"),
             QStringLiteral("beta"));
    // From Łódź the next items are Konto and then the unsorted aaa, whose text 'bank nowy'
    // matches.
    const QModelIndex lodz = model.IndexOfElement(byCaption(doc, QStringLiteral("Łódź")));
    QCOMPARE(NotebookDocument::AttributeText(
                 NotebookSearch::FindInTree(model, lodz, QStringLiteral("bank"), Direction::Down), "Name"),
             QStringLiteral("aaa"));

    // After sorting, aaa leads the root's folders, ahead of alfa, so the root's first match is
    // aaa.
    model.SortTree();
    QCOMPARE(NotebookDocument::AttributeText(
                 NotebookSearch::FindInTree(model, root, QStringLiteral("bank"), Direction::Down), "Name"),
             QStringLiteral("aaa"));
    // After the sort only Konto follows Łódź, and its searched text has no 'bank'.
    QVERIFY(!NotebookSearch::FindInTree(model, lodz, QStringLiteral("bank"), Direction::Down));
}

// A pathologically deep notebook must not exhaust the stack.
void TestNotebookSearch::findInTreeThroughDeepNesting() {
    // The search text sits only in the innermost of 50000 nested folders, so both loading and the
    // walk must go through the full depth.
    constexpr int depth = 50000;
    QByteArray xml = "<Root Name=\"r\">";
    for (int i = 0; i < depth; ++i) {
        xml += "<Dir Name=\"d\">";
    }
    xml += "igła";
    for (int i = 0; i < depth; ++i) {
        xml += "</Dir>";
    }
    xml += "</Root>";
    NotebookDocument doc;
    QVERIFY(load(doc, xml));
    NotebookTreeModel model;
    model.Reset(doc.RootElement());
    const pugi::xml_node found =
        NotebookSearch::FindInTree(model, model.RootIndex(), QStringLiteral("IGŁA"), Direction::Down);
    QVERIFY(found);
    QCOMPARE(NotebookDocument::ElementText(found), QStringLiteral("igła"));
}

// Runs with no display, since the search needs no widgets.
QTEST_GUILESS_MAIN(TestNotebookSearch)
#include "tst_notebooksearch.moc"
