/*
 * Loads libsodium on demand with double-checked locking. A lock-free acquire read of `loaded`
 * answers once loading is done. Otherwise the mutex is taken and the pointer checked again. The
 * library is then opened and each symbol resolved into a local table. After init succeeds, the
 * table is copied into a static and published with a release store, so a thread that sees the
 * pointer also sees the filled table. A failure publishes nothing, so the next call tries again.
 */
#include "core/secrets/SodiumLibrary.h"

#include <QByteArray>

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <type_traits>

namespace {

std::mutex loadMutex;
// Read and changed only while loadMutex is held.
const char* libraryFile = SodiumLibrary::kLibraryFile;
std::atomic<const SodiumLibrary::Functions*> loaded{nullptr};

} // namespace

namespace SodiumLibrary {

const Functions* Loaded() {
    return loaded.load(std::memory_order_acquire);
}

const Functions* Load(QString* error) {
    if (const Functions* s = Loaded()) {
        return s;
    }
    const std::lock_guard lock(loadMutex);
    // Another thread may have finished loading while this one waited for the mutex.
    if (const Functions* s = Loaded()) {
        return s;
    }
    const auto failed = [error](const char* reason) -> const Functions* {
        if (error) {
            *error = QStringLiteral("Nie udało się wczytać biblioteki %1: %2")
                         .arg(QString::fromLocal8Bit(libraryFile), QString::fromLocal8Bit(reason));
        }
        return nullptr;
    };
    void* library = dlopen(libraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        return failed(dlerror());
    }
    Functions table;
    QByteArray missing;
    const auto get = [library, &missing](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        // Only the first missing symbol is reported. Its name is used when dlerror gives no
        // message.
        if (!function && missing.isEmpty()) {
            const char* reason = dlerror();
            missing = reason ? QByteArray(reason) : QByteArray(name);
        }
    };
    get(table.init, "sodium_init");
    get(table.malloc, "sodium_malloc");
    get(table.free, "sodium_free");
    get(table.memcmp, "sodium_memcmp");
    get(table.random, "randombytes_buf");
    get(table.uniform, "randombytes_uniform");
    get(table.generichash, "crypto_generichash");
    get(table.pwhash, "crypto_pwhash");
    get(table.init_push, "crypto_secretstream_xchacha20poly1305_init_push");
    get(table.push, "crypto_secretstream_xchacha20poly1305_push");
    get(table.init_pull, "crypto_secretstream_xchacha20poly1305_init_pull");
    get(table.pull, "crypto_secretstream_xchacha20poly1305_pull");
    if (!missing.isEmpty()) {
        dlclose(library);
        return failed(missing.constData());
    }
    if (table.init() < 0) {
        return failed("sodium_init failed");
    }
    // The static has a fixed address for the life of the program, which SecretBytes relies on when
    // it frees through Loaded().
    static Functions s;
    s = table;
    loaded.store(&s, std::memory_order_release);
    return &s;
}

void SetLibraryFileForTests(const char* file) {
    // The mutex keeps the change from racing a load that is in progress.
    const std::lock_guard lock(loadMutex);
    libraryFile = file;
}

} // namespace SodiumLibrary
