#pragma once

#include <QApplication>
#include <QPrintDialog>
#include <QProcess>
#include <QString>
#include <QTimer>

#include "ModalDialogs.h"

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

// Every modal print dialog shown while it lives is cancelled and counted.
struct PrintDialogsCancelled {
    PrintDialogsCancelled() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                ++count;
                dialog->reject();
            }
        });
        timer.start();
    }
    QTimer timer;
    int count = 0;
};
