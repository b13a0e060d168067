/*
 * Exports the notebook to CSV and imports CSV into it. Write and WhatIsLeftOut use the same walk:
 * folders in document order, the records directly inside each, and each record converted with
 * EntryMapping::FromRecord without a layout field. Write keeps only the fixed columns, and
 * WhatIsLeftOut counts what those columns cannot hold. Read first rejects other encodings and
 * invalid UTF-8, then parses quoted fields into Lines and maps the header to Columns. It checks
 * every line's field count before building Dir and Key elements, reusing a folder when its escaped
 * path has already been created.
 */
#include "core/interchange/KeePassCsv.h"

#include "core/interchange/EntryMapping.h"
#include "core/notebook/ItemPath.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/RecordContent.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace KeePassCsv {

namespace {

// The header is written in this order; Read matches columns by name, so it does not depend on it.
const QStringList kColumns = {QStringLiteral("Group"),    QStringLiteral("Title"), QStringLiteral("Username"),
                              QStringLiteral("Password"), QStringLiteral("URL"),   QStringLiteral("Notes"),
                              QStringLiteral("TOTP")};
// The custom field a one-time password secret is kept in, as the password keeper names it.
const QString kOtp = QStringLiteral("otp");

// Every field is quoted, with inner quotes doubled: a"b is written "a""b".
QString quoted(const QString& value) {
    QString out = value;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

// Visits every folder (the root first) with its group path, each folder before the ones below it.
template <typename Visit> void forEachFolder(const NotebookDocument& doc, Visit visit) {
    const pugi::xml_node root = doc.RootElement();
    // The root's escaped caption starts every path, so each line shares its first segment; Read
    // drops such a shared segment.
    std::vector<std::pair<pugi::xml_node, QString>> pending{
        {root, ItemPath::EscapeSegment(NotebookDocument::AttributeText(root, "Name"))}};
    while (!pending.empty()) {
        // The pair is copied out before pop_back destroys the element.
        const auto [folder, path] = pending.back();
        pending.pop_back();
        visit(folder, path);
        std::vector<std::pair<pugi::xml_node, QString>> subfolders;
        for (pugi::xml_node child = folder.first_child(); child; child = child.next_sibling()) {
            // Elements of kind 1 are the folders walked here; kind 2 are the records visited by
            // forEachRecord.
            if (child.type() == pugi::node_element && NotebookDocument::KindIndex(child) == 1) {
                subfolders.emplace_back(
                    child,
                    path + u'/' + ItemPath::EscapeSegment(NotebookDocument::AttributeText(child, "Name")));
            }
        }
        // Pushed in reverse so the first subfolder is popped next. With children A and B, A and
        // everything below it are visited before B.
        pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
    }
}

// Only direct children are visited; nested folders come through forEachFolder.
template <typename Visit> void forEachRecord(pugi::xml_node folder, Visit visit) {
    for (pugi::xml_node child = folder.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && NotebookDocument::KindIndex(child) == 2) {
            visit(child);
        }
    }
}

} // namespace

// Only nonzero counts are named, joined with commas.
QString Loss::Describe() const {
    if (!Any()) {
        return {};
    }
    QStringList parts;
    if (rows > 0) {
        parts << QStringLiteral("wiersze wpisów: %1").arg(rows);
    }
    if (folderNotes > 0) {
        parts << QStringLiteral("notatki katalogów: %1").arg(folderNotes);
    }
    if (emptyFolders > 0) {
        parts << QStringLiteral("katalogi bez wpisów: %1").arg(emptyFolders);
    }
    return QStringLiteral("CSV nie ma miejsca na: %1.").arg(parts.join(QStringLiteral(", ")));
}

Loss WhatIsLeftOut(const NotebookDocument& doc) {
    Loss loss;
    // Folders holding a record in themselves or below, keyed by the node's hash_value.
    QSet<size_t> holdingRecords;
    std::vector<pugi::xml_node> folders;
    forEachFolder(doc, [&](pugi::xml_node folder, const QString&) {
        if (!NotebookDocument::ElementText(folder).isEmpty()) {
            ++loss.folderNotes;
        }
        folders.push_back(folder);
        forEachRecord(folder, [&](pugi::xml_node record) {
            // Marks the folder and its ancestors, stopping at the first one already marked, since
            // everything above it was marked then.
            for (pugi::xml_node up = folder; up && !holdingRecords.contains(up.hash_value());
                 up = up.parent()) {
                holdingRecords.insert(up.hash_value());
            }
            // Without the layout field, which CSV never carries and so is not counted as lost.
            const EntryMapping::Entry e = EntryMapping::FromRecord(record, false);
            for (const EntryMapping::Field& f : e.fields) {
                // A value is held by a column when it is a standard field or "otp". A "Nazwa" row
                // equal to the caption counts too, because the Title column carries it. Empty
                // values are never counted.
                const bool inColumn = EntryMapping::IsStandardKey(f.key) || f.key == kOtp ||
                                      (f.key == u"Nazwa" && f.value == e.title);
                if (!inColumn && !f.value.isEmpty()) {
                    ++loss.rows;
                }
            }
        });
    });
    for (pugi::xml_node folder : folders) {
        // Each folder of kind 1 with no record in it or anywhere below counts once.
        if (NotebookDocument::KindIndex(folder) == 1 && !holdingRecords.contains(folder.hash_value())) {
            ++loss.emptyFolders;
        }
    }
    return loss;
}

QByteArray Write(const NotebookDocument& doc, const std::function<bool()>& cancelled) {
    QString out;
    QStringList header;
    for (const QString& c : kColumns) {
        header << quoted(c);
    }
    out += header.join(u',') + QStringLiteral("\r\n");
    bool stopped = false;
    forEachFolder(doc, [&](pugi::xml_node folder, const QString& path) {
        forEachRecord(folder, [&](pugi::xml_node record) {
            // Once cancelled, stopped stays set, so the remaining records return at once without
            // asking again.
            if (stopped || (cancelled && cancelled())) {
                stopped = true;
                return;
            }
            const EntryMapping::Entry e = EntryMapping::FromRecord(record, false);
            // One line per record in kColumns order. The TOTP column takes the custom field "otp",
            // or empty when the record has none; all other custom rows are dropped.
            const QStringList line = {quoted(path),
                                      quoted(e.title),
                                      quoted(e.value(EntryMapping::kUserName)),
                                      quoted(e.value(EntryMapping::kPassword)),
                                      quoted(e.value(EntryMapping::kUrl)),
                                      quoted(e.value(EntryMapping::kNotes)),
                                      quoted(e.value(kOtp))};
            out += line.join(u',') + QStringLiteral("\r\n");
        });
    });
    // A cancelled export gives an empty QByteArray; otherwise UTF-8 without a byte order mark.
    return stopped ? QByteArray() : out.toUtf8();
}

namespace {

struct Line {
    QStringList fields;
    int number = 0; // the line of the file it starts on, from 1
};

// Where the UTF-8 text first breaks the encoding, or -1 when it is sound.
qsizetype invalidUtf8At(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = b[i];
        int follow = 0;
        char32_t min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            follow = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3;
            min = 0x10000;
        } else {
            return i;
        }
        // Keeps the lead byte's payload bits: 0x3F >> 1 = 0x1F for two bytes, 0x0F for three, 0x07
        // for four.
        char32_t cp = c & (0x3F >> follow);
        for (int k = 1; k <= follow; ++k) {
            // A sequence cut off at the end of the data is also reported at its lead byte.
            if (i + k >= n || (b[i + k] & 0xC0) != 0x80) {
                return i;
            }
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return i;
        }
        i += follow + 1;
    }
    return -1;
}

// Builds Lines field by field. Line breaks inside quotes advance lineNo, so each Line's number and
// each error name the line in the file.
bool parse(const QString& text, std::vector<Line>& lines, QString* error) {
    const auto fail = [error](int line, const QString& what) {
        if (error) {
            *error = QStringLiteral("%1 (wiersz %2)").arg(what).arg(line);
        }
        return false;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    int lineNo = 1;
    while (i < n) {
        Line line;
        line.number = lineNo;
        // An empty line holds no entry.
        if (text.at(i) == u'\n' || (text.at(i) == u'\r')) {
            // CR LF is taken as one break, and so is a lone CR or a lone LF.
            i += (text.at(i) == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ? 2 : 1;
            ++lineNo;
            continue;
        }
        for (;;) {
            QString field;
            if (i < n && text.at(i) == u'"') {
                // Kept so an unclosed quote is reported at the line where the field opened, not at
                // the end of the file.
                const int opened = lineNo;
                ++i;
                for (;;) {
                    if (i >= n) {
                        return fail(opened, QStringLiteral("Niezamknięty cudzysłów"));
                    }
                    const QChar c = text.at(i);
                    if (c == u'"') {
                        // A doubled quote inside a quoted field is one literal quote.
                        if (i + 1 < n && text.at(i + 1) == u'"') {
                            field += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // Only LF counts as a new line here, so CR LF inside a field counts once.
                    if (c == u'\n') {
                        ++lineNo;
                    }
                    field += c;
                    ++i;
                }
                // After the closing quote only a comma, a line break or the end of the text may
                // follow, so "a"b fails.
                if (i < n && text.at(i) != u',' && text.at(i) != u'\n' && text.at(i) != u'\r') {
                    return fail(
                        lineNo,
                        QStringLiteral(
                            "Po cudzysłowie zamykającym pole oczekiwano przecinka albo końca wiersza"));
                }
            } else {
                // An unquoted field runs to the next comma or line break; any quote inside it is
                // an error.
                while (i < n && text.at(i) != u',' && text.at(i) != u'\n' && text.at(i) != u'\r') {
                    if (text.at(i) == u'"') {
                        return fail(lineNo,
                                    QStringLiteral("Cudzysłów w środku pola, które nie jest w cudzysłowie"));
                    }
                    field += text.at(i++);
                }
            }
            // Line breaks inside the field are normalized with RecordContent::ToLf.
            line.fields << RecordContent::ToLf(field);
            // After a comma the loop reads another field, so a trailing "a," ends in an empty
            // second field.
            if (i < n && text.at(i) == u',') {
                ++i;
                continue;
            }
            break;
        }
        // Consumes the line break; text that ends without one needs nothing more.
        if (i < n) {
            i += (text.at(i) == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ? 2 : 1;
            ++lineNo;
        }
        lines.push_back(std::move(line));
    }
    return true;
}

// Order matters: Read treats any column up to kNotesColumn as proof of a header line.
enum Column { kGroup, kTitle, kUser, kPass, kUrl, kNotesColumn, kTotp, kIcon, kIgnored, kCustom };

Column columnOf(const QString& header) {
    // Trimmed and lower-cased, so " User Name " matches kUser.
    const QString h = header.trimmed().toLower();
    if (h == u"group") {
        return kGroup;
    }
    if (h == u"title") {
        return kTitle;
    }
    if (h == u"username" || h == u"user name") {
        return kUser;
    }
    if (h == u"password") {
        return kPass;
    }
    if (h == u"url") {
        return kUrl;
    }
    if (h == u"notes") {
        return kNotesColumn;
    }
    if (h == u"totp") {
        return kTotp;
    }
    if (h == u"icon") {
        return kIcon;
    }
    // These columns are read but never stored or counted.
    if (h == u"last modified" || h == u"created") {
        return kIgnored;
    }
    return kCustom;
}

} // namespace

bool Read(const QByteArray& bytes, pugi::xml_node folder, ImportSummary& summary, QString* error) {
    const auto fail = [error](const QString& what) {
        if (error) {
            *error = what;
        }
        return false;
    };
    if (bytes.isEmpty()) {
        return fail(QStringLiteral("Plik jest pusty."));
    }
    // UTF-16 and UTF-32 byte order marks are refused. The UTF-32 little-endian mark begins with FF
    // FE, so the first test catches it.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
        bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4))) {
        return fail(
            QStringLiteral("Plik CSV musi być w UTF-8, a zaczyna się znacznikiem UTF-16 albo UTF-32."));
    }
    // A UTF-8 byte order mark is skipped.
    const QByteArray utf8 = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    const qsizetype bad = invalidUtf8At(utf8);
    if (bad >= 0) {
        // The line reported is the number of LFs before the bad byte plus one.
        return fail(QStringLiteral("Plik CSV nie jest poprawnym tekstem UTF-8 (wiersz %1)")
                        .arg(utf8.left(bad).count('\n') + 1));
    }
    std::vector<Line> lines;
    if (!parse(QString::fromUtf8(utf8), lines, error)) {
        return false;
    }
    if (lines.empty()) {
        return fail(QStringLiteral("Plik jest pusty."));
    }
    const Line& header = lines.front();
    std::vector<Column> columns;
    bool named = false;
    QSet<Column> seen;
    for (const QString& h : header.fields) {
        Column c = columnOf(h);
        // A second column of a known name is treated as custom; custom and ignored columns may
        // repeat freely.
        if (c != kCustom && c != kIgnored && seen.contains(c)) {
            c = kCustom; // a second column of one name keeps its values as rows
        }
        seen.insert(c);
        // Only Group through Notes prove a header, so a first line naming only TOTP or custom
        // columns fails.
        named = named || (c <= kNotesColumn);
        columns.push_back(c);
    }
    if (!named) {
        return fail(
            QStringLiteral("Plik CSV nie ma wiersza nagłówka: pierwszy wiersz musi nazywać kolumny "
                           "(\"Group\", \"Title\", \"Username\", \"Password\", \"URL\", \"Notes\")."));
    }
    // Every line's field count is checked before any element is added to folder.
    for (std::size_t k = 1; k < lines.size(); ++k) {
        if (lines[k].fields.size() != header.fields.size()) {
            return fail(QStringLiteral("Liczba pól: %1, a w nagłówku: %2 (wiersz %3)")
                            .arg(lines[k].fields.size())
                            .arg(header.fields.size())
                            .arg(lines[k].number));
        }
    }
    // The first segment is the root group's name when every line starts with the same one.
    const auto groupIndex = std::find(columns.begin(), columns.end(), kGroup) - columns.begin();
    // Dropping is only considered with a Group column and at least one data line.
    bool dropFirst = groupIndex < qsizetype(columns.size()) && lines.size() > 1;
    QString first;
    for (std::size_t k = 1; k < lines.size() && dropFirst; ++k) {
        const QStringList segments = ItemPath::Split(lines[k].fields.at(groupIndex));
        if (k == 1) {
            first = segments.front();
        }
        // Example: "Root/A" and "Root/B" drop "Root" and place A and B directly under folder. One
        // empty Group cell or one other first segment keeps every path whole.
        dropFirst = !lines[k].fields.at(groupIndex).isEmpty() && segments.front() == first;
    }
    // Folders created so far, keyed by the escaped path below folder, so repeated paths reuse one
    // Dir and a caption holding "/" stays one segment.
    QHash<QString, pugi::xml_node> folders;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const QStringList& fields = lines[k].fields;
        pugi::xml_node dir = folder;
        if (groupIndex < qsizetype(columns.size()) && !fields.at(groupIndex).isEmpty()) {
            QStringList segments = ItemPath::Split(fields.at(groupIndex));
            if (dropFirst) {
                segments.removeFirst();
            }
            QString path;
            for (const QString& segment : segments) {
                path += u'/' + ItemPath::EscapeSegment(segment);
                // operator[] inserts a null node for a new path, and the reference then receives
                // the new Dir.
                pugi::xml_node& sub = folders[path];
                if (!sub) {
                    sub = dir.append_child("Dir");
                    NotebookDocument::SetAttributeText(sub, "Name", segment);
                    ++summary.folders;
                }
                dir = sub;
            }
        }
        // The four standard fields come first, as EntryMapping expects; the switch fills them by
        // index 0 to 3.
        EntryMapping::Entry e;
        e.fields = {{EntryMapping::kUserName, {}},
                    {EntryMapping::kPassword, {}},
                    {EntryMapping::kUrl, {}},
                    {EntryMapping::kNotes, {}}};
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const QString& value = fields.at(qsizetype(c));
            switch (columns[c]) {
            case kTitle:
                e.title = value;
                break;
            case kUser:
                e.fields[0].value = value;
                break;
            case kPass:
                e.fields[1].value = value;
                break;
            case kUrl:
                e.fields[2].value = value;
                break;
            case kNotesColumn:
                e.fields[3].value = value;
                break;
            case kTotp:
                // An empty TOTP cell adds no field.
                if (!value.isEmpty()) {
                    e.fields.append({kOtp, value});
                    ++summary.totp;
                }
                break;
            case kIcon:
                // An icon cell other than empty or "0" is counted but not kept.
                if (!value.trimmed().isEmpty() && value.trimmed() != u"0") {
                    ++summary.icons;
                }
                break;
            case kCustom: {
                // The key is the header text as written, untrimmed. Two columns "x" give "x" and
                // "x (2)", and a second "Title" column becomes "Title (2)".
                QString key = header.fields.at(qsizetype(c));
                const QString base = key;
                for (int m = 2; EntryMapping::IsStandardKey(key) || e.has(key); ++m) {
                    key = QStringLiteral("%1 (%2)").arg(base).arg(m);
                }
                e.fields.append({key, value});
                break;
            }
            case kGroup:
            case kIgnored:
                break;
            }
        }
        // The entry has no layout field, so RowsOf uses its fixed order.
        EntryMapping::WriteRecord(dir.append_child("Key"), e);
        ++summary.records;
    }
    return true;
}

} // namespace KeePassCsv
