/*
 * Keeps a text as UTF-16 code units, in a SecretBytes block when one can be had and otherwise in a
 * heap array. units() picks whichever one holds the text, and m_length counts units in both cases.
 * Assign and the destructor both go through Clear, so the old text is wiped before it is replaced
 * and when the object goes.
 */
#include "core/secrets/SecretText.h"

#include <string.h>

#include <cstring>

SecretText::~SecretText() {
    Clear();
}

void SecretText::Clear() {
    // The locked block wipes itself when freed; the fallback is wiped here.
    m_locked = SecretBytes();
    if (m_plain) {
        // explicit_bzero is a wipe the compiler may not drop as a dead store before the free. Its
        // length matches the array allocated in Assign.
        explicit_bzero(m_plain.get(), std::size_t(m_length) * sizeof(char16_t));
        m_plain.reset();
    }
    m_length = 0;
}

void SecretText::Assign(const QString& text) {
    Clear();
    // Empty text keeps nothing, so units() is null. Text returns early, and Equals compares no
    // units when both lengths are 0.
    if (text.isEmpty()) {
        return;
    }
    const std::size_t bytes = std::size_t(text.size()) * sizeof(char16_t);
    SecretBytes locked(bytes);
    if (locked.valid()) {
        std::memcpy(locked.data(), text.utf16(), bytes);
        m_locked = std::move(locked);
    } else {
        m_plain = std::make_unique<char16_t[]>(std::size_t(text.size()));
        std::memcpy(m_plain.get(), text.utf16(), bytes);
    }
    m_length = text.size();
}

const char16_t* SecretText::units() const {
    return m_locked.valid() ? reinterpret_cast<const char16_t*>(m_locked.data()) : m_plain.get();
}

QString SecretText::Text() const {
    return m_length == 0 ? QString() : QString(reinterpret_cast<const QChar*>(units()), m_length);
}

bool SecretText::Equals(const QString& other) const {
    if (other.size() != m_length) {
        return false;
    }
    // Every unit is looked at whatever differs first.
    const char16_t* mine = units();
    const char16_t* theirs = reinterpret_cast<const char16_t*>(other.utf16());
    char16_t difference = 0;
    for (qsizetype i = 0; i < m_length; ++i) {
        // Each difference stays set in the OR. For example, 'a' (0x61) against 'b' (0x62) leaves
        // 0x03, so one differing unit makes the result false.
        difference |= char16_t(mine[i] ^ theirs[i]);
    }
    return difference == 0;
}
