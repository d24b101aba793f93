// Preloaded (LD_PRELOAD) into the program by the tests that need a library to be
// missing: dlopen of the name in TALLYREX_TEST_MISSING_LIBRARY fails, as it does
// where the library is not installed.
#include <bit>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

extern "C" void* dlopen(const char* file, int mode)
{
    using Open = void* (*)(const char*, int);
    static const Open realOpen = std::bit_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    const char* missing = std::getenv("TALLYREX_TEST_MISSING_LIBRARY");
    if (file != nullptr && missing != nullptr && std::strcmp(file, missing) == 0) {
        return nullptr;
    }
    return realOpen(file, mode);
}
