/*
 * Scans UTF-16 and UTF-8 text for the characters XML 1.0 cannot hold. forbiddenAt judges one
 * UTF-16 unit together with its neighbours, and both HasForbidden and WithoutForbidden use it, so
 * they always agree on what goes. WithoutForbidden asks HasForbidden first and builds a new string
 * only when something must be removed. Utf8HasForbidden looks at bytes alone, for C0 controls and
 * the three-byte forms of U+FFFE and U+FFFF.
 */
#include "core/xml/XmlChars.h"

namespace XmlCheck {

namespace {

// Whether the unit at `i` is removed: a forbidden control, U+FFFE/U+FFFF or half of a broken pair.
bool forbiddenAt(const QChar* s, qsizetype n, qsizetype i) {
    const char16_t u = s[i].unicode();
    if (u < 0x20) {
        return u != 0x9 && u != 0xA && u != 0xD;
    }
    if (u < 0xD800) {
        return false;
    }
    // A high surrogate stays only when a low surrogate follows it, and a low one only when a high
    // one precedes it, so both units of a valid pair are kept.
    if (u <= 0xDBFF) {
        return i + 1 >= n || !s[i + 1].isLowSurrogate();
    }
    if (u <= 0xDFFF) {
        return i == 0 || !s[i - 1].isHighSurrogate();
    }
    return u == 0xFFFE || u == 0xFFFF;
}

} // namespace

bool HasForbidden(const QString& text) {
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (forbiddenAt(s, n, i)) {
            return true;
        }
    }
    return false;
}

QString WithoutForbidden(const QString& text) {
    if (!HasForbidden(text)) {
        return text;
    }
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    // forbiddenAt reads the original text, so a unit's neighbours are judged before anything is
    // removed.
    for (qsizetype i = 0; i < n; ++i) {
        if (!forbiddenAt(s, n, i)) {
            out.append(s[i]);
        }
    }
    return out;
}

bool Utf8HasForbidden(const char* data, std::size_t size, std::size_t* offset) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char b = p[i];
        // EF BF BE and EF BF BF are the UTF-8 forms of U+FFFE and U+FFFF; clearing the last bit of
        // the third byte matches both.
        const bool bad = b < 0x20
                             ? (b != 0x9 && b != 0xA && b != 0xD)
                             : (b == 0xEF && i + 2 < size && p[i + 1] == 0xBF && (p[i + 2] & 0xFE) == 0xBE);
        if (bad) {
            if (offset) {
                *offset = i;
            }
            return true;
        }
    }
    return false;
}

} // namespace XmlCheck
