#pragma once

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

// When an open notebook with a password hides itself: after a time without input, or at once when asked
// (the desktop's screen saver came on). A notebook without a password never locks. While a dialog is open
// the lock waits for it to close (the window says whether one is, through the check given to
// setDialogOpenCheck), so a question or a save in progress is never pulled from under the user. Unlocking
// takes the session's password, compared in constant time.
//
// Widget-free: the window feeds it input (noteActivity), the protection of the open notebook and the
// interval, and hides or shows the notebook on lockedChanged.
class NotebookLock : public QObject {
    Q_OBJECT
public:
    enum class State {
        Unlocked,
        Waiting, // a lock is due but a dialog is open
        Locked,
    };

    explicit NotebookLock(QObject* parent = nullptr);

    // Whether the open notebook has a password. Turning it off releases a lock (the notebook was closed).
    void setProtected(bool isProtected);
    bool isProtected() const { return m_protected; }
    // Time without input after which the notebook locks; zero or less never locks on idle.
    void setIdleInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds idleInterval() const { return m_interval; }
    // How often a waiting lock looks again whether the dialog has closed.
    void setRetryInterval(std::chrono::milliseconds interval) { m_retry.setInterval(interval); }
    // Tells whether a dialog is open; without one, nothing ever waits.
    void setDialogOpenCheck(std::function<bool()> dialogOpen) { m_dialogOpen = std::move(dialogOpen); }

    // Input from the user: the idle time starts again. A lock due for idleness alone is dropped.
    void noteActivity();
    // Lock now, or as soon as no dialog is open (the screen saver came on). Ignored without a password.
    void lockNow();

    // The typed password against the session's (both in UTF-8); unlocks when they match. A mismatch keeps
    // the lock. The comparison takes the same time wherever the two differ.
    bool tryUnlock(QByteArrayView typed, QByteArrayView sessionPassword);
    bool tryUnlock(const QString& typed, const QString& sessionPassword);

    State state() const { return m_state; }
    bool isLocked() const { return m_state == State::Locked; }

    // Equality of two secrets in time that depends on the stored one's length only, not on where they
    // differ.
    static bool SecretsEqual(QByteArrayView typed, QByteArrayView stored);

signals:
    void lockedChanged(bool locked);

private:
    void armIdleTimer();
    void idleTimeout();
    void lockWhenFree(bool forIdleness);
    void retryWaiting();
    void setState(State state);

    bool m_protected = false;
    std::chrono::milliseconds m_interval{0};
    State m_state = State::Unlocked;
    bool m_waitingForIdleness = false;
    QTimer m_idle;
    QTimer m_retry;
    QElapsedTimer m_sinceActivity;
    std::function<bool()> m_dialogOpen;
};
