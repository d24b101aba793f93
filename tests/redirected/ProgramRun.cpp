/*
 * Runs the program once on given arguments and input, and builds the screens its output is
 * compared with. mainScreen fills in the fixed rows around a test's own and passes them to screen,
 * which lays them out as text; lines goes the other way and cuts an output into rows.
 */
#include "ProgramRun.h"

namespace ProgramRun {

Result run(const std::vector<std::string>& arguments, std::string_view input, Options options)
{
    ProgramSession::Session session;
    session.arguments = arguments;
    // The sessions' tones are not what these tests hear: they stay out of the speakers.
    session.environment = {{"SDL_AUDIODRIVER", "dummy"}};
    session.input = {{ProgramSession::Milliseconds(0), std::string(input)}};
    session.outputReaderGone = options.outputReaderGone;
    return ProgramSession::run(session);
}

std::string screen(const std::map<int, std::string>& rows)
{
    std::string text;
    // A row number outside 1 to 25 is left out without notice.
    for (int row = 1; row <= 25; ++row) {
        if (const auto found = rows.find(row); found != rows.end()) {
            text += found->second;
        }
        text += '\n';
    }
    return text;
}

std::string mainScreen(std::map<int, std::string> rows)
{
    // Ruler:                 1         2         3         4         5         6         7         8
    //               12345678901234567890123456789012345678901234567890123456789012345678901234567890
    rows.try_emplace(1, "             ± Tallyrex ±  VER. 1.23");
    // try_emplace leaves a row alone that the caller has given, so a test can replace the fixed
    // ones.
    rows.try_emplace(3, "                                       MeM: »                      Prev. Input");
    rows.try_emplace(23, "   . = Help:  0 =(clear)  XXX. = add to MeM  XXX(-+/*). = > MeM  - = Clear MeM");
    return screen(rows);
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> split;
    std::size_t start = 0;
    while (start < text.size()) {
        // A line end closes a line and opens none: "a\n\nb\n" gives "a", "" and "b", and a full
        // screen gives 25 entries, not 26.
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            split.push_back(text.substr(start));
            break;
        }
        split.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return split;
}

} // namespace ProgramRun
