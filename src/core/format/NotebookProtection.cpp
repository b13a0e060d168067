/*
 * Makes and undoes the protected form of a notebook. ProtectStream Base64-encodes the plain bytes
 * together with a check string derived from the password, then scrambles the result.
 * UnprotectStream scrambles again, decodes, and expects that check string at the start of the
 * decoded bytes before stripping it. A password is asked for through the callback only when none
 * is given, and with `strong` the sealing goes to StrongFormat instead.
 */
#include "core/format/NotebookProtection.h"

#include "core/format/Base64.h"
#include "core/format/StrongFormat.h"
#include "core/secrets/SodiumLibrary.h"

#include <array>
#include <cstring>

namespace {

// The scrambler's key bytes, one period followed by enough repetitions to XOR a whole block from any
// phase with one straight loop.
constexpr std::size_t kScrambleBlock = 4096;
// Key byte i is (i mod 233) + 17, so one period of 233 keys is followed by its repetitions, and a
// 4096-byte run starting at any phase below 233 stays inside the table.
constexpr std::array<unsigned char, NotebookFormat::kScramblerPeriod + kScrambleBlock> makeScrambleKeys() {
    std::array<unsigned char, NotebookFormat::kScramblerPeriod + kScrambleBlock> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = static_cast<unsigned char>(i % NotebookFormat::kScramblerPeriod +
                                             NotebookFormat::kScramblerAddend);
    }
    return keys;
}
constexpr auto kScrambleKeys = makeScrambleKeys();

} // namespace

namespace NotebookFormat {

void ScrambleBytes(char* data, std::size_t size) {
    auto* p = reinterpret_cast<unsigned char*>(data);
    for (std::size_t pos = 0; pos < size;) {
        // Block starts are 4096 apart, so the phase moves on: the second block starts at 4096,
        // phase 4096 mod 233 = 135, first key table[135] = 152, as a byte-by-byte loop would give.
        const unsigned char* key = kScrambleKeys.data() + pos % kScramblerPeriod;
        const std::size_t n = qMin(kScrambleBlock, size - pos);
        unsigned char* block = p + pos;
        for (std::size_t i = 0; i < n; ++i) {
            block[i] ^= key[i];
        }
        pos += n;
    }
}

QString BuildCheckBlock(const QString& password) {
    const qsizetype n = password.size();
    QByteArray joined(2 * n, Qt::Uninitialized);
    // Characters above 255 all become byte 63, so passwords differing only in such characters give
    // the same check string.
    const auto toByte = [](QChar c) { return static_cast<char>(c.unicode() < 256 ? c.unicode() : 63); };
    for (qsizetype i = 0; i < n; ++i) {
        // The joined bytes are the password reversed and then the password itself: "abc" gives
        // "cbaabc".
        joined[i] = toByte(password.at(n - 1 - i));
        joined[n + i] = toByte(password.at(i));
    }
    const QByteArray encoded = Base64::Encode(joined);
    QString check(encoded.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const int c = static_cast<unsigned char>(encoded.at(i));
        const int position = int(i) + 1;
        // With the position counted from 1, a Base64 byte of 89 at position 1 gets key (1 + 89)
        // mod 97 + 41 = 131 and becomes 218; both operands are below 256, so every unit is too.
        check[i] = QChar(char16_t(c ^ ((position + c) % kCheckModulus + kCheckAddend)));
    }
    return check;
}

QByteArray CheckBlockBytes(const QString& password) {
    const QString check = BuildCheckBlock(password);
    QByteArray bytes(2 * check.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < check.size(); ++i) {
        const char16_t unit = check.at(i).unicode();
        bytes[2 * i] = static_cast<char>(unit & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(unit >> 8);
    }
    return bytes;
}

ProtectResult ProtectStream(QByteArray& buffer, const QString& location, const QString& password,
                            bool offerEncryption, const AskPasswordFn& askPassword, bool strong) {
    ProtectResult result;
    if (password.isEmpty() && !offerEncryption) {
        result.ok = true;
        return result;
    }
    // The strong form needs its library: without it nothing is asked and nothing is stored.
    if (strong && !SodiumLibrary::Ready(&result.message)) {
        return result;
    }
    bool ok = true;
    QString used = password;
    if (used.isEmpty()) {
        // Without a callback the default answer has ok false, so the save stops as if cancelled.
        const PasswordAnswer answer = askPassword ? askPassword(location) : PasswordAnswer{};
        used = answer.password;
        ok = answer.ok;
    }
    // Cancel gives ok false, an empty field ok true; either way the buffer stays plain and no
    // message is set.
    if (used.isEmpty()) {
        result.ok = ok;
        return result;
    }

    if (strong) {
        if (!StrongFormat::Seal(buffer, used)) {
            result.message = kNoMemoryForKeyMessage;
            return result;
        }
        result.isStrong = true;
    } else {
        // UnprotectStream undoes these two steps in reverse order.
        Base64::EncodeInPlace(buffer, CheckBlockBytes(used));
        ScrambleBytes(buffer);
    }

    result.ok = !buffer.isEmpty();
    result.isProtected = true;
    result.password = used;
    return result;
}

UnprotectResult UnprotectStream(QByteArray& buffer, const QString& location, const QString& password,
                                const AskPasswordFn& askPassword) {
    UnprotectResult result;
    QString used = password;
    // The answer's ok flag is not read: Cancel and an empty field both leave the password empty.
    if (used.isEmpty() && askPassword) {
        used = askPassword(location).password;
    }
    if (used.isEmpty()) {
        return result;
    }
    ScrambleBytes(buffer);
    Base64::DecodeInPlace(buffer);
    const QByteArray check = CheckBlockBytes(used);
    const bool matched = buffer.size() >= check.size() &&
                         std::memcmp(buffer.constData(), check.constData(), check.size()) == 0;
    if (matched) {
        buffer.remove(0, check.size());
    } else {
        buffer.clear();
    }
    // A failed check and a check with nothing after it both end here with the same message.
    if (buffer.isEmpty()) {
        result.message = kWrongPasswordMessage;
        return result;
    }
    result.ok = true;
    result.password = used;
    return result;
}

} // namespace NotebookFormat
