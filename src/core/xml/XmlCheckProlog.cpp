/*
 * Reads the document's prolog: the XML declaration at the very start, and a DOCTYPE before the
 * root element. declaration reads version, then encoding and standalone, in that order, each
 * through pseudoAttribute. That call reports 0 when its key is absent, so the next key can be
 * tried at the same place. doctype skips over the name, the external identifiers and the internal
 * subset. It sets m_declaresEntities when a general entity is declared, and reference uses that
 * flag to choose its message.
 */
#include "core/xml/XmlCheckReader.h"

namespace XmlCheck::Reader {

bool Checker::quoted(std::size_t& i, const QString& what) {
    if (i >= m_n || (m_p[i] != '"' && m_p[i] != '\'')) {
        return fail(i, QStringLiteral("Wartość %1 musi stać w cudzysłowie").arg(what));
    }
    const unsigned char quote = m_p[i];
    const std::size_t start = i++;
    // Any byte up to the matching quote is part of the value, including the other quote character.
    while (i < m_n && m_p[i] != quote) {
        ++i;
    }
    if (i >= m_n) {
        return fail(start, QStringLiteral("Niezakończona wartość %1").arg(what));
    }
    ++i;
    return true;
}

// ` key = "value"` in the XML declaration: 1 when read (the value at `valueAt`, `valueLength` bytes), 0
// when the declaration goes on with something else, -1 on a fault.
int Checker::pseudoAttribute(std::size_t& i, std::string_view key, std::size_t& valueAt,
                             std::size_t& valueLength) {
    // When there is no whitespace followed by the key, i goes back to where it was, so the next
    // key is tried from the same place.
    const std::size_t before = i;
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
    // valueAt points past the opening quote, and after quoted() i is past the closing quote. For `
    // version="1.0"`, valueAt is at "1" and valueLength is 3.
    valueAt = i + 1;
    if (!quoted(i, QStringLiteral("„%1” w deklaracji XML").arg(keyText))) {
        return -1;
    }
    valueLength = i - 1 - valueAt;
    return 1;
}

// "<?xml" at the very start: version, then optionally encoding and standalone, in this order.
bool Checker::declaration(std::size_t& i) {
    i += 5;
    std::size_t at0 = 0;
    std::size_t length = 0;
    const int version = pseudoAttribute(i, "version", at0, length);
    if (version <= 0) {
        return version < 0 ? false : fail(i, QStringLiteral("Deklaracja XML bez wersji („version”)"));
    }
    // The version must be "1." followed by at least one digit: "1.0" and "1.10" pass, "1." and
    // "2.0" are refused.
    bool ok = length >= 3 && m_p[at0] == '1' && m_p[at0 + 1] == '.';
    for (std::size_t k = 2; ok && k < length; ++k) {
        ok = m_p[at0 + k] >= '0' && m_p[at0 + k] <= '9';
    }
    if (!ok) {
        return fail(at0, QStringLiteral("Niepoprawna wersja XML „%1”").arg(slice(at0, length)));
    }
    const int encoding = pseudoAttribute(i, "encoding", at0, length);
    if (encoding < 0) {
        return false;
    }
    if (encoding > 0) {
        // Letters are tested by case-folding ASCII with 0x20, so only A–Z and a–z count.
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
    // Each key is tried once, in order. With standalone written before encoding, encoding returns
    // 0 and standalone is read. The encoding left after it then fails the "?>" check.
    const int standalone = pseudoAttribute(i, "standalone", at0, length);
    if (standalone < 0) {
        return false;
    }
    // The length test keeps "yess" or "nox" from matching by prefix.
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
    // The doctype flag is set before reading, so a second DOCTYPE is refused even if the first
    // failed partway.
    if (m_rootSeen || m_doctypeSeen) {
        return fail(start, QStringLiteral("Deklaracja DOCTYPE może stać tylko raz, przed elementem głównym"));
    }
    m_doctypeSeen = true;
    i += 9;
    if (!skipSpace(i)) {
        return fail(i, QStringLiteral("Oczekiwano odstępu po „<!DOCTYPE”"));
    }
    if (!name(i, u"nazwy typu dokumentu")) {
        return false;
    }
    // Quoted literals and names such as SYSTEM or PUBLIC are read in any number until "[" or ">".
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
        if (b != '[') {
            if (!name(i, u"„SYSTEM”, „PUBLIC”, „[” lub „>” w DOCTYPE")) {
                return false;
            }
            continue;
        }
        // The internal subset ends at "]", and the outer loop then expects ">" after it.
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
                // After "ENTITY" and whitespace, a "%" starts a parameter entity. Any other byte
                // makes it a general entity, whose references reference() reports as declared but
                // not expanded.
                if (at(i, "ENTITY")) {
                    std::size_t k = i + 6;
                    skipSpace(k);
                    m_declaresEntities = m_declaresEntities || (k < m_n && m_p[k] != '%');
                }
                // Quoted literals are read whole, so a ">" inside them does not end the
                // declaration; other multibyte or control bytes are decoded.
                while (i < m_n && m_p[i] != '>') {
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

} // namespace XmlCheck::Reader
