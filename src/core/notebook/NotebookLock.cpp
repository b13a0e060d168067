#include "core/notebook/NotebookLock.h"

#include <string.h>

#include <algorithm>

using namespace std::chrono_literals;

NotebookLock::NotebookLock(QObject* parent) : QObject(parent) {
    m_idle.setSingleShot(true);
    m_retry.setInterval(250ms);
    connect(&m_idle, &QTimer::timeout, this, &NotebookLock::idleTimeout);
    connect(&m_retry, &QTimer::timeout, this, &NotebookLock::retryWaiting);
    m_sinceActivity.start();
}

void NotebookLock::setProtected(bool isProtected) {
    if (isProtected == m_protected) {
        return;
    }
    m_protected = isProtected;
    if (m_protected) {
        m_sinceActivity.restart();
        armIdleTimer();
    } else {
        m_idle.stop();
        m_retry.stop();
        setState(State::Unlocked);
    }
}

void NotebookLock::setIdleInterval(std::chrono::milliseconds interval) {
    m_interval = interval;
    m_idle.stop();
    armIdleTimer();
}

void NotebookLock::armIdleTimer() {
    if (!m_protected || m_interval <= 0ms || m_state != State::Unlocked) {
        m_idle.stop();
        return;
    }
    const auto elapsed = std::chrono::milliseconds(m_sinceActivity.elapsed());
    m_idle.start(std::max(m_interval - elapsed, 0ms));
}

void NotebookLock::noteActivity() {
    if (m_state == State::Locked) {
        return; // typing at the unlock prompt is not use of the notebook
    }
    m_sinceActivity.restart();
    if (m_state == State::Waiting && m_waitingForIdleness) {
        // The user is back before the dialog closed: the notebook is in use, not idle.
        m_retry.stop();
        setState(State::Unlocked);
    }
    // The running timer is not restarted on every key or mouse move: when it fires it looks at the time
    // since the last input and waits again for the rest.
    if (!m_idle.isActive()) {
        armIdleTimer();
    }
}

void NotebookLock::idleTimeout() {
    if (!m_protected || m_interval <= 0ms || m_state != State::Unlocked) {
        return;
    }
    const auto elapsed = std::chrono::milliseconds(m_sinceActivity.elapsed());
    if (elapsed >= m_interval) {
        lockWhenFree(true);
    } else {
        m_idle.start(m_interval - elapsed);
    }
}

void NotebookLock::lockNow() {
    if (!m_protected || m_state == State::Locked) {
        return;
    }
    lockWhenFree(false);
}

void NotebookLock::lockWhenFree(bool forIdleness) {
    if (m_dialogOpen && m_dialogOpen()) {
        // A lock asked for any other reason than idleness stays due whatever input comes meanwhile.
        m_waitingForIdleness = m_state == State::Waiting ? m_waitingForIdleness && forIdleness : forIdleness;
        setState(State::Waiting);
        if (!m_retry.isActive()) {
            m_retry.start();
        }
        return;
    }
    m_retry.stop();
    m_idle.stop();
    setState(State::Locked);
}

void NotebookLock::retryWaiting() {
    if (m_state != State::Waiting || !m_protected) {
        m_retry.stop();
        return;
    }
    if (!m_dialogOpen || !m_dialogOpen()) {
        lockWhenFree(m_waitingForIdleness);
    }
}

bool NotebookLock::SecretsEqual(QByteArrayView typed, QByteArrayView stored) {
    // Every byte of the stored secret is looked at, whatever the typed one holds; only the lengths
    // (which the attacker chose or knows) decide the number of steps.
    volatile unsigned char difference = typed.size() == stored.size() ? 0 : 1;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const auto t = static_cast<unsigned char>(i < typed.size() ? typed[i] : 0);
        difference = difference | static_cast<unsigned char>(t ^ static_cast<unsigned char>(stored[i]));
    }
    return difference == 0;
}

bool NotebookLock::tryUnlock(QByteArrayView typed, QByteArrayView sessionPassword) {
    if (m_state != State::Locked) {
        return true;
    }
    if (!SecretsEqual(typed, sessionPassword)) {
        return false;
    }
    m_sinceActivity.restart();
    setState(State::Unlocked);
    armIdleTimer();
    return true;
}

bool NotebookLock::tryUnlock(const QString& typed, const QString& sessionPassword) {
    QByteArray typedUtf8 = typed.toUtf8();
    QByteArray storedUtf8 = sessionPassword.toUtf8();
    const bool result = tryUnlock(QByteArrayView(typedUtf8), QByteArrayView(storedUtf8));
    explicit_bzero(typedUtf8.data(), std::size_t(typedUtf8.size()));
    explicit_bzero(storedUtf8.data(), std::size_t(storedUtf8.size()));
    return result;
}

void NotebookLock::setState(State state) {
    if (state == m_state) {
        return;
    }
    const bool wasLocked = m_state == State::Locked;
    m_state = state;
    if (m_state != State::Waiting) {
        m_waitingForIdleness = false;
    }
    if (wasLocked != (m_state == State::Locked)) {
        emit lockedChanged(m_state == State::Locked);
    }
}
