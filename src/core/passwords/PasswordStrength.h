#pragma once

#include <QString>
#include <QStringList>

// How hard a new password is to guess, by the zxcvbn estimate (libzxcvbn, loaded at the first estimate
// rather than at every start): the estimate in bits (log2 of the guesses an attacker who knows common
// words, names, dates and keyboard runs would need), a verdict in words and, for a weak password, what
// makes it easy. A password under kWeakBelowBits only earns a warning: the user may keep it.
namespace PasswordStrength {

inline constexpr char kLibraryFile[] = "libzxcvbn.so.0";
inline constexpr double kWeakBelowBits = 50;

struct Estimate {
    bool known = false; // false when the library could not be loaded; `error` then says why
    double bits = 0;
    QString verdict; // "bardzo słabe" … "bardzo silne"
    QString
        weakness; // for a guessable part: what it is ("popularne słowo lub hasło", "data", …); may be empty
    QString error;
    bool weak() const { return known && bits < kWeakBelowBits; }
};

// The estimate for a password. `userWords` are words that make a password especially easy for someone who
// knows the user (the notebook's file name, for one); they may be empty.
Estimate Assess(const QString& password, const QStringList& userWords = {});

// The verdict in words for a figure in bits.
QString VerdictFor(double bits);
// A figure in bits, rounded, in words: "ok. 1 bit", "ok. 22 bity", "ok. 31 bitów".
QString BitsInWords(double bits);

// One line for under a password field: "Siła hasła: słabe (ok. 31 bitów)", with the weakness of a weak
// one when known; the reason when the estimate could not be made.
QString Describe(const Estimate& estimate);
// The warning under a weak password, or empty.
QString Warning(const Estimate& estimate);

// For tests: the file the loader opens instead of kLibraryFile. Only before the library has been loaded;
// the string must outlive every later use.
void SetLibraryFileForTests(const char* file);

} // namespace PasswordStrength
