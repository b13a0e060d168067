#pragma once

#include <QList>
#include <QString>

#include <pugixml.hpp>

// What the record grid and the notes editor show, read from and written back to the document. Plain
// data and conversions only; the editors move it in and out of their widgets.
namespace RecordContent {

inline constexpr int DefaultRowHeight = 30;

// One grid row. A child of a record that is not a `Row` element reads as an empty row.
struct GridRow {
    QString name;
    QString value; // line breaks as CR LF
    int height = DefaultRowHeight;
};

// Every line break of `text` (LF or CR LF) made one CR LF; a stored LF becomes CR LF, a CR LF stays.
QString ToCrLf(const QString& text);
// Every CR LF made one LF, as a plain-text editor holds its lines.
QString ToLf(const QString& text);

// The longest text a tree item or a grid cell shows: far more than a screen holds, and little enough that
// laying it out costs nothing worth measuring.
inline constexpr qsizetype ShownTextLimit = 4096;
// The text as a cell or tree item shows it: up to ShownTextLimit characters, then "…" when it goes on.
// Laying a huge caption or value out whole (hundreds of megabytes) would take many times its size; the
// text itself stays whole for editing.
QString ShownText(const QString& text);

// One grid row per child of the record, of every node type; at least one row.
QList<GridRow> ReadRecord(pugi::xml_node record);
// Replaces all children of the record by one `Row` per grid row: `Name`, then `Height`, then the value.
// Returns whether a `Dir` or `Key` went with them (a file may nest one in a record, and the tree shows it):
// whoever holds items for such elements must drop them.
bool WriteRecord(pugi::xml_node record, const QList<GridRow>& rows);

// `Height` as a decimal integer, or the default row height when absent or not a number.
int RowHeight(pugi::xml_node row);

// Folder notes as the notes editor's lines: each line break ends a line, so a final line break adds no
// empty line.
QString NotesForEditor(const QString& stored);
// The editor's lines (the text as the editor holds it, lines joined by LF) back as stored notes: each
// line followed by CR LF; an empty editor gives an empty text.
QString NotesFromEditor(const QString& editorText);

} // namespace RecordContent
