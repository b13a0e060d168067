#pragma once

#include <QString>

#include <sodium.h>

// libsodium, which does the strong form's cryptography, draws generated passwords and keeps secrets in
// locked memory, is loaded at its first use rather than at every start of the program: its headers only,
// and dlopen. Every user goes through this one loader.
namespace SodiumLibrary {

inline constexpr char kLibraryFile[] = "libsodium.so.23";

// The functions the program uses, from the loaded and initialised library.
struct Functions {
    decltype(&sodium_init) init = nullptr;
    decltype(&sodium_malloc) malloc = nullptr;
    decltype(&sodium_free) free = nullptr;
    decltype(&sodium_memcmp) memcmp = nullptr;
    decltype(&randombytes_buf) random = nullptr;
    decltype(&randombytes_uniform) uniform = nullptr;
    decltype(&crypto_generichash) generichash = nullptr;
    decltype(&crypto_pwhash) pwhash = nullptr;
    decltype(&crypto_secretstream_xchacha20poly1305_init_push) init_push = nullptr;
    decltype(&crypto_secretstream_xchacha20poly1305_push) push = nullptr;
    decltype(&crypto_secretstream_xchacha20poly1305_init_pull) init_pull = nullptr;
    decltype(&crypto_secretstream_xchacha20poly1305_pull) pull = nullptr;
};

// The library, loaded once (from any thread), or null with a message naming the library and the loader's
// reason in `error`. A failure is not kept: the next call tries again (it may have been installed since).
const Functions* Load(QString* error = nullptr);
// The library once Load has succeeded, else null; never loads.
const Functions* Loaded();
inline bool Ready(QString* error = nullptr) {
    return Load(error) != nullptr;
}
// For tests: the file the loader opens instead of kLibraryFile (a name that does not exist shows the
// failure). Only before the library has been loaded; the string must outlive every later use.
void SetLibraryFileForTests(const char* file);

} // namespace SodiumLibrary
