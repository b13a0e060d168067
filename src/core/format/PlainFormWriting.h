#pragma once

#include <QByteArray>
#include <QString>

class NotebookDocument;

// Writing a notebook's plain form: its XML text in the encoding its declaration names, into memory or
// straight into a file. Needs the document (NotebookDocument), XmlEncoding for other encodings and WholeFile
// for the atomic write.
namespace NotebookFormat {

// The document as plain-form bytes in the encoding its declaration names: UTF-16 little-endian (big-endian
// for "utf-16be") with a byte order mark, UTF-8 with a byte order mark only when the file read had one,
// any other encoding through iconv with characters it cannot hold written as character references. Fails
// with `error` for an encoding that cannot be written, a character that cannot stand where it is, and a
// character no XML file may hold (a control character, U+FFFE, U+FFFF), so no file is written that could
// not be read back.
bool SavePlainBytes(const NotebookDocument& doc, QByteArray& out, QString* error);

// Writes the bytes SavePlainBytes makes as the whole new content of `fileName` with the verified atomic
// write (WholeFile::WriteAtomically), serialising piece by piece so the file is never held whole in
// memory. Fails, leaving the file as it was, for the same reasons as SavePlainBytes and for the system's.
// With `sha256`, the SHA-256 of the bytes written is left there, so the file need not be read back.
bool WritePlainFile(const NotebookDocument& doc, const QString& fileName, QString* error,
                    bool ownerOnlyIfNew = false, QByteArray* sha256 = nullptr);

} // namespace NotebookFormat
