/*
 * Tests NotebookLock as a state machine that is Unlocked, Waiting or Locked. A protected lock with
 * a nonzero idle interval locks after that much time without noteActivity, and lockNow locks it at
 * once. While the dialog-open check returns true, a due lock stays Waiting and is retried at the
 * retry interval. tryUnlock compares the typed password with the stored one, and clearing
 * protection releases the lock. A spy on lockedChanged checks that the signal fires once per real
 * change, and a data-driven case covers the byte comparison SecretsEqual.
 */
#include "core/notebook/NotebookLock.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

class TestNotebookLock : public QObject {
    Q_OBJECT
private slots:
    void locksWhenIdle();
    void inputKeepsItOpen();
    void neverWithoutPasswordOrInterval();
    void waitsForOpenDialog();
    void inputDropsOnlyAnIdleLock();
    void unlock();
    void closingTheNotebookReleasesTheLock();
    void secretsEqual_data();
    void secretsEqual();
};

void TestNotebookLock::locksWhenIdle() {
    NotebookLock lock;
    QSignalSpy changes(&lock, &NotebookLock::lockedChanged);
    lock.setIdleInterval(150ms);
    lock.setProtected(true);
    QVERIFY(!lock.isLocked());
    // The 5000 ms timeout only bounds the wait on a slow machine; the lock itself is due after 150
    // ms.
    QTRY_VERIFY_WITH_TIMEOUT(lock.isLocked(), 5000);
    QCOMPARE(changes.size(), 1);
    // The signal's single argument is the new locked state.
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    // Input on a locked notebook neither unlocks it nor signals again.
    lock.noteActivity();
    // lockNow on an already locked notebook adds no second signal, as the count below shows.
    lock.lockNow();
    QVERIFY(lock.isLocked());
    QCOMPARE(changes.size(), 1);
}

void TestNotebookLock::inputKeepsItOpen() {
    NotebookLock lock;
    lock.setIdleInterval(600ms);
    lock.setProtected(true);
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceInput;
    sinceInput.start();
    // Input every 50 ms for three times the interval. On a machine so busy that a wait overran the
    // interval itself, the lock would be right, so only shorter gaps are held against it.
    while (clock.elapsed() < 1800) {
        lock.noteActivity();
        sinceInput.restart();
        QTest::qWait(50);
        // 500 ms stays under the 600 ms interval, so an unlocked state is only demanded when the
        // gap was really shorter.
        if (sinceInput.elapsed() < 500) {
            QVERIFY(!lock.isLocked());
        }
    }
    lock.noteActivity();
    sinceInput.restart();
    QTRY_VERIFY_WITH_TIMEOUT(lock.isLocked(), 5000);
    // The lock may come up to 50 ms before the 600 ms interval, which allows for timer slack.
    QVERIFY(sinceInput.elapsed() >= 550);
}

void TestNotebookLock::neverWithoutPasswordOrInterval() {
    // setProtected is never called, so neither the idle timer nor lockNow can lock it.
    NotebookLock plain;
    QSignalSpy plainChanges(&plain, &NotebookLock::lockedChanged);
    plain.setIdleInterval(20ms);
    plain.lockNow();
    QTest::qWait(200);
    QVERIFY(!plain.isLocked());
    QCOMPARE(plainChanges.size(), 0);

    NotebookLock never;
    never.setProtected(true);
    // A zero interval turns idle locking off.
    never.setIdleInterval(0ms);
    QTest::qWait(200);
    QVERIFY(!never.isLocked());
    never.lockNow(); // the screen saver locks even when idleness never does
    QVERIFY(never.isLocked());
}

void TestNotebookLock::waitsForOpenDialog() {
    NotebookLock lock;
    bool dialogOpen = true;
    lock.setDialogOpenCheck([&dialogOpen] { return dialogOpen; });
    lock.setRetryInterval(20ms);
    lock.setProtected(true);
    lock.lockNow();
    // While a dialog is open, a due lock waits instead of locking.
    QCOMPARE(lock.state(), NotebookLock::State::Waiting);
    QTest::qWait(150);
    QCOMPARE(lock.state(), NotebookLock::State::Waiting);
    dialogOpen = false;
    // Once the check returns false, a retry within 20 ms completes the lock.
    QTRY_VERIFY_WITH_TIMEOUT(lock.isLocked(), 5000);

    // Idleness waits the same way.
    NotebookLock idle;
    bool busy = true;
    idle.setDialogOpenCheck([&busy] { return busy; });
    idle.setRetryInterval(20ms);
    idle.setIdleInterval(50ms);
    idle.setProtected(true);
    QTRY_COMPARE_WITH_TIMEOUT(idle.state(), NotebookLock::State::Waiting, 5000);
    busy = false;
    QTRY_VERIFY_WITH_TIMEOUT(idle.isLocked(), 5000);
}

void TestNotebookLock::inputDropsOnlyAnIdleLock() {
    NotebookLock lock;
    lock.setDialogOpenCheck([] { return true; });
    lock.setRetryInterval(20ms);
    lock.setIdleInterval(50ms);
    lock.setProtected(true);
    QTRY_COMPARE_WITH_TIMEOUT(lock.state(), NotebookLock::State::Waiting, 5000);
    // The user is back, working in the dialog: not idle any more.
    lock.noteActivity();
    // A Waiting state reached through idleness falls back to Unlocked on input.
    QCOMPARE(lock.state(), NotebookLock::State::Unlocked);

    // The screen saver's lock stays due whatever input comes.
    lock.setIdleInterval(0ms);
    lock.lockNow();
    QCOMPARE(lock.state(), NotebookLock::State::Waiting);
    lock.noteActivity();
    QCOMPARE(lock.state(), NotebookLock::State::Waiting);
}

void TestNotebookLock::unlock() {
    NotebookLock lock;
    QSignalSpy changes(&lock, &NotebookLock::lockedChanged);
    const QString password = QStringLiteral("Zażółć gęślą jaźń");
    lock.setProtected(true);
    // Unlocking a notebook that is not locked succeeds whatever is typed.
    QVERIFY(lock.tryUnlock(QStringLiteral("anything"), password)); // nothing to unlock
    lock.lockNow();
    QVERIFY(lock.isLocked());
    // This differs from the password only in its final letter.
    QVERIFY(!lock.tryUnlock(QStringLiteral("Zażółć gęślą jaźn"), password));
    QVERIFY(!lock.tryUnlock(QString(), password));
    QVERIFY(!lock.tryUnlock(password + QLatin1Char(' '), password));
    QVERIFY(lock.isLocked());
    QVERIFY(lock.tryUnlock(password, password));
    QVERIFY(!lock.isLocked());
    // One signal for the lock and one for the unlock.
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
    // The idle time counts again from the unlock.
    lock.setIdleInterval(100ms);
    QTRY_VERIFY_WITH_TIMEOUT(lock.isLocked(), 5000);
}

void TestNotebookLock::closingTheNotebookReleasesTheLock() {
    NotebookLock lock;
    QSignalSpy changes(&lock, &NotebookLock::lockedChanged);
    lock.setProtected(true);
    lock.lockNow();
    // Clearing protection unlocks and signals at once.
    lock.setProtected(false);
    QVERIFY(!lock.isLocked());
    QCOMPARE(changes.size(), 2);
    // An unprotected lock ignores the idle interval.
    lock.setIdleInterval(20ms);
    QTest::qWait(150);
    QVERIFY(!lock.isLocked());
}

void TestNotebookLock::secretsEqual_data() {
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << QByteArray("tajne hasło") << QByteArray("tajne hasło") << true;
    QTest::newRow("first byte") << QByteArray("Tajne") << QByteArray("tajne") << false;
    QTest::newRow("last byte") << QByteArray("tajnE") << QByteArray("tajne") << false;
    QTest::newRow("prefix typed") << QByteArray("taj") << QByteArray("tajne") << false;
    QTest::newRow("longer typed") << QByteArray("tajne!") << QByteArray("tajne") << false;
    // Trailing NUL bytes still make the arrays unequal, so the lengths count and not just a
    // C-string prefix.
    QTest::newRow("stored followed by nulls") << QByteArray("tajne\0\0", 7) << QByteArray("tajne") << false;
    QTest::newRow("typed empty") << QByteArray() << QByteArray("tajne") << false;
    // Two empty secrets compare equal.
    QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
    // A single differing low bit must be detected.
    QTest::newRow("one bit") << QByteArray("\x80") << QByteArray("\x81") << false;
}

void TestNotebookLock::secretsEqual() {
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, stored);
    QFETCH(bool, equal);
    QCOMPARE(NotebookLock::SecretsEqual(typed, stored), equal);
}

// The timers need only the event loop that QTest::qWait and the QTRY macros spin, with no widgets.
QTEST_GUILESS_MAIN(TestNotebookLock)
#include "tst_notebooklock.moc"
