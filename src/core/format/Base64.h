#pragma once

#include <QByteArray>

#include <cstddef>

// Base64 with the MIME alphabet (A–Z, a–z, 0–9, "+", "/"), "=" padding, one run without line breaks.
// Table driven and branch-free in the inner loops: notebooks of tens of megabytes pass through it on
// every protected open and save.
namespace Base64 {

// 4·⌈size/3⌉
constexpr std::size_t EncodedSize(std::size_t size) {
    return (size + 2) / 3 * 4;
}

// Writes EncodedSize(size) characters to `out`.
void Encode(const char* in, std::size_t size, char* out);
QByteArray Encode(const char* in, std::size_t size);
inline QByteArray Encode(const QByteArray& in) {
    return Encode(in.constData(), std::size_t(in.size()));
}

// Replaces the buffer's bytes by the Base64 text of `prefix` followed by those bytes. Works from the end
// of the grown buffer backwards, so a large buffer needs no second copy of itself.
void EncodeInPlace(QByteArray& buffer, const QByteArray& prefix = {});

// Bytes that Decode produces from `size` characters (looks at the padding of the last whole group).
std::size_t DecodedSize(const char* in, std::size_t size);

// Lenient decoding, never an error: only whole groups of four characters count (one to three trailing
// characters are ignored), "=" or "==" at the end of the last group drops one or two bytes, and any
// character outside the alphabet (an "=" elsewhere included) stands for six zero bits. Damaged data
// thus decodes to wrong bytes, which the caller's own check rejects. Writes DecodedSize() bytes; `out`
// may equal `in` (decoding in place).
std::size_t Decode(const char* in, std::size_t size, char* out);
QByteArray Decode(const char* in, std::size_t size);
inline QByteArray Decode(const QByteArray& in) {
    return Decode(in.constData(), std::size_t(in.size()));
}
// Decodes the buffer into itself and shrinks it to the decoded bytes.
void DecodeInPlace(QByteArray& buffer);

} // namespace Base64
