// The main window over a notebook with a password locks when idle and when the desktop's screen saver
// comes on (a session bus of the test's own, a service on it sending the signal); edits wait behind the
// lock; "Odblokuj" takes only the session's password.
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>

#include "MainWindowParts.h"
#include "ModalDialogs.h"
#include "NotebookTestSupport.h"
#include "TestEnvironment.h"
#include "app/WindowLock.h"
#include "core/notebook/NotebookSession.h"
#include "gui/common/SecretClipboard.h"
#include "gui/dialogs/OptionsDialog.h"
#include "gui/editor/RecordEditor.h"
#include "gui/editor/RecordGridDelegate.h"
#include "gui/minibox/MiniboxWindow.h"

using namespace NotebookTestSupport;
using namespace std::chrono_literals;

namespace {

const QString kPassword = QStringLiteral("Zażółć gęślą jaźń");
const QString kNotebook = QStringLiteral("<Root Name=\"Moje wpisy\">Notatki"
                                         "<Key Name=\"Konto\"><Row Name=\"Nazwa\" Height=\"30\">Bank</Row>"
                                         "<Row Name=\"Login / hasło\" Height=\"30\">jan</Row></Key></Root>");

bool prepare(LoadedWindow& w, bool withPassword = true) {
    if (!w.Show() || !w.Load(kNotebook) || !select(w.form, QStringLiteral("Moje wpisy/Konto"))) {
        return false;
    }
    if (withPassword) {
        w.form.Session().SetPassword(kPassword);
    }
    return true;
}

WindowLock* lockOf(MainWindow& form) {
    return form.findChild<WindowLock*>(QStringLiteral("windowLock"));
}

// What a locked window must not show: the tree, the editors, the commands that reach the notebook.
void verifyNothingShown(MainWindow& form) {
    QVERIFY(!notebookTree(form)->isVisible());
    QVERIFY(!recordGrid(form)->isVisible());
    QVERIFY(!notesEditor(form)->isVisible());
    for (const char* name : {"saveAction", "saveAsAction", "copyAction", "miniboxAction", "printAction",
                             "exportAllAction", "newRecordAction", "uploadFtpAction"}) {
        QVERIFY2(!action(form, name)->isEnabled(), name);
    }
    QVERIFY(action(form, "quitAction")->isEnabled());
    QWidget* screen = form.findChild<QWidget*>(QStringLiteral("lockScreen"));
    QVERIFY(screen && screen->isVisible());
}

} // namespace

class TestWindowLock : public QObject {
    Q_OBJECT

    QProcess m_bus;

private slots:
    // A session bus of the test's own, before anything joins one.
    void initTestCase() {
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
        QVERIFY2(m_bus.waitForStarted(), "dbus-daemon (package dbus-daemon) is needed");
        QVERIFY(m_bus.waitForReadyRead(10000));
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    void cleanupTestCase() {
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    // Idle with an edit still open in a cell: the lock hides everything and keeps the edit; a wrong
    // password is told and keeps the lock; the right one brings back the window with the edit in place.
    void idleLockKeepsEdits() {
        LoadedWindow w;
        QVERIFY(prepare(w));
        WindowLock* lock = lockOf(w.form);
        QVERIFY(lock);
        QTableWidget* grid = recordGrid(w.form);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(1, 1)).center());
        QTest::keyClick(grid, Qt::Key_Return);
        QPlainTextEdit* cell = w.form.Editor().CellEditor();
        QVERIFY(cell);
        QTest::keyClick(cell, Qt::Key_End);
        QTest::keyClicks(cell, QStringLiteral(" kowalski"));
        QVERIFY(w.form.Session().Modified());

        SecretClipboard::CopyText(QStringLiteral("jan"));
        QVERIFY(SecretClipboard::IsMarked(QApplication::clipboard()->mimeData()));

        lock->SetIdleInterval(300ms);
        QTRY_VERIFY_WITH_TIMEOUT(lock->IsLocked(), 5000);
        verifyNothingShown(w.form);
        QCOMPARE(QApplication::clipboard()->text(), QString()); // a secret copied before the lock is gone
        QVERIFY(w.form.Session().Modified());

        w.prompts.passwords << QStringLiteral("zażółć gęślą jaźń");
        QTest::mouseClick(lock->unlockButton, Qt::LeftButton);
        QVERIFY(lock->IsLocked());
        QCOMPARE(w.prompts.notices, QStringList{QStringLiteral("Błędne hasło.")});
        w.prompts.passwords << QString(); // Anuluj
        QTest::mouseClick(lock->unlockButton, Qt::LeftButton);
        QVERIFY(lock->IsLocked());
        QCOMPARE(w.prompts.notices.size(), 1);

        lock->SetIdleInterval(0ms); // no new lock while the test looks
        w.prompts.passwords << kPassword;
        QTest::mouseClick(lock->unlockButton, Qt::LeftButton);
        QVERIFY(!lock->IsLocked());
        QVERIFY(grid->isVisible());
        QVERIFY(notebookTree(w.form)->isVisible());
        QVERIFY(w.form.Session().Modified());
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("jan kowalski"));
        QTRY_VERIFY(action(w.form, "saveAction")->isEnabled());
        QCOMPARE(w.prompts.passwordPrompts.size(), 3);
    }

    // The screen saver coming on, as the desktop announces it on the session bus.
    void screenSaverLocks() {
        LoadedWindow w;
        QVERIFY(prepare(w));
        WindowLock* lock = lockOf(w.form);
        lock->SetIdleInterval(0ms);
        QVERIFY(!lock->IsLocked());

        // The desktop's service: a connection of its own that owns the well-known name.
        QDBusConnection desktop = QDBusConnection::connectToBus(
            QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("screensaver"));
        QVERIFY(desktop.isConnected());
        QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        const auto announce = [&desktop](bool active) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                             QStringLiteral("org.freedesktop.ScreenSaver"),
                                                             QStringLiteral("ActiveChanged"));
            signal << active;
            return desktop.send(signal);
        };
        QVERIFY(announce(false));
        QTest::qWait(300);
        QVERIFY(!lock->IsLocked()); // the screen saver going off locks nothing
        QVERIFY(announce(true));
        QTRY_VERIFY_WITH_TIMEOUT(lock->IsLocked(), 5000);
        verifyNothingShown(w.form);

        w.prompts.passwords << kPassword;
        QTest::mouseClick(lock->unlockButton, Qt::LeftButton);
        QVERIFY(!lock->IsLocked());
        desktop.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        QDBusConnection::disconnectFromBus(QStringLiteral("screensaver"));
    }

    // A notebook without a password never locks, however long it stays idle or whatever the desktop says.
    void plainNeverLocks() {
        LoadedWindow w;
        QVERIFY(prepare(w, false));
        WindowLock* lock = lockOf(w.form);
        lock->SetIdleInterval(50ms);
        lock->onScreenSaverActiveChanged(true);
        QTest::qWait(400);
        QVERIFY(!lock->IsLocked());
        QVERIFY(recordGrid(w.form)->isVisible());
    }

    // An open dialog is not pulled from under the user: the lock comes when it closes. The Minibox, shown
    // over the notebook, is closed by the lock instead.
    void waitsForDialogsClosesMinibox() {
        LoadedWindow w;
        QVERIFY(prepare(w));
        WindowLock* lock = lockOf(w.form);
        lock->SetIdleInterval(0ms);
        auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Vellumar"),
                                    QStringLiteral("Pytanie?"), QMessageBox::Yes | QMessageBox::No, &w.form);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        QTRY_VERIFY(QApplication::activeModalWidget() == box);
        lock->onScreenSaverActiveChanged(true);
        QTest::qWait(600);
        QVERIFY(!lock->IsLocked());
        box->done(QMessageBox::No);
        QTRY_VERIFY_WITH_TIMEOUT(lock->IsLocked(), 5000);
        w.prompts.passwords << kPassword;
        QVERIFY(lock->AskToUnlock());

        w.form.State().Options.restoreAfterMinibox = true;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(w.form.miniboxWindow()->isVisible());
            lock->onScreenSaverActiveChanged(true);
        });
        w.form.miniboxWindow()->ShowText(QStringLiteral("jan\nTajne!"));
        QTRY_VERIFY_WITH_TIMEOUT(lock->IsLocked(), 5000);
        QVERIFY(!w.form.miniboxWindow()->isVisible());
    }

    // Closing a locked window with unsaved edits asks the password before the save question; a wrong one
    // keeps the window open. Without unsaved edits it closes as it is.
    void closingLockedWindow() {
        {
            LoadedWindow w;
            QVERIFY(prepare(w));
            w.form.Session().SetModified(true);
            WindowLock* lock = lockOf(w.form);
            lock->Lock().lockNow();
            QVERIFY(lock->IsLocked());
            w.prompts.passwords << QStringLiteral("złe");
            QVERIFY(!w.form.close());
            QVERIFY(w.prompts.questions.isEmpty());
            QVERIFY(lock->IsLocked());
            w.prompts.passwords << kPassword;
            w.prompts.answers << Prompts::Answer::No;
            QVERIFY(w.form.close());
            QCOMPARE(w.prompts.passwordPrompts.size(), 2);
            QCOMPARE(w.prompts.questions, QStringList{QStringLiteral("Czy zapisać zmiany?")});
        }
        {
            LoadedWindow w;
            QVERIFY(prepare(w));
            lockOf(w.form)->Lock().lockNow();
            QVERIFY(w.form.close());
            QVERIFY(w.prompts.passwordPrompts.isEmpty());
        }
    }

    // The part on its own, over a bare window: its central part goes and comes back, nothing else needed.
    void standsAlone() {
        QMainWindow window;
        auto* central = new QLabel(QStringLiteral("Bank / jan / Tajne!"), &window);
        window.setCentralWidget(central);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        NotebookSession session;
        ScriptedPrompts prompts;
        WindowLock lock(&window, session, prompts);
        QSignalSpy changes(&lock, &WindowLock::lockedChanged);
        lock.Lock().lockNow();
        QVERIFY(!lock.IsLocked()); // no password, nothing to lock
        session.SetLocation(QStringLiteral("/home/ala/sejf.vlm"));
        session.SetPassword(kPassword);
        lock.Lock().lockNow();
        QVERIFY(lock.IsLocked());
        QVERIFY(!central->isVisible());
        QVERIFY(lock.lockScreen->isVisible());
        QCOMPARE(lock.lockScreen->geometry(), window.rect());
        QCOMPARE(lock.lockedNameLabel->text(), QStringLiteral("sejf.vlm"));
        prompts.passwords << kPassword;
        QVERIFY(lock.AskToUnlock());
        QCOMPARE(prompts.passwordPrompts, QStringList{QStringLiteral("/home/ala/sejf.vlm")});
        QVERIFY(central->isVisible());
        QVERIFY(!lock.lockScreen->isVisible());
        QCOMPARE(changes.size(), 2);
    }

    // The minutes come from the option "BlokujPo", edited in the options dialog.
    void minutesFromTheOptions() {
        LoadedWindow w;
        QVERIFY(prepare(w));
        WindowLock* lock = lockOf(w.form);
        QCOMPARE(lock->Lock().idleInterval(), std::chrono::milliseconds(10min));
        onNextModal<OptionsDialog>([](OptionsDialog* dialog) {
            QCOMPARE(dialog->lockAfterBox->value(), 10);
            dialog->lockAfterBox->setValue(0);
            QTest::mouseClick(dialog->okButton, Qt::LeftButton);
        });
        action(w.form, "optionsAction")->trigger();
        QCOMPARE(w.form.State().Options.lockAfterMinutes, 0);
        QCOMPARE(lock->Lock().idleInterval(), 0ms);
    }
};

VELLUMAR_WINDOW_TEST_MAIN(TestWindowLock)
#include "tst_windowlock.moc"
