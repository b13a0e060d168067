#pragma once

#include <QApplication>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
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

// Where poppler finds each word of a PDF: a line "page N" before each page's words, then one line per
// word, "xMin yMin xMax yMax word", in the order of the page. Empty when the file cannot be read.
inline QStringList pdfWordBoxes(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                                QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << "pdftotext failed:" << process.errorString() << process.readAllStandardError();
        return {};
    }
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="([^"]*)">(.*)</word>)re"));
    QStringList boxes;
    int page = 0;
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines) {
        if (line.trimmed().startsWith(QStringLiteral("<page "))) {
            boxes << QStringLiteral("page %1").arg(++page);
        } else if (const QRegularExpressionMatch m = word.match(line); m.hasMatch()) {
            boxes << QStringList{m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5)}
                         .join(u' ');
        }
    }
    return boxes;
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
