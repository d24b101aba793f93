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
    std::vector<std::string> directories; // from the top down, each made if missing
    std::string file;
    std::string separatedText; // a form feed, then the page
};

PreparedPage prepare(const std::filesystem::path& file, std::string_view page);

// Appends the page whole or not at all: a write that falls short (a full disk, a
// file size limit) is cut back off. Appends of several programs at once each come
// whole, one after another (the file is locked for each), with a form feed before
// every page but the file's first. Missing directories are made 0700 and the file
// 0600; a link in the file's place is not followed, nor anything but a plain file
// written. Returns 0 once the page is stored, else the errno that kept it out.
// Async-signal-safe.
int store(const PreparedPage& page) noexcept;

// prepare and store; true once the page is stored.
bool append(const std::filesystem::path& file, std::string_view page);

} // namespace PrintsFile
