#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>

// Making and undoing the password forms of a notebook file (NotebookFormat.h describes the three forms):
// the protected form, kept bit-exact for the files and the other copies that use it, and the strong form
// (StrongFormat.h), written in its place when asked for. Widget-free: the password comes from a callback,
// and messages go back in the results.
namespace NotebookFormat {

// The four constants of the protected form. Changing any of them makes older protected files unreadable.
// Each key must fit in one byte: period - 1 + addend <= 255, modulus - 1 + addend <= 255.
inline constexpr int kScramblerPeriod = 233;
inline constexpr int kScramblerAddend = 17;
inline constexpr int kCheckModulus = 97;
inline constexpr int kCheckAddend = 41;
static_assert(kScramblerPeriod > 0 && kScramblerAddend > 0 && kScramblerPeriod - 1 + kScramblerAddend <= 255);
static_assert(kCheckModulus > 0 && kCheckAddend > 0 && kCheckModulus - 1 + kCheckAddend <= 255);

// The texts of the password forms' messages.
inline const QString kWrongPasswordMessage = QStringLiteral("Błędne hasło lub uszkodzony plik!");
inline const QString kNoMemoryForKeyMessage =
    QStringLiteral("Za mało pamięci, by wyprowadzić klucz z hasła.");
inline const QString kTooCostlyMessage =
    QStringLiteral("Plik wymaga więcej pamięci lub czasu niż pozwala program.");
inline const QString kDamagedHeaderMessage = QStringLiteral("Nagłówek pliku jest uszkodzony.");

// What the password dialog gave: `ok` tells OK from Cancel/close; `password` is empty after Cancel.
struct PasswordAnswer {
    bool ok = false;
    QString password;
};
// Asks for the password of the file at `location` (shown in the dialog); the program's implementation
// shows `PasswordDialog`.
using AskPasswordFn = std::function<PasswordAnswer(const QString& location)>;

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
// is protected with it and no one is asked. With an empty one: `offerEncryption` off → plain, nothing
// asked; on → `askPassword`: Cancel → not ok (do not save), OK with an empty field → plain, OK with a
// password → protected. A plain save leaves `Password` as it was. With `strong` every save that would
// write the protected form writes the strong form instead.
ProtectResult ProtectStream(QByteArray& buffer, const QString& location, const QString& password,
                            bool offerEncryption, const AskPasswordFn& askPassword, bool strong = false);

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

} // namespace NotebookFormat
