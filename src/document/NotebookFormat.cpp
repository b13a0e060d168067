/*
 * Turns notebook bytes into the XML document and back. On reading, LoadNotebookStream works out
 * the stored form, then removes the scrambled protection or opens the strong form when needed,
 * then loadPlain parses the XML in its declared encoding. On saving, SavePlainBytes serialises
 * into memory and ProtectStream optionally seals the result. WritePlainFile instead streams plain
 * Unicode output straight into an atomic write, and falls back to the buffered path when
 * StreamingWriter suspects a character XML may not hold. Password dialogs are reached only through
 * AskPasswordFn callbacks, and only when the password passed in is empty.
 */
#include "NotebookFormat.h"

#include "Base64.h"
#include "NotebookDocument.h"
#include "Prompts.h"
#include "StrongFormat.h"
#include "WholeFile.h"
#include "XmlEncoding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

namespace {

// The scrambler's key bytes, one period followed by enough repetitions to XOR a whole block from any
// phase with one straight loop.
constexpr std::size_t kScrambleBlock = 4096;
// Entry i is i modulo kScramblerPeriod plus kScramblerAddend. The table is one period longer than
// a block, so for any starting phase r below the period, entries r through r+4095 are all in
// range.
constexpr std::array<unsigned char, NotebookFormat::kScramblerPeriod + kScrambleBlock> makeScrambleKeys() {
    std::array<unsigned char, NotebookFormat::kScramblerPeriod + kScrambleBlock> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = static_cast<unsigned char>(i % NotebookFormat::kScramblerPeriod +
                                             NotebookFormat::kScramblerAddend);
    }
    return keys;
}
constexpr auto kScrambleKeys = makeScrambleKeys();

// A buffer shorter than the prefix never matches, so the caller need not check the size first.
bool startsWith(const unsigned char* data, std::size_t size, std::initializer_list<unsigned char> prefix) {
    return size >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data);
}

// Collects pugixml's output into one array; SavePlainBytes then moves it out.
struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
};

// Looks only at top-level nodes, where a declaration can be. Without a declaration or encoding
// attribute the result is empty.
QByteArray declaredEncoding(const pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_declaration) {
            return QByteArray(n.attribute("encoding").value());
        }
    }
    return {};
}

// Calls `visit` for every node below `root`, in document order.
template <typename Visit> void forEachNode(pugi::xml_node root, Visit visit) {
    // Walks the tree without recursion: the next node is the first child, or else the nearest
    // sibling found by climbing toward root. For root with children A (holding a1) and B, the
    // visits are A, a1, B; after B the climb reaches root and the walk ends.
    pugi::xml_node node = root.first_child();
    while (node) {
        pugi::xml_node next = node.first_child();
        // The next node is found before visit runs, although none of the callers here changes the
        // tree inside visit.
        for (pugi::xml_node up = node; !next && up != root; up = up.parent()) {
            next = up.next_sibling();
        }
        visit(node);
        node = next;
    }
}

// A CDATA section cannot hold a character reference: one whose text the encoding cannot hold is written
// as ordinary text instead, which reads back as the same text.
bool cdataNeedsText(pugi::xml_node node, const QByteArray& encoding) {
    return node.type() == pugi::node_cdata &&
           !XmlEncoding::CanEncode(node.value(), std::strlen(node.value()), encoding);
}

// Serialises in an encoding other than UTF-8/UTF-16: UTF-8 first, then iconv.
bool saveConverted(const pugi::xml_document& doc, const QByteArray& encoding, QByteArray& out,
                   QString* error) {
    // The first pass only looks, so the document is copied only when at least one section must
    // change.
    bool cdataToText = false;
    forEachNode(doc, [&](pugi::xml_node n) { cdataToText = cdataToText || cdataNeedsText(n, encoding); });
    ByteWriter writer;
    if (cdataToText) {
        pugi::xml_document copy;
        // The caller's document is const, so the sections are rewritten in a full copy.
        copy.reset(doc);
        std::vector<pugi::xml_node> sections;
        // Sections are gathered before any is replaced, so the walk never runs over nodes being
        // removed.
        forEachNode(copy, [&](pugi::xml_node n) {
            if (cdataNeedsText(n, encoding)) {
                sections.push_back(n);
            }
        });
        for (pugi::xml_node section : sections) {
            // A text node with the same value goes in front of the section, and then the section
            // is dropped.
            section.parent().insert_child_before(pugi::node_pcdata, section).set_value(section.value());
            section.parent().remove_child(section);
        }
        // Raw UTF-8 is the common input for the conversion to the target encoding.
        copy.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    } else {
        doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    }
    return XmlEncoding::FromUtf8Xml(writer.bytes.constData(), std::size_t(writer.bytes.size()), encoding, out,
                                    error);
}

// Passes serialised output on to a file in pieces of up to kBuffer bytes, and looks in it for what a
// character XML cannot hold leaves in pugixml's output: the character itself (in names, comments, CDATA)
// or pugixml's reference to it, "&#" and two digits, in text and attribute values. A comment may spell such
// a reference out, so a find is only a suspicion, which the document itself then settles.
class StreamingWriter : public pugi::xml_writer {
public:
    // UTF-8 output is checked byte by byte; both UTF-16 orders are checked two bytes per unit.
    StreamingWriter(const WholeFile::PieceWriter& write, XmlEncoding::Family family)
        : m_write(write), m_family(family), m_unit(family == XmlEncoding::Family::Utf8 ? 1 : 2),
          m_buffer(kBuffer) {}

    void write(const void* data, size_t size) override {
        const char* p = static_cast<const char*>(data);
        while (m_ok && size > 0) {
            // Copies as much as fits; each time the buffer fills, pass checks and sends all but
            // the lookahead. After a failure the rest of the output is dropped.
            const std::size_t n = std::min(size, kBuffer - m_used);
            std::memcpy(m_buffer.data() + m_used, p, n);
            m_used += n;
            p += n;
            size -= n;
            if (m_used == kBuffer) {
                pass(false);
            }
        }
    }

    // Passes on the rest; false when a write failed or the output is suspect.
    bool finish() {
        // The final pass checks and sends everything, the lookahead included.
        pass(true);
        return m_ok;
    }
    bool suspect() const { return m_suspect; }

private:
    // One mebibyte, an even number, so a UTF-16 buffer always holds whole units.
    static constexpr std::size_t kBuffer = 1 << 20;
    // Units kept back at the end of a piece, so a reference split between pieces is seen whole.
    static constexpr std::size_t kLookahead = 4;

    // Assembles a 16-bit unit from its two bytes in the family's byte order; for UTF-8 each byte
    // is one unit.
    unsigned unitAt(std::size_t i) const {
        const auto* b = reinterpret_cast<const unsigned char*>(m_buffer.data());
        switch (m_family) {
        case XmlEncoding::Family::Utf16Le:
            return b[2 * i] | (unsigned(b[2 * i + 1]) << 8);
        case XmlEncoding::Family::Utf16Be:
            return (unsigned(b[2 * i]) << 8) | b[2 * i + 1];
        default:
            return b[i];
        }
    }

    // Controls below 0x20 other than tab, line feed and carriage return are not allowed in XML.
    static bool forbiddenControl(unsigned c) { return c < 0x20 && c != 0x9 && c != 0xA && c != 0xD; }

    // Whether a suspect starts at one of the first `starts` units, looking at no more than `units`.
    bool suspectIn(std::size_t starts, std::size_t units) const {
        // The subtraction is unsigned, so a unit below '0' wraps to a large value and fails the
        // check against 10.
        const auto digit = [&](std::size_t i) { return unitAt(i) - '0'; };
        for (std::size_t i = 0; i < starts; ++i) {
            const unsigned c = unitAt(i);
            // Fast path: ordinary printable units below 0xEF that are not '&' cannot start a
            // suspect.
            if (c >= 0x20 && c != '&' && c < 0xEF) {
                continue;
            }
            if (forbiddenControl(c)) {
                return true;
            }
            // Matches exactly two digits, as in "&#27;", and flags it when the number is a
            // forbidden control. "&#09;" stays allowed, being a tab.
            if (c == '&' && i + 4 < units && unitAt(i + 1) == '#' && digit(i + 2) < 10 && digit(i + 3) < 10 &&
                unitAt(i + 4) == ';' && forbiddenControl(digit(i + 2) * 10 + digit(i + 3))) {
                return true;
            }
            // Flags the noncharacters U+FFFE and U+FFFF. In UTF-16 they are units from 0xFFFE up;
            // in UTF-8 they are the bytes EF BF BE or EF BF BF.
            if (m_unit == 2 ? c >= 0xFFFE
                            : c == 0xEF && i + 2 < units && unitAt(i + 1) == 0xBF && unitAt(i + 2) >= 0xBE) {
                return true;
            }
        }
        return false;
    }

    // After a failure nothing more is checked or written.
    void pass(bool last) {
        if (!m_ok) {
            return;
        }
        const std::size_t units = m_used / m_unit;
        // Except on the last pass, the final four units are kept back. A full UTF-8 buffer checks
        // starts up to 1048572; a UTF-16 one has 524288 units and checks up to 524284, sending
        // 1048568 bytes and keeping 8.
        const std::size_t starts = last ? units : units - kLookahead;
        if (suspectIn(starts, units)) {
            m_suspect = true;
            m_ok = false;
            return;
        }
        const std::size_t bytes = last ? m_used : starts * m_unit;
        // A failed piece write ends the stream, and m_suspect stays false.
        if (bytes > 0 && !m_write(m_buffer.data(), qint64(bytes))) {
            m_ok = false;
            return;
        }
        // The kept-back tail moves to the front, so the next piece is checked together with it.
        std::memmove(m_buffer.data(), m_buffer.data() + bytes, m_used - bytes);
        m_used -= bytes;
    }

    const WholeFile::PieceWriter& m_write;
    XmlEncoding::Family m_family;
    std::size_t m_unit;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
    bool m_ok = true;
    bool m_suspect = false;
};

} // namespace

namespace NotebookFormat {

// The strong form is recognised before the length test, so a short strong file is still reported
// as strong.
StoredForm DetectForm(const char* data, std::size_t size) {
    if (StrongFormat::IsStrong(data, size)) {
        return StoredForm::Strong;
    }
    // Anything else needs at least kSniffSize bytes before its start is examined.
    if (size < std::size_t(kSniffSize)) {
        return StoredForm::TooShort;
    }
    static constexpr char kXml[] = "<?xml";
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    bool plain = true;
    // After a UTF-16 byte order mark, each character of "<?xml" must appear as two bytes, with its
    // zero byte placed for that order.
    if (startsWith(b, size, {0xFF, 0xFE})) {
        for (int i = 0; i < 5; ++i) {
            plain = plain && b[2 + 2 * i] == kXml[i] && b[3 + 2 * i] == 0;
        }
    } else if (startsWith(b, size, {0xFE, 0xFF})) {
        for (int i = 0; i < 5; ++i) {
            plain = plain && b[2 + 2 * i] == 0 && b[3 + 2 * i] == kXml[i];
        }
    } else if (startsWith(b, size, {0xEF, 0xBB, 0xBF})) {
        // After a UTF-8 byte order mark, "<?xml" must follow directly. Any start that is not one
        // of these forms is taken as protected.
        plain = std::memcmp(data + 3, kXml, 5) == 0;
    } else {
        plain = std::memcmp(data, kXml, 5) == 0;
    }
    return plain ? StoredForm::Plain : StoredForm::Protected;
}

// XOR with a key that depends only on the byte's position, so running it twice gives back the
// original bytes.
void ScrambleBytes(char* data, std::size_t size) {
    auto* p = reinterpret_cast<unsigned char*>(data);
    for (std::size_t pos = 0; pos < size;) {
        // The key phase is pos modulo kScramblerPeriod. A block of up to 4096 bytes then reads the
        // key straight on from that phase.
        const unsigned char* key = kScrambleKeys.data() + pos % kScramblerPeriod;
        const std::size_t n = qMin(kScrambleBlock, size - pos);
        unsigned char* block = p + pos;
        for (std::size_t i = 0; i < n; ++i) {
            block[i] ^= key[i];
        }
        pos += n;
    }
}

// The bytes are the password reversed and then the password itself, so "ab" gives "baab".
QString BuildCheckBlock(const QString& password) {
    const qsizetype n = password.size();
    QByteArray joined(2 * n, Qt::Uninitialized);
    // A character above U+00FF becomes '?' (63), so passwords that differ only in such characters
    // give the same block.
    const auto toByte = [](QChar c) { return static_cast<char>(c.unicode() < 256 ? c.unicode() : 63); };
    for (qsizetype i = 0; i < n; ++i) {
        joined[i] = toByte(password.at(n - 1 - i));
        joined[n + i] = toByte(password.at(i));
    }
    const QByteArray encoded = Base64::Encode(joined);
    QString check(encoded.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const int c = static_cast<unsigned char>(encoded.at(i));
        const int position = int(i) + 1;
        // Positions count from 1. Each Base64 character is XORed with a value worked out from its
        // position and its own code.
        check[i] = QChar(char16_t(c ^ ((position + c) % kCheckModulus + kCheckAddend)));
    }
    return check;
}

// Each 16-bit unit of the check block is stored low byte first.
QByteArray CheckBlockBytes(const QString& password) {
    const QString check = BuildCheckBlock(password);
    QByteArray bytes(2 * check.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < check.size(); ++i) {
        const char16_t unit = check.at(i).unicode();
        bytes[2 * i] = static_cast<char>(unit & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Returns ok with isProtected false when nothing is to be protected: no password and no
// SzyfrowaniePlikow option, or an accepted empty answer.
ProtectResult ProtectStream(QByteArray& buffer, const QString& location, const QString& password,
                            bool szyfrowaniePlikow, const AskPasswordFn& askPassword, bool strong) {
    ProtectResult result;
    if (password.isEmpty() && !szyfrowaniePlikow) {
        result.ok = true;
        return result;
    }
    bool ok = true;
    QString used = password;
    if (used.isEmpty()) {
        // Asks only when no password was given; without a callback the answer is empty and not ok.
        const PasswordAnswer answer = askPassword ? askPassword(location) : PasswordAnswer{};
        used = answer.password;
        ok = answer.ok;
    }
    // No password: ok follows the dialog, so a cancel gives false and an accepted empty answer
    // gives an unprotected true.
    if (used.isEmpty()) {
        result.ok = ok;
        return result;
    }

    if (strong) {
        // A Seal failure is reported as lack of memory for the key, with ok left false.
        if (!StrongFormat::Seal(buffer, used)) {
            result.message = kNoMemoryForKeyMessage;
            return result;
        }
        result.isStrong = true;
    } else {
        // Encodes with the check bytes in front, so UnprotectStream finds them at the start after
        // descrambling and decoding.
        Base64::EncodeInPlace(buffer, CheckBlockBytes(used));
        ScrambleBytes(buffer);
    }

    // An empty result counts as failure, even though the protection fields are still filled in.
    result.ok = !buffer.isEmpty();
    result.isProtected = true;
    result.password = used;
    return result;
}

// With no password and no answer it returns not ok with an empty message, which callers take as a
// silent stop.
UnprotectResult UnprotectStream(QByteArray& buffer, const QString& location, const QString& password,
                                const AskPasswordFn& askPassword) {
    UnprotectResult result;
    QString used = password;
    if (used.isEmpty() && askPassword) {
        used = askPassword(location).password;
    }
    if (used.isEmpty()) {
        return result;
    }
    // Descrambling goes first, since scrambling was the last step of protecting.
    ScrambleBytes(buffer);
    Base64::DecodeInPlace(buffer);
    const QByteArray check = CheckBlockBytes(used);
    // A buffer shorter than the check block can never match.
    const bool matched = buffer.size() >= check.size() &&
                         std::memcmp(buffer.constData(), check.constData(), check.size()) == 0;
    if (matched) {
        buffer.remove(0, check.size());
    } else {
        buffer.clear();
    }
    // A mismatch, or a match with nothing after the check bytes, is reported as a wrong password.
    if (buffer.isEmpty()) {
        result.message = kWrongPasswordMessage;
        return result;
    }
    result.ok = true;
    result.password = used;
    return result;
}

// The buffer is consumed: it is unprotected in place and then moved into the document.
LoadResult LoadNotebookStream(NotebookDocument& doc, QByteArray& buffer, const QString& location,
                              const QString& password, const AskPasswordFn& askPassword) {
    LoadResult result;
    // Only failures that go through this lambda beep; a wrong password or a missing password
    // returns without a beep.
    const auto fail = [&](const QString& reason) {
        result.message = kOpenErrorPrefix + location + QLatin1Char('\n') + reason;
        result.beep = true;
        return result;
    };
    try {
        QString newPassword;
        result.form = DetectForm(buffer);
        switch (result.form) {
        case StoredForm::TooShort:
            return fail(
                QStringLiteral("Plik jest za krótki (%1 B), by mógł być notatnikiem.").arg(buffer.size()));
        case StoredForm::Plain:
            break;
        case StoredForm::Protected: {
            const UnprotectResult unprotected = UnprotectStream(buffer, location, password, askPassword);
            // The message may be empty when no password was given, and then nothing is shown.
            if (!unprotected.ok) {
                result.message = unprotected.message;
                return result;
            }
            newPassword = unprotected.password;
            break;
        }
        case StoredForm::Strong: {
            newPassword = password;
            if (newPassword.isEmpty() && askPassword) {
                newPassword = askPassword(location).password;
            }
            // Both the given password and the dialog's answer are empty.
            if (newPassword.isEmpty()) {
                return result; // no password given: nothing to say
            }
            if (!StrongFormat::Open(buffer, newPassword)) {
                result.message = kWrongPasswordMessage;
                return result;
            }
            break;
        }
        }
        QString error;
        // The buffer is moved in, so the caller's array is left empty.
        if (!LoadPlainBytes(doc, std::move(buffer), &error)) {
            return fail(error);
        }
        result.ok = true;
        result.password = newPassword;
        return result;
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return fail(QStringLiteral("Nieznany błąd."));
    }
}

// Beeps first, then shows the message if there is one; an empty message shows nothing.
void ShowLoadResult(const LoadResult& result, Prompts& prompts) {
    if (result.beep) {
        prompts.beep();
    }
    if (!result.message.isEmpty()) {
        prompts.notice(result.message);
    }
}

} // namespace NotebookFormat

namespace {

// Plain-form bytes into the document; with `bytes` (holding `data`) the document takes them over.
bool loadPlain(NotebookDocument& doc, const char* data, std::size_t size, QByteArray* bytes, QString* error) {
    // With the caller's array, the document takes it over; otherwise it reads from the raw
    // pointer.
    const auto load = [&](pugi::xml_encoding encoding) {
        return bytes ? doc.LoadFromBytes(std::move(*bytes), error, encoding)
                     : doc.LoadFromBuffer(data, size, error, encoding);
    };
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    // A byte order mark, or the zero bytes of UTF-16/UTF-32 text: pugixml tells the encoding itself.
    const bool unicodeMarked = startsWith(b, size, {0xEF, 0xBB, 0xBF}) || startsWith(b, size, {0xFF, 0xFE}) ||
                               startsWith(b, size, {0xFE, 0xFF}) || (size >= 2 && (b[0] == 0 || b[1] == 0));
    if (unicodeMarked) {
        if (!load(pugi::encoding_auto)) {
            return false;
        }
        // The byte order mark told how to read the text; when the declaration names an encoding the
        // writer does not know, the notebook is written back the way it was read, and says so.
        pugi::xml_node declaration = doc.Doc().first_child();
        // Only a declaration that is the first node is looked at.
        if (declaration.type() == pugi::node_declaration &&
            !XmlEncoding::Writable(declaration.attribute("encoding").value())) {
            const bool utf8 = doc.ReadEncoding() == pugi::encoding_utf8;
            const bool bigEndian = doc.ReadEncoding() == pugi::encoding_utf16_be;
            // UTF-8 reads become "utf-8", UTF-16 big-endian reads become "utf-16be", and every
            // other read encoding becomes "utf-16".
            declaration.attribute("encoding").set_value(utf8 ? "utf-8" : bigEndian ? "utf-16be" : "utf-16");
        }
        return true;
    }
    // From here on there is no mark, and the text is judged by its declaration.
    const QByteArray encoding = XmlEncoding::DeclaredEncoding(data, size);
    if (XmlEncoding::FamilyOf(encoding) != XmlEncoding::Family::Other) {
        // Without a byte order mark the text is read as UTF-8, whatever Unicode form is declared.
        return load(pugi::encoding_utf8);
    }
    // A malformed name is shown percent-encoded, so odd bytes in it cannot garble the message.
    if (!XmlEncoding::IsWellFormedName(encoding)) {
        if (error) {
            *error = QStringLiteral("Nieprawidłowa deklaracja XML: encoding=\"%1\"")
                         .arg(QString::fromUtf8(encoding.toPercentEncoding(" ")));
        }
        return false;
    }
    // Only encodings whose declaration reads as ASCII are converted; others are refused here.
    if (!XmlEncoding::IsAsciiCompatible(encoding)) {
        if (error) {
            *error = QStringLiteral("Nieobsługiwane kodowanie znaków: %1").arg(QString::fromLatin1(encoding));
        }
        return false;
    }
    QByteArray utf8;
    if (!XmlEncoding::ToUtf8(data, size, encoding, utf8, error)) {
        return false;
    }
    if (bytes) {
        *bytes = QByteArray(); // the text in its own encoding is no longer needed
    }
    return doc.LoadFromBytes(std::move(utf8), error, pugi::encoding_utf8);
}

} // namespace

namespace NotebookFormat {

bool LoadPlainBytes(NotebookDocument& doc, const char* data, std::size_t size, QString* error) {
    return loadPlain(doc, data, size, nullptr, error);
}

// The caller's array is emptied at once; the document may take over the moved bytes.
bool LoadPlainBytes(NotebookDocument& doc, QByteArray&& bytes, QString* error) {
    QByteArray taken = std::move(bytes);
    bytes = QByteArray();
    return loadPlain(doc, taken.constData(), std::size_t(taken.size()), &taken, error);
}

bool SavePlainBytes(const NotebookDocument& doc, QByteArray& out, QString* error) {
    // Content that no XML file may hold stops the save, and HoldsForbidden supplies the reason.
    if (doc.HoldsForbidden(error)) {
        return false;
    }
    const QByteArray encoding = declaredEncoding(doc.Doc());
    const XmlEncoding::Family family = XmlEncoding::FamilyOf(encoding);
    // A missing encoding passes this test; a present but malformed name is refused.
    if (!encoding.isEmpty() && !XmlEncoding::IsWellFormedName(encoding)) {
        if (error) {
            *error = QStringLiteral("Nieprawidłowa deklaracja XML: encoding=\"%1\"")
                         .arg(QString::fromUtf8(encoding.toPercentEncoding(" ")));
        }
        return false;
    }
    if (!XmlEncoding::Writable(encoding)) {
        if (error) {
            *error = QStringLiteral("Nieobsługiwane kodowanie znaków: %1").arg(QString::fromLatin1(encoding));
        }
        return false;
    }
    ByteWriter writer;
    switch (family) {
    case XmlEncoding::Family::Utf16Le:
        // UTF-16 output always carries a byte order mark, which loadPlain needs to tell the
        // encoding.
        doc.Doc().save(writer, "", pugi::format_raw | pugi::format_write_bom, pugi::encoding_utf16_le);
        break;
    case XmlEncoding::Family::Utf16Be:
        doc.Doc().save(writer, "", pugi::format_raw | pugi::format_write_bom, pugi::encoding_utf16_be);
        break;
    case XmlEncoding::Family::Utf8:
        // UTF-8 gets a mark only when the loaded document had one.
        doc.Doc().save(writer, "", pugi::format_raw | (doc.Utf8Bom() ? pugi::format_write_bom : 0u),
                       pugi::encoding_utf8);
        break;
    case XmlEncoding::Family::Other:
        // Other encodings write straight into out, through UTF-8 and a conversion.
        return saveConverted(doc.Doc(), encoding, out, error);
    }
    out = std::move(writer.bytes);
    return true;
}

bool WritePlainFile(const NotebookDocument& doc, const QString& fileName, QString* error,
                    bool ownerOnlyIfNew) {
    // Builds the whole text in memory, then writes it in one atomic step; it serves as the
    // fallback below.
    const auto buffered = [&] {
        QByteArray bytes;
        return SavePlainBytes(doc, bytes, error) &&
               WholeFile::WriteAtomically(fileName, bytes, error, ownerOnlyIfNew);
    };
    // Picks the same encoding and byte order mark as SavePlainBytes, so both paths give the same
    // bytes.
    const XmlEncoding::Family family = XmlEncoding::FamilyOf(declaredEncoding(doc.Doc()));
    unsigned flags = pugi::format_raw;
    pugi::xml_encoding target = pugi::encoding_utf8;
    switch (family) {
    case XmlEncoding::Family::Utf16Le:
        flags |= pugi::format_write_bom;
        target = pugi::encoding_utf16_le;
        break;
    case XmlEncoding::Family::Utf16Be:
        flags |= pugi::format_write_bom;
        target = pugi::encoding_utf16_be;
        break;
    case XmlEncoding::Family::Utf8:
        flags |= doc.Utf8Bom() ? pugi::format_write_bom : 0u;
        break;
    case XmlEncoding::Family::Other:
        return buffered(); // iconv converts the whole text
    }
    bool suspect = false;
    QString reason;
    // Serialises straight into the atomic write, piece by piece; finish sends the last piece, and
    // its result decides whether the write counts as done.
    const bool written = WholeFile::WriteAtomically(
        fileName,
        [&](const WholeFile::PieceWriter& write) {
            StreamingWriter writer(write, family);
            doc.Doc().save(writer, "", flags, target);
            const bool ok = writer.finish();
            suspect = writer.suspect();
            return ok;
        },
        &reason, ownerOnlyIfNew);
    if (suspect) {
        // Something looked like a character no XML file may hold: the save that checks the whole document
        // gives the reason, or writes the file when it only looked so.
        return buffered();
    }
    // The reason from the streamed write is passed on only when that path was kept and failed.
    if (!written && error) {
        *error = reason;
    }
    return written;
}

} // namespace NotebookFormat
