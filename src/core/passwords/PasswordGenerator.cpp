#include "core/passwords/PasswordGenerator.h"

#include "core/secrets/SodiumLibrary.h"

#include <string.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr PasswordGenerator::CharacterClass kClasses[] = {
    PasswordGenerator::Lowercase, PasswordGenerator::Uppercase, PasswordGenerator::Digits,
    PasswordGenerator::Special};

QString withoutSimilar(QString characters) {
    for (const char16_t c : PasswordGenerator::kSimilarCharacters) {
        if (c != 0) {
            characters.remove(QChar(c));
        }
    }
    return characters;
}

// A candidate is drawn again when it misses a chosen class. Even the least likely options (8 characters,
// the four classes without similar ones) keep more than a third of the candidates, so this many draws
// all failing never happens with a working source.
constexpr int kMaxDraws = 10000;

} // namespace

namespace PasswordGenerator {

QString ClassCharacters(CharacterClass characterClass, bool avoidSimilar) {
    QString characters;
    switch (characterClass) {
    case Lowercase:
        characters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        break;
    case Uppercase:
        characters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        break;
    case Digits:
        characters = QStringLiteral("0123456789");
        break;
    case Special:
        characters = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
        break;
    default:
        break;
    }
    return avoidSimilar ? withoutSimilar(characters) : characters;
}

QString AllowedCharacters(const Options& options) {
    QString all;
    for (const CharacterClass c : kClasses) {
        if (options.classes & c) {
            all += ClassCharacters(c, options.avoidSimilar);
        }
    }
    return all;
}

QString OptionsProblem(const Options& options) {
    if (options.length < kMinLength || options.length > kMaxLength) {
        return QStringLiteral("Długość hasła musi wynosić od %1 do %2 znaków.")
            .arg(kMinLength)
            .arg(kMaxLength);
    }
    if ((options.classes & AllClasses) == 0) {
        return QStringLiteral("Wybierz co najmniej jeden rodzaj znaków.");
    }
    return QString();
}

double EntropyBits(int length, const int* classSizes, int classCount) {
    if (length <= 0 || classCount <= 0 || classCount > 16) {
        return 0;
    }
    int total = 0;
    for (int i = 0; i < classCount; ++i) {
        if (classSizes[i] <= 0) {
            return 0;
        }
        total += classSizes[i];
    }
    // Inclusion and exclusion over the classes a string may miss: the count is
    // N^L * sum over subsets S of (-1)^|S| (1 - |S's characters| / N)^L, the sum taken in doubles so that
    // nothing near 94^128 is ever formed.
    double share = 0;
    for (unsigned subset = 0; subset < (1u << classCount); ++subset) {
        int missing = 0;
        int members = 0;
        for (int i = 0; i < classCount; ++i) {
            if (subset & (1u << i)) {
                missing += classSizes[i];
                ++members;
            }
        }
        const double term = std::pow(double(total - missing) / total, length);
        share += (members % 2 == 0) ? term : -term;
    }
    if (share <= 0) {
        return 0; // fewer characters than classes: no string holds them all
    }
    return length * std::log2(double(total)) + std::log2(share);
}

double EntropyBits(const Options& options) {
    if (!OptionsProblem(options).isEmpty()) {
        return 0;
    }
    int sizes[4];
    int count = 0;
    for (const CharacterClass c : kClasses) {
        if (options.classes & c) {
            sizes[count++] = int(ClassCharacters(c, options.avoidSimilar).size());
        }
    }
    return EntropyBits(options.length, sizes, count);
}

bool Generate(const Options& options, QString& password, QString* error) {
    password.clear();
    const QString problem = OptionsProblem(options);
    if (!problem.isEmpty()) {
        if (error) {
            *error = problem;
        }
        return false;
    }
    const SodiumLibrary::Functions* source = SodiumLibrary::Load(error);
    if (!source) {
        return false;
    }
    // Each allowed character with the bit of its class.
    QString characters;
    std::vector<unsigned> classOf;
    unsigned wanted = 0;
    for (const CharacterClass c : kClasses) {
        if (options.classes & c) {
            const QString part = ClassCharacters(c, options.avoidSimilar);
            characters += part;
            classOf.insert(classOf.end(), std::size_t(part.size()), unsigned(c));
            wanted |= c;
        }
    }
    const auto count = std::uint32_t(characters.size());
    std::vector<std::uint32_t> picks(std::size_t(options.length));
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        unsigned seen = 0;
        for (std::uint32_t& pick : picks) {
            pick = source->uniform(count);
            seen |= classOf[pick];
        }
        if (seen == wanted) {
            password.reserve(options.length);
            for (const std::uint32_t pick : picks) {
                password.append(characters.at(pick));
            }
            explicit_bzero(picks.data(), picks.size() * sizeof(std::uint32_t));
            return true;
        }
    }
    explicit_bzero(picks.data(), picks.size() * sizeof(std::uint32_t));
    if (error) {
        *error = QStringLiteral("Nie udało się wylosować hasła.");
    }
    return false;
}

} // namespace PasswordGenerator
