#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include <pugixml.hpp>

#include "core/interchange/ImportSummary.h"

class NotebookDocument;

// CSV in the columns a password keeper exports: "Group","Title","Username","Password","URL","Notes",
// "TOTP", one entry a line, RFC 4180 quoting, UTF-8. A record's rows go to the columns as EntryMapping
// maps them to an entry's fields; CSV has no place for the other rows, nor for folder notes or folders
// without records. Widget-free.
namespace KeePassCsv {

// What an export to CSV leaves out.
struct Loss {
    int rows = 0;         // rows with a value that no column holds
    int folderNotes = 0;  // folders (the root folder too) with notes
    int emptyFolders = 0; // folders with no record anywhere below them
    bool Any() const { return rows > 0 || folderNotes > 0 || emptyFolders > 0; }
    // "CSV nie ma miejsca na: wiersze wpisów: 3, notatki katalogów: 1." or empty when nothing is lost.
    QString Describe() const;
};
Loss WhatIsLeftOut(const NotebookDocument& doc);

// The whole notebook as CSV: a header line, then one line per record with its folder's path from the root
// folder (captions joined by "/", a "/" or "\" in a caption written "\/" or "\\"). Lines end with CR LF.
QByteArray Write(const NotebookDocument& doc, const std::function<bool()>& cancelled = {});

// Reads CSV into `folder`, a `Dir` element: each line's Group path gives the folders below it (without
// the root group's name when every line starts with the same one), its Title and fields a record. The
// header names the columns, in any order, matched without regard to case; unknown columns become rows
// named after them. False, with what and where in `error`, for an empty file, a file in another encoding
// than UTF-8, a file without a header, an open quote, or a line with another number of fields than the
// header; `folder` may then hold part of the file and is to be thrown away.
bool Read(const QByteArray& bytes, pugi::xml_node folder, ImportSummary& summary, QString* error);

} // namespace KeePassCsv
