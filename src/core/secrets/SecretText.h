#pragma once

#include "core/secrets/SecretBytes.h"

#include <QString>

#include <memory>

// A text kept for as long as it is needed (the open notebook's password) in locked memory
// (SecretBytes), wiped when it is replaced or goes. Where libsodium cannot be loaded it lives in ordinary
// memory, still wiped: a notebook in the legacy protected form opens without the library.
class SecretText {
public:
    SecretText() = default;
    ~SecretText();
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    void Assign(const QString& text);
    void Clear();
    bool IsEmpty() const { return m_length == 0; }
    // A copy for the one use that needs it (a key derivation, a save): let it go soon.
    QString Text() const;
    // Whether the text equals `other`, in time that depends only on the lengths.
    bool Equals(const QString& other) const;
    // Whether the text is in locked memory rather than the fallback.
    bool InLockedMemory() const { return m_locked.valid(); }

private:
    const char16_t* units() const;

    SecretBytes m_locked;
    std::unique_ptr<char16_t[]> m_plain;
    qsizetype m_length = 0;
};
