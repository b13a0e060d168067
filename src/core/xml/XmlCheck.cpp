/*
 * Drives the well-formedness check over UTF-8 bytes and turns a fault's byte offset into a line
 * and column. run walks the document once, with one index. It hands each construct to the Checker
 * member that reads it, and each member moves the index past what it read. m_depth and m_open
 * track which elements are open, and m_rootSeen tells misc before the root from misc after it. The
 * first failing member records the fault and every caller returns false at once. WellFormed then
 * copies that fault out, and Describe adds the position computed by LineColumn.
 */
#include "core/xml/XmlCheck.h"

#include "core/xml/XmlCheckReader.h"

namespace XmlCheck::Reader {

// The main loop (run) and what it meets most (character data, end tags) stay in this file, inline, so the
// compiler can fold them into one loop.

// Character data up to the next "<" or the end.
inline bool Checker::text(std::size_t& i) {
    for (;;) {
        // Plain ASCII bytes are skipped in bulk; only "<", "&", "]", control bytes and bytes from
        // 0x80 up stop the run.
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
            // Control bytes and multibyte characters reach this branch; decode refuses the
            // controls XML forbids and malformed UTF-8.
            char32_t c = 0;
            if (!decode(i, c)) {
                return false;
            }
        }
    }
}

inline bool Checker::endTag(std::size_t& i) {
    const std::size_t tagStart = i;
    // Skips "</" so that name() starts on the first byte of the name.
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
    // m_open holds offsets into the text, so the two names are compared byte for byte. "</A>"
    // therefore does not close "<a>".
    const auto [openStart, openLength] = m_open.back();
    if (openLength != nameLength || std::memcmp(m_p + openStart, m_p + nameStart, nameLength) != 0) {
        return fail(tagStart,
                    QStringLiteral("Znacznik końcowy </%1> nie pasuje do znacznika początkowego <%2>")
                        .arg(slice(nameStart, nameLength), slice(openStart, openLength)));
    }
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

// The document: an optional declaration, then misc, one root element with its content, misc.
inline bool Checker::run() {
    std::size_t i = 0;
    // The byte order mark is skipped only at offset 0.
    if (at(0, "\xEF\xBB\xBF")) {
        i = 3;
    }
    // The declaration needs whitespace after "<?xml". Any other "<?xml…" is read as a processing
    // instruction: "<?xml-stylesheet …?>" passes there, and "<?xml?>" is refused.
    if (at(i, "<?xml") && i + 5 < m_n && (kClass[m_p[i + 5]] & kSpace)) {
        if (!declaration(i)) {
            return false;
        }
    }
    while (i < m_n) {
        const unsigned char b = m_p[i];
        if (b != '<') {
            // Inside an element, anything other than "<" is character data. Outside it, only
            // whitespace may stand between markup.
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
            // Decoding first means an invalid byte is reported as such, not as stray text.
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
                // chars reports an unterminated section at the byte after "<![CDATA[". That offset
                // is moved back to the section's "<" so the message points at its start.
                ok = chars(i, "]]>", QStringLiteral("Niezakończona sekcja CDATA"));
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
    // openStart - 1 is the "<" of the innermost element still open.
    if (!m_open.empty()) {
        const auto [openStart, openLength] = m_open.back();
        return fail(openStart - 1, QStringLiteral("Element <%1> nie został zamknięty przed końcem dokumentu")
                                       .arg(slice(openStart, openLength)));
    }
    if (!m_rootSeen) {
        return fail(m_n, QStringLiteral("Brak elementu głównego dokumentu"));
    }
    return true;
}

} // namespace XmlCheck::Reader

namespace XmlCheck {

bool WellFormed(const char* data, std::size_t size, Fault* fault) {
    Reader::Checker checker(data, size);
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
    offset = qMin(offset, size);
    for (; i < offset; ++i) {
        const unsigned char b = p[i];
        if (b == '\n' || b == '\r') {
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

} // namespace XmlCheck
