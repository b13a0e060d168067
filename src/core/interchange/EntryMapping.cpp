/*
 * Maps a notebook record to a password-keeper entry and back. FromRecord reads the record's grid
 * rows and gives each standard field to the first row whose name matches. A combined
 * login/password row is split only when neither part has a row of its own. Every other row becomes
 * a custom field with a unique key, and the layout of each row is kept as compact JSON. RowsOf
 * rebuilds the rows from that layout when it can be read, or from a fixed field order when it
 * cannot. WriteRecord sets the caption and then writes those rows.
 */
#include "core/interchange/EntryMapping.h"

#include "core/notebook/NotebookDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <optional>

namespace EntryMapping {

namespace {

// Row names are compared with ==, so the match is exact and case-sensitive; a row named "login"
// becomes a custom field.
const QString kLogin = QStringLiteral("Login");
const QString kHaslo = QStringLiteral("Hasło");
const QString kOpis = QStringLiteral("Opis");
const QString kNazwa = QStringLiteral("Nazwa");
const QString kAdres = QStringLiteral("Adres");
const QString kLoginHaslo = QStringLiteral("Login / hasło");
// The same separator splits the combined row on the way out and joins it again in rowsFromLayout,
// so "jan / x" comes back as "jan / x".
const QString kSplit = QStringLiteral(" / ");

// Layout members: the row's name, height, the field holding its value and, for a split row, the field
// holding the part after " / ".
const QString kName = QStringLiteral("name");
const QString kHeight = QStringLiteral("height");
const QString kField = QStringLiteral("field");
const QString kSecond = QStringLiteral("second");

// Heights of rows read from entries made elsewhere: one base height per line, up to six.
int heightForLines(const QString& value) {
    // Example: "a\nb\nc" has 3 lines and gives 3 × DefaultRowHeight; a value of 10 lines is capped
    // at 6 × DefaultRowHeight.
    const int lines = int(value.count(u'\n')) + 1;
    return RecordContent::DefaultRowHeight * std::min(lines, 6);
}

// The largest height a layout may give a row; anything else there is taken as absent.
constexpr int kMaxHeight = 100000;

} // namespace

// A linear search where the first field with the key wins.
QString Entry::value(const QString& key) const {
    for (const Field& f : fields) {
        if (f.key == key) {
            return f.value;
        }
    }
    return {};
}

bool Entry::has(const QString& key) const {
    for (const Field& f : fields) {
        if (f.key == key) {
            return true;
        }
    }
    return false;
}

// Text without CR comes back unchanged. Otherwise, after RecordContent::ToLf, any CR still left is
// turned into LF, so no CR remains.
QString LineBreaksAsLf(const QString& text) {
    if (!text.contains(u'\r')) {
        return text;
    }
    QString out = RecordContent::ToLf(text);
    out.replace(u'\r', u'\n');
    return out;
}

bool IsStandardKey(const QString& key) {
    return key == kTitle || key == kUserName || key == kPassword || key == kUrl || key == kNotes;
}

Entry FromRecord(pugi::xml_node record, bool withLayout) {
    // A record without children has no rows (the grid shows it one empty row, which it never wrote).
    const QList<RecordContent::GridRow> rows =
        record.first_child() ? RecordContent::ReadRecord(record) : QList<RecordContent::GridRow>();
    // Both flags are computed over all rows before the main loop, so a "Hasło" row anywhere in the
    // record stops an earlier "Login / hasło" row from being split; that row then becomes a custom
    // field.
    bool hasLogin = false;
    bool hasPassword = false;
    for (const RecordContent::GridRow& row : rows) {
        hasLogin = hasLogin || row.name == kLogin;
        hasPassword = hasPassword || row.name == kHaslo;
    }
    Entry entry;
    entry.title = LineBreaksAsLf(NotebookDocument::AttributeText(record, "Name"));
    entry.fields = {{kUserName, {}}, {kPassword, {}}, {kUrl, {}}, {kNotes, {}}};
    // Indexed like the first four fields: 0 UserName, 1 Password, 2 URL, 3 Notes. Only the first
    // matching row claims each one.
    bool filled[4] = {false, false, false, false};
    // Seeded with the standard keys and the layout key, so a row named "Title" or "Notes" gets a
    // numbered key instead of colliding.
    QSet<QString> taken = {kTitle, kUserName, kPassword, kUrl, kNotes, kLayoutKey};
    QJsonArray layout;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const RecordContent::GridRow& row = rows.at(i);
        const QString value = LineBreaksAsLf(row.value);
        QJsonObject item{{kName, row.name}, {kHeight, row.height}};
        int standard = -1;
        if (row.name == kLogin) {
            standard = 0;
        } else if (row.name == kHaslo) {
            standard = 1;
        } else if (row.name == kAdres || row.name == kUrl || row.name == u"WWW") {
            standard = 2;
        } else if (row.name == kOpis) {
            standard = 3;
        }
        if (standard >= 0 && !filled[standard]) {
            filled[standard] = true;
            entry.fields[standard].value = value;
            item.insert(kField, entry.fields[standard].key);
            // The name is spoken for: a second row of it is a custom field with a number.
            taken.insert(row.name);
        } else if (row.name == kLoginHaslo && !hasLogin && !hasPassword && !filled[0] && !filled[1]) {
            filled[0] = filled[1] = true;
            const qsizetype at = value.indexOf(kSplit);
            item.insert(kField, kUserName);
            if (at < 0) {
                entry.fields[0].value = value;
            } else {
                entry.fields[0].value = value.left(at);
                entry.fields[1].value = value.mid(at + kSplit.size());
                item.insert(kSecond, kPassword);
            }
            taken.insert(row.name);
        } else {
            // An unnamed row is keyed by its 1-based position, so an unnamed third row becomes
            // "Wiersz 3".
            const QString base =
                row.name.isEmpty() ? QStringLiteral("Wiersz %1").arg(i + 1) : LineBreaksAsLf(row.name);
            QString key = base;
            // Suffixes start at 2 and are always built from base: "Opis", then "Opis (2)", then
            // "Opis (3)", never "Opis (2) (2)".
            for (int n = 2; taken.contains(key); ++n) {
                key = QStringLiteral("%1 (%2)").arg(base).arg(n);
            }
            taken.insert(key);
            entry.fields.append({key, value});
            item.insert(kField, key);
        }
        layout.append(item);
    }
    // The layout is stored as one compact JSON array and appended as the last field.
    if (withLayout) {
        entry.fields.append(
            {kLayoutKey, QString::fromUtf8(QJsonDocument(layout).toJson(QJsonDocument::Compact))});
    }
    return entry;
}

namespace {

// The rows a layout field describes, or nothing when the entry has none or it cannot be read.
std::optional<QList<RecordContent::GridRow>> rowsFromLayout(const Entry& entry, QSet<QString>& named) {
    // Any unreadable part rejects the whole layout, and RowsOf then falls back to the fixed order.
    if (!entry.has(kLayoutKey)) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(entry.value(kLayoutKey).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !json.isArray()) {
        return std::nullopt;
    }
    QList<RecordContent::GridRow> rows;
    for (const QJsonValue& v : json.array()) {
        const QJsonObject item = v.toObject();
        // A single item without a string name and field rejects the whole layout.
        if (!item.value(kName).isString() || !item.value(kField).isString()) {
            return std::nullopt;
        }
        RecordContent::GridRow row;
        row.name = item.value(kName).toString();
        const int height = item.value(kHeight).toInt(0);
        // A missing, zero, negative or over-large height falls back to DefaultRowHeight.
        row.height = height > 0 && height <= kMaxHeight ? height : RecordContent::DefaultRowHeight;
        const QString field = item.value(kField).toString();
        // Every field a row refers to is recorded, so RowsOf does not add that field a second
        // time.
        named.insert(field);
        // A field removed in the other program gives the row an empty value, because value()
        // returns empty for a missing key.
        row.value = entry.value(field);
        if (item.value(kSecond).isString()) {
            const QString second = item.value(kSecond).toString();
            named.insert(second);
            row.value += kSplit + entry.value(second);
        }
        rows.append(row);
    }
    return rows;
}

// Inverse of the standard mapping. A URL returns as "Adres" whichever of the three accepted names
// it came from; other keys keep their own name.
QString rowNameOf(const QString& key) {
    if (key == kUserName) {
        return kLogin;
    }
    if (key == kPassword) {
        return kHaslo;
    }
    if (key == kUrl) {
        return kAdres;
    }
    if (key == kNotes) {
        return kOpis;
    }
    return key;
}

} // namespace

QList<RecordContent::GridRow> RowsOf(const Entry& entry) {
    QSet<QString> named;
    QList<RecordContent::GridRow> rows;
    bool layout = false;
    if (auto fromLayout = rowsFromLayout(entry, named)) {
        rows = *fromLayout;
        layout = true;
        // Fields the layout does not know of were added in the other program: each a row of its own.
        for (const Field& f : entry.fields) {
            // Skips the layout field itself, fields already placed by the layout, and empty
            // standard fields.
            if (f.key == kLayoutKey || named.contains(f.key) || (IsStandardKey(f.key) && f.value.isEmpty())) {
                continue;
            }
            rows.append({rowNameOf(f.key), f.value, heightForLines(f.value)});
        }
    } else {
        const auto add = [&rows](const QString& name, const QString& value) {
            rows.append({name, value, heightForLines(value)});
        };
        if (!entry.title.isEmpty()) {
            add(kNazwa, entry.title);
        }
        // Without a layout the order is Nazwa, Login, Hasło, Adres, then custom fields in entry
        // order, with Opis last.
        for (const QString& key : {kUserName, kPassword, kUrl}) {
            if (!entry.value(key).isEmpty()) {
                add(rowNameOf(key), entry.value(key));
            }
        }
        for (const Field& f : entry.fields) {
            if (!IsStandardKey(f.key) && f.key != kLayoutKey) {
                add(f.key, f.value);
            }
        }
        if (!entry.value(kNotes).isEmpty()) {
            add(kOpis, entry.value(kNotes));
        }
    }
    // A layout holding an empty array keeps the record empty; only the fallback path adds the
    // single empty "Nazwa" row.
    if (rows.isEmpty() && !layout) {
        rows.append({kNazwa, QString(), RecordContent::DefaultRowHeight});
    }
    return rows;
}

void WriteRecord(pugi::xml_node record, const Entry& entry) {
    NotebookDocument::SetAttributeText(record, "Name", entry.title);
    RecordContent::WriteRecord(record, RowsOf(entry));
}

} // namespace EntryMapping
