#pragma once

#include <QString>
#include <QStringList>

// INI text held in memory, one line per item, answering section and key reads and writes with the names
// of the INI-file operations. The key templates dialog fills one as its working copy and throws it away on
// cancel; nothing here touches a file.
//
// It derives from QStringList rather than holding one: the plain list operations (size, at, append,
// insert, removeAt, replace, clear) stay available to callers exactly as on any string list, and they are
// what the INI operations below are built on. It adds no data members and no virtual functions; QList has
// no virtual destructor, so a IniText is never deleted through a QStringList pointer.
//
// Line kinds, decided from a line's trimmed text (every character with a code below 33 cut off both ends):
// blank (nothing left), section line (begins with "["; its name is the trimmed text without its first and
// last characters, not trimmed again), key line (anything else; key and value are the trimmed parts
// before and after the first "=", each trimmed again). There are no comments. Key lines above the first
// section line belong to the section with the empty name. Names are compared exactly (case-sensitive).
class IniText : public QStringList {
public:
    IniText() = default;

    // Line inspection. An index outside the list reads as an empty, non-section line.
    bool IsSectionLine(qsizetype index) const;
    QString TrimmedLine(qsizetype index) const;
    QString SectionNameAt(qsizetype index) const; // empty for a line that is not a section line
    QString KeyNameAt(qsizetype index) const;
    QString ValueAt(qsizetype index) const;

    // Index of the first key line of `key` in `section` (every block of the section), or -1.
    qsizetype IndexOfKey(const QString& section, const QString& key) const;
    bool SectionExists(const QString& section) const;
    // Appends every section line's name, in text order, to `sections` (not cleared first).
    void ReadSections(QStringList& sections) const;
    // Removes every block of the section: its header and all lines up to the next section line.
    void EraseSection(const QString& section);

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // The value as a decimal 32-bit signed integer; `defaultValue` when missing or not such a number.
    qint32 ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const;

    // Sets the key's line to key=value where it stands, or inserts it at the end of the section's first
    // block (before its first blank line or the next header), creating the section at the end of the text
    // when it has no header. A value that trims to nothing removes the key's line instead.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, qint32 value);
};
