/*
 * Interprets a QStringList of raw INI lines on demand: each call trims and classifies the lines it
 * needs afresh, so edits made through the plain list operations are seen at once. Lookups scan
 * from the top with exact, case-sensitive names; IndexOfKey underlies ReadString, ReadInteger and
 * WriteString, and WriteString also uses SectionExists to add a missing header before placing the
 * line.
 */
#include "core/ini/IniText.h"

#include "core/ini/IniLexer.h"

namespace {

// Any line beginning with "[" is a header, closed or not, so it is never read as a key line.
bool isSection(QStringView trimmed) {
    return trimmed.startsWith(u'[');
}

// Key and value of a key line's trimmed text; without "=" both are empty.
QStringView keyOf(QStringView trimmed) {
    QStringView key;
    QStringView value;
    IniLexer::SplitKeyLine(trimmed, key, value);
    return key;
}

QStringView valueOf(QStringView trimmed) {
    QStringView key;
    QStringView value;
    IniLexer::SplitKeyLine(trimmed, key, value);
    return value;
}

// The text between the first and the last character, whatever they are; "[" alone names "".
QStringView sectionOf(QStringView trimmed) {
    // No "]" is checked: "[abc" names "ab", and "[ x ]" names " x " with its spaces kept.
    return trimmed.size() < 2 ? QStringView() : trimmed.sliced(1, trimmed.size() - 2);
}

} // namespace

bool IniText::IsSectionLine(qsizetype index) const {
    return isSection(TrimmedLine(index));
}

QString IniText::TrimmedLine(qsizetype index) const {
    // An empty string is not a section, so an out-of-range index gives false or empty from every
    // inspection method.
    if (index < 0 || index >= size()) {
        return {};
    }
    return IniLexer::Trim(at(index)).toString();
}

QString IniText::SectionNameAt(qsizetype index) const {
    const QString trimmed = TrimmedLine(index);
    return isSection(trimmed) ? sectionOf(trimmed).toString() : QString();
}

QString IniText::KeyNameAt(qsizetype index) const {
    const QString trimmed = TrimmedLine(index);
    return isSection(trimmed) ? QString() : keyOf(trimmed).toString();
}

QString IniText::ValueAt(qsizetype index) const {
    const QString trimmed = TrimmedLine(index);
    return isSection(trimmed) ? QString() : valueOf(trimmed).toString();
}

qsizetype IniText::IndexOfKey(const QString& section, const QString& key) const {
    // Whether the lines walked belong to `section`; the lines above every header belong to "".
    bool inSection = section.isEmpty();
    for (qsizetype i = 0; i < size(); ++i) {
        const QStringView trimmed = IniLexer::Trim(at(i));
        // Skipped so that a blank line, whose key reads as empty, never matches an empty key; a
        // blank line does not end the block here.
        if (trimmed.isEmpty()) {
            continue;
        }
        if (isSection(trimmed)) {
            inSection = sectionOf(trimmed) == section;
        } else if (inSection && keyOf(trimmed) == key) {
            return i;
        }
    }
    return -1;
}

bool IniText::SectionExists(const QString& section) const {
    for (const QString& line : *this) {
        const QStringView trimmed = IniLexer::Trim(line);
        if (isSection(trimmed) && sectionOf(trimmed) == section) {
            return true;
        }
    }
    return false;
}

void IniText::ReadSections(QStringList& sections) const {
    for (const QString& line : *this) {
        const QStringView trimmed = IniLexer::Trim(line);
        if (isSection(trimmed)) {
            sections.append(sectionOf(trimmed).toString());
        }
    }
}

void IniText::EraseSection(const QString& section) {
    bool erasing = false;
    qsizetype i = 0;
    while (i < size()) {
        const QStringView trimmed = IniLexer::Trim(at(i));
        if (isSection(trimmed)) {
            // Membership changes only at headers, so every block of the section goes, blank lines
            // included; lines above the first header are always kept, even for section "".
            erasing = sectionOf(trimmed) == section;
        }
        if (erasing) {
            removeAt(i);
        } else {
            ++i;
        }
    }
}

QString IniText::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    const qsizetype index = IndexOfKey(section, key);
    return index < 0 ? defaultValue : ValueAt(index);
}

qint32 IniText::ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const {
    const qsizetype index = IndexOfKey(section, key);
    if (index < 0) {
        return defaultValue;
    }
    qint32 value = 0;
    // Decimal only: "0x10" or an empty value gives the default.
    return IniLexer::ParseDecimal32(ValueAt(index), value) ? value : defaultValue;
}

void IniText::WriteString(const QString& section, const QString& key, const QString& value) {
    const qsizetype index = IndexOfKey(section, key);
    if (IniLexer::Trim(value).isEmpty()) {
        // A blank value removes the key; the section keeps its header even when it is left empty.
        if (index >= 0) {
            removeAt(index);
        }
        return;
    }
    const QString line = key + u'=' + value;
    if (!SectionExists(section)) {
        append(u'[' + section + u']');
    }
    // The append above only adds at the end, so the index found before it still names the key's
    // line.
    if (index >= 0) {
        replace(index, line);
        return;
    }
    // Into the section's first block: before the first blank line or header that follows its first header.
    bool inside = false;
    for (qsizetype i = 0; i < size(); ++i) {
        const QStringView trimmed = IniLexer::Trim(at(i));
        const bool header = isSection(trimmed);
        // Example: for "[a]", "x=1", "", "[b]", writing y=2 to section a inserts it at index 2,
        // before the blank line; inside is tested before a header updates it, so a header only
        // ends a block.
        if (inside && (header || trimmed.isEmpty())) {
            insert(i, line);
            return;
        }
        if (header) {
            inside = sectionOf(trimmed) == section;
        }
    }
    // Reached when the first block runs to the end of the list, as for a header just appended.
    append(line);
}

void IniText::WriteInteger(const QString& section, const QString& key, qint32 value) {
    WriteString(section, key, QString::number(value));
}
