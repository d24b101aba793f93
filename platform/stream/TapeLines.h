#pragma once

#include <ctime>
#include <string>
#include <string_view>

// The lines of the kept tape, without their line ends: a tape line is its text,
// its result and the running total, tab-separated, leading blanks left out; a line
// starting with "# " marks the start of a run (with its local date and time), a
// fresh page or a cleared tape. The tape file and the web page's storage keep the same.
namespace TapeLines {

std::string recorded(std::string_view tapeText, std::string_view result, std::string_view total);
std::string runStarted(std::time_t now);
std::string pageStarted(bool cleared);

} // namespace TapeLines

// The local date and time in ISO 8601, as 2026-12-22T14:03:09+01:00.
std::string isoLocalTime(const std::tm& local);
