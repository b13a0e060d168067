#pragma once

#include <QString>

#include <cstddef>

// A block of memory for secrets: allocated by sodium_malloc (guard pages, locked into memory where the
// system allows), wiped and freed when it goes. Invalid when the library cannot be loaded or the memory
// could not be had.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size);
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    bool valid() const { return m_data != nullptr; }
    unsigned char* data() { return m_data; }
    const unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

    // The text in UTF-8, straight into secret memory.
    static SecretBytes Utf8(const QString& text);

private:
    void release();

    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};
