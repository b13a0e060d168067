#pragma once

#include <QString>

// Random passwords from the character classes the user picks, drawn with libsodium's randombytes_uniform
// (the library is loaded at the first password, as for the strong form). Every chosen class appears at
// least once: candidates that miss one are drawn again, so every allowed password is equally likely and
// the entropy is exactly log2 of how many there are.
namespace PasswordGenerator {

enum CharacterClass : unsigned {
    Lowercase = 1u << 0, // "małe litery"
    Uppercase = 1u << 1, // "wielkie litery"
    Digits = 1u << 2,    // "cyfry"
    Special = 1u << 3,   // "znaki specjalne": the printable ASCII punctuation
    AllClasses = Lowercase | Uppercase | Digits | Special,
};

inline constexpr int kMinLength = 8;
inline constexpr int kMaxLength = 128;
inline constexpr int kDefaultLength = 20;
// Left out with "bez podobnych znaków": characters easily read as one another.
inline constexpr char16_t kSimilarCharacters[] = u"0O1lI|";

struct Options {
    int length = kDefaultLength;
    unsigned classes = AllClasses;
    bool avoidSimilar = false;
};

// The characters of one class (a single CharacterClass bit) under the options' "bez podobnych znaków".
QString ClassCharacters(CharacterClass characterClass, bool avoidSimilar);
// Every character a password with these options may hold.
QString AllowedCharacters(const Options& options);

// Why these options cannot make a password (length out of range, no class chosen), or empty when they can.
QString OptionsProblem(const Options& options);

// log2 of the number of passwords these options allow (every chosen class present at least once); 0 when
// the options are not valid.
double EntropyBits(const Options& options);
// The same count for any length and class sizes, for the dialog's live figure and for tests:
// log2 of the strings of `length` characters over the union of the classes that hold each class.
double EntropyBits(int length, const int* classSizes, int classCount);

// A new password. False with the reason in `error` (the options are not valid, or libsodium cannot be
// loaded); `password` is then left empty.
bool Generate(const Options& options, QString& password, QString* error = nullptr);

} // namespace PasswordGenerator
