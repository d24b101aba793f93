// Preloaded (LD_PRELOAD) into the program by the tests of a disk that fills up in the
// middle of a write: with TALLYREX_TEST_SHORT_WRITE=N, the Nth write to a regular
// file writes only the first half of its bytes, and every later write to a regular
// file fails with ENOSPC, as the kernel answers on a full disk.
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void* bytes, size_t count)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write realWrite = std::bit_cast<Write>(dlsym(RTLD_NEXT, "write"));
    static const long shortOne = [] {
        const char* value = std::getenv("TALLYREX_TEST_SHORT_WRITE");
        return value != nullptr ? std::atol(value) : 0L;
    }();
    static std::atomic<long> fileWrites{0};
    struct stat status {};
    if (shortOne <= 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return realWrite(fd, bytes, count);
    }
    const long number = ++fileWrites;
    if (number < shortOne) {
        return realWrite(fd, bytes, count);
    }
    if (number == shortOne && count > 1) {
        return realWrite(fd, bytes, count / 2);
    }
    errno = ENOSPC;
    return -1;
}
