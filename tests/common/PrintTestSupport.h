#pragma once

#include <QApplication>
#include <QProcess>
#include <QString>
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

// The text of a PDF file as poppler's pdftotext reads it back, laid out as on the page; pages are
// separated by form feeds. Empty when the file cannot be read.
inline QString pdfText(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << "pdftotext failed:" << process.errorString() << process.readAllStandardError();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}
