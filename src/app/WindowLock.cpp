/*
 * Locks the main window while a notebook with a password is open. The decision is left to the
 * NotebookLock m_lock. This class tells it whether the session has a password and feeds it user
 * input seen by an application-wide event filter. It also makes the lock lock at once when a D-Bus
 * screen saver turns active. When the lock reports a change, this class hides or restores the
 * central widget and enables or disables the bars. It covers the window with a lock screen built
 * on the first lock. Unlocking asks the Prompts for the password and has the lock compare it with
 * the session's.
 */
#include "app/WindowLock.h"

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/contracts/Prompts.h"
#include "core/notebook/NotebookSession.h"
#include "core/remote/Locations.h"

using namespace std::chrono_literals;

namespace {

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");

// Only presses, moves, wheel and touch or tablet events count as activity; releases and all other
// events do not.
bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

} // namespace

// The final onProtectionChanged call makes a session that already has a password protected from
// the start.
WindowLock::WindowLock(QMainWindow* window, NotebookSession& session, Prompts& prompts, QObject* parent)
    : QObject(parent), m_window(window), m_session(session), m_prompts(prompts) {
    setObjectName(QStringLiteral("windowLock"));
    // An empty function installs the default busy check.
    SetBusyCheck({});
    connect(&m_lock, &NotebookLock::lockedChanged, this, &WindowLock::onLockedChanged);
    connect(&m_session, &NotebookSession::passwordChanged, this, &WindowLock::onProtectionChanged);
    // The filter is application-wide, so input to any window, the Minibox included, counts as
    // activity.
    qApp->installEventFilter(this);
    onProtectionChanged();
}

WindowLock::~WindowLock() {
    qApp->removeEventFilter(this);
}

void WindowLock::SetIdleMinutes(int minutes) {
    // Negative minutes are clamped to zero; for example, -5 becomes 0 ms.
    SetIdleInterval(std::chrono::minutes(std::max(minutes, 0)));
}

void WindowLock::SetIdleInterval(std::chrono::milliseconds interval) {
    m_lock.setIdleInterval(interval);
}

void WindowLock::SetBusyCheck(std::function<bool()> busy) {
    if (!busy) {
        // By default, any open modal widget counts as an open dialog.
        busy = [] { return QApplication::activeModalWidget() != nullptr; };
    }
    m_lock.setDialogOpenCheck(std::move(busy));
}

void WindowLock::onProtectionChanged() {
    const bool isProtected = m_session.HasPassword();
    // When the password is removed, protection is turned off, but an existing screen-saver
    // connection stays.
    m_lock.setProtected(isProtected);
    if (isProtected) {
        watchScreenSaver();
    }
}

// The session bus is joined only once a notebook with a password is open: a plain notebook never locks,
// and the program starts without it.
void WindowLock::watchScreenSaver() {
    if (m_watchingScreenSaver) {
        return;
    }
    // The flag is set before the bus check, so a missing session bus is not tried again on later
    // password changes.
    m_watchingScreenSaver = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return; // no session bus: idleness alone locks
    }
    // Any object path: desktops announce the screen saver under more than one.
    bus.connect(kScreenSaverService, QString(), kScreenSaverInterface, QStringLiteral("ActiveChanged"), this,
                SLOT(onScreenSaverActiveChanged(bool)));
}

void WindowLock::onScreenSaverActiveChanged(bool active) {
    if (active) {
        m_lock.lockNow();
    }
}

bool WindowLock::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Only spontaneous events, which come from the window system, count; events the program sends
    // itself do not.
    if (isInput(type) && event->spontaneous()) {
        m_lock.noteActivity();
    } else if (type == QEvent::Resize && watched == m_window && lockScreen && lockScreen->isVisible()) {
        lockScreen->setGeometry(m_window->rect());
    }
    return QObject::eventFilter(watched, event);
}

void WindowLock::buildLockScreen() {
    // The lock screen is built on the first lock and reused after that. As a child of the window,
    // it can be laid over the window's rectangle.
    lockScreen = new QWidget(m_window);
    lockScreen->setObjectName(QStringLiteral("lockScreen"));
    lockScreen->setAutoFillBackground(true);
    lockedNameLabel = new QLabel(lockScreen);
    lockedNameLabel->setObjectName(QStringLiteral("lockedNameLabel"));
    lockedNameLabel->setAlignment(Qt::AlignCenter);
    QFont big = lockedNameLabel->font();
    big.setBold(true);
    // The name is shown bold, at 1.4 times the label's default point size.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    lockedNameLabel->setFont(big);
    auto* note = new QLabel(QStringLiteral("Notatnik jest zablokowany."), lockScreen);
    note->setAlignment(Qt::AlignCenter);
    unlockButton = new QPushButton(QStringLiteral("Odblokuj"), lockScreen);
    unlockButton->setObjectName(QStringLiteral("unlockButton"));
    unlockButton->setDefault(true);
    connect(unlockButton, &QPushButton::clicked, this, &WindowLock::AskToUnlock);
    auto* layout = new QVBoxLayout(lockScreen);
    layout->addStretch(1);
    layout->addWidget(lockedNameLabel);
    layout->addWidget(note);
    layout->addSpacing(12);
    layout->addWidget(unlockButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    lockScreen->hide();
}

// The central part (tree, editors) is hidden, not only covered, so nothing of it can be reached by the
// keyboard or read by a screen reader; the bars stay where they are, out of use.
void WindowLock::setWindowPartsShown(bool shown) {
    if (QWidget* central = m_window->centralWidget()) {
        central->setVisible(shown);
    }
    if (QMenuBar* bar = m_window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        bar->setEnabled(shown);
    }
    for (QToolBar* bar : m_window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        bar->setEnabled(shown);
    }
}

void WindowLock::onLockedChanged(bool locked) {
    if (locked) {
        if (!lockScreen) {
            buildLockScreen();
        }
        // A menu left open would still offer the notebook's commands.
        for (int i = 0; i < 16 && QApplication::activePopupWidget(); ++i) {
            QApplication::activePopupWidget()->close();
        }
        const QString location = m_session.Location();
        // A notebook with no location yet is shown as new; otherwise its display name is shown.
        lockedNameLabel->setText(location.isEmpty() ? QStringLiteral("Nowy notatnik")
                                                    : Locations::DisplayNameOf(location));
        setWindowPartsShown(false);
        lockScreen->setGeometry(m_window->rect());
        lockScreen->show();
        lockScreen->raise();
        // Focus goes to the button so Enter starts unlocking.
        unlockButton->setFocus(Qt::OtherFocusReason);
    } else {
        if (lockScreen) {
            lockScreen->hide();
        }
        setWindowPartsShown(true);
    }
    // The signal is sent after the window has already been switched.
    emit lockedChanged(locked);
}

bool WindowLock::AskToUnlock() {
    // An unlocked notebook needs no password, so this reports success at once.
    if (!m_lock.isLocked()) {
        return true;
    }
    QString typed;
    // Cancelling the prompt returns false without a message.
    if (!m_prompts.askPassword(m_session.Location(), typed)) {
        return false;
    }
    const bool unlocked = m_lock.tryUnlock(typed, m_session.Password());
    // The typed text is overwritten with zero characters as soon as it has been compared.
    typed.fill(QChar(0));
    if (!unlocked) {
        m_prompts.notice(QStringLiteral("Błędne hasło."));
    }
    return unlocked;
}
