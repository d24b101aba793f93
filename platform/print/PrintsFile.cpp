#include "PrintsFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrintsFile {

namespace {

constexpr mode_t directoryMode = 0700;
constexpr mode_t fileMode = 0600;

// Another program appends in well under a millisecond; one stopped while it holds
// the lock must not hold up this page for ever, so past this it is appended anyway.
constexpr int lockAttempts = 200;
constexpr long lockRetryNs = 10'000'000;

std::optional<std::filesystem::path> absolute(const char* value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    std::filesystem::path path(value);
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    return path;
}

void lock(int fd) noexcept
{
    const timespec retry{0, lockRetryNs};
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) {
            return;
        }
        nanosleep(&retry, nullptr);
    }
}

// 0 once every byte is written, else the errno.
int writeAll(int fd, const char* bytes, std::size_t length) noexcept
{
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return errno;
        }
        if (written == 0) {
            return ENOSPC;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return 0;
}

int appendTo(int fd, const PreparedPage& page) noexcept
{
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        return errno;
    }
    if (!S_ISREG(status.st_mode)) {
        return EINVAL;
    }
    // The size decides the form feed, so it is read under the lock.
    lock(fd);
    if (fstat(fd, &status) != 0) {
        return errno;
    }
    const std::size_t skipped = status.st_size == 0 ? 1 : 0;
    const int error =
        writeAll(fd, page.separatedText.data() + skipped, page.separatedText.size() - skipped);
    if (error != 0) {
        // A torn page would run into the next one; the file keeps what it held. Should
        // even that fail, the page's error is still the one to report.
        [[maybe_unused]] const int truncated = ftruncate(fd, status.st_size);
    }
    return error;
}

// The directory as an O_PATH descriptor, made where it is missing, each step from
// the root down. A step that exists is followed as the user has it (a home that is
// a link), but one made here is opened without following, so that a link put in its
// place meanwhile is refused, and so is the last, the program's own: it must be the
// user's and closed to others. 0, or the errno or notPrivateDirectory.
int openOwnDirectory(const PreparedPage& page, int& directory) noexcept
{
    constexpr int pathFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    int at = open("/", pathFlags);
    if (at < 0) {
        return errno;
    }
    const std::size_t steps = page.directories.size();
    for (std::size_t step = 0; step < steps; ++step) {
        const char* name = page.directories[step].c_str();
        const bool own = step + 1 == steps;
        int next = openat(at, name, pathFlags | (own ? O_NOFOLLOW : 0));
        if (next < 0 && errno == ENOENT) {
            // Made 0700 whatever the umask allows more.
            if (mkdirat(at, name, directoryMode) != 0 && errno != EEXIST) {
                const int error = errno;
                close(at);
                return error;
            }
            next = openat(at, name, pathFlags | O_NOFOLLOW);
        }
        const int openErrno = errno;
        close(at);
        if (next < 0) {
            // O_PATH with O_NOFOLLOW takes a link itself, which is no directory.
            return own && openErrno == ENOTDIR ? notPrivateDirectory : openErrno;
        }
        at = next;
    }
    struct stat status {};
    if (fstat(at, &status) != 0) {
        const int error = errno;
        close(at);
        return error;
    }
    if (steps > 0 && (status.st_uid != geteuid() || (status.st_mode & 077) != 0)) {
        close(at);
        return notPrivateDirectory;
    }
    directory = at;
    return 0;
}

} // namespace

std::optional<std::filesystem::path> location(const char* xdgStateHome, const char* home)
{
    if (const auto state = absolute(xdgStateHome)) {
        return *state / "tallyrex" / "prints.txt";
    }
    if (const auto homeDirectory = absolute(home)) {
        return *homeDirectory / ".local" / "state" / "tallyrex" / "prints.txt";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> location()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr) {
        if (const passwd* entry = getpwuid(getuid())) {
            home = entry->pw_dir;
        }
    }
    return location(std::getenv("XDG_STATE_HOME"), home);
}

PreparedPage prepare(const std::filesystem::path& file, std::string_view page)
{
    PreparedPage prepared;
    for (const std::filesystem::path& part : file.parent_path().relative_path()) {
        prepared.directories.push_back(part.string());
    }
    prepared.directory = file.parent_path().string();
    prepared.file = file.string();
    prepared.fileName = file.filename().string();
    prepared.separatedText = "\f";
    prepared.separatedText += page;
    return prepared;
}

int store(const PreparedPage& page) noexcept
{
    int directory = -1;
    const int error = openOwnDirectory(page, directory);
    if (error != 0) {
        return error;
    }
    // O_NONBLOCK: a FIFO put in the file's place fails to open instead of waiting
    // for a reader; on a plain file it changes nothing.
    const int fd = openat(directory, page.fileName.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, fileMode);
    const int openErrno = errno;
    close(directory);
    if (fd < 0) {
        return openErrno;
    }
    const int appendError = appendTo(fd, page);
    if (close(fd) != 0 && appendError == 0) {
        return errno;
    }
    return appendError;
}

std::string trouble(const PreparedPage& page, int error)
{
    if (error == notPrivateDirectory) {
        struct stat status {};
        if (lstat(page.directory.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            return page.directory + ": it is a symbolic link";
        }
        return page.directory + ": it is not a directory of the user's own, closed to others (mode 0700)";
    }
    return page.file + ": " + std::strerror(error);
}

bool append(const std::filesystem::path& file, std::string_view page) { return store(prepare(file, page)) == 0; }

} // namespace PrintsFile
