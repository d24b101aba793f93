#include "PrintsFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace PrintsFile {

namespace {

constexpr mode_t directoryMode = 0700;
constexpr mode_t fileMode = 0600;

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

// Each missing directory from the top down, made 0700 whatever the umask allows more.
bool makeDirectories(const std::filesystem::path& directory)
{
    std::filesystem::path made;
    for (const std::filesystem::path& part : directory) {
        made /= part;
        if (mkdir(made.c_str(), directoryMode) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat status {};
    return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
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

bool append(const std::filesystem::path& file, std::string_view page)
{
    if (!makeDirectories(file.parent_path())) {
        return false;
    }
    // O_NONBLOCK: a FIFO put in the file's place fails to open instead of waiting
    // for a reader; on a plain file it changes nothing.
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, fileMode);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    bool stored = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (stored) {
        std::string text = status.st_size > 0 ? "\f" : "";
        text += page;
        stored = writeAll(fd, text);
    }
    return close(fd) == 0 && stored;
}

} // namespace PrintsFile
