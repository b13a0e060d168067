/*
 * Converts notebook text between UTF-8 and other encodings and checks encoding names. Iconv wraps
 * one iconv descriptor and grows its output buffer on demand, and ToUtf8, CanEncode,
 * IsAsciiCompatible and FromUtf8Xml all convert through it. When FromUtf8Xml meets a character the
 * target lacks, it decodes that UTF-8 sequence with decodeUtf8. It then asks a single forward-only
 * MarkupScanner where the character stands, and writes a character reference in its place or
 * fails. UTF-16 is converted by hand instead, with Utf8SizeOfUtf16 giving the buffer size that
 * Utf16ToUtf8 needs.
 */
#include "core/xml/XmlEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <iterator>

namespace {

// Only the four whitespace characters XML allows between declaration parts.
bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

class Iconv {
public:
    // iconv_open returns (iconv_t)-1 on failure, which valid() tests and the destructor relies on.
    Iconv(const QByteArray& to, const QByteArray& from)
        : m_cd(iconv_open(to.constData(), from.constData())) {}
    ~Iconv() {
        if (valid()) {
            iconv_close(m_cd);
        }
    }
    // Not copyable, so the descriptor is closed exactly once.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of [in, in + left) as it can into `out` after `used`, growing `out` as needed.
    // Returns 0 when all was converted, else the errno that stopped it (EILSEQ, EINVAL); `in` and `left`
    // then point at the offending sequence. A null `in` writes the shift sequence that ends the text.
    int convert(const char*& in, std::size_t& left, QByteArray& out, qsizetype& used) {
        // After E2BIG, iconv has already advanced the input and output past what it converted, so
        // each retry resumes where the last one stopped.
        for (;;) {
            char* outPtr = out.data() + used;
            std::size_t outLeft = std::size_t(out.size() - used);
            char* inPtr = const_cast<char*>(in);
            // Null input pointers are iconv's request to emit the sequence that returns a stateful
            // encoding to its initial state.
            const std::size_t r = iconv(m_cd, in ? &inPtr : nullptr, in ? &left : nullptr, &outPtr, &outLeft);
            // errno is read only when iconv reports failure; a non-negative count of irreversible
            // conversions still counts as success.
            const int err = r == std::size_t(-1) ? errno : 0;
            if (in) {
                in = inPtr;
            }
            // Recomputed from the pointer before any resize, because resize may move the buffer.
            used = outPtr - out.data();
            if (err == E2BIG) {
                // Doubles the buffer, with a floor of 64 so an empty buffer also grows (0 becomes
                // 64).
                out.resize(qMax<qsizetype>(out.size() * 2, 64));
                continue;
            }
            return err;
        }
    }

private:
    iconv_t m_cd;
};

QString encodingText(const QByteArray& encoding) {
    return QString::fromLatin1(encoding);
}

// Fails with `reason` in `error`, when the caller asks for one.
bool refuse(QString* error, const QString& reason) {
    if (error) {
        *error = reason;
    }
    return false;
}

QString unsupported(const QByteArray& encoding) {
    return QStringLiteral("Nieobsługiwane kodowanie znaków: %1").arg(encodingText(encoding));
}

// Where serialised markup stands, to decide how a character the target encoding lacks may be written.
// pugixml escapes "<" in text and attribute values, so every "<" outside comments, CDATA, processing
// instructions and the DOCTYPE starts markup.
class MarkupScanner {
public:
    enum State { Text, Tag, AttrDouble, AttrSingle, Comment, CData, Pi, Doctype };

    MarkupScanner(const char* data, std::size_t size) : m_data(data), m_size(size) {}

    // The state in front of the byte at `pos`; positions must come in increasing order.
    State stateAt(std::size_t pos) {
        // One call to step can pass a whole delimiter such as "<!--". The position may then end
        // past `pos`, and the state returned is the one after that delimiter.
        while (m_pos < pos) {
            step();
        }
        return m_state;
    }

private:
    // Compares only when the whole text fits before m_size, so it never reads past the end.
    bool at(const char* text) const {
        const std::size_t n = std::strlen(text);
        return m_pos + n <= m_size && std::memcmp(m_data + m_pos, text, n) == 0;
    }

    // When `text` stands at the position: passes over it into state `next`.
    bool passInto(const char* text, State next) {
        if (!at(text)) {
            return false;
        }
        m_state = next;
        m_pos += std::strlen(text);
        return true;
    }

    void step() {
        // Reached only while m_pos is below a position inside the data, so the read is in range.
        const char c = m_data[m_pos];
        switch (m_state) {
        case Text:
            if (c == '<') {
                // Comments and CDATA are tested first because both also begin with "<!", which
                // would otherwise make them a DOCTYPE.
                if (passInto("<!--", Comment) || passInto("<![CDATA[", CData)) {
                    return;
                }
                // End tags count as Tag too. Only the '<' is passed here, and depth and quote are
                // reset for a DOCTYPE that starts fresh.
                m_state = at("<!") ? Doctype : at("<?") ? Pi : Tag;
                m_depth = 0;
                m_quote = 0;
            }
            break;
        case Tag:
            if (c == '"') {
                m_state = AttrDouble;
            } else if (c == '\'') {
                m_state = AttrSingle;
            } else if (c == '>') {
                m_state = Text;
            }
            break;
        case AttrDouble:
        case AttrSingle:
            // Only the quote that opened the value closes it, so an apostrophe inside "..." leaves
            // the value open.
            if (c == (m_state == AttrDouble ? '"' : '\'')) {
                m_state = Tag;
            }
            break;
        case Comment:
            // passInto has already advanced past "-->", so returning skips the single-byte step
            // below.
            if (passInto("-->", Text)) {
                return;
            }
            break;
        case CData:
            if (passInto("]]>", Text)) {
                return;
            }
            break;
        case Pi:
            if (passInto("?>", Text)) {
                return;
            }
            break;
        case Doctype:
            // Quoted literals are skipped, so brackets and '>' inside them do not count. For
            // <!DOCTYPE a [<!ENTITY e "x>">]>, depth is 1 at the entity's '>', which is therefore
            // ignored, and 0 at the last '>', which ends the DOCTYPE.
            if (m_quote != 0) {
                if (c == m_quote) {
                    m_quote = 0;
                }
            } else if (c == '"' || c == '\'') {
                m_quote = c;
            } else if (c == '[') {
                ++m_depth;
            } else if (c == ']') {
                --m_depth;
            } else if (c == '>' && m_depth <= 0) {
                m_state = Text;
            }
            break;
        }
        ++m_pos;
    }

    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    State m_state = Text;
    int m_depth = 0;
    char m_quote = 0;
};

// The code point of the UTF-8 sequence at `p` and its length; length 0 for a malformed sequence.
char32_t decodeUtf8(const unsigned char* p, std::size_t left, int& length) {
    length = 0;
    if (left == 0) {
        return 0;
    }
    const unsigned char lead = p[0];
    int n = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        n = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is malformed too.
    if (left < std::size_t(n)) {
        return 0;
    }
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    length = n;
    return cp;
}

template <bool BigEndian> char16_t unitAt(const unsigned char* p) {
    return BigEndian ? char16_t((p[0] << 8) | p[1]) : char16_t((p[1] << 8) | p[0]);
}

template <bool BigEndian>
bool utf16ToUtf8(const unsigned char* in, std::size_t size, unsigned char* out, std::size_t& written,
                 std::size_t& badOffset) {
    // An odd trailing byte is left out of the units and reported after the loop.
    const std::size_t units = size / 2;
    unsigned char* o = out;
    // Four units at a time while they are ASCII, which most of a notebook's text is.
    constexpr quint64 kNotAscii = BigEndian ? 0x80FF80FF80FF80FFull : 0xFF80FF80FF80FF80ull;
    for (std::size_t k = 0; k < units;) {
        while (k + 4 <= units) {
            quint64 word;
            std::memcpy(&word, in + 2 * k, sizeof word);
            if (word & kNotAscii) {
                break;
            }
            for (int i = 0; i < 4; ++i) {
                // The low byte of a unit is its second byte in big-endian order and its first in
                // little-endian order.
                o[i] = in[2 * (k + std::size_t(i)) + (BigEndian ? 1 : 0)];
            }
            o += 4;
            k += 4;
        }
        // The fast loop stops at the end, at a non-ASCII unit, or with fewer than four units left,
        // which the code below handles one at a time.
        if (k == units) {
            break;
        }
        const char16_t u = unitAt<BigEndian>(in + 2 * k);
        if (u < 0x80) {
            *o++ = static_cast<unsigned char>(u);
            ++k;
        } else if (u < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (u >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            ++k;
        } else if (u < 0xD800 || u > 0xDFFF) {
            *o++ = static_cast<unsigned char>(0xE0 | (u >> 12));
            *o++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            ++k;
        } else {
            // A high surrogate at the very end reads its partner as 0 and so fails as unpaired.
            const char16_t low = k + 1 < units ? unitAt<BigEndian>(in + 2 * (k + 1)) : char16_t(0);
            // A low surrogate standing first (above DBFF) is unpaired as well. `written` still
            // reports every byte produced before the bad unit.
            if (u > 0xDBFF || low < 0xDC00 || low > 0xDFFF) {
                badOffset = 2 * k;
                written = std::size_t(o - out);
                return false;
            }
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written as four
            // bytes.
            const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
            *o++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            k += 2;
        }
    }
    written = std::size_t(o - out);
    // Every complete unit is already written before an odd byte count fails at the last byte.
    if (size % 2 != 0) {
        badOffset = size - 1;
        return false;
    }
    return true;
}

} // namespace

namespace XmlEncoding {

bool IsWellFormedName(const QByteArray& name) {
    // Trimming allows blanks around the name; a blank inside it still fails the character test
    // below.
    const QByteArray n = name.trimmed();
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (n.isEmpty() || !letter(n.front())) {
        return false;
    }
    return std::all_of(n.begin(), n.end(), [&](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    });
}

std::size_t Utf8SizeOfUtf16(const char* data, std::size_t size, bool bigEndian) {
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    const std::size_t units = size / 2;
    std::size_t total = 0;
    for (std::size_t k = 0; k < units; ++k) {
        // Per unit: 0x41 takes 1 byte, 0x141 takes 2, 0x20AC takes 3, and each surrogate half
        // takes 1 + 1 + 1 − 1 = 2.
        const unsigned u = bigEndian ? (unsigned(in[2 * k]) << 8) | in[2 * k + 1]
                                     : (unsigned(in[2 * k + 1]) << 8) | in[2 * k];
        // A surrogate pair makes four bytes, two for each half.
        total += 1 + std::size_t(u >= 0x80) + std::size_t(u >= 0x800) - std::size_t((u & 0xF800) == 0xD800);
    }
    return total;
}

// Choosing the template here keeps the byte-order test out of the conversion loop.
bool Utf16ToUtf8(const char* data, std::size_t size, bool bigEndian, char* out, std::size_t& written,
                 std::size_t& badOffset) {
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    auto* o = reinterpret_cast<unsigned char*>(out);
    return bigEndian ? utf16ToUtf8<true>(in, size, o, written, badOffset)
                     : utf16ToUtf8<false>(in, size, o, written, badOffset);
}

Family FamilyOf(const QByteArray& name) {
    // Aliases differ in letter case, hyphens, underscores and spaces only as often as in anything else:
    // "UTF16LE", "utf_16", "UTF-16 LE".
    QByteArray n;
    // Only ASCII letters are lowered, and hyphens, underscores, spaces and tabs are dropped, so
    // "UTF-16 LE" becomes "utf16le".
    n.reserve(name.size());
    for (const char c : name) {
        if (c != '-' && c != '_' && c != ' ' && c != '\t') {
            n.append(char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        }
    }
    // The empty entry makes an empty name, or one made only of separators, UTF-8.
    static const char* const utf8[] = {"", "utf8", "csutf8", "unicode11utf8", "cp65001", "xutf8"};
    static const char* const utf16le[] = {"utf16",        "utf16le", "ucs2",         "ucs2le",
                                          "unicode",      "csutf16", "csutf16le",    "csunicode",
                                          "iso10646ucs2", "cp1200",  "unicodelittle"};
    static const char* const utf16be[] = {"utf16be",     "ucs2be", "csutf16be",
                                          "unicodefffe", "cp1201", "unicodebig"};
    const auto in = [&](const auto& names) {
        return std::any_of(std::begin(names), std::end(names), [&](const char* a) { return n == a; });
    };
    // Plain "utf16" belongs to the little-endian list, so it is written little-endian.
    if (in(utf8)) {
        return Family::Utf8;
    }
    if (in(utf16le)) {
        return Family::Utf16Le;
    }
    if (in(utf16be)) {
        return Family::Utf16Be;
    }
    return Family::Other;
}

bool Writable(const QByteArray& name) {
    return FamilyOf(name) != Family::Other || IsAsciiCompatible(name);
}

QByteArray DeclaredEncoding(const char* data, std::size_t size) {
    // The declaration must open the bytes, and "<?xml" must be followed by whitespace. Text after
    // a byte order mark, or "<?xml-stylesheet", yields no encoding.
    if (size < 6 || std::memcmp(data, "<?xml", 5) != 0 || !isXmlSpace(data[5])) {
        return {};
    }
    // The search for "?>" stops after 4096 bytes. Without it, `end` stays one short of the limit
    // and the attributes are searched up to there.
    const std::size_t limit = qMin<std::size_t>(size, 4096);
    std::size_t end = 5;
    while (end + 1 < limit && !(data[end] == '?' && data[end + 1] == '>')) {
        ++end;
    }
    for (std::size_t i = 5; i + 8 <= end; ++i) {
        // "encoding" must follow whitespace, so a longer word that merely ends in it is not taken.
        if (!isXmlSpace(data[i - 1]) || std::memcmp(data + i, "encoding", 8) != 0) {
            continue;
        }
        std::size_t j = i + 8;
        while (j < end && isXmlSpace(data[j])) {
            ++j;
        }
        if (j >= end || data[j] != '=') {
            continue;
        }
        ++j;
        while (j < end && isXmlSpace(data[j])) {
            ++j;
        }
        // A value without quotes ends the search with an empty result rather than looking further.
        if (j >= end || (data[j] != '"' && data[j] != '\'')) {
            return {};
        }
        const char quote = data[j++];
        const std::size_t start = j;
        while (j < end && data[j] != quote) {
            ++j;
        }
        // An unclosed quote gives an empty result. A closed value is returned verbatim, blanks
        // included.
        return j < end ? QByteArray(data + start, qsizetype(j - start)) : QByteArray();
    }
    return {};
}

bool Accepts(const QByteArray& name, bool (*supported)(const QByteArray&), QString* error) {
    // An empty name skips the name check and goes straight to `supported`. Percent-encoding
    // everything except spaces makes control bytes visible in the message.
    if (!name.isEmpty() && !IsWellFormedName(name)) {
        return refuse(error, QStringLiteral("Nieprawidłowa deklaracja XML: encoding=\"%1\"")
                                 .arg(QString::fromUtf8(name.toPercentEncoding(" "))));
    }
    return supported(name) || refuse(error, unsupported(name));
}

bool IsAsciiCompatible(const QByteArray& name) {
    // Converts from UTF-8 into the named encoding. The probe covers the declaration's punctuation,
    // the characters of a character reference, the letter range ends and whitespace.
    Iconv cd(name, "UTF-8");
    if (!cd.valid()) {
        return false;
    }
    static const char probe[] = "<?xml version=\"1.0\" encoding='x'?>&#0123456789;ABCZabcz \t\r\n";
    const char* in = probe;
    std::size_t left = sizeof(probe) - 1;
    QByteArray out(128, Qt::Uninitialized);
    qsizetype used = 0;
    if (cd.convert(in, left, out, used) != 0) {
        return false;
    }
    const char* flush = nullptr;
    std::size_t none = 0;
    // Emits any final shift bytes, which then spoil the length or byte comparison below.
    cd.convert(flush, none, out, used);
    // An exact byte-for-byte match is required, so an encoding with two bytes per character, such
    // as UTF-16, is refused.
    return used == qsizetype(sizeof(probe) - 1) &&
           std::memcmp(out.constData(), probe, sizeof(probe) - 1) == 0;
}

bool ToUtf8(const char* data, std::size_t size, const QByteArray& encoding, QByteArray& out, QString* error) {
    Iconv cd("UTF-8", encoding);
    if (!cd.valid()) {
        return refuse(error, unsupported(encoding));
    }
    // A first size guess of one and a half times the input plus 64; convert grows the buffer past
    // it when needed.
    QByteArray result(qsizetype(size + size / 2 + 64), Qt::Uninitialized);
    qsizetype used = 0;
    const char* in = data;
    std::size_t left = size;
    const int err = cd.convert(in, left, result, used);
    if (err != 0) {
        // iconv stops `in` at the bad sequence, so this is its byte offset. EINVAL means a
        // character cut off at the end; anything else names the byte as two hex digits.
        const auto pos = static_cast<qlonglong>(in - data);
        return refuse(error, err == EINVAL
                                 ? QStringLiteral("Niepełny znak na końcu tekstu w kodowaniu %1 (pozycja %2)")
                                       .arg(encodingText(encoding))
                                       .arg(pos)
                                 : QStringLiteral("Bajt 0x%1 nie jest znakiem w kodowaniu %2 (pozycja %3)")
                                       .arg(uint(static_cast<unsigned char>(*in)), 2, 16, QLatin1Char('0'))
                                       .arg(encodingText(encoding))
                                       .arg(pos));
    }
    result.truncate(used);
    out = std::move(result);
    return true;
}

bool CanEncode(const char* data, std::size_t size, const QByteArray& encoding) {
    Iconv cd(encoding, "UTF-8");
    if (!cd.valid()) {
        return false;
    }
    // The output is only a scratch target; the result depends solely on whether conversion reaches
    // the end.
    QByteArray out(qsizetype(size + 16), Qt::Uninitialized);
    qsizetype used = 0;
    const char* in = data;
    std::size_t left = size;
    return cd.convert(in, left, out, used) == 0;
}

bool FromUtf8Xml(const char* data, std::size_t size, const QByteArray& encoding, QByteArray& out,
                 QString* error) {
    Iconv cd(encoding, "UTF-8");
    if (!cd.valid()) {
        return refuse(error, unsupported(encoding));
    }
    // The initial size leaves an eighth extra for character references; convert grows it anyway.
    QByteArray result(qsizetype(size + size / 8 + 64), Qt::Uninitialized);
    qsizetype used = 0;
    MarkupScanner scanner(data, size);
    const char* in = data;
    std::size_t left = size;
    for (;;) {
        const int err = cd.convert(in, left, result, used);
        if (err == 0) {
            break;
        }
        // The byte offset in the UTF-8 input of the character that the encoding lacks.
        const std::size_t pos = std::size_t(in - data);
        int length = 0;
        const char32_t cp = decodeUtf8(reinterpret_cast<const unsigned char*>(in), left, length);
        // Malformed input, including a sequence cut off at the end, is refused outright.
        if (length == 0) {
            return refuse(error, QStringLiteral("Niepoprawny zapis UTF-8 w dokumencie (pozycja %1)")
                                     .arg(static_cast<qlonglong>(pos)));
        }
        // `in` only ever moves forward, so the scanner's rule of increasing positions holds.
        const MarkupScanner::State state = scanner.stateAt(pos);
        // Decimal reference: U+0141 becomes "&#321;".
        QByteArray reference = "&#" + QByteArray::number(quint32(cp)) + ';';
        if (state != MarkupScanner::Text && state != MarkupScanner::AttrDouble &&
            state != MarkupScanner::AttrSingle) {
            // Outside text and attribute values the reference stays empty, which forces the
            // failure below.
            reference.clear();
        }
        const char* refIn = reference.constData();
        std::size_t refLeft = std::size_t(reference.size());
        // The reference itself must convert, which fails in an encoding that cannot write these
        // ASCII characters.
        if (reference.isEmpty() || cd.convert(refIn, refLeft, result, used) != 0) {
            return refuse(error, QStringLiteral("Znaku U+%1 nie da się zapisać w kodowaniu %2 (pozycja %3)")
                                     .arg(uint(cp), 4, 16, QLatin1Char('0'))
                                     .arg(encodingText(encoding))
                                     .arg(static_cast<qlonglong>(pos)));
        }
        in += length;
        left -= std::size_t(length);
    }
    // Ends any shift state before trimming the buffer to the bytes written.
    const char* flush = nullptr;
    std::size_t none = 0;
    cd.convert(flush, none, result, used);
    result.truncate(used);
    out = std::move(result);
    return true;
}

} // namespace XmlEncoding
