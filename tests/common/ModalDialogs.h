#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `act` on the next shown modal dialog of type T, so a test can drive a dialog that a command
// shows with exec(); the caller's exec() returns once `act` has closed it.
template <typename T> void onNextModal(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (T* modal = qobject_cast<T*>(QApplication::activeModalWidget()); modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// Runs `act` on the next dialog of type T once it is the active window (focus and the look of the
// focused parts follow the active window); whatever `act` does, the dialog ends afterwards.
template <typename T> void onNextActiveDialog(std::function<void(T*)> act) {
    onNextModal<T>([act](T* dialog) {
        if (!QTest::qWaitForWindowActive(dialog)) {
            qWarning("the dialog %s did not become active", dialog->metaObject()->className());
        }
        act(dialog);
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
}

// The ways a user leaves a dialog without confirming it, as the rows of a `_data` function with the
// column "way": its cancel button, Escape, and the window's close box.
inline void addWaysToLeaveWithoutOk() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Anuluj") << QStringLiteral("Anuluj");
    QTest::newRow("Escape") << QStringLiteral("Escape");
    QTest::newRow("close box") << QStringLiteral("close");
}

// Leaves `dialog` the way named by addWaysToLeaveWithoutOk(): a click on `cancel`, Escape typed into
// `focused`, or closing the window.
inline void leaveWithoutOk(QWidget* dialog, const QString& way, QAbstractButton* cancel, QWidget* focused) {
    if (way == QLatin1StringView("Anuluj")) {
        QTest::mouseClick(cancel, Qt::LeftButton);
    } else if (way == QLatin1StringView("Escape")) {
        QTest::keyClick(focused, Qt::Key_Escape);
    } else {
        dialog->close();
    }
}
