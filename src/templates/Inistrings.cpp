#include "Inistrings.h"

#include <limits>

namespace {

// Cuts every character with a code below 33 (space and the control characters) off both ends.
QStringView trimBelow33(QStringView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() < 33) {
        ++first;
    }
    while (last > first && text.at(last - 1).unicode() < 33) {
        --last;
    }
    return text.sliced(first, last - first);
}

bool isSection(QStringView trimmed) {
    return trimmed.startsWith(u'[');
}

// Key and value of a key line's trimmed text: the parts before and after the first "=", each trimmed.
// Without "=" both are empty.
QStringView keyOf(QStringView trimmed) {
    const qsizetype eq = trimmed.indexOf(u'=');
    return eq < 0 ? QStringView() : trimBelow33(trimmed.first(eq));
}

QStringView valueOf(QStringView trimmed) {
    const qsizetype eq = trimmed.indexOf(u'=');
    return eq < 0 ? QStringView() : trimBelow33(trimmed.sliced(eq + 1));
}

// The text between the first and the last character, whatever they are; "[" alone names "".
QStringView sectionOf(QStringView trimmed) {
    return trimmed.size() < 2 ? QStringView() : trimmed.sliced(1, trimmed.size() - 2);
}

} // namespace

namespace IniText {

// An optional sign and at least one decimal digit, nothing else, within the 32-bit signed range.
bool ParseDecimal32(QStringView text, qint32& result) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    // Accumulate the magnitude; the negative range reaches one further than the positive one.
    const qint64 limit =
        negative ? -qint64(std::numeric_limits<qint32>::min()) : std::numeric_limits<qint32>::max();
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') {
            return false;
        }
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > limit) {
            return false;
        }
    }
    result = qint32(negative ? -magnitude : magnitude);
    return true;
}

} // namespace IniText

bool TIniStrings::IsSectionLine(qsizetype index) const {
    return isSection(TrimmedLine(index));
}

QString TIniStrings::TrimmedLine(qsizetype index) const {
    if (index < 0 || index >= size()) {
        return {};
    }
    return trimBelow33(at(index)).toString();
}

QString TIniStrings::SectionNameAt(qsizetype index) const {
    const QString trimmed = TrimmedLine(index);
    return isSection(trimmed) ? sectionOf(trimmed).toString() : QString();
}

QString TIniStrings::KeyNameAt(qsizetype index) const {
    const QString trimmed = TrimmedLine(index);
    return isSection(trimmed) ? QString() : keyOf(trimmed).toString();
}

QString TIniStrings::ValueAt(qsizetype index) const {
    const QString trimmed = TrimmedLine(index);
    return isSection(trimmed) ? QString() : valueOf(trimmed).toString();
}

qsizetype TIniStrings::IndexOfKey(const QString& section, const QString& key) const {
    // Whether the lines walked belong to `section`; the lines above every header belong to "".
    bool inSection = section.isEmpty();
    for (qsizetype i = 0; i < size(); ++i) {
        const QStringView trimmed = trimBelow33(at(i));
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

bool TIniStrings::SectionExists(const QString& section) const {
    for (const QString& line : *this) {
        const QStringView trimmed = trimBelow33(line);
        if (isSection(trimmed) && sectionOf(trimmed) == section) {
            return true;
        }
    }
    return false;
}

void TIniStrings::ReadSections(QStringList& sections) const {
    for (const QString& line : *this) {
        const QStringView trimmed = trimBelow33(line);
        if (isSection(trimmed)) {
            sections.append(sectionOf(trimmed).toString());
        }
    }
}

void TIniStrings::EraseSection(const QString& section) {
    bool erasing = false;
    qsizetype i = 0;
    while (i < size()) {
        const QStringView trimmed = trimBelow33(at(i));
        if (isSection(trimmed)) {
            erasing = sectionOf(trimmed) == section;
        }
        if (erasing) {
            removeAt(i);
        } else {
            ++i;
        }
    }
}

QString TIniStrings::ReadString(const QString& section, const QString& key,
                                const QString& defaultValue) const {
    const qsizetype index = IndexOfKey(section, key);
    return index < 0 ? defaultValue : ValueAt(index);
}

qint32 TIniStrings::ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const {
    const qsizetype index = IndexOfKey(section, key);
    if (index < 0) {
        return defaultValue;
    }
    qint32 value = 0;
    return IniText::ParseDecimal32(ValueAt(index), value) ? value : defaultValue;
}

void TIniStrings::WriteString(const QString& section, const QString& key, const QString& value) {
    const qsizetype index = IndexOfKey(section, key);
    if (trimBelow33(value).isEmpty()) {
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
    if (index >= 0) {
        replace(index, line);
        return;
    }
    // Into the section's first block: before the first blank line or header that follows its first header.
    bool inside = false;
    for (qsizetype i = 0; i < size(); ++i) {
        const QStringView trimmed = trimBelow33(at(i));
        const bool header = isSection(trimmed);
        if (inside && (header || trimmed.isEmpty())) {
            insert(i, line);
            return;
        }
        if (header) {
            inside = sectionOf(trimmed) == section;
        }
    }
    append(line);
}

void TIniStrings::WriteInteger(const QString& section, const QString& key, qint32 value) {
    WriteString(section, key, QString::number(value));
}
