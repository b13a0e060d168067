#pragma once

#include <QApplication>
#include <QProcess>
#include <QString>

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
