// The protected form's coders against their properties: Base64 decodes what it encodes, in place and
// with a prefix alike, and takes any text without harm; the scrambler undoes itself and works byte by
// byte, so any split of a buffer scrambles the same.
#include "FuzzSupport.h"

#include "core/format/Base64.h"
#include "core/format/NotebookFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const QByteArray prefix = input.Part(32);
    const QByteArray bytes = input.Rest();

    const QByteArray encoded = Base64::Encode(bytes);
    FUZZ_CHECK(size_t(encoded.size()) == Base64::EncodedSize(size_t(bytes.size())));
    FUZZ_CHECK(encoded == bytes.toBase64());
    FUZZ_CHECK(Base64::Decode(encoded) == bytes);
    QByteArray inPlace = bytes;
    Base64::EncodeInPlace(inPlace, prefix);
    FUZZ_CHECK(inPlace == (prefix + bytes).toBase64());
    Base64::DecodeInPlace(inPlace);
    FUZZ_CHECK(inPlace == prefix + bytes);

    // Any text decodes: whole groups only, and a well-formed text gives Qt's answer.
    const QByteArray decoded = Base64::Decode(bytes);
    FUZZ_CHECK(size_t(decoded.size()) == Base64::DecodedSize(bytes.constData(), size_t(bytes.size())));
    FUZZ_CHECK(size_t(decoded.size()) <= size_t(bytes.size()) / 4 * 3);
    QByteArray decodedInPlace = bytes;
    Base64::DecodeInPlace(decodedInPlace);
    FUZZ_CHECK(decodedInPlace == decoded);
    if (Base64::Encode(decoded) == bytes) {
        const auto strict = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
        FUZZ_CHECK(strict.decodingStatus == QByteArray::Base64DecodingStatus::Ok &&
                   strict.decoded == decoded);
    }

    QByteArray scrambled = bytes;
    NotebookFormat::ScrambleBytes(scrambled);
    FUZZ_CHECK(scrambled.size() == bytes.size());
    QByteArray twice = scrambled;
    NotebookFormat::ScrambleBytes(twice);
    FUZZ_CHECK(twice == bytes);
    const qsizetype split = prefix.size() <= bytes.size() ? prefix.size() : bytes.size();
    QByteArray head = bytes.first(split);
    NotebookFormat::ScrambleBytes(head);
    FUZZ_CHECK(head == scrambled.first(split));
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        const int key = int(i % NotebookFormat::kScramblerPeriod) + NotebookFormat::kScramblerAddend;
        FUZZ_CHECK((static_cast<unsigned char>(scrambled[i]) ^ static_cast<unsigned char>(bytes[i])) == key);
    }
    return 0;
}
