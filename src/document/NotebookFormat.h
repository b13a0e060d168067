#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>

class NotebookDocument;
class Prompts;

// The bytes of a notebook file. Three forms, told apart by the first characters of the file only:
//  - plain: the XML text, declaration first, in the encoding the declaration names;
//  - protected: Base64 of (check block of the password + plain bytes), every character XORed with a
//    key byte that depends on its position; kept bit-exact for the files and the other copies that use it;
//  - strong: the plain bytes sealed under a key derived from the password (StrongFormat.h).
// Widget-free: the password dialog comes in as a callback, and messages and the beep go back to the
// caller in the results, so the window decides how to show them.
namespace NotebookFormat {

// The four constants of the protected form. Changing any of them makes older protected files unreadable.
// Each key must fit in one byte: period - 1 + addend <= 255, modulus - 1 + addend <= 255.
inline constexpr int kScramblerPeriod = 233;
inline constexpr int kScramblerAddend = 17;
inline constexpr int kCheckModulus = 97;
inline constexpr int kCheckAddend = 41;
static_assert(kScramblerPeriod > 0 && kScramblerAddend > 0 && kScramblerPeriod - 1 + kScramblerAddend <= 255);
static_assert(kCheckModulus > 0 && kCheckAddend > 0 && kCheckModulus - 1 + kCheckAddend <= 255);

// A file shorter than this cannot be told plain from protected.
inline constexpr int kSniffSize = 20;

// The texts of this format's messages.
inline const QString kOpenErrorPrefix = QStringLiteral("Błąd otwarcia pliku:\n");
inline const QString kWrongPasswordMessage = QStringLiteral("Błędne hasło lub uszkodzony plik!");
inline const QString kNoMemoryForKeyMessage =
    QStringLiteral("Za mało pamięci, by wyprowadzić klucz z hasła.");

// What the password dialog gave: `ok` tells OK from Cancel/close; `password` is empty after Cancel.
struct PasswordAnswer {
    bool ok = false;
    QString password;
};
// Asks for the password of the file at `location` (shown in the dialog); the program's implementation
// shows `TForm_Haslo`.
using AskPasswordFn = std::function<PasswordAnswer(const QString& location)>;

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

// XORs every byte with (position mod period) + addend, in place; applying it twice gives the bytes back.
void ScrambleBytes(char* data, std::size_t size);
inline void ScrambleBytes(QByteArray& buffer) {
    ScrambleBytes(buffer.data(), std::size_t(buffer.size()));
}

// The check string of a non-empty password: 4·⌈2n/3⌉ UTF-16 code units, each below 256.
QString BuildCheckBlock(const QString& password);
// The check string as stored: each unit as two bytes, little-endian (8·⌈2n/3⌉ bytes).
QByteArray CheckBlockBytes(const QString& password);

struct ProtectResult {
    bool ok = false; // the save may go on with the bytes now in the buffer
    bool isProtected =
        false;             // the buffer holds the protected or strong form; `password` is the new `Password`
    bool isStrong = false; // the buffer holds the strong form
    QString password;      // the password used when `isProtected`
    QString message;       // why the save cannot go on, when it is not for a cancelled dialog
};
// Turns freshly serialised plain bytes into the bytes to store. With a non-empty `password` the buffer
// is protected with it and no one is asked. With an empty one: `szyfrowaniePlikow` off → plain, nothing
// asked; on → `askPassword`: Cancel → not ok (do not save), OK with an empty field → plain, OK with a
// password → protected. A plain save leaves `Password` as it was. With `strong` every save that would
// write the protected form writes the strong form instead.
ProtectResult ProtectStream(QByteArray& buffer, const QString& location, const QString& password,
                            bool szyfrowaniePlikow, const AskPasswordFn& askPassword, bool strong = false);

struct UnprotectResult {
    bool ok = false;
    QString password; // on success, the password that passed the check
    QString message;  // text of a plain message box (no beep); empty when nothing is to be shown
};
// Undoes the protected form. An empty `password` is asked for; when none comes (Cancel or an empty
// field) the result is not ok, with no message and the buffer untouched. Otherwise the buffer ends
// holding the plain bytes (ok), or empty after a failed check ("Błędne hasło lub uszkodzony plik!").
UnprotectResult UnprotectStream(QByteArray& buffer, const QString& location, const QString& password,
                                const AskPasswordFn& askPassword);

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
LoadResult LoadNotebookStream(NotebookDocument& doc, QByteArray& buffer, const QString& location,
                              const QString& password, const AskPasswordFn& askPassword);

// Beeps when asked to and shows the message, if any, through `prompts`.
void ShowLoadResult(const LoadResult& result, Prompts& prompts);

// Plain-form bytes into the document: a byte order mark or, without one, the declared encoding decides
// how the text is read (UTF-8 when none is declared; other encodings through iconv). Remembers a UTF-8
// byte order mark for writing. On failure `doc` is untouched and `error` gives the reason.
bool LoadPlainBytes(NotebookDocument& doc, const char* data, std::size_t size, QString* error);
// The same, taking the bytes over so the file's text is never held twice: UTF-8 is parsed where it lies,
// any other encoding is converted once and the bytes released before parsing. `bytes` is left empty.
bool LoadPlainBytes(NotebookDocument& doc, QByteArray&& bytes, QString* error);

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
bool WritePlainFile(const NotebookDocument& doc, const QString& fileName, QString* error,
                    bool ownerOnlyIfNew = false);

} // namespace NotebookFormat
