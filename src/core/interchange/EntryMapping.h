#pragma once

#include <QList>
#include <QString>

#include <pugixml.hpp>

#include "core/notebook/RecordContent.h"

// A record of the notebook as an entry of a password keeper (KeePass 2 XML, CSV) and back.
//
// Out: the record's caption is the entry's Title; rows go by their exact name: "Login" to UserName,
// "Hasło" to Password, "Adres", "URL" and "WWW" to URL, "Opis" to Notes; "Login / hasło" is split at its
// first " / " into UserName and Password (whole into UserName when there is none) when the record has no
// "Login" or "Hasło" row of its own; every other row becomes a custom field named after it. A row whose
// name is taken already (a second "Opis", a row named "Title" or "Notes") gets the key "<name> (2)",
// "<name> (3)", …. The names, order and heights of the rows, and which field holds each, travel in one
// custom field of our own, kLayoutKey, so that a record read back from its entry has exactly its rows.
//
// In: with a layout field, the rows it names come back in its order; any field it does not name (one
// added in the other program) follows as a row of its own. Without one (an entry made elsewhere): "Nazwa"
// from Title, "Login" from UserName, "Hasło" from Password, "Adres" from URL, the custom fields under
// their own names, then "Opis" from Notes; empty standard fields make no row.
namespace EntryMapping {

inline const QString kLayoutKey = QStringLiteral("Vellumar-Wiersze");

inline const QString kTitle = QStringLiteral("Title");
inline const QString kUserName = QStringLiteral("UserName");
inline const QString kPassword = QStringLiteral("Password");
inline const QString kUrl = QStringLiteral("URL");
inline const QString kNotes = QStringLiteral("Notes");

struct Field {
    QString key;
    QString value; // line breaks as LF
};

struct Entry {
    QString title;
    // UserName, Password, URL and Notes first (always present, perhaps empty), then the custom fields in
    // row order, the layout field last when there is one.
    QList<Field> fields;

    // The value of the field `key`, or empty when there is none.
    QString value(const QString& key) const;
    bool has(const QString& key) const;
};

// Every line break (CR LF, LF, a lone CR) as one LF: how an XML reader hands back any text, so the text
// written is the text read.
QString LineBreaksAsLf(const QString& text);

// Whether `key` is one of the five fields every entry has.
bool IsStandardKey(const QString& key);

// The entry of a record (a `Key` element). With `withLayout` the layout field is added.
Entry FromRecord(pugi::xml_node record, bool withLayout = true);

// The rows of a record made from an entry. Without a layout field never empty: an entry with nothing gives
// one empty "Nazwa" row.
QList<RecordContent::GridRow> RowsOf(const Entry& entry);

// Fills a `Key` element from an entry: its caption and its rows.
void WriteRecord(pugi::xml_node record, const Entry& entry);

} // namespace EntryMapping
