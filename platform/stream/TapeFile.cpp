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
    // reader; on a plain file it changes nothing. Read as well, for its last byte,
    // where the user may read it.
    constexpr int flags = O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | flags, fileMode);
    if (fd < 0 && errno == EACCES) {
        fd = ::open(path.c_str(), O_WRONLY | flags, fileMode);
    }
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
    TapeFile tape(fd);
    // A file that ends in the middle of a line (written by hand, or cut short by a
    // program that died outside our control) would have this run's first line glued
    // to its last.
    char last = '\n';
    tape.startsMidLine_ = status.st_size > 0 && pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n';
    return tape;
}

TapeFile::TapeFile(TapeFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), startsMidLine_(other.startsMidLine_), writeError_(other.writeError_),
      linesLost_(other.linesLost_)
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
    if (startsMidLine_) {
        line.insert(line.begin(), '\n');
    }
    // One write a line: with O_APPEND it lands whole at the end, and what the kernel
    // holds stays there if the program is killed the moment after. Only a full disk
    // or the file size limit writes less; the rest then fails with the reason.
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = write(fd_, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            writeError_ = written < 0 ? errno : EIO;
            ++linesLost_;
            cutOff(line.size() - rest.size());
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    startsMidLine_ = false;
}

void TapeFile::cutOff(std::size_t writtenBytes)
{
    if (writtenBytes == 0) {
        return;
    }
    // A torn line would read as a wrong total, and the next run would go on from it:
    // the file ends where the line began. Should that fail too, the write's error is
    // still the one to report.
    const off_t end = lseek(fd_, 0, SEEK_CUR);
    if (end >= static_cast<off_t>(writtenBytes)) {
        [[maybe_unused]] const int truncated = ftruncate(fd_, end - static_cast<off_t>(writtenBytes));
    }
}
