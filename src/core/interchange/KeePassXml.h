#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include <pugixml.hpp>

#include "core/interchange/ImportSummary.h"

class NotebookDocument;

// KeePass 2 XML: the unencrypted XML a password keeper exports and imports. The root folder is the root
// group, every folder a group (its notes the group's Notes), every record an entry (see EntryMapping).
// Widget-free.
namespace KeePassXml {

// The whole notebook as KeePass 2 XML in UTF-8. Passwords stand in it in the clear. Empty as soon as
// `cancelled` (asked before each record) says so.
QByteArray Write(const NotebookDocument& doc, const std::function<bool()>& cancelled = {});

// Reads a KeePass 2 XML file (UTF-8, or UTF-16 with a byte order mark) into `folder`, a `Dir` element:
// the root group's notes become its notes, the groups and entries below it its folders and records, in
// the file's order. The recycle bin group is left out; history, attachments, icons, expiry and auto-type
// are counted in `summary` and left out. False, with what and where in `error`, for a file that is not
// well-formed XML or not KeePass 2 XML, or that holds values encrypted for a database
// (Protected="True"); `folder` may then hold part of the file and is to be thrown away.
bool Read(const QByteArray& bytes, pugi::xml_node folder, ImportSummary& summary, QString* error);

} // namespace KeePassXml
