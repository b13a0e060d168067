#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// An INI file on disk, read and written the way Windows profile files are: sections and keys keep their
// order, a key that is present is updated where it stands, a new key goes to the end of its section and a
// new section to the end of the file. Section and key names match without regard to letter case; the
// spelling already in the file is kept. Nothing is removed except by DeleteKey and EraseSection.
//
// Reading never fails on content: a missing or unreadable file, section or key gives the default, and a
// value is read with at most 2047 characters. Integers are decimal, or hexadecimal after "0x"/"0X" (up to
// eight digits, read as the 32-bit pattern); anything else takes the default. Booleans are integers: 1/0
// are written, any non-zero integer reads as true, and a word such as "true" takes the default.
//
// Text is UTF-8. A byte order mark is skipped on read and not written; lines end with LF when written,
// CR LF is accepted on read. Lines are parsed like this: surrounding spaces and control characters are
// ignored; "[name]" opens a section (name = the text between "[" and the last "]", kept as it is); "key =
// value" holds a value (key and value trimmed); a line starting with ";" is a comment. Comments, blank
// lines and anything unrecognised stay in the file untouched and are never matched. Lines above the first
// section belong to no section. A section whose header occurs more than once is one section: its keys are
// looked up in all its blocks, and new keys go to the end of its first block.
//
// Every write goes to the file at once, through QSaveFile (a new file renamed over the old one), so a
// failed write leaves the previous file as it was; a file that is there but cannot be read is never
// written over. A write returns false on failure and errorString() then names the file and gives the
// system's reason. Between beginBatch() and commit() the file is read
// once, reads and writes work on that copy, and commit() writes it in one go; this is how a caller saves
// many values (or replaces a whole section set) quickly and atomically.
class IniFile {
public:
    explicit IniFile(const QString& fileName);
    // Commits a batch still open (its result is then lost: call commit() to see it).
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& fileName() const { return m_fileName; }
    // The reason for the last failed write or commit: "<file>: <reason>"; empty after a success.
    const QString& errorString() const { return m_error; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    qint32 ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // The names of the section's keys in file order, each once, spelt as in the file.
    QStringList ReadSection(const QString& section) const;
    // The names of all sections in file order, each once, spelt as at their first header.
    QStringList ReadSections() const;
    bool SectionExists(const QString& section) const;

    // Refused (false, errorString() says why), because they could not be read back: a key that is
    // empty, holds "=", begins with "[" or ";", or begins or ends with a blank or control character; a
    // line break in the section, key or value. Values are stored as they are, but surrounding spaces do
    // not survive reading back.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, qint32 value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    // Removes the key's line; true when the key is gone (also when it never was there).
    bool DeleteKey(const QString& section, const QString& key);
    // Removes every block of the section, header and all lines up to the next header.
    bool EraseSection(const QString& section);

    // Starts a batch (does nothing inside one): the file is read now, writes only change the copy.
    void beginBatch();
    // Ends the batch, writing the file when anything changed. True outside a batch.
    bool commit();
    // Ends the batch without writing anything: for a caller whose set of changes came out incomplete.
    void rollback();
    bool inBatch() const { return m_batch != nullptr; }

private:
    struct Batch;
    template <typename Read> auto inspect(Read&& read) const;
    template <typename Change> bool apply(Change&& change);

    QString m_fileName;
    QString m_error;
    std::unique_ptr<Batch> m_batch;
};
