#pragma once

#include "core/secrets/SecretBytes.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

// The strong form of a notebook file: the plain-form bytes sealed under a key derived from the password.
//
//   offset  size  content
//        0     8  magic 89 56 4C 4D 53 0D 0A 1A: its first byte is above 7F, so the plain form (a byte
//                 order mark or "<?xml") and the protected form (scrambled Base64, every byte below 80)
//                 can never begin with it
//        8     1  format version (1)
//        9     1  key derivation algorithm: libsodium's Argon2id 1.3 (crypto_pwhash_ALG_ARGON2ID13)
//       10     4  Argon2id passes, little-endian
//       14     4  Argon2id memory in KiB, little-endian
//       18    16  salt
//       34    24  secretstream header (XChaCha20-Poly1305)
//       58    16  BLAKE2b-128 of bytes 0-57, so a damaged header is refused before any key is derived
//       74     …  the secretstream: chunks of kChunkSize plain bytes, each 17 bytes longer sealed; the
//                 last chunk (possibly shorter, possibly empty) carries the final tag
//
// The whole 74-byte header is the additional data of the first chunk, so a change of any header byte,
// even one the key derivation would not notice, fails authentication. The key is derived from the whole
// password in UTF-8. A truncated, reordered or extended stream fails too.
namespace StrongFormat {

inline constexpr std::array<unsigned char, 8> kMagic{0x89, 'V', 'L', 'M', 'S', 0x0D, 0x0A, 0x1A};
inline constexpr unsigned char kVersion = 1;
inline constexpr std::size_t kSaltSize = 16;
inline constexpr std::size_t kStreamHeaderSize = 24;
inline constexpr std::size_t kHeaderCheckSize = 16;
inline constexpr std::size_t kHeaderSize =
    8 + 1 + 1 + 4 + 4 + kSaltSize + kStreamHeaderSize + kHeaderCheckSize;
inline constexpr std::size_t kChunkSize = 64 * 1024;
inline constexpr std::size_t kChunkOverhead = 17;

// Argon2id cost. The defaults take about a quarter of a second of processor time on the machine the
// program was tuned on (bench_strong measures it).
struct KdfParams {
    std::uint32_t opsLimit = 3;
    std::uint32_t memLimitKiB = 64 * 1024;
};
inline constexpr KdfParams kDefaultParams{};
// What a file may ask for when it is read: four times what the program writes, so a damaged or hostile
// header cannot make an open take minutes and gigabytes.
inline constexpr std::uint32_t kMaxOpsLimit = 4 * kDefaultParams.opsLimit;
inline constexpr std::uint32_t kMaxMemLimitKiB = 4 * kDefaultParams.memLimitKiB;

// libsodium is loaded at the first use (SodiumLibrary): every function below that needs it fails, as for
// a damaged file or a lack of memory, when it cannot be loaded; SodiumLibrary::Ready tells why.

// Whether the bytes are the strong form: they begin with the magic, or are a shorter, non-empty start of
// it (a strong file cut short, which then fails to open like any other damage).
bool IsStrong(const char* data, std::size_t size);
inline bool IsStrong(const QByteArray& bytes) {
    return IsStrong(bytes.constData(), std::size_t(bytes.size()));
}

// The fields of a header that passed its own checks (magic, version, algorithm, check sum, cost bounds).
struct Header {
    KdfParams params;
    std::array<unsigned char, kSaltSize> salt{};
};
bool ReadHeader(const char* data, std::size_t size, Header& header);
// The same, telling a damaged header (too short, unknown version or algorithm, check sum) from one that
// asks for more than kMaxOpsLimit or kMaxMemLimitKiB (or less than the library's minimum).
enum class HeaderStatus { Valid, Damaged, TooCostly };
HeaderStatus CheckHeader(const char* data, std::size_t size, Header& header);

// Derives the 32-byte key for the password. False when the memory for Argon2id could not be had.
bool DeriveKey(const QString& password, const KdfParams& params, const unsigned char* salt, SecretBytes& key);

// Seals the plain-form bytes in `buffer` under a derived key, in place; `params` and `salt` must be those
// the key came from. A fresh secretstream header is drawn each time. False only when memory runs out.
bool SealWithKey(QByteArray& buffer, const SecretBytes& key, const KdfParams& params,
                 const unsigned char* salt);
// Opens the strong file in `buffer` under the key derived from its header's salt and cost, in place. On
// any damage the buffer is wiped and emptied and the result is false.
bool OpenWithKey(QByteArray& buffer, const SecretBytes& key);

// The whole path, in place: a fresh random salt, the key derived from `password`, the bytes sealed. False
// only when memory runs out.
bool Seal(QByteArray& buffer, const QString& password, const KdfParams& params = kDefaultParams);
// Opens a strong file in place. False for a wrong password or any damage; the buffer is then wiped and
// empty.
bool Open(QByteArray& buffer, const QString& password);
// The same, saying why it did not open. Only WrongPasswordOrDamaged has derived a key.
enum class OpenStatus { Opened, WrongPasswordOrDamaged, DamagedHeader, TooCostly, NoMemory };
OpenStatus OpenWithStatus(QByteArray& buffer, const QString& password);

} // namespace StrongFormat
