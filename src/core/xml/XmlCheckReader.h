#pragma once

#include "core/xml/XmlCheck.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

// The well-formedness check's reader, shared by the files that implement it: XmlCheck.cpp (the document
// as a whole: elements opening and closing, the character data between them), XmlCheckText.cpp
// (characters, names, references), XmlCheckMarkup.cpp (start tags with their attributes, comments,
// processing instructions) and XmlCheckProlog.cpp (the XML declaration and the DOCTYPE). Not for use
// outside them: callers use XmlCheck::WellFormed.
namespace XmlCheck::Reader {

// What each ASCII byte can be; bytes from 0x80 up stop every run, and are decoded as UTF-8.
enum : unsigned char {
    kNameStart = 1, // ASCII letters, "_", ":"
    kNameChar = 2,  // the above, digits, "-", "."
    kSpace = 4,     // space, tab, LF, CR
    kTextStop = 8,  // ends a run of plain ASCII in character data
    kAttrStop = 16, // ends a run of plain ASCII in an attribute value
    kCharStop = 32, // ends a run of plain ASCII in comments, PIs, CDATA, the DOCTYPE
};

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
        v |= other || b == '<' || b == '&' || b == ']' ? kTextStop : 0;
        v |= other || b == '<' || b == '&' || b == '"' || b == '\'' ? kAttrStop : 0;
        v |= other ? kCharStop : 0;
        c[std::size_t(b)] = v;
    }
    return c;
}
inline constexpr auto kClass = makeClasses();

// Reads UTF-8 text from its start; each member reads one construct at `i` and leaves `i` after it, or
// records the fault and returns false.
class Checker {
public:
    Checker(const char* data, std::size_t size)
        : m_p(reinterpret_cast<const unsigned char*>(data)), m_n(size) {}

    bool run();
    XmlCheck::Fault fault;

private:
    bool fail(std::size_t at, const QString& reason) {
        fault.offset = at;
        fault.reason = reason;
        return false;
    }
    bool at(std::size_t i, std::string_view text) const {
        return i + text.size() <= m_n && std::memcmp(m_p + i, text.data(), text.size()) == 0;
    }
    QString slice(std::size_t from, std::size_t length) const {
        QString s = QString::fromUtf8(reinterpret_cast<const char*>(m_p + from), qsizetype(length));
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

} // namespace XmlCheck::Reader
