// Steps on a big notebook that hold the window longer than a frame (opening a folder of many items, "*",
// deleting a big folder, "Eksportuj wszystko"), through the real main window: the busy cursor and the
// status message are up, and painted, before the step works, gone after it, with the status bar's earlier
// message back; the same steps on small folders show nothing; and the tree ends as the step leaves it
// without any notice (rows, order, expanded items, current item).
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <functional>

#include "NotebookTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "core/interchange/NotebookInterchange.h"
#include "gui/files/InterchangeCommands.h"
#include "gui/print/NotebookPrinting.h"

using namespace NotebookTestSupport;

namespace {

enum class Step {
    PlusKey,
    StarKey,
    BranchClick,
    DoubleClick,
    ShowInside,
    Delete,
    ExportAll,
    ExportTo,
    Import
};

// "Moje wpisy" with a folder "Duży" of `records` records, a folder "Mały" and a record "Zwykły".
QString notebookOf(int records) {
    QString xml = QStringLiteral("<Root Name=\"Moje wpisy\"><Dir Name=\"Mały\"><Key Name=\"m\"/></Dir>"
                                 "<Dir Name=\"Duży\">");
    for (int i = records; i > 0; --i) { // in reverse, so the tree's sort has work
        xml += QStringLiteral("<Key Name=\"wpis %1\"><Row Name=\"Nazwa\">w</Row></Key>").arg(i);
    }
    return xml + QStringLiteral("</Dir><Key Name=\"Zwykły\"/></Root>");
}

// What the window showed while a step ran, seen from signals sent during it and from the status bar's
// paints.
struct Watch {
    QString message;         // the status message at the step's first signal
    bool waitCursor = false; // the busy cursor was set then
    int paintsWithText = 0;  // the status bar painted while showing `text`
    bool seen = false;       // the step's signal came
};

// Counts the status bar's paints while its message is one `counted` picks.
class PaintCounter : public QObject {
public:
    PaintCounter(QStatusBar* bar, std::function<bool(const QString&)> counted, int& paints)
        : m_bar(bar), m_counted(std::move(counted)), m_paints(paints) {
        m_bar->installEventFilter(this);
    }
    ~PaintCounter() override { m_bar->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_counted(m_bar->currentMessage())) {
            ++m_paints;
        }
        return false;
    }

private:
    QStatusBar* m_bar;
    std::function<bool(const QString&)> m_counted;
    int& m_paints;
};

} // namespace

class TestLongOperations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { IsolateTestEnvironment(); }

    void busyNoticeOnlyForBigSteps_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("text"); // empty: nothing may show
        const int expansion = int(NotebookTree::kBigExpansion);
        const QString opening = QStringLiteral("Rozwijanie…");
        QTest::newRow("+ on a big folder") << Step::PlusKey << expansion << opening;
        QTest::newRow("+ on a folder one item short") << Step::PlusKey << expansion - 1 << QString();
        QTest::newRow("* on the root above a big folder") << Step::StarKey << expansion << opening;
        QTest::newRow("* on the root of a small notebook") << Step::StarKey << 20 << QString();
        QTest::newRow("click on a big folder's mark") << Step::BranchClick << expansion << opening;
        QTest::newRow("click on a small folder's mark") << Step::BranchClick << 20 << QString();
        QTest::newRow("double click on a big folder") << Step::DoubleClick << expansion << opening;
        QTest::newRow("double click on a small folder") << Step::DoubleClick << 20 << QString();
        QTest::newRow("a record shown inside a closed big folder")
            << Step::ShowInside << expansion << opening;
        QTest::newRow("a record shown inside a closed small folder") << Step::ShowInside << 20 << QString();
        QTest::newRow("delete a big folder")
            << Step::Delete << int(NotebookTree::kBigRemoval) << QStringLiteral("Usuwanie…");
        QTest::newRow("delete a small folder") << Step::Delete << 20 << QString();
        QTest::newRow("export a big notebook")
            << Step::ExportAll << 10000 << QStringLiteral("Eksportowanie…");
        QTest::newRow("export a small notebook") << Step::ExportAll << 20 << QString();
        // Made and written on the file worker's thread: the window paints meanwhile, under the progress
        // window of the files rather than a notice.
        QTest::newRow("KeePass export of a big notebook") << Step::ExportTo << 500 << QString();
        QTest::newRow("KeePass export of a small notebook") << Step::ExportTo << 20 << QString();
        // The file to import: the records of such a notebook, as KeePass 2 XML.
        QTest::newRow("import of a big KeePass file")
            << Step::Import << 2000 << QStringLiteral("Importowanie…");
        QTest::newRow("import of a small KeePass file") << Step::Import << 5 << QString();
    }

    void busyNoticeOnlyForBigSteps() {
        QFETCH(Step, step);
        QFETCH(int, records);
        QFETCH(QString, text);
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(loadXml(form, notebookOf(records)));
        QTreeView* view = notebookTree(form);
        NotebookTreeModel* m = model(form);
        const QModelIndex root = m->RootIndex();
        QPersistentModelIndex big = item(form, QStringLiteral("Moje wpisy/Duży"));
        QVERIFY(big.isValid());
        QVERIFY(!view->isExpanded(big));
        QStatusBar* bar = form.statusBar();
        const QString earlier = QStringLiteral("Komunikat sprzed kroku");
        bar->showMessage(earlier);
        QVERIFY(!QApplication::overrideCursor());

        Watch watch;
        // A big step's notice painted; for a small one, any other message painted (a flicker).
        const PaintCounter paints(
            bar,
            [&](const QString& message) { return text.isEmpty() ? message != earlier : message == text; },
            watch.paintsWithText);
        const auto note = [&] {
            if (!watch.seen) {
                watch.seen = true;
                watch.message = bar->currentMessage();
                watch.waitCursor = QApplication::overrideCursor() &&
                                   QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            }
        };
        // Connected for this test's locals only: gone before them, whatever the window does as it closes.
        const QObject watching;
        QObject::connect(view, &QTreeView::expanded, &watching, note);
        QObject::connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, &watching, note);
        QObject::connect(&form.Printing(), &NotebookPrinting::aboutToPrint, &watching, note);
        QObject::connect(&form.Interchange(), &InterchangeCommands::imported, &watching, note);
        // A big export's notice, once it is up (nothing is sent while the file is made).
        QObject::connect(&form.Interchange(), &InterchangeCommands::busyStarted, &watching, note);

        // What the step must leave, whatever it shows.
        QPersistentModelIndex expectCurrent = root;
        bool freeingAfterStep = false;
        switch (step) {
        case Step::PlusKey:
            form.Tree().SelectItem(big);
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Plus);
            expectCurrent = big;
            break;
        case Step::StarKey:
            form.Tree().SelectItem(root);
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Asterisk);
            break;
        case Step::BranchClick: {
            const QRect rect = view->visualRect(big);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              QPoint(rect.left() - view->indentation() / 2, rect.center().y()));
            break;
        }
        case Step::DoubleClick:
            // The first click's press and release, then the second press arriving as a double click.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(big).center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(big).center());
            expectCurrent = big;
            break;
        case Step::ShowInside:
            expectCurrent = m->index(records - 1, 0, big);
            form.Tree().SelectItem(expectCurrent);
            break;
        case Step::Delete:
            QCOMPARE(m->rowCount(big), records); // its items made, as when it was opened once
            form.Tree().SelectItem(big);
            prompts.answers.enqueue(Prompts::Answer::Yes);
            action(form, "deleteAction")->trigger();
            freeingAfterStep = m->FreeingRemoved();
            break;
        case Step::ExportAll:
            prompts.saveFiles.enqueue(dir.filePath(QStringLiteral("eksport.txt")));
            action(form, "exportAllAction")->trigger();
            QVERIFY(QFile::exists(dir.filePath(QStringLiteral("eksport.txt"))));
            expectCurrent = QModelIndex(); // not moved by the step (the selection stays where it was)
            break;
        case Step::ExportTo:
            prompts.saveFiles.enqueue(dir.filePath(QStringLiteral("eksport.xml")));
            action(form, "exportToAction")->trigger();
            QVERIFY(QFile::exists(dir.filePath(QStringLiteral("eksport.xml"))));
            if (text.isEmpty()) {
                QVERIFY2(!watch.seen, "an export showed a notice");
                watch.seen = true; // it ran: its file is there
                watch.message = bar->currentMessage();
            }
            expectCurrent = QModelIndex();
            break;
        case Step::Import: {
            const QString file = dir.filePath(QStringLiteral("karta.xml"));
            NotebookDocument source;
            const QByteArray xml = notebookOf(records).toUtf8();
            QVERIFY(source.LoadFromBuffer(xml.constData(), std::size_t(xml.size())));
            const QByteArray keepass =
                NotebookInterchange::Export(source, NotebookInterchange::Format::KeePassXml);
            QCOMPARE(keepass.size() >= InterchangeCommands::kBigImportBytes, !text.isEmpty());
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(keepass), keepass.size());
            out.close();
            prompts.openFiles.enqueue(file);
            action(form, "importAction")->trigger();
            QCOMPARE(prompts.notices.size(), 1); // what came in
            expectCurrent = QModelIndex();
            break;
        }
        }
        QVERIFY2(watch.seen, "the step did not run");
        if (text.isEmpty()) {
            QCOMPARE(watch.message, earlier);
            QVERIFY(!watch.waitCursor);
            QCOMPARE(watch.paintsWithText, 0);
        } else {
            QCOMPARE(watch.message, text);
            QVERIFY(watch.waitCursor);
            // Painted before the step began: nothing else could paint it while the step held the window.
            QVERIFY(watch.paintsWithText > 0);
        }
        // Afterwards (export: once the event loop has run) the earlier message and cursor are back.
        QCoreApplication::processEvents();
        QCOMPARE(bar->currentMessage(), earlier);
        QVERIFY(!QApplication::overrideCursor());

        // The result of the step itself.
        switch (step) {
        case Step::Delete:
            QVERIFY(!big.isValid());
            QCOMPARE(shownChildren(form, root), (QStringList{"Mały", "Zwykły"}));
            QCOMPARE(view->currentIndex(), QModelIndex(root));
            // The removed items are freed afterwards, a slice at a time between the event loop's turns.
            QVERIFY(freeingAfterStep);
            QTRY_VERIFY(!m->FreeingRemoved());
            QCOMPARE(m->ItemCount(), 3); // the root and the two items left beside the folder
            break;
        case Step::ExportAll:
        case Step::ExportTo:
            QVERIFY(!view->isExpanded(big));
            QCOMPARE(m->rowCount(big), records);
            break;
        case Step::Import:
            // The new folder among the others, shown and selected.
            QCOMPARE(m->rowCount(m->RootIndex()), 4);
            QCOMPARE(view->currentIndex().parent(), m->RootIndex());
            QVERIFY(m->Caption(view->currentIndex()).startsWith(QStringLiteral("Import")));
            big = item(form, QStringLiteral("Moje wpisy/Duży"));
            break;
        case Step::StarKey:
            // Every folder below the root.
            QVERIFY(view->isExpanded(item(form, QStringLiteral("Moje wpisy/Mały"))));
            QVERIFY(view->isExpanded(big));
            break;
        default:
            QVERIFY(view->isExpanded(big));
            QVERIFY(!view->isExpanded(item(form, QStringLiteral("Moje wpisy/Mały"))));
            break;
        }
        if (step != Step::Delete) {
            QCOMPARE(m->rowCount(big), records);
            // Sorted as always: "wpis 1", "wpis 10", ... by the captions lower-cased.
            QCOMPARE(m->Caption(m->index(0, 0, big)), QStringLiteral("wpis 1"));
            QCOMPARE(m->Caption(m->index(1, 0, big)),
                     records >= 10 ? QStringLiteral("wpis 10") : QStringLiteral("wpis 2"));
        }
        if (expectCurrent.isValid()) {
            QCOMPARE(view->currentIndex(), QModelIndex(expectCurrent));
            QVERIFY(view->selectionModel()->isSelected(expectCurrent));
        }
    }

    // How big a step is, read from the document: folders and records (an item nested in a record
    // included), never a record's rows; bounded by the limit; the same whether the items are made or not.
    // And whether an item has items below it.
    void countBelow_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allLevels");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<qsizetype>("count");
        QTest::newRow("root, its children") << "Moje wpisy" << false << qsizetype(100) << qsizetype(3);
        QTest::newRow("root, all levels") << "Moje wpisy" << true << qsizetype(100) << qsizetype(8);
        QTest::newRow("root, all levels, limited") << "Moje wpisy" << true << qsizetype(5) << qsizetype(5);
        QTest::newRow("folder, children") << "Moje wpisy/A" << false << qsizetype(100) << qsizetype(3);
        QTest::newRow("folder, all levels") << "Moje wpisy/A" << true << qsizetype(100) << qsizetype(5);
        QTest::newRow("record with an item inside")
            << "Moje wpisy/A/k" << true << qsizetype(100) << qsizetype(1);
        QTest::newRow("record with rows only") << "Moje wpisy/r" << true << qsizetype(100) << qsizetype(0);
        QTest::newRow("empty folder") << "Moje wpisy/B" << true << qsizetype(100) << qsizetype(0);
    }

    void countBelow() {
        QFETCH(QString, path);
        QFETCH(bool, allLevels);
        QFETCH(qsizetype, limit);
        QFETCH(qsizetype, count);
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        QVERIFY(loadXml(
            form, QStringLiteral(
                      "<Root Name=\"Moje wpisy\">notatki<Dir Name=\"A\"><Dir Name=\"A1\"><Key Name=\"x\"/>"
                      "</Dir><Key Name=\"k\"><Row Name=\"Nazwa\">v</Row><Key Name=\"w\"/></Key>"
                      "<Key Name=\"l\"/></Dir><Dir Name=\"B\"/><Key Name=\"r\"><Row Name=\"a\">1</Row>"
                      "<Row Name=\"b\">2</Row></Key></Root>")));
        const QModelIndex index = item(form, path);
        QVERIFY(index.isValid());
        QCOMPARE(model(form)->CountBelow(index, allLevels, limit), count);
        // Whether it has items, as the view asks it of every row (looked up when its parent's items are
        // made), agrees with the document.
        const bool hasItems = model(form)->CountBelow(index, false, 1) > 0;
        QCOMPARE(model(form)->hasChildren(index), hasItems);
        // With every item made (the tree opened all the way), the answers stay.
        notebookTree(form)->expandAll();
        QCOMPARE(model(form)->CountBelow(index, allLevels, limit), count);
        QCOMPARE(model(form)->hasChildren(index), hasItems);
    }

    // A window closed while the items of a folder it deleted still wait to be freed frees them as it goes
    // (the memory checkers of the sanitized build see to the rest).
    void windowClosedWhileFreeing() {
        ScriptedPrompts prompts;
        {
            MainWindow form(prompts);
            QVERIFY(loadXml(form, notebookOf(int(NotebookTree::kBigRemoval))));
            const QModelIndex big = item(form, QStringLiteral("Moje wpisy/Duży"));
            QCOMPARE(model(form)->rowCount(big), int(NotebookTree::kBigRemoval));
            form.Tree().SelectItem(big);
            prompts.answers.enqueue(Prompts::Answer::Yes);
            action(form, "deleteAction")->trigger();
            QVERIFY(model(form)->FreeingRemoved());
            QCOMPARE(model(form)->ItemCount(), 3);
        }
        QVERIFY(prompts.answers.isEmpty());
    }

    // A step inside another (a record shown inside a big folder while the window says it is busy) shows
    // one notice, cleared once, with the earlier message back at the end.
    void nestedStepsShowOneNotice() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(loadXml(form, notebookOf(int(NotebookTree::kBigExpansion))));
        QStatusBar* bar = form.statusBar();
        bar->showMessage(QStringLiteral("Szukam…"));
        int started = 0;
        int ended = 0;
        QTreeView* view = notebookTree(form);
        const QPersistentModelIndex big = item(form, QStringLiteral("Moje wpisy/Duży"));
        const QObject watching;
        QObject::connect(&form.Tree(), &NotebookTree::busyStarted, &watching, [&] { ++started; });
        QObject::connect(&form.Tree(), &NotebookTree::busyEnded, &watching, [&] { ++ended; });
        // The selection moving into the folder while "+" opens it: the tree's own nested step.
        QObject::connect(view, &QTreeView::expanded, &watching, [&](const QModelIndex& index) {
            if (index == big) {
                form.Tree().SelectItem(model(form)->index(0, 0, big));
            }
        });
        form.Tree().SelectItem(big);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Plus);
        QCOMPARE(started, 1);
        QCOMPARE(ended, 1);
        QCOMPARE(bar->currentMessage(), QStringLiteral("Szukam…"));
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(view->currentIndex().parent(), QModelIndex(big));
    }
};

QTEST_MAIN(TestLongOperations)
#include "tst_longoperations.moc"
