/*
 * Trim returns a view into the text it is given, so its result, and the key and value SplitKeyLine
 * cuts from it, stay valid only while that string lives; ParseDecimal32 rejects any blank or other
 * non-digit after the optional sign.
 */
#include "core/ini/IniLexer.h"

#include <limits>

namespace IniLexer {

QStringView Trim(QStringView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() < 33) {
        ++first;
    }
    while (last > first && text.at(last - 1).unicode() < 33) {
        --last;
    }
    return text.sliced(first, last - first);
}

bool SplitKeyLine(QStringView trimmed, QStringView& key, QStringView& value) {
    // Only the first "=" splits: "a = b = c" gives key "a" and value "b = c", and "=x" returns
    // true with an empty key.
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq < 0) {
        key = QStringView();
        value = QStringView();
        return false;
    }
    key = Trim(trimmed.first(eq));
    value = Trim(trimmed.sliced(eq + 1));
    return true;
}

bool ParseDecimal32(QStringView text, qint32& result) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    // Accumulate the magnitude; the negative range reaches one further than the positive one.
    const qint64 limit =
        negative ? -qint64(std::numeric_limits<qint32>::min()) : std::numeric_limits<qint32>::max();
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') {
            return false;
        }
        magnitude = magnitude * 10 + (c - u'0');
        // Checked after each digit, so magnitude stays far inside qint64: "-2147483648" passes
        // against the limit 2147483648, while "2147483648" fails.
        if (magnitude > limit) {
            return false;
        }
    }
    result = qint32(negative ? -magnitude : magnitude);
    return true;
}

} // namespace IniLexer
