/*
 * Builds the text of each kind of tape line, and the ISO 8601 time that marks the start of a run.
 * Nothing here touches a file, and the callers add the line ends.
 */
#include "TapeLines.h"

#include <cstdio>

namespace {

std::string_view withoutLeadingBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    // Text of blanks alone gives an empty field; substr(npos) would throw.
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

} // namespace

namespace TapeLines {

std::string recorded(std::string_view tapeText, std::string_view result, std::string_view total)
{
    std::string line(withoutLeadingBlanks(tapeText));
    // Both tabs are written even around empty fields, so the columns keep their places.
    line += '\t';
    line += withoutLeadingBlanks(result);
    line += '\t';
    line += withoutLeadingBlanks(total);
    return line;
}

std::string runStarted(std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    return "# " + isoLocalTime(local);
}

std::string pageStarted(bool cleared) { return cleared ? "# tape cleared" : "# fresh page"; }

} // namespace TapeLines

std::string isoLocalTime(const std::tm& local)
{
    char text[32];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    // The sign is printed separately: a tm_gmtoff of -12600 gives -210 minutes, then 210, and so
    // "-03:30".
    const long absoluteMinutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    std::string iso(text, length);
    char offset[8];
    length = static_cast<std::size_t>(std::snprintf(offset, sizeof offset, "%c%02ld:%02ld", offsetMinutes < 0 ? '-' : '+',
                                                    absoluteMinutes / 60, absoluteMinutes % 60));
    iso.append(offset, length);
    return iso;
}
