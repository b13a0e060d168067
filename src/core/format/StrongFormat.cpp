/*
 * Seals plain notebook bytes into the strong form and opens them again, in place in the caller's
 * QByteArray, using libsodium's Argon2id for the key and its XChaCha20-Poly1305 secretstream for
 * the data. Seal draws a random salt, DeriveKey turns the password into a 32-byte key, and
 * SealWithKey writes the header and the chunks. OpenWithStatus runs CheckHeader, then DeriveKey
 * with the header's salt and cost, then OpenWithKey. The stream state and the per-chunk staging
 * copy sit in SecretBytes, and every refused open wipes the buffer before emptying it.
 */
#include "core/format/StrongFormat.h"

#include "core/secrets/SodiumLibrary.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

static_assert(StrongFormat::kSaltSize == crypto_pwhash_SALTBYTES);
static_assert(StrongFormat::kStreamHeaderSize == crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(StrongFormat::kChunkOverhead == crypto_secretstream_xchacha20poly1305_ABYTES);
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == 32);
static_assert(StrongFormat::kHeaderSize == 74);

// Header field offsets; kStreamAt comes to 34 and kCheckAt to 58, so the check sum covers every
// header byte before itself.
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kAlgorithmAt = 9;
constexpr std::size_t kOpsAt = 10;
constexpr std::size_t kMemAt = 14;
constexpr std::size_t kSaltAt = 18;
constexpr std::size_t kStreamAt = kSaltAt + StrongFormat::kSaltSize;
constexpr std::size_t kCheckAt = kStreamAt + StrongFormat::kStreamHeaderSize;
constexpr unsigned char kAlgorithm = crypto_pwhash_ALG_ARGON2ID13;

using State = crypto_secretstream_xchacha20poly1305_state;

using Sodium = SodiumLibrary::Functions;

// Overwrites memory in a way the compiler may not leave out; needs no library.
void wipe(void* data, std::size_t size) {
    if (size > 0) {
        explicit_bzero(data, size);
    }
}

// Little-endian: 65536 is stored as 00 00 01 00, and getU32 reads it back the same way.
void putU32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

std::uint32_t getU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void headerCheck(const Sodium& lib, const unsigned char* header, unsigned char* check) {
    // The hash is unkeyed, so a header can be checked before any key is derived.
    lib.generichash(check, StrongFormat::kHeaderCheckSize, header, kCheckAt, nullptr, 0);
}

bool paramsAllowed(const StrongFormat::KdfParams& p) {
    // The memory bound is multiplied in 64 bits, so a KiB count near 2^32 cannot wrap below the
    // library minimum; with the defaults the upper bounds are 12 passes and 262144 KiB.
    return p.opsLimit >= crypto_pwhash_OPSLIMIT_MIN && p.opsLimit <= StrongFormat::kMaxOpsLimit &&
           std::uint64_t(p.memLimitKiB) * 1024 >= crypto_pwhash_MEMLIMIT_MIN &&
           p.memLimitKiB <= StrongFormat::kMaxMemLimitKiB;
}

} // namespace

namespace StrongFormat {

bool IsStrong(const char* data, std::size_t size) {
    // Only as many bytes as exist are compared: a 3-byte buffer matching the magic's first 3 bytes
    // counts as strong, and an empty one never does.
    const std::size_t n = std::min(size, kMagic.size());
    return n > 0 && std::memcmp(data, kMagic.data(), n) == 0;
}

HeaderStatus CheckHeader(const char* data, std::size_t size, Header& header) {
    const Sodium* lib = SodiumLibrary::Load();
    // An unloadable library is reported as Damaged as well; the size test comes before any byte
    // past the magic is read.
    if (!lib || size < kHeaderSize || std::memcmp(data, kMagic.data(), kMagic.size()) != 0) {
        return HeaderStatus::Damaged;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    if (b[kVersionAt] != kVersion || b[kAlgorithmAt] != kAlgorithm) {
        return HeaderStatus::Damaged;
    }
    // The check sum is tested before the cost fields are taken, so damaged cost fields never lead
    // to a derivation.
    unsigned char check[kHeaderCheckSize];
    headerCheck(*lib, b, check);
    if (lib->memcmp(check, b + kCheckAt, kHeaderCheckSize) != 0) {
        return HeaderStatus::Damaged;
    }
    header.params.opsLimit = getU32(b + kOpsAt);
    header.params.memLimitKiB = getU32(b + kMemAt);
    std::memcpy(header.salt.data(), b + kSaltAt, kSaltSize);
    // A TooCostly header still has its fields filled in.
    return paramsAllowed(header.params) ? HeaderStatus::Valid : HeaderStatus::TooCostly;
}

bool ReadHeader(const char* data, std::size_t size, Header& header) {
    return CheckHeader(data, size, header) == HeaderStatus::Valid;
}

bool DeriveKey(const QString& password, const KdfParams& params, const unsigned char* salt,
               SecretBytes& key) {
    const Sodium* lib = SodiumLibrary::Load();
    if (!lib || !paramsAllowed(params)) {
        return false;
    }
    // The UTF-8 password and the derived key stay in SecretBytes; `key` is replaced only on
    // success, so a failure leaves it as it was.
    const SecretBytes utf8 = SecretBytes::Utf8(password);
    SecretBytes derived(crypto_secretstream_xchacha20poly1305_KEYBYTES);
    if (!utf8.valid() || !derived.valid()) {
        return false;
    }
    // 65536 KiB passes 67108864 bytes as the memory limit.
    if (lib->pwhash(derived.data(), derived.size(), reinterpret_cast<const char*>(utf8.data()), utf8.size(),
                    salt, params.opsLimit, std::size_t(params.memLimitKiB) * 1024,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return false;
    }
    key = std::move(derived);
    return true;
}

bool SealWithKey(QByteArray& buffer, const SecretBytes& key, const KdfParams& params,
                 const unsigned char* salt) {
    const Sodium* lib = SodiumLibrary::Load();
    if (!lib || !key.valid() || key.size() != crypto_secretstream_xchacha20poly1305_KEYBYTES) {
        return false;
    }
    // One block holds the stream state followed by a one-chunk staging area.
    SecretBytes memory(sizeof(State) + kChunkSize);
    if (!memory.valid()) {
        return false;
    }
    auto* state = reinterpret_cast<State*>(memory.data());
    unsigned char* staging = memory.data() + sizeof(State);

    const std::size_t plainSize = std::size_t(buffer.size());
    // Whole chunks, then the final one (empty only when there is nothing at all to seal).
    const std::size_t count = plainSize == 0 ? 1 : (plainSize + kChunkSize - 1) / kChunkSize;
    // For 100000 plain bytes there are 2 chunks, so shift = 74 + 2·17 = 108 and the buffer grows
    // to 100108 bytes.
    const std::size_t shift = kHeaderSize + count * kChunkOverhead;
    // Sealed in the same memory: the plain bytes move up by the growth first, then each chunk goes through
    // a small staging copy to its sealed place, which never reaches past the chunk just read. A notebook
    // of tens of megabytes so needs no second buffer of its size.
    buffer.resize(qsizetype(plainSize + shift));
    auto* b = reinterpret_cast<unsigned char*>(buffer.data());
    // memmove, because the old and new places of the plain bytes overlap.
    std::memmove(b + shift, b, plainSize);

    std::memcpy(b, kMagic.data(), kMagic.size());
    b[kVersionAt] = kVersion;
    b[kAlgorithmAt] = kAlgorithm;
    putU32(b + kOpsAt, params.opsLimit);
    putU32(b + kMemAt, params.memLimitKiB);
    std::memcpy(b + kSaltAt, salt, kSaltSize);
    // init_push fills bytes 34 to 57 before the check sum is taken, because the check covers them.
    lib->init_push(state, b + kStreamAt, key.data());
    headerCheck(*lib, b, b + kCheckAt);

    unsigned char* to = b + kHeaderSize;
    for (std::size_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        const std::size_t n = last ? plainSize - i * kChunkSize : kChunkSize;
        // Sealed chunk i ends at 74 + (i+1)·65553, never past where plain chunk i+1 starts (74 +
        // count·17 + (i+1)·65536), since count ≥ i+1; chunk i overlaps its own sealed place, hence
        // the staging copy.
        std::memcpy(staging, b + shift + i * kChunkSize, n);
        const unsigned char tag = last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                       : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
        // Only the first chunk carries the whole header as additional data.
        lib->push(state, to, nullptr, staging, n, i == 0 ? b : nullptr, i == 0 ? kHeaderSize : 0, tag);
        to += n + kChunkOverhead;
    }
    return true;
}

bool OpenWithKey(QByteArray& buffer, const SecretBytes& key) {
    const auto refuse = [&buffer] {
        wipe(buffer.data(), std::size_t(buffer.size()));
        buffer.clear();
        return false;
    };
    Header header;
    if (!ReadHeader(buffer.constData(), std::size_t(buffer.size()), header) || !key.valid() ||
        key.size() != crypto_secretstream_xchacha20poly1305_KEYBYTES) {
        return refuse();
    }
    constexpr std::size_t kPiece = kChunkSize + kChunkOverhead;
    // ReadHeader has ensured at least 74 bytes, so this cannot wrap.
    const std::size_t body = std::size_t(buffer.size()) - kHeaderSize;
    const std::size_t pieces = (body + kPiece - 1) / kPiece;
    // The last piece is body − (pieces−1)·kPiece bytes: a body of 65553 + 10 bytes gives 2 pieces,
    // the last only 10 bytes, shorter than its 17-byte tag, so it is refused; an empty body gives
    // 0 pieces.
    if (pieces == 0 || body - (pieces - 1) * kPiece < kChunkOverhead) {
        return refuse(); // cut inside the last chunk's tag, or no stream at all
    }
    SecretBytes memory(sizeof(State) + kChunkSize);
    if (!memory.valid()) {
        return refuse();
    }
    auto* state = reinterpret_cast<State*>(memory.data());
    unsigned char* staging = memory.data() + sizeof(State);
    auto* b = reinterpret_cast<unsigned char*>(buffer.data());
    // ReadHeader above succeeded, so the library is loaded.
    const Sodium& lib = *SodiumLibrary::Loaded();
    if (lib.init_pull(state, b + kStreamAt, key.data()) != 0) {
        return refuse();
    }
    // Opened in the same memory: each chunk opens into the staging copy and lands at its plain place,
    // which lies before the sealed bytes still to be read.
    std::size_t plainSize = 0;
    for (std::size_t i = 0; i < pieces; ++i) {
        const bool last = i + 1 == pieces;
        const std::size_t n = last ? body - i * kPiece : kPiece;
        unsigned long long written = 0;
        unsigned char tag = 0;
        // A piece that fails authentication, including the first when any header byte changed, is
        // refused and the buffer wiped.
        if (lib.pull(state, staging, &written, &tag, b + kHeaderSize + i * kPiece, n, i == 0 ? b : nullptr,
                     i == 0 ? kHeaderSize : 0) != 0) {
            return refuse();
        }
        // Only the last chunk may be final, and it must be: a stream cut at a chunk boundary or
        // followed by more chunks is refused.
        const unsigned char expected = last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                            : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
        if (tag != expected) {
            return refuse();
        }
        // Plain chunk i lands at i·65536, before sealed piece i+1 at 74 + (i+1)·65553, so no
        // unread sealed bytes are overwritten.
        std::memcpy(b + plainSize, staging, std::size_t(written));
        plainSize += std::size_t(written);
    }
    // The leftover sealed bytes past the plain ones are wiped before the size shrinks.
    wipe(b + plainSize, std::size_t(buffer.size()) - plainSize);
    buffer.truncate(qsizetype(plainSize));
    return true;
}

bool Seal(QByteArray& buffer, const QString& password, const KdfParams& params) {
    const Sodium* lib = SodiumLibrary::Load();
    if (!lib) {
        return false;
    }
    std::array<unsigned char, kSaltSize> salt{};
    // Each Seal draws a fresh salt, so the same password gives a different key every time.
    lib->random(salt.data(), salt.size());
    SecretBytes key;
    return DeriveKey(password, params, salt.data(), key) && SealWithKey(buffer, key, params, salt.data());
}

bool Open(QByteArray& buffer, const QString& password) {
    return OpenWithStatus(buffer, password) == OpenStatus::Opened;
}

OpenStatus OpenWithStatus(QByteArray& buffer, const QString& password) {
    const auto refuse = [&buffer](OpenStatus status) {
        wipe(buffer.data(), std::size_t(buffer.size()));
        buffer.clear();
        return status;
    };
    Header header;
    // Damaged and TooCostly are told apart before any key work, and both wipe and empty the
    // buffer.
    switch (CheckHeader(buffer.constData(), std::size_t(buffer.size()), header)) {
    case HeaderStatus::Valid:
        break;
    case HeaderStatus::Damaged:
        return refuse(OpenStatus::DamagedHeader);
    case HeaderStatus::TooCostly:
        return refuse(OpenStatus::TooCostly);
    }
    SecretBytes key;
    // The header is sound and within bounds: a derivation that fails has run out of memory.
    if (!DeriveKey(password, header.params, header.salt.data(), key)) {
        return refuse(OpenStatus::NoMemory);
    }
    // OpenWithKey reads the header again and wipes the buffer itself when it fails.
    return OpenWithKey(buffer, key) ? OpenStatus::Opened : OpenStatus::WrongPasswordOrDamaged;
}

} // namespace StrongFormat
