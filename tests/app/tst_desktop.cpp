// Checks that need a real desktop: a window manager that frames, places and activates windows. Run by
// on_desktop.sh on a virtual screen of its own (see tests/app/CMakeLists.txt).
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

#include "MainWindowParts.h"
#include "ModalDialogs.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "app/MainWindow.h"
#include "core/notebook/NotebookSession.h"
#include "gui/common/SecretClipboard.h"
#include "gui/dialogs/OptionsDialog.h"
#include "gui/editor/NotesEditor.h"

namespace {

// Runs `act` on the options dialog once the window manager has taken it, then closes the dialog.
void onManagedOptionsDialog(std::function<void(OptionsDialog*)> act) {
    onNextModal<OptionsDialog>([act](OptionsDialog* dialog) {
        // Whatever happens here, the dialog ends: a failed check must not leave exec() waiting.
        const auto close = qScopeGuard([dialog] { dialog->reject(); });
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Managed by the window manager: framed, placed and given the activation.
        QVERIFY(QTest::qWaitForWindowActive(dialog, 10000));
        QTest::qWait(300); // any move the window manager makes after that
        act(dialog);
    });
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1StringView("xcb")) {
            QSKIP("needs a desktop: run through on_desktop.sh");
        }
    }

    // The options dialog comes up at the same place each time it is shown, though its frame is only known
    // after the first showing.
    void optionsDialogShowsAtTheSamePlaceEachTime() {
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QList<QPoint> places;
        for (int i = 0; i < 3; ++i) {
            onManagedOptionsDialog([&places](OptionsDialog* d) { places << d->mapToGlobal(QPoint(0, 0)); });
            action(form, "optionsAction")->trigger();
        }
        QCOMPARE(places.size(), 3); // each showing was managed in time
        QCOMPARE(places.at(1), places.at(0));
        QCOMPARE(places.at(2), places.at(0));
        // Its client area centred on the screen.
        const QRect screen = form.screen()->availableGeometry();
        const QRect client(places.at(0), form.optionsDialog()->size());
        QVERIFY2((client.center() - screen.center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(client.x()).arg(client.y())));
    }

    // On X11, selecting text in a notebook with a password puts it in the primary selection: marked like a
    // copy, and taken off after the delay while the selection still holds it; text another program (here
    // a plain text of ours) put there later stays.
    void secretLeavesThePrimarySelection() {
        QClipboard* clipboard = QApplication::clipboard();
        QVERIFY(clipboard->supportsSelection());
        ScriptedPrompts prompts;
        MainWindow form(prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Session().SetPassword(QStringLiteral("hasło sejfu"));
        form.ClipboardGuard().setClearDelay(std::chrono::milliseconds(500));
        QSignalSpy cleared(&form.ClipboardGuard(), &SecretClipboard::cleared);
        PlainTextEditor* notes = notesEditor(form);
        QTRY_VERIFY(notes->isVisible());
        notes->setPlainText(QStringLiteral("Tajne! i reszta"));
        // Selected from the keyboard, as a user does: that is what sets the selection.
        notes->activateWindow();
        notes->setFocus();
        QTRY_VERIFY(notes->hasFocus());
        QTest::keyClick(notes, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(notes, Qt::Key_Right, Qt::ShiftModifier);
        }
        QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("Tajne!"));
        QVERIFY(clipboard->ownsSelection());
        QVERIFY(SecretClipboard::IsMarked(clipboard->mimeData(QClipboard::Selection)));
        QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(QClipboard::Selection), QString(), 5000);
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(cleared.at(0).at(0).value<QClipboard::Mode>(), QClipboard::Selection);

        clipboard->setText(QStringLiteral("cudze"), QClipboard::Selection);
        QTest::qWait(1200);
        QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("cudze"));
        QCOMPARE(cleared.size(), 1);
        form.Session().SetModified(false);
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
