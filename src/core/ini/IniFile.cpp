#include "core/ini/IniFile.h"

#include "core/files/WholeFile.h"
#include "core/ini/IniLexer.h"

#include <QDir>
#include <QFile>

#include <limits>
#include <vector>

namespace {

constexpr qsizetype MaxValueLength = 2047;

// One line of the file, kept as read so that untouched lines are written back as they were.
struct IniLine {
    enum class Kind { Other, Section, Key };
    QString text;
    Kind kind = Kind::Other;
    QString name;  // section name or key
    QString value; // key lines only
};

IniLine parseLine(QString text) {
    IniLine line;
    const QStringView t = IniLexer::Trim(text);
    if (t.startsWith(u'[')) {
        const qsizetype close = t.lastIndexOf(u']');
        if (close > 0) {
            line.kind = IniLine::Kind::Section;
            line.name = t.sliced(1, close - 1).toString();
        }
    } else if (!t.startsWith(u';')) {
        QStringView key;
        QStringView value;
        if (IniLexer::SplitKeyLine(t, key, value) && !key.isEmpty()) {
            line.kind = IniLine::Kind::Key;
            line.name = key.toString();
            line.value = value.toString();
        }
    }
    line.text = std::move(text);
    return line;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

using Lines = std::vector<IniLine>;

// Index of the first key line of `key` in any block of `section`, or -1.
qsizetype findKey(const Lines& lines, const QString& section, const QString& key) {
    bool inSection = false;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const IniLine& line = lines[size_t(i)];
        if (line.kind == IniLine::Kind::Section) {
            inSection = sameName(line.name, section);
        } else if (inSection && line.kind == IniLine::Kind::Key && sameName(line.name, key)) {
            return i;
        }
    }
    return -1;
}

qsizetype findSection(const Lines& lines, const QString& section) {
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const IniLine& line = lines[size_t(i)];
        if (line.kind == IniLine::Kind::Section && sameName(line.name, section)) {
            return i;
        }
    }
    return -1;
}

QString describe(const QString& fileName, const QString& reason) {
    return QDir::toNativeSeparators(fileName) + QStringLiteral(": ") + reason;
}

// Reads the file into lines. A missing file is an empty one; a file that is there but cannot be read
// is an error, so that no write replaces content it never saw.
bool load(const QString& fileName, Lines& lines, QString& error) {
    lines.clear();
    QFile file(fileName);
    if (!file.exists()) {
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = describe(fileName, file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = describe(fileName, file.errorString());
        return false;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    const QString text = QString::fromUtf8(bytes);
    QStringList split = text.split(u'\n');
    if (!split.isEmpty() && split.last().isEmpty()) {
        split.removeLast(); // the line end of the last line, not an extra line
    }
    lines.reserve(size_t(split.size()));
    for (QString& s : split) {
        if (s.endsWith(u'\r')) {
            s.chop(1);
        }
        lines.push_back(parseLine(std::move(s)));
    }
    return true;
}

bool save(const QString& fileName, const Lines& lines, QString& error) {
    QString text;
    for (const IniLine& line : lines) {
        text += line.text;
        text += u'\n';
    }
    // Written beside the file and renamed over it, every byte checked: QSaveFile alone reports a write
    // cut short by a full disk or the file-size limit as success over a truncated file.
    QString reason;
    // The settings name the notebooks in use: a new file is for its owner's eyes only.
    if (!WholeFile::WriteAtomically(fileName, text.toUtf8(), &reason, true)) {
        error = describe(fileName, reason);
        return false;
    }
    return true;
}

// An optional sign and decimal digits, or "0x"/"0X" and up to eight hexadecimal digits taken as the
// 32-bit pattern; nothing else.
bool parseInteger(QStringView text, qint32& result) {
    if (text.startsWith(u"0x") || text.startsWith(u"0X")) {
        text = text.sliced(2);
        // Skip leading zeros so that only significant digits count against the width.
        while (text.size() > 1 && text.front() == u'0') {
            text = text.sliced(1);
        }
        if (text.isEmpty() || text.size() > 8) {
            return false;
        }
        quint32 value = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            quint32 digit = 0;
            if (u >= u'0' && u <= u'9') {
                digit = u - u'0';
            } else if (u >= u'a' && u <= u'f') {
                digit = u - u'a' + 10;
            } else if (u >= u'A' && u <= u'F') {
                digit = u - u'A' + 10;
            } else {
                return false;
            }
            value = value * 16 + digit;
        }
        result = qint32(value);
        return true;
    }
    return IniLexer::ParseDecimal32(text, result);
}

bool hasLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

struct IniFile::Batch {
    Lines lines;
    QString loadError; // the file was there but could not be read: the batch must not write
    bool dirty = false;
};

IniFile::IniFile(const QString& fileName) : m_fileName(fileName) {}

IniFile::~IniFile() {
    if (m_batch) {
        commit();
    }
}

// Runs `read` on the batch copy, or on the file as it is now.
template <typename Read> auto IniFile::inspect(Read&& read) const {
    if (m_batch) {
        return read(m_batch->lines);
    }
    Lines lines;
    QString ignored;
    load(m_fileName, lines, ignored); // an unreadable file reads as an empty one
    return read(lines);
}

// Runs `change` (which returns whether it changed anything) on the batch copy, or on the file's lines
// and writes them back at once.
template <typename Change> bool IniFile::apply(Change&& change) {
    m_error.clear();
    if (m_batch) {
        if (!m_batch->loadError.isEmpty()) {
            m_error = m_batch->loadError;
            return false;
        }
        if (change(m_batch->lines)) {
            m_batch->dirty = true;
        }
        return true;
    }
    Lines lines;
    if (!load(m_fileName, lines, m_error)) {
        return false;
    }
    if (!change(lines)) {
        return true;
    }
    return save(m_fileName, lines, m_error);
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    return inspect([&](const Lines& lines) {
        const qsizetype index = findKey(lines, section, key);
        if (index < 0) {
            return defaultValue;
        }
        QString value = lines[size_t(index)].value;
        if (value.size() > MaxValueLength) {
            value.truncate(MaxValueLength);
            if (value.back().isHighSurrogate()) {
                value.chop(1); // never leave half a character behind
            }
        }
        return value;
    });
}

qint32 IniFile::ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const {
    const QString text = ReadString(section, key, QString());
    qint32 value = 0;
    return parseInteger(text, value) ? value : defaultValue;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
    return inspect([&](const Lines& lines) { return findKey(lines, section, key) >= 0; });
}

QStringList IniFile::ReadSection(const QString& section) const {
    return inspect([&](const Lines& lines) {
        QStringList keys;
        bool inSection = false;
        for (const IniLine& line : lines) {
            if (line.kind == IniLine::Kind::Section) {
                inSection = sameName(line.name, section);
            } else if (inSection && line.kind == IniLine::Kind::Key &&
                       !keys.contains(line.name, Qt::CaseInsensitive)) {
                keys.append(line.name);
            }
        }
        return keys;
    });
}

QStringList IniFile::ReadSections() const {
    return inspect([&](const Lines& lines) {
        QStringList sections;
        for (const IniLine& line : lines) {
            if (line.kind == IniLine::Kind::Section && !sections.contains(line.name, Qt::CaseInsensitive)) {
                sections.append(line.name);
            }
        }
        return sections;
    });
}

bool IniFile::SectionExists(const QString& section) const {
    return inspect([&](const Lines& lines) { return findSection(lines, section) >= 0; });
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // Only what reads back the same is written: a key that is empty, holds "=", begins with "[" (a
    // section header) or ";" (a comment) or has blanks at its ends (cut off on reading, so every later
    // write would add another line) is refused, as is a line break anywhere.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value) || key.contains(u'=') ||
        key.isEmpty() || IniLexer::Trim(key).size() != key.size() || key.startsWith(u'[') ||
        key.startsWith(u';')) {
        m_error =
            describe(m_fileName,
                     QStringLiteral("znak niedozwolony w nazwie lub wartości ([%1] %2)").arg(section, key));
        return false;
    }
    return apply([&](Lines& lines) {
        const qsizetype index = findKey(lines, section, key);
        if (index >= 0) {
            IniLine& line = lines[size_t(index)];
            QString text = line.name + u'=' + value; // the key keeps its spelling in the file
            if (text == line.text) {
                return false;
            }
            line = parseLine(std::move(text));
            return true;
        }
        const qsizetype header = findSection(lines, section);
        if (header < 0) {
            lines.push_back(parseLine(u'[' + section + u']'));
            lines.push_back(parseLine(key + u'=' + value));
            return true;
        }
        // After the last line of the first block that is not blank (comments count as content).
        qsizetype last = header;
        for (qsizetype i = header + 1; i < qsizetype(lines.size()); ++i) {
            const IniLine& line = lines[size_t(i)];
            if (line.kind == IniLine::Kind::Section) {
                break;
            }
            if (!IniLexer::Trim(line.text).isEmpty()) {
                last = i;
            }
        }
        lines.insert(lines.begin() + last + 1, parseLine(key + u'=' + value));
        return true;
    });
}

bool IniFile::WriteInteger(const QString& section, const QString& key, qint32 value) {
    return WriteString(section, key, QString::number(value));
}

bool IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::DeleteKey(const QString& section, const QString& key) {
    return apply([&](Lines& lines) {
        const qsizetype index = findKey(lines, section, key);
        if (index < 0) {
            return false;
        }
        lines.erase(lines.begin() + index);
        return true;
    });
}

bool IniFile::EraseSection(const QString& section) {
    return apply([&](Lines& lines) {
        bool erasing = false;
        Lines kept;
        kept.reserve(lines.size());
        for (IniLine& line : lines) {
            if (line.kind == IniLine::Kind::Section) {
                erasing = sameName(line.name, section);
            }
            if (!erasing) {
                kept.push_back(std::move(line));
            }
        }
        const bool changed = kept.size() != lines.size();
        lines = std::move(kept);
        return changed;
    });
}

void IniFile::beginBatch() {
    if (m_batch) {
        return;
    }
    m_batch = std::make_unique<Batch>();
    load(m_fileName, m_batch->lines, m_batch->loadError);
}

bool IniFile::commit() {
    m_error.clear();
    if (!m_batch) {
        return true;
    }
    const std::unique_ptr<Batch> batch = std::move(m_batch);
    // Writes into a batch over an unreadable file were refused, so such a batch is never dirty.
    if (!batch->dirty) {
        return true;
    }
    return save(m_fileName, batch->lines, m_error);
}

void IniFile::rollback() {
    m_batch.reset();
}
