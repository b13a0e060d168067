#pragma once

#include "core/format/NotebookProtection.h"
#include "core/format/PlainFormWriting.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

class NotebookDocument;
class Prompts;

// The bytes of a notebook file. Three forms, told apart by the first characters of the file only:
//  - plain: the XML text, declaration first, in the encoding the declaration names;
//  - protected: Base64 of (check block of the password + plain bytes), every character XORed with a
//    key byte that depends on its position; kept bit-exact for the files and the other copies that use it;
//  - strong: the plain bytes sealed under a key derived from the password (StrongFormat.h).
// This header tells the forms apart and reads a whole file into a document; NotebookProtection.h makes
// and undoes the password forms, PlainFormWriting.h writes the plain form. Widget-free: the password
// dialog comes in as a callback, and messages and the beep go back to the caller in the results, so the
// window decides how to show them.
namespace NotebookFormat {

// A file shorter than this cannot be told plain from protected.
inline constexpr int kSniffSize = 20;

// The text that opens the message of a file that cannot be opened.
inline const QString kOpenErrorPrefix = QStringLiteral("Błąd otwarcia pliku:\n");

enum class StoredForm {
    TooShort,  // fewer than kSniffSize bytes, and not the start of a strong file
    Plain,     // begins with "<?xml" (after a byte order mark, if any)
    Protected, // anything else
    Strong,    // begins with the strong form's magic (or is a shorter start of it)
};
// Tells the forms apart. The strong form by its magic; otherwise from the first kSniffSize bytes, read
// the way a text-file loader reads them: a UTF-8, UTF-16 LE or UTF-16 BE byte order mark selects that
// encoding and is skipped; without one the bytes are taken as 8-bit characters.
StoredForm DetectForm(const char* data, std::size_t size);
inline StoredForm DetectForm(const QByteArray& bytes) {
    return DetectForm(bytes.constData(), std::size_t(bytes.size()));
}

struct LoadResult {
    bool ok = false;
    StoredForm form = StoredForm::TooShort; // the form the file was found in
    QString password;                       // on success, the new `Password`: empty for a plain file
    QString message;                        // text of a plain message box; empty when nothing is to be shown
    bool beep = false;                      // sound the default beep before showing `message`
};
// Reads a whole fetched file into `doc`. A protected or strong file is opened with `password` when one
// is known, else with what `askPassword` brings. On failure `doc` is untouched and the caller keeps its
// `Password`; the result says what to show: nothing (password not given), "Błędne hasło lub
// uszkodzony plik!", or a beep and "Błąd otwarcia pliku:\n" + location + "\n" + the reason. The
// buffer may be changed (it is unprotected in place); once it holds the plain bytes the document takes
// them over (see LoadPlainBytes) and the buffer is left empty.
// With `askAgainWhenWrong`, a password the dialog brought that does not open the file is asked for again
// (`askPassword` called again, which may then say why) until one opens it or none comes.
LoadResult LoadNotebookStream(NotebookDocument& doc, QByteArray& buffer, const QString& location,
                              const QString& password, const AskPasswordFn& askPassword,
                              bool askAgainWhenWrong = false);

// Beeps when asked to and shows the message, if any, through `prompts`.
void ShowLoadResult(const LoadResult& result, Prompts& prompts);

// Plain-form bytes into the document: a byte order mark or, without one, the declared encoding decides
// how the text is read (UTF-8 when none is declared; other encodings through iconv). Remembers a UTF-8
// byte order mark for writing. On failure `doc` is untouched and `error` gives the reason.
bool LoadPlainBytes(NotebookDocument& doc, const char* data, std::size_t size, QString* error);
// The same, taking the bytes over so the file's text is never held twice: UTF-8 is parsed where it lies,
// any other encoding is converted once and the bytes released before parsing. `bytes` is left empty.
bool LoadPlainBytes(NotebookDocument& doc, QByteArray&& bytes, QString* error);

} // namespace NotebookFormat
