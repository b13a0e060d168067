// A library of the right name that lacks libsodium's functions but the first: the strong form's loader
// must refuse it and name what is missing.
extern "C" __attribute__((visibility("default"))) int sodium_init() {
    return 0;
}
