/*
 * Estimates password strength through a zxcvbn library loaded lazily with dlopen, and turns the
 * resulting bit figure into Polish words. Assess gets the function table from zxcvbn(), runs the
 * match, keeps the labelled part that covers the most characters, and derives the verdict from the
 * bits. Describe and Warning only read the Estimate that Assess filled. The cached table is shared
 * by all threads, and loadMutex guards both loading and libraryFile.
 */
#include "core/passwords/PasswordStrength.h"

#include <zxcvbn.h>

#include <dlfcn.h>
#include <string.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// libzxcvbn carries its word lists inside (1.4 MB), so it is loaded when the first new password is typed,
// not at every start of the program. A failure is not kept: the next estimate tries again.
struct Zxcvbn {
    decltype(&ZxcvbnMatch) match = nullptr;
    decltype(&ZxcvbnFreeInfo) freeInfo = nullptr;
};

std::mutex loadMutex;
const char* libraryFile = PasswordStrength::kLibraryFile;
std::atomic<const Zxcvbn*> loadedLibrary{nullptr};

const Zxcvbn* zxcvbn(QString* error) {
    // Fast path without the lock. The acquire pairs with the release store below, so a non-null
    // pointer is only seen with both function pointers already written.
    if (const Zxcvbn* z = loadedLibrary.load(std::memory_order_acquire)) {
        return z;
    }
    const std::lock_guard lock(loadMutex);
    // Checked again under the lock, because another thread may have finished loading between the
    // first check and taking the lock.
    if (const Zxcvbn* z = loadedLibrary.load(std::memory_order_acquire)) {
        return z;
    }
    // Writes through `error` without a null check, so every caller must pass a real string; Assess
    // passes its own result.error.
    const auto failed = [error](const char* reason) -> const Zxcvbn* {
        *error = QStringLiteral("Nie udało się wczytać biblioteki %1: %2")
                     .arg(QString::fromLocal8Bit(libraryFile), QString::fromLocal8Bit(reason));
        return nullptr;
    };
    // RTLD_NOW makes unresolved dependencies fail here rather than at the first call.
    void* library = dlopen(libraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        return failed(dlerror());
    }
    Zxcvbn table;
    table.match = reinterpret_cast<decltype(table.match)>(dlsym(library, "ZxcvbnMatch"));
    table.freeInfo = reinterpret_cast<decltype(table.freeInfo)>(dlsym(library, "ZxcvbnFreeInfo"));
    if (!table.match || !table.freeInfo) {
        const char* reason = dlerror();
        // dlerror can return null, so the missing symbol's name stands in as the reason.
        const QByteArray what = reason ? QByteArray(reason) : QByteArrayLiteral("ZxcvbnMatch");
        // On success the handle is never closed, which keeps the stored function pointers valid
        // for the rest of the process.
        dlclose(library);
        return failed(what.constData());
    }
    // Static storage outlives the call; it is written once, under the lock, before it is
    // published.
    static Zxcvbn z;
    z = table;
    loadedLibrary.store(&z, std::memory_order_release);
    return &z;
}

QString weaknessOf(ZxcTypeMatch_t type) {
    // The MULTIPLE_MATCH bit is masked off, so a flagged DICTIONARY_MATCH still gets the
    // dictionary label; unlisted types give an empty string, which Assess skips.
    switch (int(type) & ~int(MULTIPLE_MATCH)) {
    case DICTIONARY_MATCH:
        return QStringLiteral("popularne słowo lub hasło");
    case DICT_LEET_MATCH:
        return QStringLiteral("popularne słowo z cyframi zamiast liter");
    case USER_MATCH:
    case USER_LEET_MATCH:
        return QStringLiteral("słowo związane z notatnikiem");
    case REPEATS_MATCH:
        return QStringLiteral("powtórzenia");
    case SEQUENCE_MATCH:
        return QStringLiteral("ciąg kolejnych znaków");
    case SPATIAL_MATCH:
        return QStringLiteral("sąsiednie klawisze");
    case DATE_MATCH:
        return QStringLiteral("data");
    case YEAR_MATCH:
        return QStringLiteral("rok");
    default:
        return QString();
    }
}

} // namespace

namespace PasswordStrength {

// Polish plural: 1 → "bit"; a last digit of 2–4 outside 12–14 → "bity" (22 → "ok. 22 bity");
// everything else → "bitów" (12, 31, 0).
QString BitsInWords(double bits) {
    const long n = std::lround(bits);
    const long lastTwo = n % 100;
    const long last = n % 10;
    QString unit;
    if (n == 1) {
        unit = QStringLiteral("bit");
    } else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) {
        unit = QStringLiteral("bity");
    } else {
        unit = QStringLiteral("bitów");
    }
    return QStringLiteral("ok. %1 %2").arg(n).arg(unit);
}

void SetLibraryFileForTests(const char* file) {
    const std::lock_guard lock(loadMutex);
    libraryFile = file;
}

// The second bound is kWeakBelowBits, so "słabe" and below are exactly the figures that
// Estimate::weak() flags; for example, 31 gives "słabe".
QString VerdictFor(double bits) {
    if (bits < 28) {
        return QStringLiteral("bardzo słabe");
    }
    if (bits < kWeakBelowBits) {
        return QStringLiteral("słabe");
    }
    if (bits < 64) {
        return QStringLiteral("dobre");
    }
    if (bits < 80) {
        return QStringLiteral("silne");
    }
    return QStringLiteral("bardzo silne");
}

Estimate Assess(const QString& password, const QStringList& userWords) {
    Estimate result;
    const Zxcvbn* library = zxcvbn(&result.error);
    if (!library) {
        return result;
    }
    // A mutable copy, so it can be wiped once the library is done with it.
    QByteArray utf8 = password.toUtf8();
    // The user's words as the library takes them: a list of C strings ending with a null.
    std::vector<QByteArray> words;
    for (const QString& word : userWords) {
        if (!word.isEmpty()) {
            words.push_back(word.toUtf8());
        }
    }
    // Pointers are taken only after `words` is complete, so no later push_back can move the
    // buffers they point into.
    std::vector<const char*> wordList;
    for (const QByteArray& word : words) {
        wordList.push_back(word.constData());
    }
    wordList.push_back(nullptr);

    ZxcMatch_t* parts = nullptr;
    result.bits = library->match(utf8.constData(), wordList.data(), &parts);
    // A non-finite result counts as unknown: bits are reset to 0 and no verdict is set.
    result.known = std::isfinite(result.bits);
    if (!result.known) {
        result.bits = 0;
        result.error = QStringLiteral("Nie udało się ocenić hasła.");
    }
    // The guessable part that covers the most of the password names the weakness.
    int longest = 0;
    // Parts are compared by Length, and only a strictly longer one replaces the label, so on a tie
    // the earlier part wins.
    for (const ZxcMatch_t* part = parts; part; part = part->Next) {
        const QString what = weaknessOf(part->Type);
        if (!what.isEmpty() && part->Length > longest) {
            longest = part->Length;
            result.weakness = what;
        }
    }
    // The list is freed on every path, including an unknown result.
    library->freeInfo(parts);
    // Clears the password's UTF-8 bytes before the QByteArray releases them.
    explicit_bzero(utf8.data(), std::size_t(utf8.size()));
    result.verdict = result.known ? VerdictFor(result.bits) : QString();
    return result;
}

QString Describe(const Estimate& estimate) {
    if (!estimate.known) {
        return estimate.error;
    }
    QString line = QStringLiteral("Siła hasła: %1 (%2)").arg(estimate.verdict, BitsInWords(estimate.bits));
    // The label is shown only for a weak estimate, even when Assess found one for a strong
    // password.
    if (estimate.weak() && !estimate.weakness.isEmpty()) {
        line += QStringLiteral(", łatwa do odgadnięcia część: %1").arg(estimate.weakness);
    }
    return line;
}

QString Warning(const Estimate& estimate) {
    // Empty for an unknown estimate too, because weak() requires known.
    if (!estimate.weak()) {
        return QString();
    }
    return QStringLiteral("Uwaga: to hasło łatwo odgadnąć. Można go użyć, ale dłuższe, mniej "
                          "przewidywalne hasło lepiej chroni notatnik.");
}

} // namespace PasswordStrength
