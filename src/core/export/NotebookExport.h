#pragma once

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

class NotebookDocument;

// The notebook as plain text, for printing and for the export file. Every tree item gives a block of
// four lines: 60 hyphens, the item's path (the captions from the root down, joined by " >> "), 60
// hyphens and the item's own text (a folder's notes; normally empty for a record, whose values live in
// its rows). The text here ends every line with '\n'; a note keeps the line breaks it holds.
namespace NotebookExport {

// Appends the four-line block of one item to `lines`.
void AppendItemText(QString& lines, const QString& path, const QString& text);

// The block of one element: its path from the document element down and its own text.
QString ItemText(pugi::xml_node element);

// The blocks of every item in the order the tree shows them: the root first, then each item followed by
// the items below it, siblings sorted as in the tree, collapsed and never opened folders included.
QString ExportText(const NotebookDocument& doc);

// A plain text as UTF-16 little-endian with the byte order mark FF FE, in which every line, the last one
// too, ends with CR LF. LF, CR LF and a lone CR all count as one line break; an empty
// text gives the byte order mark alone.
QByteArray EncodeUtf16Crlf(const QString& text);

// The bytes of the export file of `doc`: the byte order mark FF FE, then each item's block in UTF-16
// little-endian, each of its four lines ended with CR LF. A path or a note is written as it stands: the
// line breaks it holds (LF, CR LF or a lone CR) stay as they are.
QByteArray ExportFileBytes(const NotebookDocument& doc);

// Writes EncodeUtf16Crlf(text) as the whole new content of `fileName` with the verified atomic write the
// notebooks use: on failure nothing changes on disk and `reason` holds the system's text. A new file is
// readable by its owner only, since a folder's notes can be as private as the notebook.
bool WriteExportFile(const QString& fileName, const QString& text, QString* reason);
// ExportFileBytes(doc), made and written block by block, so the whole text is never held in memory.
bool WriteExportFile(const QString& fileName, const NotebookDocument& doc, QString* reason);

} // namespace NotebookExport
