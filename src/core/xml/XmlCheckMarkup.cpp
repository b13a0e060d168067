/*
 * Reads start tags, comments and processing instructions for the Checker. startTag checks a name,
 * refuses a second root element and reads attributes until ">" or "/>". It checks each attribute
 * name for repeats against the names already read in the same tag. An element with content is
 * pushed on m_open and m_depth goes up; endTag pops it later. Attribute values, comments and PI
 * bodies are checked character by character through reference, decode and chars.
 */
#include "core/xml/XmlCheckReader.h"

namespace XmlCheck::Reader {

bool Checker::startTag(std::size_t& i) {
    const std::size_t tagStart = i;
    ++i;
    const std::size_t nameStart = i;
    if (!name(i, u"nazwy elementu po „<”")) {
        return false;
    }
    const std::size_t nameLength = i - nameStart;
    if (m_depth == 0 && m_rootSeen) {
        return fail(tagStart,
                    QStringLiteral("Drugi element główny <%1> (dokument XML ma jeden element główny)")
                        .arg(slice(nameStart, nameLength)));
    }
    // Both collections hold string_views into the text and are reused for each tag, so they are
    // cleared before its first attribute.
    m_attributes.clear();
    m_attributeSet.clear();
    for (;;) {
        // Whether whitespace came before this point decides whether an attribute may follow.
        const bool spaced = skipSpace(i);
        if (i >= m_n) {
            return fail(tagStart,
                        QStringLiteral("Niezakończony znacznik <%1>").arg(slice(nameStart, nameLength)));
        }
        // Both an empty-element tag and a start tag mark the root as seen. Only ">" opens an
        // element that endTag must close.
        if (m_p[i] == '>' || (m_p[i] == '/' && at(i, "/>"))) {
            const bool empty = m_p[i] == '/';
            i += empty ? 2 : 1;
            m_rootSeen = true;
            if (!empty) {
                m_open.emplace_back(nameStart, nameLength);
                ++m_depth;
            }
            return true;
        }
        // Attributes must be separated by whitespace: in <a x="1"y="2">, y is refused here.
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
        // Up to 16 names are compared one by one in m_attributes. When the 16th is added, all of
        // them go into m_attributeSet, and from the 17th on, repeats are found by a set insert
        // that fails.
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
        // Only the quote that opened the value closes it; the other quote character is plain text
        // inside the value.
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
            if (b == '"' || b == '\'') {
                ++i;
            } else if (b == '<') {
                return fail(i,
                            QStringLiteral("Znak „<” w wartości atrybutu „%1” (zapisuje się go jako „&lt;”)")
                                .arg(attrName()));
            } else if (b == '&') {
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

bool Checker::comment(std::size_t& i) {
    const std::size_t start = i;
    i += 4;
    while (i < m_n) {
        // "--" may appear only as part of "-->". A comment ending in "--->" is refused, because
        // the first "--" is followed by "-".
        if (m_p[i] == '-' && at(i, "--")) {
            if (!at(i, "-->")) {
                return fail(i, QStringLiteral("Sekwencja „--” wewnątrz komentarza"));
            }
            i += 3;
            return true;
        }
        // Bytes that are neither controls nor from 0x80 up are skipped without decoding.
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
    // The target "xml" is reserved in any letter case. A longer target such as "xml-stylesheet"
    // has more than 3 bytes and passes.
    if (i - targetStart == 3 && (m_p[targetStart] | 0x20) == 'x' && (m_p[targetStart + 1] | 0x20) == 'm' &&
        (m_p[targetStart + 2] | 0x20) == 'l') {
        return fail(start, QStringLiteral("Deklaracja XML może stać tylko na samym początku dokumentu"));
    }
    if (at(i, "?>")) {
        i += 2;
        return true;
    }
    // Any content after the target must be separated from it by whitespace.
    if (!skipSpace(i)) {
        return fail(i, QStringLiteral("Oczekiwano odstępu lub „?>” po nazwie instrukcji przetwarzania"));
    }
    return chars(i, "?>", QStringLiteral("Niezakończona instrukcja przetwarzania"));
}

} // namespace XmlCheck::Reader
