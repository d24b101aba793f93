#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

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

// Appends the page, a form feed before it when the file holds a page already.
// Missing directories are made 0700 and the file 0600; a link in the file's place
// is not followed, nor anything but a plain file written, and nothing earlier is
// ever truncated. False when the page could not be stored in full.
bool append(const std::filesystem::path& file, std::string_view page);

} // namespace PrintsFile
