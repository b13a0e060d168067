#include "core/format/Base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12-bit value, in output order.
constexpr std::array<std::array<char, 2>, 4096> makePairs() {
    std::array<std::array<char, 2>, 4096> pairs{};
    for (unsigned v = 0; v < 4096; ++v) {
        pairs[v] = {kAlphabet[v >> 6], kAlphabet[v & 63]};
    }
    return pairs;
}
constexpr auto kPairs = makePairs();

// The six bits of each character already shifted into place for its position in
// a group of four; characters outside the alphabet count as zero bits.
constexpr std::array<std::uint32_t, 256> makeDecode(unsigned shift) {
    std::array<std::uint32_t, 256> table{};
    for (unsigned v = 0; v < 64; ++v) {
        table[static_cast<unsigned char>(kAlphabet[v])] = std::uint32_t(v) << shift;
    }
    return table;
}
constexpr auto kDec0 = makeDecode(18);
constexpr auto kDec1 = makeDecode(12);
constexpr auto kDec2 = makeDecode(6);
constexpr auto kDec3 = makeDecode(0);

inline std::uint32_t group(const unsigned char* in) {
    return kDec0[in[0]] | kDec1[in[1]] | kDec2[in[2]] | kDec3[in[3]];
}

// The word-at-a-time loops below move eight bytes per load and store, in memory
// order.
inline std::uint64_t load64(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return std::endian::native == std::endian::little ? w : __builtin_bswap64(w);
}
inline void store64(unsigned char* p, std::uint64_t w) {
    w = std::endian::native == std::endian::little ? w : __builtin_bswap64(w);
    std::memcpy(p, &w, 8);
}

// Two output characters for every 12-bit value as a 16-bit word, first
// character in the low byte.
constexpr std::array<std::uint16_t, 4096> makePairWords() {
    std::array<std::uint16_t, 4096> words{};
    for (unsigned v = 0; v < 4096; ++v) {
        words[v] = static_cast<std::uint16_t>(static_cast<unsigned char>(kAlphabet[v >> 6]) |
                                              static_cast<unsigned char>(kAlphabet[v & 63]) << 8);
    }
    return words;
}
constexpr auto kPairWords = makePairWords();

// Eight characters of two groups of three bytes: `v` holds the six bytes in its
// top 48 bits.
inline std::uint64_t encodeSix(std::uint64_t v) {
    const unsigned a = unsigned(v >> 40);
    const unsigned b = unsigned(v >> 16) & 0xFFFFFF;
    return std::uint64_t(kPairWords[a >> 12]) | std::uint64_t(kPairWords[a & 0xFFF]) << 16 |
           std::uint64_t(kPairWords[b >> 12]) << 32 | std::uint64_t(kPairWords[b & 0xFFF]) << 48;
}

// Decoding tables that put each character's six bits straight where they land
// in the three output bytes taken as a little-endian word (first byte lowest),
// so a group needs four look-ups and ORs.
constexpr std::uint32_t swap24(std::uint32_t v) {
    return (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
}
constexpr std::array<std::uint32_t, 256> makeDecodeLe(unsigned shift) {
    std::array<std::uint32_t, 256> table{};
    for (unsigned v = 0; v < 64; ++v) {
        table[static_cast<unsigned char>(kAlphabet[v])] = swap24(std::uint32_t(v) << shift);
    }
    return table;
}
constexpr auto kLe0 = makeDecodeLe(18);
constexpr auto kLe1 = makeDecodeLe(12);
constexpr auto kLe2 = makeDecodeLe(6);
constexpr auto kLe3 = makeDecodeLe(0);

// Six output bytes (in the low 48 bits, memory order) of the eight characters
// in `w` (memory order).
inline std::uint64_t decodeEight(std::uint64_t w) {
    const std::uint32_t first =
        kLe0[w & 0xFF] | kLe1[w >> 8 & 0xFF] | kLe2[w >> 16 & 0xFF] | kLe3[w >> 24 & 0xFF];
    const std::uint32_t second =
        kLe0[w >> 32 & 0xFF] | kLe1[w >> 40 & 0xFF] | kLe2[w >> 48 & 0xFF] | kLe3[w >> 56];
    return std::uint64_t(first) | std::uint64_t(second) << 24;
}

} // namespace

namespace Base64 {

void Encode(const char* in, std::size_t size, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    const std::size_t whole = size / 3 * 3;
    const unsigned char* end = p + whole;
    auto* o = reinterpret_cast<unsigned char*>(out);
    // Twelve bytes a round, read as two eight-byte words (the last two bytes of
    // each are not used).
    if (whole >= 14) {
        for (const unsigned char* fastEnd = end - 14; p <= fastEnd; p += 12, o += 16) {
            store64(o, encodeSix(__builtin_bswap64(load64(p))));
            store64(o + 8, encodeSix(__builtin_bswap64(load64(p + 6))));
        }
    }
    out = reinterpret_cast<char*>(o);
    for (; p != end; p += 3, out += 4) {
        const unsigned v = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
        std::memcpy(out, kPairs[v >> 12].data(), 2);
        std::memcpy(out + 2, kPairs[v & 0xFFF].data(), 2);
    }
    const std::size_t rest = size - whole;
    if (rest != 0) {
        const unsigned v = (unsigned(p[0]) << 16) | (rest == 2 ? unsigned(p[1]) << 8 : 0u);
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out[3] = '=';
    }
}

QByteArray Encode(const char* in, std::size_t size) {
    QByteArray out(qsizetype(EncodedSize(size)), Qt::Uninitialized);
    Encode(in, size, out.data());
    return out;
}

void EncodeInPlace(QByteArray& buffer, const QByteArray& prefix) {
    const std::size_t prefixSize = std::size_t(prefix.size());
    const std::size_t total = prefixSize + std::size_t(buffer.size());
    buffer.resize(qsizetype(EncodedSize(total)));
    auto* b = reinterpret_cast<unsigned char*>(buffer.data());
    const auto* pre = reinterpret_cast<const unsigned char*>(prefix.constData());
    // Input byte i of the joined stream; the buffer's own bytes still stand at
    // the front.
    const auto at = [&](std::size_t i) -> unsigned { return i < prefixSize ? pre[i] : b[i - prefixSize]; };

    // Group g reads joined bytes 3g..3g+2 (buffer positions below 3g + 3 -
    // prefix) and writes 4g..4g+3, never behind what a lower group still has to
    // read; so the groups run from the last to the first.
    std::size_t groups = total / 3;
    const std::size_t rest = total % 3;
    if (rest != 0) {
        const unsigned v = (at(3 * groups) << 16) | (rest == 2 ? at(3 * groups + 1) << 8 : 0u);
        char* out = buffer.data() + 4 * groups;
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out[3] = '=';
    }
    const std::size_t firstWithoutPrefix = (prefixSize + 2) / 3;
    // Two groups a round from one eight-byte read (its last two bytes are not
    // used); the store covers exactly the two groups' eight characters, above
    // everything the lower groups still read.
    for (; groups >= firstWithoutPrefix + 2 && groups >= 4; groups -= 2) {
        const std::size_t g = groups - 2;
        store64(b + 4 * g, encodeSix(__builtin_bswap64(load64(b + 3 * g - prefixSize))));
    }
    for (; groups > firstWithoutPrefix; --groups) {
        const std::size_t g = groups - 1;
        const unsigned char* p = b + 3 * g - prefixSize;
        const unsigned v = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
        std::memcpy(b + 4 * g, kPairs[v >> 12].data(), 2);
        std::memcpy(b + 4 * g + 2, kPairs[v & 0xFFF].data(), 2);
    }
    for (; groups > 0; --groups) {
        const std::size_t g = groups - 1;
        const unsigned v = (at(3 * g) << 16) | (at(3 * g + 1) << 8) | at(3 * g + 2);
        std::memcpy(b + 4 * g, kPairs[v >> 12].data(), 2);
        std::memcpy(b + 4 * g + 2, kPairs[v & 0xFFF].data(), 2);
    }
}

std::size_t DecodedSize(const char* in, std::size_t size) {
    const std::size_t groups = size / 4;
    if (groups == 0) {
        return 0;
    }
    const char* last = in + (groups - 1) * 4;
    std::size_t drop = 0;
    if (last[3] == '=') {
        drop = last[2] == '=' ? 2 : 1;
    }
    return groups * 3 - drop;
}

std::size_t Decode(const char* in, std::size_t size, char* out) {
    const std::size_t groups = size / 4;
    if (groups == 0) {
        return 0;
    }
    const std::size_t produced = DecodedSize(in, size);
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    auto* o = reinterpret_cast<unsigned char*>(out);
    // Every group but the last writes three bytes; in place the write stays
    // behind the read.
    const unsigned char* end = p + (groups - 1) * 4;
    // Sixteen characters a round, each eight-byte store followed by the next
    // one's, which overwrites its two spare bytes. The loop leaves at least one
    // whole group before the last for those spare bytes, and in place an
    // eight-byte store at 6k never reaches the unread characters at 8k + 8.
    if (groups >= 6) {
        for (const unsigned char* fastEnd = end - 20; p <= fastEnd; p += 16, o += 12) {
            const std::uint64_t first = decodeEight(load64(p));
            const std::uint64_t second = decodeEight(load64(p + 8));
            store64(o, first);
            store64(o + 6, second);
        }
    }
    for (; p != end; p += 4, o += 3) {
        const std::uint32_t v = group(p);
        o[0] = static_cast<unsigned char>(v >> 16);
        o[1] = static_cast<unsigned char>(v >> 8);
        o[2] = static_cast<unsigned char>(v);
    }
    const std::uint32_t v = group(p);
    const std::size_t lastBytes = produced - (groups - 1) * 3;
    const unsigned char bytes[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v)};
    std::memcpy(o, bytes, lastBytes);
    return produced;
}

QByteArray Decode(const char* in, std::size_t size) {
    QByteArray out(qsizetype(DecodedSize(in, size)), Qt::Uninitialized);
    Decode(in, size, out.data());
    return out;
}

void DecodeInPlace(QByteArray& buffer) {
    char* data = buffer.data();
    const std::size_t produced = Decode(data, std::size_t(buffer.size()), data);
    buffer.truncate(qsizetype(produced));
}

} // namespace Base64
