/*
 * Splits text at any line break and drops every line that is empty or holds only white space.
 */
#include "core/notebook/MiniboxText.h"

#include <QRegularExpression>

QStringList MiniboxLines(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    QStringList lines = text.split(lineBreak);
    lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    return lines;
}
