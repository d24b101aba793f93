#include "TapeFile.h"

#include "TapeLines.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr mode_t fileMode = 0600;

// Why a path that did not open as a plain file for appending is refused.
std::string refusal(const std::string& path, int openErrno)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0) {
        if (S_ISLNK(status.st_mode)) {
            return "it is a symbolic link";
        }
        if (!S_ISREG(status.st_mode)) {
            return "it is not a regular file";
        }
    }
    return std::strerror(openErrno);
}

} // namespace

std::optional<TapeFile> TapeFile::open(const std::string& path, std::string& whyNot)
{
    // O_NONBLOCK: a FIFO in the file's place fails to open instead of waiting for a
    // reader; on a plain file it changes nothing.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, fileMode);
    if (fd < 0) {
        whyNot = refusal(path, errno);
        return std::nullopt;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        whyNot = "it is not a regular file";
        return std::nullopt;
    }
    return TapeFile(fd);
}

TapeFile::TapeFile(TapeFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), writeError_(other.writeError_), linesLost_(other.linesLost_)
{
}

TapeFile::~TapeFile()
{
    if (fd_ >= 0) {
        close(fd_);
    }
}

void TapeFile::runStarted(std::time_t now) { append(TapeLines::runStarted(now)); }

void TapeFile::lineRecorded(std::string_view tapeText, std::string_view result, std::string_view total)
{
    append(TapeLines::recorded(tapeText, result, total));
}

void TapeFile::pageStarted(bool cleared) { append(TapeLines::pageStarted(cleared)); }

void TapeFile::append(std::string line)
{
    if (writeError_ != 0) {
        ++linesLost_;
        return;
    }
    line += '\n';
    // One write a line: with O_APPEND it lands whole at the end, and what the kernel
    // holds stays there if the program is killed the moment after. Only a full disk
    // or file size limit writes less; the rest then fails with the reason.
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = write(fd_, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            writeError_ = written < 0 ? errno : EIO;
            ++linesLost_;
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}
