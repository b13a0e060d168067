#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <pugixml.hpp>

#include "core/interchange/ImportSummary.h"

class NotebookDocument;

// Bringing records in from a password keeper's files and taking them out: the formats by name, the
// import into an open notebook and the writing of an export file. Widget-free; the window and vellumar-cli
// both go through here.
namespace NotebookInterchange {

enum class Format { KeePassXml, Csv };

// "keepass-xml" or "csv"; nothing for any other name.
std::optional<Format> FormatNamed(const QString& name);
// KeePass XML when the first character that is not white space (after a byte order mark) is "<",
// CSV otherwise.
Format GuessFormat(const QByteArray& bytes);

struct ImportResult {
    bool ok = false;
    QString error; // what is wrong and where, when not ok
    ImportSummary summary;
    QString folderCaption; // the caption of the new folder
    pugi::xml_node folder; // the new folder in the notebook
};

// The caption of the folder an import from `sourceName` (a file name; its folder is left out) goes into
// under `parent`: "Import z <file name>", with " (2)", " (3)", … when a sibling has that caption already.
QString ImportFolderCaption(pugi::xml_node parent, const QString& sourceName);

// Reads `bytes` in `format` and adds what they hold as a new last child folder of `parent` (the root
// folder or a folder of a notebook), so that nothing already in the notebook is changed. A file that
// cannot be read changes nothing.
ImportResult Import(pugi::xml_node parent, const QByteArray& bytes, Format format, const QString& sourceName);
// The two halves of Import, for a caller that reads on another thread: ReadImport touches nothing but
// `scratch` (a `Dir` element is made in it) and `result`; AddImport then puts that folder into the
// notebook under `parent`, when the read went well.
bool ReadImport(const QByteArray& bytes, Format format, pugi::xml_document& scratch, ImportResult& result);
void AddImport(pugi::xml_node parent, const pugi::xml_document& scratch, const QString& sourceName,
               ImportResult& result);

// The bytes of an export of the whole notebook in `format`; empty when `cancelled` says so on the way.
QByteArray Export(const NotebookDocument& doc, Format format, const std::function<bool()>& cancelled = {});

// Writes an export holding passwords in the clear: with the atomic write the notebooks use, readable and
// writable by the owner only, an existing file included (it is made so before it is replaced). On failure
// nothing changes but those permissions, and `reason` holds the system's text.
bool WriteClearFile(const QString& fileName, const QByteArray& bytes, QString* reason);

} // namespace NotebookInterchange
