// The search box with real widgets but without the main window: a tree over a real document, the notes
// editor that shows the selected folder's notes, the box and its two commands. Typing, F3 and Shift+F3
// across the editor and the tree, the beep, and the keys that leave the box.
#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include "ScriptedPrompts.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookTreeModel.h"
#include "gui/editor/NotesEditor.h"
#include "gui/search/SearchBox.h"

using NotebookSearch::Direction;
Q_DECLARE_METATYPE(NotebookSearch::Direction)

namespace {

// Shown order: Moje wpisy, Aa, Bb, Cc, Głęboki (inside Cc, never opened), Konto.
const char* const kNotebook = "<Root Name=\"Moje wpisy\">Bank pierwszy i drugi Bank"
                              "<Key Name=\"Konto\"><Row Name=\"Opis\">tylkowrekordzie</Row></Key>"
                              "<Dir Name=\"Cc\">nic"
                              "<Dir Name=\"Głęboki\">Jedzie do Łodzi: łódź i ŁÓDŹ</Dir>"
                              "</Dir>"
                              "<Dir Name=\"Bb\">mój bank\nlinia druga bank</Dir>"
                              "<Dir Name=\"Aa\">zwykłe notatki</Dir>"
                              "</Root>";

// The pieces the main window would own, joined as it joins them: selecting a tree item loads a
// folder's notes (caret at the start) or shows the record page instead.
struct Harness {
    QWidget window;
    QLineEdit* box = new QLineEdit(&window);
    QStackedWidget* pages = new QStackedWidget(&window);
    NotesEditor* notes = new NotesEditor(pages);
    QLabel* recordPage = new QLabel(QStringLiteral("wpis"), pages);
    QTreeView* tree = new QTreeView(&window);
    QAction* down = new QAction(QStringLiteral("Szukaj w dół"), &window);
    QAction* up = new QAction(QStringLiteral("Szukaj w górę"), &window);
    NotebookDocument doc;
    NotebookTreeModel model;
    ScriptedPrompts prompts;
    SearchBox* search = nullptr;

    Harness() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(tree);
        layout->addWidget(pages);
        pages->addWidget(notes);
        pages->addWidget(recordPage);
        const QByteArray xml(kNotebook);
        doc.LoadFromBuffer(xml.constData(), std::size_t(xml.size()));
        model.Reset(doc.RootElement());
        tree->setModel(&model);
        tree->expand(model.RootIndex());
        down->setShortcut(Qt::Key_F3);
        up->setShortcut(Qt::SHIFT | Qt::Key_F3);
        window.addActions({down, up});
        QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, tree,
                         [this](const QModelIndex& current) {
                             if (model.Kind(current) == 2) {
                                 notes->clear();
                                 pages->setCurrentWidget(recordPage);
                             } else {
                                 notes->setPlainText(NotebookDocument::ElementText(model.Element(current)));
                                 pages->setCurrentWidget(notes);
                             }
                         });
        search = new SearchBox(box, down, up, notes, &model, tree->selectionModel(), prompts, &window);
        QObject::connect(search, &SearchBox::selectItem, tree, [this](const QModelIndex& item) {
            tree->setCurrentIndex(item);
            tree->scrollTo(item);
        });
        // As the main window connects them.
        QObject::connect(box, &QLineEdit::textChanged, search, &SearchBox::onSearchTextChanged);
        QObject::connect(down, &QAction::triggered, search, &SearchBox::onFindNextTriggered);
        QObject::connect(up, &QAction::triggered, search, &SearchBox::onFindPreviousTriggered);
        search->onSearchTextChanged(); // as at start-up: the box is empty
        window.resize(400, 500);
        window.show();
    }

    void select(const QString& caption, int caret = 0) {
        const QByteArray query = "//*[@Name='" + caption.toUtf8() + "']";
        tree->setCurrentIndex(model.IndexOfElement(doc.Doc().select_node(query.constData()).node()));
        QTextCursor cursor = notes->textCursor();
        cursor.setPosition(caret);
        notes->setTextCursor(cursor);
    }
    QString current() const { return model.Caption(tree->currentIndex()); }
    QString selected() const { return notes->textCursor().selectedText(); }
    int selectionStart() const { return notes->textCursor().selectionStart(); }
};

} // namespace

class TestSearchBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false); }
    void typingExtendsThenF3MovesOnIntoNextFolder();
    void search_data();
    void search();
    void emptyingTheBoxDisablesAndDoesNotSearch();
    void typedBurstSearchesOnceForTheLastText();
    void emptyingTheBoxCancelsTheSearchUnderWay();
    void spacesAloneSearchNothing();
    void enterAndEscGoToTheNotes_data();
    void enterAndEscGoToTheNotes();
};

void TestSearchBox::typingExtendsThenF3MovesOnIntoNextFolder() {
    Harness h;
    h.select(QStringLiteral("Moje wpisy"));
    const QString rootNotes = h.notes->toPlainText();

    QTest::keyClicks(h.box, QStringLiteral("b"));
    QCOMPARE(h.selected(), QStringLiteral("B"));
    QCOMPARE(h.selectionStart(), 0);
    QTest::keyClicks(h.box, QStringLiteral("an"));
    QCOMPARE(h.selected(), QStringLiteral("Ban"));
    QCOMPARE(h.selectionStart(), 0);

    h.down->trigger(); // F3
    QCOMPARE(h.current(), QStringLiteral("Moje wpisy"));
    QCOMPARE(h.selectionStart(), rootNotes.lastIndexOf(QStringLiteral("Ban")));
    QCOMPARE(h.selected(), QStringLiteral("Ban"));

    h.down->trigger(); // past the last one in the root: the next folder holding "ban", in shown order
    QCOMPARE(h.current(), QStringLiteral("Bb"));
    QCOMPARE(h.selected(), QStringLiteral("ban"));
    QCOMPARE(h.selectionStart(), 4);

    h.down->trigger(); // and on, within that folder's notes
    QCOMPARE(h.current(), QStringLiteral("Bb"));
    QCOMPARE(h.selectionStart(), h.notes->toPlainText().lastIndexOf(QStringLiteral("ban")));

    h.up->trigger(); // Shift+F3 goes back within the notes
    QCOMPARE(h.selectionStart(), 4);
    QCOMPARE(h.prompts.beeps, 0);
}

void TestSearchBox::search_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("expectedItem");
    QTest::addColumn<QString>("expectedSelection");
    QTest::addColumn<int>("beeps");

    QTest::newRow("text only in a record row: beep")
        << "Moje wpisy" << 3 << "tylkowrekordzie" << Direction::Down << "Moje wpisy"
        << "" << 1;
    QTest::newRow("upward from the root with nothing earlier: beep")
        << "Moje wpisy" << 0 << "bank" << Direction::Up << "Moje wpisy"
        << "" << 1;
    QTest::newRow("upward into a preceding folder: selected, no text selected")
        << "Bb" << 0 << "zwykłe" << Direction::Up << "Aa"
        << "" << 0;
    QTest::newRow("upward to the root, no text selected")
        << "Aa" << 0 << "bank" << Direction::Up << "Moje wpisy"
        << "" << 0;
    QTest::newRow("letters beyond basic Latin, in a folder never opened")
        << "Moje wpisy" << 0 << "ŁÓDŹ" << Direction::Down << "Głęboki"
        << "łódź" << 0;
    QTest::newRow("upward from a record into a folder never opened")
        << "Konto" << 0 << "jedzie" << Direction::Up << "Głęboki"
        << "" << 0;
    QTest::newRow("downward from the caret in the middle of the notes")
        << "Moje wpisy" << 5 << "bank" << Direction::Down << "Moje wpisy"
        << "Bank" << 0;
    QTest::newRow("past the last folder: no wrap to the top")
        << "Głęboki" << 0 << "zwykłe" << Direction::Down << "Głęboki"
        << "" << 1;
}

void TestSearchBox::search() {
    QFETCH(QString, start);
    QFETCH(int, caret);
    QFETCH(QString, text);
    QFETCH(Direction, direction);
    QFETCH(QString, expectedItem);
    QFETCH(QString, expectedSelection);
    QFETCH(int, beeps);

    Harness h;
    h.select(start, caret);
    const int caretBefore = h.notes->textCursor().position();
    const qsizetype itemsBefore = h.model.ItemCount();
    // Typed with the signals held back, then searched in the given direction as F3 or Shift+F3 would.
    {
        const QSignalBlocker blocker(h.box);
        h.box->setText(text);
    }
    h.down->setEnabled(true);
    h.up->setEnabled(true);
    (direction == Direction::Down ? h.down : h.up)->trigger();

    QCOMPARE(h.current(), expectedItem);
    QCOMPARE(h.selected(), expectedSelection);
    QCOMPARE(h.prompts.beeps, beeps);
    if (beeps > 0) {
        // Nothing else changed: the same caret, and the walk made no tree items.
        QCOMPARE(h.notes->textCursor().position(), caretBefore);
        QCOMPARE(h.model.ItemCount(), itemsBefore);
    }
}

void TestSearchBox::emptyingTheBoxDisablesAndDoesNotSearch() {
    Harness h;
    h.select(QStringLiteral("Moje wpisy"));
    QVERIFY(!h.down->isEnabled());
    QVERIFY(!h.up->isEnabled());

    QTest::keyClicks(h.box, QStringLiteral("qq"));
    QVERIFY(h.down->isEnabled());
    QVERIFY(h.up->isEnabled());
    QCOMPARE(h.prompts.beeps, 2); // each keystroke searched, neither found anything

    h.box->clear();
    QVERIFY(!h.down->isEnabled());
    QVERIFY(!h.up->isEnabled());
    QCOMPARE(h.prompts.beeps, 2);
    // F3 and Shift+F3 do nothing now.
    h.search->onFindNextTriggered();
    h.search->onFindPreviousTriggered();
    QCOMPARE(h.prompts.beeps, 2);
    QCOMPARE(h.current(), QStringLiteral("Moje wpisy"));
}

void TestSearchBox::enterAndEscGoToTheNotes_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("toNotes");

    QTest::newRow("Enter, folder shown") << "Bb" << int(Qt::Key_Return) << true;
    QTest::newRow("Esc, folder shown") << "Bb" << int(Qt::Key_Escape) << true;
    QTest::newRow("Enter, record shown") << "Konto" << int(Qt::Key_Return) << false;
    QTest::newRow("Esc, record shown") << "Konto" << int(Qt::Key_Escape) << false;
}

void TestSearchBox::enterAndEscGoToTheNotes() {
    QFETCH(QString, item);
    QFETCH(int, key);
    QFETCH(bool, toNotes);

    Harness h;
    h.select(item);
    QApplication::setActiveWindow(&h.window);
    QVERIFY(QTest::qWaitForWindowActive(&h.window));
    h.search->onSearchTriggered(); // Ctrl+F
    QVERIFY(QTest::qWaitFor([&] { return h.box->hasFocus(); }));
    QTest::keyClick(h.box, Qt::Key(key));
    QCOMPARE(h.notes->hasFocus(), toNotes);
    QCOMPARE(h.box->hasFocus(), !toNotes);
}

// Keys typed while a search runs (its scan on a thread of its own, as for a huge notebook) cancel it:
// one search ends, for the text as it stands after the burst, and it finds what that text finds.
void TestSearchBox::typedBurstSearchesOnceForTheLastText() {
    Harness h;
    h.search->Runner().SetBackgroundFrom(0);
    h.select(QStringLiteral("Moje wpisy"));
    h.box->setFocus();
    QSignalSpy finished(h.search, &SearchBox::searchFinished);
    QSignalSpy busy(h.search, &SearchBox::busyChanged);
    // As typed: one key event per letter, each sent straight to the box.
    for (const QChar c : QStringLiteral("ŁÓDŹ")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(h.box, &press);
    }
    // The box took every key at once; nothing has ended yet.
    QCOMPARE(h.box->text(), QStringLiteral("ŁÓDŹ"));
    QCOMPARE(finished.count(), 0);
    QVERIFY(h.search->Runner().Busy());
    QTRY_COMPARE(finished.count(), 1);
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("ŁÓDŹ"));
    QVERIFY(finished.at(0).at(1).toBool());
    QVERIFY(h.search->Runner().BackgroundScans() >= 1);
    QCOMPARE(h.model.Caption(h.tree->currentIndex()), QStringLiteral("Głęboki"));
    QCOMPARE(h.notes->textCursor().selectedText(), QStringLiteral("łódź"));
    QCOMPARE(h.prompts.beeps, 0);
    QVERIFY(!h.search->Runner().Busy());
    QCOMPARE(busy.count(), 2); // busy once, for the whole burst
    QCOMPARE(busy.at(1).at(0).toBool(), false);
}

void TestSearchBox::emptyingTheBoxCancelsTheSearchUnderWay() {
    Harness h;
    h.search->Runner().SetBackgroundFrom(0);
    h.select(QStringLiteral("Aa"));
    const QModelIndex before = h.tree->currentIndex();
    QSignalSpy finished(h.search, &SearchBox::searchFinished);
    QTest::keyClicks(h.box, QStringLiteral("bank"));
    QVERIFY(h.search->Runner().Busy());
    h.box->clear();
    QVERIFY(!h.search->Runner().Busy());
    QTest::qWait(100);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(h.tree->currentIndex(), before);
    QCOMPARE(h.prompts.beeps, 0);
}

// Spaces alone look for nothing: no beep, nothing moves.
void TestSearchBox::spacesAloneSearchNothing() {
    Harness h;
    h.select(QStringLiteral("Bb"));
    const QModelIndex before = h.tree->currentIndex();
    QTest::keyClicks(h.box, QStringLiteral("  "));
    QTest::keyClick(h.box, Qt::Key_F3);
    QVERIFY(!h.search->SearchText(QStringLiteral(" "), Direction::Up));
    QCOMPARE(h.prompts.beeps, 0);
    QCOMPARE(h.tree->currentIndex(), before);
    QVERIFY(!h.notes->textCursor().hasSelection());
}

QTEST_MAIN(TestSearchBox)
#include "tst_searchbox.moc"
