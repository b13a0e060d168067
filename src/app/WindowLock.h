#pragma once

#include <QObject>

#include <chrono>
#include <functional>

#include "core/notebook/NotebookLock.h"

class NotebookSession;
class Prompts;
class QLabel;
class QMainWindow;
class QPushButton;
class QWidget;

// Locks the main window over an open notebook with a password: after `lockAfterMinutes` without input,
// and when the desktop's screen saver comes on (org.freedesktop.ScreenSaver's ActiveChanged on the
// session bus, when there is one). Locked, the window's central part is hidden and a screen over the
// whole window shows only the notebook's file name and "Odblokuj"; the notebook, its tree and its unsaved
// edits stay in memory behind it. "Odblokuj" asks the password and compares it with the session's.
//
// Needs: the window, the session (the password and the location), `Prompts` for the password and the
// notice of a wrong one, and a check that tells whether the lock must wait (a dialog is open, a file is
// being read or written). Announces: `lockedChanged` (the window hides or shows the rest: bars, commands,
// the Minibox).
class WindowLock : public QObject {
    Q_OBJECT

public:
    WindowLock(QMainWindow* window, NotebookSession& session, Prompts& prompts, QObject* parent = nullptr);
    ~WindowLock() override;

    // Minutes without input before the lock; 0 never locks on idle.
    void SetIdleMinutes(int minutes);
    // The same in any unit, for tests that cannot wait minutes.
    void SetIdleInterval(std::chrono::milliseconds interval);
    // Whether the lock must wait for now.
    void SetBusyCheck(std::function<bool()> busy);

    bool IsLocked() const { return m_lock.isLocked(); }
    NotebookLock& Lock() { return m_lock; }

    // Asks the password once; true when the window is unlocked (or was not locked). A wrong password is
    // told and keeps the lock; cancelling keeps it silently.
    bool AskToUnlock();

    QWidget* lockScreen = nullptr;
    QLabel* lockedNameLabel = nullptr;
    QPushButton* unlockButton = nullptr;

signals:
    void lockedChanged(bool locked);

public slots:
    // Called by the session bus: the screen saver came on or went off.
    void onScreenSaverActiveChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onProtectionChanged();
    void onLockedChanged(bool locked);
    void watchScreenSaver();
    void buildLockScreen();
    void setWindowPartsShown(bool shown);

    QMainWindow* m_window;
    NotebookSession& m_session;
    Prompts& m_prompts;
    NotebookLock m_lock;
    bool m_watchingScreenSaver = false;
};
