#include "gui/common/BusyNotice.h"

#include <QApplication>
#include <QStatusBar>

BusyNotice::BusyNotice(QStatusBar* bar) : m_bar(bar) {}

BusyNotice::~BusyNotice() {
    while (m_depth > 0) {
        End();
    }
}

void BusyNotice::Begin(const QString& text) {
    if (m_depth++ > 0) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_bar) {
        m_previous = m_bar->currentMessage();
        m_bar->showMessage(text);
        // Painted and sent to the screen now: the step that follows keeps the event loop from doing it.
        m_bar->repaint();
    }
}

void BusyNotice::End() {
    if (m_depth == 0 || --m_depth > 0) {
        return;
    }
    QApplication::restoreOverrideCursor();
    if (m_bar) {
        if (m_previous.isEmpty()) {
            m_bar->clearMessage();
        } else {
            m_bar->showMessage(m_previous);
        }
        m_previous.clear();
    }
}
