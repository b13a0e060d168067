#pragma once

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
