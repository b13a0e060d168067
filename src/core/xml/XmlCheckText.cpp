/*
 * Checks the smallest units for the Checker: single characters, names, references and runs of
 * characters up to a terminator. decode validates one UTF-8 sequence and its code point against
 * XmlCheck::IsXmlChar. name uses the ASCII class table and falls back to decode with the XML 1.0
 * NameStartChar and NameChar ranges. reference accepts character references and the five
 * predefined entities. chars walks comment, PI and CDATA bodies up to their closing sequence,
 * decoding every byte the table marks.
 */
#include "core/xml/XmlCheckReader.h"

namespace XmlCheck::Reader {

namespace {

constexpr bool inRanges(char32_t c, std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
    for (const auto& [lo, hi] : ranges) {
        if (c >= lo && c <= hi) {
            return true;
        }
    }
    return false;
}

bool isNameStart(char32_t c) {
    if (c < 0x80) {
        return kClass[c] & kNameStart;
    }
    // The NameStartChar ranges of XML 1.0 for code points from U+0080 up; ASCII is answered by
    // kClass.
    return inRanges(c, {{0xC0, 0xD6},
                        {0xD8, 0xF6},
                        {0xF8, 0x2FF},
                        {0x370, 0x37D},
                        {0x37F, 0x1FFF},
                        {0x200C, 0x200D},
                        {0x2070, 0x218F},
                        {0x2C00, 0x2FEF},
                        {0x3001, 0xD7FF},
                        {0xF900, 0xFDCF},
                        {0xFDF0, 0xFFFD},
                        {0x10000, 0xEFFFF}});
}

bool isNameChar(char32_t c) {
    if (c < 0x80) {
        return kClass[c] & kNameChar;
    }
    // Name characters add the middle dot, combining diacritics U+0300–U+036F and U+203F–U+2040 to
    // the start characters.
    return isNameStart(c) || c == 0xB7 || inRanges(c, {{0x300, 0x36F}, {0x203F, 0x2040}});
}

QString hex(char32_t c) {
    // At least four hex digits, upper case: 0x1F gives "U+001F" and 0x1F600 gives "U+1F600".
    return QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
}

} // namespace

// One character at `i`, which need not be ASCII; checks that it is UTF-8 and an XML character.
bool Checker::decode(std::size_t& i, char32_t& c) {
    const unsigned char b = m_p[i];
    if (b < 0x80) {
        c = b;
        if (!XmlCheck::IsXmlChar(c)) {
            return fail(
                i, QStringLiteral("Znak sterujący %1, którego nie może być w dokumencie XML").arg(hex(c)));
        }
        ++i;
        return true;
    }
    // Lead bytes C0, C1, F5 to FF and bare continuation bytes leave length at 0 and are refused
    // below.
    int length = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0F;
        // A narrower range for the second byte rules out overlong forms after E0 and F0. After ED
        // it rules out surrogates U+D800–U+DFFF, and after F4 it rules out code points above
        // U+10FFFF.
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    }
    const auto badUtf8 = [&] {
        return fail(i, QStringLiteral("Bajt 0x%1 nie należy do poprawnego zapisu UTF-8")
                           .arg(QString::number(uint(b), 16).toUpper().rightJustified(2, u'0')));
    };
    if (length == 0 || i + std::size_t(length) > m_n) {
        return badUtf8();
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char t = m_p[i + std::size_t(k)];
        if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) {
            return badUtf8();
        }
        // For "é" (C3 A9): c starts as 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        c = (c << 6) | (t & 0x3F);
    }
    // Valid UTF-8 can still be a character XML refuses: EF BF BE decodes to U+FFFE.
    if (!XmlCheck::IsXmlChar(c)) {
        return fail(i, QStringLiteral("Znak %1, którego nie może być w dokumencie XML").arg(hex(c)));
    }
    i += std::size_t(length);
    return true;
}

bool Checker::name(std::size_t& i, const char16_t* what, std::size_t contextStart,
                   std::size_t contextLength) {
    const std::size_t start = i;
    const auto expected = [&](const char16_t* format) {
        QString text = QString::fromUtf16(what);
        if (text.contains(u"%1")) {
            text = text.arg(slice(contextStart, contextLength));
        }
        return fail(start, QString::fromUtf16(format).arg(text));
    };
    char32_t c = 0;
    if (i >= m_n) {
        return expected(u"Oczekiwano %1, a dokument się skończył");
    }
    // ASCII name bytes are checked against the table without a decode call.
    if (m_p[i] < 0x80) {
        if (!(kClass[m_p[i]] & kNameStart)) {
            return expected(u"Oczekiwano %1");
        }
        ++i;
    } else {
        if (!decode(i, c)) {
            return false;
        }
        if (!isNameStart(c)) {
            return expected(u"Oczekiwano %1");
        }
    }
    while (i < m_n) {
        if (m_p[i] < 0x80) {
            if (!(kClass[m_p[i]] & kNameChar)) {
                break;
            }
            ++i;
            continue;
        }
        // When a decoded character cannot continue a name, i goes back to it so the caller sees
        // that character; a malformed byte is reported instead.
        const std::size_t here = i;
        if (!decode(i, c)) {
            return false;
        }
        if (!isNameChar(c)) {
            i = here;
            break;
        }
    }
    return true;
}

// "&…;" at `i`: one of the five predefined entities or a reference to an XML character.
bool Checker::reference(std::size_t& i) {
    const std::size_t start = i;
    ++i;
    if (i < m_n && m_p[i] == '#') {
        ++i;
        // Only a lowercase "x" starts a hexadecimal reference; "&#X41;" finds no digits and is
        // refused.
        const bool hexadecimal = i < m_n && m_p[i] == 'x';
        i += hexadecimal ? 1 : 0;
        char32_t value = 0;
        std::size_t digits = 0;
        for (; i < m_n; ++i, ++digits) {
            const unsigned char d = m_p[i];
            int v = -1;
            if (d >= '0' && d <= '9') {
                v = d - '0';
            } else if (hexadecimal && d >= 'a' && d <= 'f') {
                v = d - 'a' + 10;
            } else if (hexadecimal && d >= 'A' && d <= 'F') {
                v = d - 'A' + 10;
            }
            if (v < 0) {
                break;
            }
            // Once the value exceeds 0x10FFFF it stops growing, so long digit strings cannot wrap
            // around to an allowed code point. At most it reaches 0x10FFFF × 16 + 15, which
            // char32_t holds.
            value = value > 0x10FFFF ? value : value * (hexadecimal ? 16 : 10) + char32_t(v);
        }
        if (digits == 0 || i >= m_n || m_p[i] != ';') {
            return fail(start,
                        QStringLiteral("Niepoprawne odwołanie do znaku „%1”").arg(slice(start, i - start)));
        }
        ++i;
        // "&#0;" and "&#x110000;" both have the right syntax but are refused here.
        if (!XmlCheck::IsXmlChar(value)) {
            return fail(start,
                        QStringLiteral("Odwołanie „%1” do znaku, którego nie może być w dokumencie XML")
                            .arg(slice(start, i - start)));
        }
        return true;
    }
    const std::size_t nameStart = i;
    // A bare "&", such as "& " or "&1", gets its own message. Non-ASCII bytes go on to name(),
    // which judges them after decoding.
    if (i >= m_n || !(m_p[i] >= 0x80 || (kClass[m_p[i]] & kNameStart))) {
        return fail(start, QStringLiteral("Znak „&” nie rozpoczyna odwołania do encji ani do znaku "
                                          "(w tekście zapisuje się go jako „&amp;”)"));
    }
    if (!name(i, u"nazwy encji")) {
        return false;
    }
    const std::string_view entity(reinterpret_cast<const char*>(m_p + nameStart), i - nameStart);
    if (i >= m_n || m_p[i] != ';') {
        return fail(
            start,
            QStringLiteral("Odwołanie do encji „%1” bez średnika na końcu").arg(slice(start, i - start)));
    }
    ++i;
    if (entity == "lt" || entity == "gt" || entity == "amp" || entity == "apos" || entity == "quot") {
        return true;
    }
    // Only the message depends on whether the DOCTYPE declared entities; every other name is
    // refused either way.
    if (m_declaresEntities) {
        return fail(start, QStringLiteral("Encje deklarowane w DOCTYPE nie są obsługiwane („%1”)")
                               .arg(slice(start, i - start)));
    }
    return fail(start,
                QStringLiteral("Odwołanie do niezdefiniowanej encji „%1”").arg(slice(start, i - start)));
}

// Characters up to and including `end`; each must be an XML character.
bool Checker::chars(std::size_t& i, std::string_view end, const QString& unterminated) {
    const std::size_t start = i;
    const unsigned char first = static_cast<unsigned char>(end.front());
    while (i < m_n) {
        const unsigned char b = m_p[i];
        // Comparing the first byte before calling at() keeps the full comparison off most
        // positions.
        if (b == first && at(i, end)) {
            i += end.size();
            return true;
        }
        if (kClass[b] & kCharStop) {
            char32_t c = 0;
            if (!decode(i, c)) {
                return false;
            }
        } else {
            ++i;
        }
    }
    // The offset is where the body starts, after the opener; run() moves it to the "<" for CDATA.
    return fail(start, unterminated);
}

} // namespace XmlCheck::Reader
