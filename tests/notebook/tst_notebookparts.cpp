// The tree view `notebookTree` on its own, over a plain item model: every drag and drop is asked of its
// owner by signals, and only the owner's answers let a drop happen.

#include <QApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>

#include "TestEnvironment.h"
#include "gui/tree/NotebookTreeView.h"

using namespace Qt::StringLiterals;

namespace {

// "Moje wpisy" with two folders under it, in a shown view.
struct ViewOnItsOwn {
    ViewOnItsOwn() {
        auto* root = new QStandardItem(u"Moje wpisy"_s);
        root->appendRow(new QStandardItem(u"A"_s));
        root->appendRow(new QStandardItem(u"B"_s));
        model.appendRow(root);
        view.setModel(&model);
        view.expandAll();
        view.resize(300, 300);
        view.show();
    }
    QModelIndex item(const QString& caption) const {
        const QModelIndexList found = model.match(model.index(0, 0), Qt::DisplayRole, caption, 1,
                                                  Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    // One drag over `at` (viewport coordinates), then the drop there: whether the move and the drop
    // were accepted.
    std::pair<bool, bool> dragAndDrop(const QPoint& at, const QMimeData& data) {
        QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &drop);
        return {move.isAccepted() && move.dropAction() == Qt::MoveAction,
                drop.isAccepted() && drop.dropAction() == Qt::MoveAction};
    }

    QStandardItemModel model;
    NotebookTreeView view;
};

} // namespace

class TestNotebookParts : public QObject {
    Q_OBJECT

private slots:
    void dropsGoByTheOwnersAnswers_data() {
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("allowedTargets");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("own drag onto an allowed folder") << true << u"B"_s << QStringList{u"B"_s} << true;
        QTest::newRow("own drag onto a refused folder") << true << u"A"_s << QStringList{u"B"_s} << false;
        QTest::newRow("own drag below the items") << true << QString() << QStringList{u""_s} << true;
        QTest::newRow("foreign drag, target allowed") << false << u"B"_s << QStringList{u"B"_s} << false;
    }
    void dropsGoByTheOwnersAnswers() {
        QFETCH(bool, own);
        QFETCH(QString, target);
        QFETCH(QStringList, allowedTargets);
        QFETCH(bool, accepted);
        ViewOnItsOwn bench;
        QMimeData data;
        data.setText(u"A"_s);
        QList<const QMimeData*> dragsAsked;
        QModelIndexList dropsAsked;
        connect(&bench.view, &NotebookTreeView::dragAsked, this, [&](const QMimeData* asked, bool* answer) {
            dragsAsked << asked;
            *answer = own;
        });
        connect(&bench.view, &NotebookTreeView::dropAsked, this, [&](const QModelIndex& at, bool* answer) {
            dropsAsked << at;
            *answer = allowedTargets.contains(at.data().toString());
        });
        QSignalSpy dropped(&bench.view, &NotebookTreeView::dropped);
        const QModelIndex targetItem = target.isEmpty() ? QModelIndex() : bench.item(target);
        const QPoint at = target.isEmpty() ? QPoint(5, bench.view.viewport()->height() - 5)
                                           : bench.view.visualRect(targetItem).center();

        const auto [moveAccepted, dropAccepted] = bench.dragAndDrop(at, data);
        QCOMPARE(moveAccepted, accepted);
        QCOMPARE(dropAccepted, accepted);
        // Asked on entering, always with the data dragged; a drag refused there goes no further.
        QCOMPARE(dragsAsked.size(), own ? 3 : 1);
        QVERIFY(std::all_of(dragsAsked.begin(), dragsAsked.end(), [&](auto* d) { return d == &data; }));
        // Where it may go is asked only for a drag of the tree's own, about the item under the pointer.
        QCOMPARE(dropsAsked.size(), own ? 2 : 0);
        for (const QModelIndex& asked : std::as_const(dropsAsked)) {
            QCOMPARE(asked, QModelIndex(targetItem));
        }
        QCOMPARE(dropped.size(), accepted ? 1 : 0);
        if (accepted) {
            QCOMPARE(dropped.at(0).at(0).toModelIndex(), QModelIndex(targetItem));
        }
    }

    // With nobody answering, nothing is ever taken.
    void unansweredDragsAreRefused() {
        ViewOnItsOwn bench;
        QMimeData data;
        data.setText(u"A"_s);
        QSignalSpy dropped(&bench.view, &NotebookTreeView::dropped);
        const auto [moveAccepted, dropAccepted] =
            bench.dragAndDrop(bench.view.visualRect(bench.item(u"B"_s)).center(), data);
        QVERIFY(!moveAccepted);
        QVERIFY(!dropAccepted);
        QCOMPARE(dropped.size(), 0);
    }

    // The selection is always exactly the current item: a control-click on it keeps it selected, and a
    // control-click elsewhere moves it there.
    void selectionIsAlwaysTheCurrentItem() {
        ViewOnItsOwn bench;
        QVERIFY(QTest::qWaitForWindowExposed(&bench.view));
        const QModelIndex a = bench.item(u"A"_s);
        const QModelIndex b = bench.item(u"B"_s);
        QTest::mouseClick(bench.view.viewport(), Qt::LeftButton, {}, bench.view.visualRect(a).center());
        QCOMPARE(bench.view.currentIndex(), a);
        QTest::mouseClick(bench.view.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          bench.view.visualRect(a).center());
        QCOMPARE(bench.view.selectionModel()->selectedIndexes(), QModelIndexList{a});
        QTest::mouseClick(bench.view.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          bench.view.visualRect(b).center());
        QCOMPARE(bench.view.currentIndex(), b);
        QCOMPARE(bench.view.selectionModel()->selectedIndexes(), QModelIndexList{b});
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestNotebookParts)

#include "tst_notebookparts.moc"
