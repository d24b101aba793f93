#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the pages go that no printer took: $XDG_STATE_HOME/tallyrex/prints.txt,
// else ~/.local/state/tallyrex/prints.txt, the pages one after another with a
// form feed between two.
namespace PrintsFile {

// From the environment's values (null: not set). A value that is not an absolute
// path counts as not set; none: there is no home either.
std::optional<std::filesystem::path> location(const char* xdgStateHome, const char* home);

// The same from this process's environment, with the password entry's home when
// HOME is not set.
std::optional<std::filesystem::path> location();

// A page made ready to be appended, so that appending it takes system calls alone
// and can be done in a signal handler.
struct PreparedPage {
    std::vector<std::string> directories; // the file's directory, a name a step from the root down
    std::string directory;                // the same as one path, for messages
    std::string file;                     // the whole path
    std::string fileName;
    std::string separatedText; // a form feed, then the page
};

PreparedPage prepare(const std::filesystem::path& file, std::string_view page);

// What store() returns when the file's own directory is a link, or is not the
// user's with no access for anyone else.
inline constexpr int notPrivateDirectory = -1;

// Appends the page whole or not at all: a write that falls short (a full disk, a
// file size limit) is cut back off. Appends of several programs at once each come
// whole, one after another (the file is locked for each), with a form feed before
// every page but the file's first. Missing directories are made with mode 0700 and
// the file with 0600. The directories on the way are the user's to choose and are
// followed where they are links, but those made here and the file's own directory
// (the program's state directory) are not: that one must be the user's own and
// closed to everyone else. A link in the file's place is not followed, nor anything
// but a plain file written. Returns 0 once the page is stored, else the errno that
// kept it out, or notPrivateDirectory. Async-signal-safe.
int store(const PreparedPage& page) noexcept;

// Why store() did not take the page, in words, with the path concerned.
std::string trouble(const PreparedPage& page, int error);

// prepare and store; true once the page is stored.
bool append(const std::filesystem::path& file, std::string_view page);

} // namespace PrintsFile
