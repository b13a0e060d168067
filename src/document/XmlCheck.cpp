/*
 * Checks whether a UTF-8 byte buffer is a well-formed XML document in one pass, and reports the
 * first problem as a byte offset and a message. Checker keeps an index that each parsing method
 * receives by reference. A method either moves the index past what it read, or records the fault
 * through fail and returns false, and that false is passed straight up to run. Plain ASCII bytes
 * are classified through the kClass table, and all other bytes go through decode. The element
 * stack and the flags for root and DOCTYPE are shared by startTag, endTag, doctype and run.
 * Helpers outside Checker turn offsets into line and column, and find or remove characters XML
 * forbids in UTF-16 and UTF-8 text.
 */
#include "XmlCheck.h"

#include <array>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

enum : unsigned char {
    kNameStart = 1, // ASCII letters, "_", ":"
    kNameChar = 2,  // the above, digits, "-", "."
    kSpace = 4,     // space, tab, LF, CR
    kTextStop = 8,  // ends a run of plain ASCII in character data
    kAttrStop = 16, // ends a run of plain ASCII in an attribute value
    kCharStop = 32, // ends a run of plain ASCII in comments, PIs, CDATA, the DOCTYPE
};

// Builds, at compile time, one bit set per byte value from the flags above. Controls other than
// the four spaces, and every byte from 0x80 up, stop all three scanning loops, so those bytes
// always reach decode.
constexpr std::array<unsigned char, 256> makeClasses() {
    std::array<unsigned char, 256> c{};
    for (int b = 0; b < 256; ++b) {
        const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b == ':';
        const bool digit = (b >= '0' && b <= '9') || b == '-' || b == '.';
        const bool space = b == ' ' || b == '\t' || b == '\n' || b == '\r';
        const bool control = b < 0x20 && !space;
        unsigned char v = 0;
        v |= letter ? kNameStart | kNameChar : 0;
        v |= digit ? kNameChar : 0;
        v |= space ? kSpace : 0;
        const bool other = control || b >= 0x80;
        // "]" stops plain text only so that the "]]>" rule can be checked; a lone "]" is then
        // stepped over.
        v |= other || b == '<' || b == '&' || b == ']' ? kTextStop : 0;
        // Both quote kinds stop an attribute scan, because either one may be the closing quote;
        // the other kind is stepped over inside the value.
        v |= other || b == '<' || b == '&' || b == '"' || b == '\'' ? kAttrStop : 0;
        v |= other ? kCharStop : 0;
        c[std::size_t(b)] = v;
    }
    return c;
}
constexpr auto kClass = makeClasses();

// Inclusive bounds on both ends, tried in order until one holds.
constexpr bool inRanges(char32_t c, std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
    for (const auto& [lo, hi] : ranges) {
        if (c >= lo && c <= hi) {
            return true;
        }
    }
    return false;
}

// ASCII takes the table path; above that, only the listed code point ranges may start a name.
bool isNameStart(char32_t c) {
    if (c < 0x80) {
        return kClass[c] & kNameStart;
    }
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
    // Name characters are the start characters plus the middle dot, combining marks and two
    // connector punctuation characters.
    return isNameStart(c) || c == 0xB7 || inRanges(c, {{0x300, 0x36F}, {0x203F, 0x2040}});
}

QString hex(char32_t c) {
    // Padded to at least four hex digits, so a tab appears as U+0009.
    return QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
}

class Checker {
public:
    Checker(const char* data, std::size_t size)
        : m_p(reinterpret_cast<const unsigned char*>(data)), m_n(size) {}

    bool run();
    // Offset and message of the first fault; it is meaningful only after run has returned false.
    XmlCheck::Fault fault;

private:
    // Always returns false, so callers can write `return fail(...)`.
    bool fail(std::size_t at, const QString& reason) {
        fault.offset = at;
        fault.reason = reason;
        return false;
    }
    bool at(std::size_t i, std::string_view text) const {
        // Bounds check first, so it never reads past the end; a match running off the end is
        // simply false.
        return i + text.size() <= m_n && std::memcmp(m_p + i, text.data(), text.size()) == 0;
    }
    QString slice(std::size_t from, std::size_t length) const {
        QString s = QString::fromUtf8(reinterpret_cast<const char*>(m_p + from), qsizetype(length));
        // Long names and values are cut to 60 characters in messages.
        if (s.size() > 60) {
            s = s.left(60) + QStringLiteral("…");
        }
        return s;
    }
    bool skipSpace(std::size_t& i) const {
        const std::size_t start = i;
        while (i < m_n && (kClass[m_p[i]] & kSpace)) {
            ++i;
        }
        // True only if at least one space was skipped; callers use this where the grammar requires
        // whitespace.
        return i > start;
    }

    bool decode(std::size_t& i, char32_t& c);
    // `what` names what was expected, for the message; a "%1" in it stands for the name at `context`.
    bool name(std::size_t& i, const char16_t* what, std::size_t contextStart = 0,
              std::size_t contextLength = 0);
    bool reference(std::size_t& i);
    bool chars(std::size_t& i, std::string_view end, const QString& unterminated);
    bool text(std::size_t& i);
    bool startTag(std::size_t& i);
    bool endTag(std::size_t& i);
    bool comment(std::size_t& i);
    bool pi(std::size_t& i);
    int pseudoAttribute(std::size_t& i, std::string_view key, std::size_t& valueAt, std::size_t& valueLength);
    bool declaration(std::size_t& i);
    bool doctype(std::size_t& i);
    bool quoted(std::size_t& i, const QString& what);

    const unsigned char* m_p;
    std::size_t m_n;
    int m_depth = 0;
    bool m_rootSeen = false;
    bool m_doctypeSeen = false;
    bool m_declaresEntities = false;
    std::vector<std::pair<std::size_t, std::size_t>> m_open; // names of open elements: offset, length
    std::vector<std::string_view> m_attributes;
    std::unordered_set<std::string_view> m_attributeSet;
};

// One character at `i`, which need not be ASCII; checks that it is UTF-8 and an XML character.
bool Checker::decode(std::size_t& i, char32_t& c) {
    // Example: the bytes C5 82 start with c = 0x05 and give (0x05 << 6) | 0x02 = U+0142.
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
    int length = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // Lead bytes C0, C1 and F5 to FF leave length at 0 and are rejected, which excludes overlong
    // two-byte forms and values above U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0F;
        // Narrow limits on the first continuation byte reject overlong three- and four-byte forms,
        // the encoded surrogates D800 to DFFF after ED, and values above U+10FFFF after F4.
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
    // A sequence cut off by the end of the buffer is reported at its lead byte.
    if (length == 0 || i + std::size_t(length) > m_n) {
        return badUtf8();
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char t = m_p[i + std::size_t(k)];
        // Only the first continuation byte gets the narrowed limits; the later ones must lie in 80
        // to BF.
        if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) {
            return badUtf8();
        }
        c = (c << 6) | (t & 0x3F);
    }
    if (!XmlCheck::IsXmlChar(c)) {
        return fail(i, QStringLiteral("Znak %1, którego nie może być w dokumencie XML").arg(hex(c)));
    }
    i += std::size_t(length);
    return true;
}

bool Checker::name(std::size_t& i, const char16_t* what, std::size_t contextStart,
                   std::size_t contextLength) {
    const std::size_t start = i;
    // Every fault here is reported at the name's first byte, even when the name simply runs into
    // the end of the document.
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
    if (m_p[i] < 0x80) {
        if (!(kClass[m_p[i]] & kNameStart)) {
            return expected(u"Oczekiwano %1");
        }
        ++i;
    } else {
        // A non-ASCII start character may fail decode with its own UTF-8 or character message
        // before the name rules apply.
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
        const std::size_t here = i;
        if (!decode(i, c)) {
            return false;
        }
        if (!isNameChar(c)) {
            // Rewinding leaves a valid non-name character for the caller, which then judges it in
            // its own context.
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
        // Only a lower-case "x" marks hexadecimal; "&#X41;" fails when "X" is not read as a digit.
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
            // around into the valid range. Example: "&#x41;" gives 4 * 16 + 1 = 65.
            value = value > 0x10FFFF ? value : value * (hexadecimal ? 16 : 10) + char32_t(v);
        }
        // "&#;", a reference that hits the end of the buffer, and one ending in anything but ";"
        // are all reported over the text read so far.
        if (digits == 0 || i >= m_n || m_p[i] != ';') {
            return fail(start,
                        QStringLiteral("Niepoprawne odwołanie do znaku „%1”").arg(slice(start, i - start)));
        }
        ++i;
        if (!XmlCheck::IsXmlChar(value)) {
            return fail(start,
                        QStringLiteral("Odwołanie „%1” do znaku, którego nie może być w dokumencie XML")
                            .arg(slice(start, i - start)));
        }
        return true;
    }
    const std::size_t nameStart = i;
    // Non-ASCII bytes go through to name, which decodes them and decides.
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
    // Only the five predefined entities are accepted; every other name fails.
    if (entity == "lt" || entity == "gt" || entity == "amp" || entity == "apos" || entity == "quot") {
        return true;
    }
    // The message says more when the DOCTYPE declared general entities, because those are not
    // expanded.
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
        // The first byte is compared before calling `at`, so the full comparison runs only at
        // possible terminators.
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
    // Running out of input reports the unterminated construct at the index where the scan began;
    // callers that want another position move it afterwards.
    return fail(start, unterminated);
}

// Character data up to the next "<" or the end.
bool Checker::text(std::size_t& i) {
    for (;;) {
        // Fast path: skips plain ASCII until a byte that needs a closer look.
        while (i < m_n && !(kClass[m_p[i]] & kTextStop)) {
            ++i;
        }
        if (i >= m_n) {
            return true;
        }
        const unsigned char b = m_p[i];
        if (b == '<') {
            return true;
        }
        if (b == '&') {
            if (!reference(i)) {
                return false;
            }
        } else if (b == ']') {
            if (at(i, "]]>")) {
                return fail(i, QStringLiteral("Sekwencja „]]>” w tekście (zapisuje się ją jako „]]&gt;”)"));
            }
            ++i;
        } else {
            char32_t c = 0;
            if (!decode(i, c)) {
                return false;
            }
        }
    }
}

// Only finds the matching closing quote; the bytes in between are neither decoded nor checked.
bool Checker::quoted(std::size_t& i, const QString& what) {
    if (i >= m_n || (m_p[i] != '"' && m_p[i] != '\'')) {
        return fail(i, QStringLiteral("Wartość %1 musi stać w cudzysłowie").arg(what));
    }
    const unsigned char quote = m_p[i];
    const std::size_t start = i++;
    while (i < m_n && m_p[i] != quote) {
        ++i;
    }
    if (i >= m_n) {
        return fail(start, QStringLiteral("Niezakończona wartość %1").arg(what));
    }
    ++i;
    return true;
}

bool Checker::startTag(std::size_t& i) {
    const std::size_t tagStart = i;
    ++i;
    const std::size_t nameStart = i;
    if (!name(i, u"nazwy elementu po „<”")) {
        return false;
    }
    const std::size_t nameLength = i - nameStart;
    // A start tag at depth 0 after the root has been seen is a second top-level element.
    if (m_depth == 0 && m_rootSeen) {
        return fail(tagStart,
                    QStringLiteral("Drugi element główny <%1> (dokument XML ma jeden element główny)")
                        .arg(slice(nameStart, nameLength)));
    }
    // Both containers are cleared per tag, so attribute names are compared only within one
    // element.
    m_attributes.clear();
    m_attributeSet.clear();
    for (;;) {
        const bool spaced = skipSpace(i);
        if (i >= m_n) {
            return fail(tagStart,
                        QStringLiteral("Niezakończony znacznik <%1>").arg(slice(nameStart, nameLength)));
        }
        if (m_p[i] == '>' || (m_p[i] == '/' && at(i, "/>"))) {
            const bool empty = m_p[i] == '/';
            i += empty ? 2 : 1;
            // A root that is empty, such as "<a/>", also counts as seen, but it is never pushed
            // onto the stack.
            m_rootSeen = true;
            if (!empty) {
                m_open.emplace_back(nameStart, nameLength);
                ++m_depth;
            }
            return true;
        }
        // Attributes must be separated by whitespace, so `<a b="1"c="2">` fails at "c".
        if (!spaced) {
            return fail(i, QStringLiteral("Oczekiwano odstępu, „>” lub „/>” w znaczniku <%1>")
                               .arg(slice(nameStart, nameLength)));
        }
        const std::size_t attrStart = i;
        if (!name(i, u"nazwy atrybutu, „>” lub „/>” w znaczniku <%1>", nameStart, nameLength)) {
            return false;
        }
        const std::string_view attr(reinterpret_cast<const char*>(m_p + attrStart), i - attrStart);
        const auto attrName = [&] { return slice(attrStart, attr.size()); };
        bool repeated = false;
        // Up to 16 attributes are compared linearly; when the 16th arrives, all are copied into
        // the hash set, which alone handles the rest.
        if (m_attributes.size() < 16) {
            for (const std::string_view seen : m_attributes) {
                repeated = repeated || seen == attr;
            }
            m_attributes.push_back(attr);
            if (m_attributes.size() == 16) {
                m_attributeSet.insert(m_attributes.begin(), m_attributes.end());
            }
        } else {
            repeated = !m_attributeSet.insert(attr).second;
        }
        if (repeated) {
            return fail(attrStart, QStringLiteral("Atrybut „%1” powtórzony w elemencie <%2>")
                                       .arg(attrName(), slice(nameStart, nameLength)));
        }
        skipSpace(i);
        if (i >= m_n || m_p[i] != '=') {
            return fail(i, QStringLiteral("Oczekiwano „=” po nazwie atrybutu „%1”").arg(attrName()));
        }
        ++i;
        skipSpace(i);
        if (i >= m_n || (m_p[i] != '"' && m_p[i] != '\'')) {
            return fail(i, QStringLiteral("Wartość atrybutu „%1” musi stać w cudzysłowie").arg(attrName()));
        }
        const unsigned char quote = m_p[i];
        const std::size_t valueStart = i++;
        for (;;) {
            while (i < m_n && !(kClass[m_p[i]] & kAttrStop)) {
                ++i;
            }
            if (i >= m_n) {
                return fail(valueStart,
                            QStringLiteral("Niezakończona wartość atrybutu „%1”").arg(attrName()));
            }
            const unsigned char b = m_p[i];
            if (b == quote) {
                ++i;
                break;
            }
            // A quote of the other kind is ordinary value text.
            if (b == '"' || b == '\'') {
                ++i;
            } else if (b == '<') {
                return fail(i,
                            QStringLiteral("Znak „<” w wartości atrybutu „%1” (zapisuje się go jako „&lt;”)")
                                .arg(attrName()));
            } else if (b == '&') {
                // References in values get the same entity and character checks as in text.
                if (!reference(i)) {
                    return false;
                }
            } else {
                char32_t c = 0;
                if (!decode(i, c)) {
                    return false;
                }
            }
        }
    }
}

bool Checker::endTag(std::size_t& i) {
    const std::size_t tagStart = i;
    i += 2;
    const std::size_t nameStart = i;
    if (!name(i, u"nazwy elementu po „</”")) {
        return false;
    }
    const std::size_t nameLength = i - nameStart;
    if (m_open.empty()) {
        return fail(tagStart, QStringLiteral("Znacznik końcowy </%1> bez znacznika początkowego")
                                  .arg(slice(nameStart, nameLength)));
    }
    const auto [openStart, openLength] = m_open.back();
    // Names are compared byte for byte against the innermost open element, whose offset and length
    // were saved by startTag.
    if (openLength != nameLength || std::memcmp(m_p + openStart, m_p + nameStart, nameLength) != 0) {
        return fail(tagStart,
                    QStringLiteral("Znacznik końcowy </%1> nie pasuje do znacznika początkowego <%2>")
                        .arg(slice(nameStart, nameLength), slice(openStart, openLength)));
    }
    // Whitespace is allowed between the name and ">" of an end tag.
    skipSpace(i);
    if (i >= m_n || m_p[i] != '>') {
        return fail(
            i, QStringLiteral("Oczekiwano „>” na końcu znacznika </%1>").arg(slice(nameStart, nameLength)));
    }
    ++i;
    m_open.pop_back();
    --m_depth;
    return true;
}

bool Checker::comment(std::size_t& i) {
    const std::size_t start = i;
    // Skips "<!--"; the first "--" after that must begin "-->".
    i += 4;
    while (i < m_n) {
        if (m_p[i] == '-' && at(i, "--")) {
            if (!at(i, "-->")) {
                return fail(i, QStringLiteral("Sekwencja „--” wewnątrz komentarza"));
            }
            i += 3;
            return true;
        }
        if (kClass[m_p[i]] & kCharStop) {
            char32_t c = 0;
            if (!decode(i, c)) {
                return false;
            }
        } else {
            ++i;
        }
    }
    return fail(start, QStringLiteral("Niezakończony komentarz"));
}

bool Checker::pi(std::size_t& i) {
    const std::size_t start = i;
    i += 2;
    const std::size_t targetStart = i;
    if (!name(i, u"nazwy instrukcji przetwarzania po „<?”")) {
        return false;
    }
    // OR-ing 0x20 folds ASCII letters to lower case, so "xml", "XML" and "XmL" are all refused as
    // a target here.
    if (i - targetStart == 3 && (m_p[targetStart] | 0x20) == 'x' && (m_p[targetStart + 1] | 0x20) == 'm' &&
        (m_p[targetStart + 2] | 0x20) == 'l') {
        return fail(start, QStringLiteral("Deklaracja XML może stać tylko na samym początku dokumentu"));
    }
    if (at(i, "?>")) {
        i += 2;
        return true;
    }
    if (!skipSpace(i)) {
        return fail(i, QStringLiteral("Oczekiwano odstępu lub „?>” po nazwie instrukcji przetwarzania"));
    }
    // The body runs to the first "?>" and may contain any XML characters.
    return chars(i, "?>", QStringLiteral("Niezakończona instrukcja przetwarzania"));
}

// ` key = "value"` in the XML declaration: 1 when read (the value at `valueAt`, `valueLength` bytes), 0
// when the declaration goes on with something else, -1 on a fault.
int Checker::pseudoAttribute(std::size_t& i, std::string_view key, std::size_t& valueAt,
                             std::size_t& valueLength) {
    const std::size_t before = i;
    // The pair must follow whitespace; if not, `i` is restored and 0 returned, so the next
    // optional pair can be tried from the same place.
    if (!skipSpace(i) || !at(i, key)) {
        i = before;
        return 0;
    }
    const QString keyText = QString::fromLatin1(key.data(), qsizetype(key.size()));
    i += key.size();
    skipSpace(i);
    if (i >= m_n || m_p[i] != '=') {
        fail(i, QStringLiteral("Oczekiwano „=” po „%1” w deklaracji XML").arg(keyText));
        return -1;
    }
    ++i;
    skipSpace(i);
    // Set before reading the quote. Example: an opening quote at 20 in `"1.0"` gives valueAt 21,
    // leaves `i` at 25, and so a length of 25 - 1 - 21 = 3.
    valueAt = i + 1;
    if (!quoted(i, QStringLiteral("„%1” w deklaracji XML").arg(keyText))) {
        return -1;
    }
    valueLength = i - 1 - valueAt;
    return 1;
}

// "<?xml" at the very start: version, then optionally encoding and standalone, in this order.
bool Checker::declaration(std::size_t& i) {
    // Skips "<?xml"; run has already checked that whitespace follows.
    i += 5;
    std::size_t at0 = 0;
    std::size_t length = 0;
    const int version = pseudoAttribute(i, "version", at0, length);
    if (version <= 0) {
        return version < 0 ? false : fail(i, QStringLiteral("Deklaracja XML bez wersji („version”)"));
    }
    // The version must be "1." followed by at least one digit and nothing else: "1.0" and "1.10"
    // pass, "1." and "2.0" fail.
    bool ok = length >= 3 && m_p[at0] == '1' && m_p[at0 + 1] == '.';
    for (std::size_t k = 2; ok && k < length; ++k) {
        ok = m_p[at0 + k] >= '0' && m_p[at0 + k] <= '9';
    }
    if (!ok) {
        return fail(at0, QStringLiteral("Niepoprawna wersja XML „%1”").arg(slice(at0, length)));
    }
    // Each optional pair is tried only after the earlier ones, so a standalone given before
    // encoding leaves the encoding attempt to fail at "?>".
    const int encoding = pseudoAttribute(i, "encoding", at0, length);
    if (encoding < 0) {
        return false;
    }
    if (encoding > 0) {
        // An encoding name must start with a letter and then use only letters, digits, ".", "_" or
        // "-".
        const auto letter = [](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
        ok = length >= 1 && letter(m_p[at0]);
        for (std::size_t k = 1; ok && k < length; ++k) {
            const unsigned char c = m_p[at0 + k];
            ok = letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        }
        if (!ok) {
            return fail(at0, QStringLiteral("Niepoprawna nazwa kodowania „%1”").arg(slice(at0, length)));
        }
    }
    const int standalone = pseudoAttribute(i, "standalone", at0, length);
    if (standalone < 0) {
        return false;
    }
    if (standalone > 0 && !(length == 3 && at(at0, "yes")) && !(length == 2 && at(at0, "no"))) {
        return fail(at0,
                    QStringLiteral("„standalone” w deklaracji XML może mieć tylko wartość „yes” albo „no”"));
    }
    skipSpace(i);
    if (!at(i, "?>")) {
        return fail(i, QStringLiteral("Niepoprawna deklaracja XML: oczekiwano „?>”"));
    }
    i += 2;
    return true;
}

// "<!DOCTYPE" name, an optional external identifier and an optional internal subset.
bool Checker::doctype(std::size_t& i) {
    const std::size_t start = i;
    // Checked before anything is read, so a second DOCTYPE or one after the root fails at its "<".
    if (m_rootSeen || m_doctypeSeen) {
        return fail(start, QStringLiteral("Deklaracja DOCTYPE może stać tylko raz, przed elementem głównym"));
    }
    m_doctypeSeen = true;
    // Skips the nine bytes of "<!DOCTYPE".
    i += 9;
    if (!skipSpace(i)) {
        return fail(i, QStringLiteral("Oczekiwano odstępu po „<!DOCTYPE”"));
    }
    if (!name(i, u"nazwy typu dokumentu")) {
        return false;
    }
    for (;;) {
        skipSpace(i);
        if (i >= m_n) {
            return fail(start, QStringLiteral("Niezakończona deklaracja DOCTYPE"));
        }
        const unsigned char b = m_p[i];
        if (b == '>') {
            ++i;
            return true;
        }
        if (b == '"' || b == '\'') {
            if (!quoted(i, QStringLiteral("identyfikatora w DOCTYPE"))) {
                return false;
            }
            continue;
        }
        // Any name is accepted here, so keywords such as SYSTEM or PUBLIC are read as plain names,
        // with quoted literals taken in the branch above.
        if (b != '[') {
            if (!name(i, u"„SYSTEM”, „PUBLIC”, „[” lub „>” w DOCTYPE")) {
                return false;
            }
            continue;
        }
        ++i;
        // The internal subset: declarations, comments, PIs, parameter entity references.
        for (;;) {
            skipSpace(i);
            if (i >= m_n) {
                return fail(start, QStringLiteral("Niezakończona deklaracja DOCTYPE"));
            }
            if (m_p[i] == ']') {
                ++i;
                break;
            }
            if (at(i, "<!--")) {
                if (!comment(i)) {
                    return false;
                }
            } else if (at(i, "<?")) {
                if (!pi(i)) {
                    return false;
                }
            } else if (m_p[i] == '%') {
                ++i;
                if (!name(i, u"nazwy encji parametrycznej")) {
                    return false;
                }
                if (i >= m_n || m_p[i] != ';') {
                    return fail(i, QStringLiteral("Oczekiwano „;” po nazwie encji parametrycznej"));
                }
                ++i;
            } else if (at(i, "<!")) {
                const std::size_t declStart = i;
                i += 2;
                if (at(i, "ENTITY")) {
                    std::size_t k = i + 6;
                    skipSpace(k);
                    // A declaration is recorded only when no "%" follows ENTITY, so parameter
                    // entities do not count; reference uses this to choose its message.
                    m_declaresEntities = m_declaresEntities || (k < m_n && m_p[k] != '%');
                }
                while (i < m_n && m_p[i] != '>') {
                    // Quoted parts are skipped whole, so a ">" inside a literal does not end the
                    // declaration.
                    if (m_p[i] == '"' || m_p[i] == '\'') {
                        if (!quoted(i, QStringLiteral("w deklaracji DOCTYPE"))) {
                            return false;
                        }
                    } else if (kClass[m_p[i]] & kCharStop) {
                        char32_t c = 0;
                        if (!decode(i, c)) {
                            return false;
                        }
                    } else {
                        ++i;
                    }
                }
                if (i >= m_n) {
                    return fail(declStart, QStringLiteral("Niezakończona deklaracja w DOCTYPE"));
                }
                ++i;
            } else {
                return fail(i, QStringLiteral("Niepoprawna treść deklaracji DOCTYPE"));
            }
        }
    }
}

bool Checker::run() {
    std::size_t i = 0;
    // A leading UTF-8 byte order mark is skipped, and LineColumn skips it too, so positions agree.
    if (at(0, "\xEF\xBB\xBF")) {
        i = 3;
    }
    // The declaration is taken only right at the start, and only when whitespace follows "<?xml";
    // anything else beginning with "<?" goes to pi.
    if (at(i, "<?xml") && i + 5 < m_n && (kClass[m_p[i + 5]] & kSpace)) {
        if (!declaration(i)) {
            return false;
        }
    }
    while (i < m_n) {
        const unsigned char b = m_p[i];
        if (b != '<') {
            // Inside the root, everything up to the next "<" is character data.
            if (m_depth > 0) {
                if (!text(i)) {
                    return false;
                }
                continue;
            }
            if (kClass[b] & kSpace) {
                ++i;
                continue;
            }
            // Outside the root, a non-space byte is decoded first, so a bad byte gets its encoding
            // message rather than the misplaced-text one.
            char32_t c = 0;
            const std::size_t here = i;
            if (!decode(i, c)) {
                return false;
            }
            return fail(here, m_rootSeen ? QStringLiteral("Tekst po zamknięciu elementu głównego")
                                         : QStringLiteral("Tekst przed elementem głównym"));
        }
        if (i + 1 >= m_n) {
            return fail(i, QStringLiteral("Niezakończony znacznik"));
        }
        const unsigned char next = m_p[i + 1];
        bool ok = true;
        if (next == '/') {
            ok = endTag(i);
        } else if (next == '?') {
            ok = pi(i);
        } else if (next == '!') {
            if (at(i, "<!--")) {
                ok = comment(i);
            } else if (at(i, "<![CDATA[")) {
                if (m_depth == 0) {
                    return fail(i, QStringLiteral("Sekcja CDATA poza elementem głównym"));
                }
                const std::size_t start = i;
                i += 9;
                ok = chars(i, "]]>", QStringLiteral("Niezakończona sekcja CDATA"));
                // A CDATA section left open is reported at its "<!" rather than after the marker;
                // faults from decode inside it keep their own offsets.
                if (!ok && fault.reason.startsWith(QStringLiteral("Niezakończona"))) {
                    fault.offset = start;
                }
            } else if (at(i, "<!DOCTYPE")) {
                ok = doctype(i);
            } else {
                return fail(i, QStringLiteral("Niepoprawny znacznik „<!”"));
            }
        } else {
            ok = startTag(i);
        }
        if (!ok) {
            return false;
        }
    }
    if (!m_open.empty()) {
        const auto [openStart, openLength] = m_open.back();
        // The innermost element still open is reported at its "<", one byte before the saved name.
        return fail(openStart - 1, QStringLiteral("Element <%1> nie został zamknięty przed końcem dokumentu")
                                       .arg(slice(openStart, openLength)));
    }
    if (!m_rootSeen) {
        // An input holding no element, including an empty one, is reported at its end.
        return fail(m_n, QStringLiteral("Brak elementu głównego dokumentu"));
    }
    return true;
}

} // namespace

namespace XmlCheck {

// The fault is filled in only on failure; a null `fault` just drops the details.
bool WellFormed(const char* data, std::size_t size, Fault* fault) {
    Checker checker(data, size);
    if (checker.run()) {
        return true;
    }
    if (fault) {
        *fault = std::move(checker.fault);
    }
    return false;
}

void LineColumn(const char* data, std::size_t size, std::size_t offset, qint64& line, qint64& column) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    line = 1;
    column = 1;
    // An offset past the end, such as the end-of-input fault, is clamped to the buffer size.
    offset = qMin(offset, size);
    for (; i < offset; ++i) {
        const unsigned char b = p[i];
        if (b == '\n' || b == '\r') {
            // The pair is joined only if its LF lies before the offset, so an offset that falls
            // between CR and LF still counts a new line.
            if (b == '\r' && i + 1 < offset && p[i + 1] == '\n') {
                ++i;
            }
            ++line;
            column = 1;
        } else if ((b & 0xC0) != 0x80) {
            ++column;
        }
    }
}

QString Describe(const char* data, std::size_t size, const Fault& fault) {
    qint64 line = 0;
    qint64 column = 0;
    LineColumn(data, size, fault.offset, line, column);
    return QStringLiteral("%1 (pozycja: wiersz %2, kolumna %3)").arg(fault.reason).arg(line).arg(column);
}

namespace {

// Whether the unit at `i` is removed: a forbidden control, U+FFFE/U+FFFF or half of a broken pair.
bool forbiddenAt(const QChar* s, qsizetype n, qsizetype i) {
    const char16_t u = s[i].unicode();
    if (u < 0x20) {
        // Tab, LF and CR are the only controls below 0x20 that XML allows.
        return u != 0x9 && u != 0xA && u != 0xD;
    }
    if (u < 0xD800) {
        return false;
    }
    if (u <= 0xDBFF) {
        // A high surrogate must be followed by a low one, and a low surrogate preceded by a high
        // one; either half alone is removed.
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
    // Text with nothing to remove is returned as given, so the new string is built only when
    // needed.
    if (!HasForbidden(text)) {
        return text;
    }
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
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
        // Finds forbidden controls and the three-byte UTF-8 forms of U+FFFE and U+FFFF; masking
        // with 0xFE matches both final bytes BE and BF. Invalid UTF-8 is not looked for here.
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
