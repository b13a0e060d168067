/*
 * Allocates, moves and frees blocks through the loaded library's sodium_malloc and sodium_free.
 * When the library cannot be loaded or the allocation fails, the object stays empty with size 0.
 * Utf8 encodes into a scratch block sized for the worst case, then copies the exact bytes into a
 * second block; the scratch block is wiped and freed on return.
 */
#include "core/secrets/SecretBytes.h"

#include "core/secrets/SodiumLibrary.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <utility>

SecretBytes::SecretBytes(std::size_t size) {
    if (const SodiumLibrary::Functions* lib = SodiumLibrary::Load()) {
        // Zero is raised to one byte, so SecretBytes(0) is still valid with size() 0. Utf8 of an
        // empty text ends this way.
        m_data = static_cast<unsigned char*>(lib->malloc(std::max<std::size_t>(size, 1)));
        m_size = m_data ? size : 0;
    }
}

void SecretBytes::release() {
    if (m_data) {
        // Only ever allocated by the loaded library, which stays loaded.
        SodiumLibrary::Loaded()->free(m_data); // wipes before it frees
        m_data = nullptr;
        m_size = 0;
    }
}

SecretBytes::~SecretBytes() {
    release();
}

// The source is left empty, so its destructor frees nothing.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    // Without this check, a self-move would free the block and then take back the pointer it had
    // just freed.
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

SecretBytes SecretBytes::Utf8(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // requiredSpace is only an upper bound. The real length is read from the end pointer that
    // appendToBuffer returns.
    SecretBytes scratch(std::size_t(encoder.requiredSpace(text.size())));
    if (!scratch.valid()) {
        return scratch;
    }
    char* begin = reinterpret_cast<char*>(scratch.data());
    const char* end = encoder.appendToBuffer(begin, text);
    SecretBytes exact(std::size_t(end - begin));
    if (exact.valid()) {
        std::memcpy(exact.data(), begin, exact.size());
    }
    return exact;
}
