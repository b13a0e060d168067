#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken property is a finding: say which, then abort so libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);            \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// Splits a fuzz input into the pieces a target needs: short length-prefixed parts first, the rest last.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(reinterpret_cast<const char*>(data)), m_size(size) {}

    // A part of at most `maxLength` bytes whose length is given by the next input byte.
    QByteArray Part(size_t maxLength = 255) {
        if (m_pos >= m_size) {
            return {};
        }
        size_t length = static_cast<unsigned char>(m_data[m_pos++]);
        if (length > maxLength) {
            length %= maxLength + 1;
        }
        return Take(length);
    }
    QString TextPart(size_t maxLength = 255) { return QString::fromUtf8(Part(maxLength)); }
    bool Flag() { return m_pos < m_size && (static_cast<unsigned char>(m_data[m_pos++]) & 1) != 0; }
    QByteArray Rest() { return Take(m_size - m_pos); }

private:
    QByteArray Take(size_t length) {
        if (length > m_size - m_pos) {
            length = m_size - m_pos;
        }
        QByteArray part(m_data + m_pos, qsizetype(length));
        m_pos += length;
        return part;
    }

    const char* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
