// The strong form: whatever the bytes, reading them either opens the notebook sealed with the right
// key or refuses (and leaves nothing of the bytes behind) — never anything else. A sealed notebook opens
// to its very bytes; any change of a byte, a cut or an extension is refused.
#include "FuzzSupport.h"

#include "core/format/StrongFormat.h"

namespace {

// The cheapest cost Argon2id allows, so every input runs quickly; the cost does not change the format.
constexpr StrongFormat::KdfParams kCheap{1, 8};
constexpr unsigned char kSalt[StrongFormat::kSaltSize] = {1, 2,  3,  4,  5,  6,  7,  8,
                                                          9, 10, 11, 12, 13, 14, 15, 16};

const SecretBytes& cheapKey() {
    static const SecretBytes key = [] {
        SecretBytes k;
        FUZZ_CHECK(StrongFormat::DeriveKey(QStringLiteral("hasło"), kCheap, kSalt, k));
        return k;
    }();
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const QByteArray change = input.Part(8); // position (3 bytes), XOR value, cut length (3 bytes), flag
    const QByteArray bytes = input.Rest();

    // The bytes as a stored file: refused unless they are a notebook sealed with this key.
    StrongFormat::Header header;
    (void)StrongFormat::ReadHeader(bytes.constData(), size_t(bytes.size()), header);
    QByteArray stored = bytes;
    if (!StrongFormat::OpenWithKey(stored, cheapKey())) {
        FUZZ_CHECK(stored.isEmpty());
    }
    if (StrongFormat::ReadHeader(bytes.constData(), size_t(bytes.size()), header) &&
        header.params.memLimitKiB <= 64 && header.params.opsLimit <= 2) {
        QByteArray opened = bytes;
        if (!StrongFormat::Open(opened, QStringLiteral("hasło"))) {
            FUZZ_CHECK(opened.isEmpty());
        }
    }

    // The bytes as a notebook to seal.
    QByteArray sealed = bytes;
    FUZZ_CHECK(StrongFormat::SealWithKey(sealed, cheapKey(), kCheap, kSalt));
    FUZZ_CHECK(StrongFormat::IsStrong(sealed));
    QByteArray roundTrip = sealed;
    FUZZ_CHECK(StrongFormat::OpenWithKey(roundTrip, cheapKey()));
    FUZZ_CHECK(roundTrip == bytes);
    if (change.size() < 8) {
        return 0;
    }
    const auto number = [&](int at) {
        return (qsizetype(uchar(change[at])) << 16 | qsizetype(uchar(change[at + 1])) << 8 |
                uchar(change[at + 2]));
    };
    QByteArray damaged = sealed;
    if (change[7] & 1) {
        const qsizetype position = number(0) % damaged.size();
        const char flip = change[3] ? change[3] : char(1);
        damaged[position] = char(damaged[position] ^ flip);
    } else if (change[7] & 2) {
        damaged.truncate(number(4) % damaged.size());
    } else {
        damaged.append(change.first(4));
    }
    FUZZ_CHECK(!StrongFormat::OpenWithKey(damaged, cheapKey()));
    FUZZ_CHECK(damaged.isEmpty());
    return 0;
}
