// The program with only one of its ends on a terminal, or on a terminal that cannot
// show the screen: nothing is drawn while it runs, and the page in view comes out at
// the end as the pipes have it.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ProgramRun::endedNormally;
using ProgramSession::Session;
using OnTerminal = ProgramSession::Session::OnTerminal;

std::string withoutCarriageReturns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

// A terminal line as a user sees it: its characters and, for each, the 24-bit colours
// the SGR before it set.
struct ColouredText {
    std::string text;
    std::vector<std::uint32_t> foregrounds; // one a byte of `text`
    std::vector<std::uint32_t> backgrounds;
};

constexpr std::uint32_t unset = 0xFFFFFFFF;

// Only SGR (reset, and 38;2 / 48;2 colours) and xterm's "ESC ( B" (the ASCII set) are
// expected; anything else is an error of the test's input.
testing::AssertionResult readColours(const std::string& bytes, ColouredText& read)
{
    std::uint32_t foreground = unset;
    std::uint32_t background = unset;
    static const std::regex sgr(R"(^\x1b\[([0-9;]*)m)");
    for (std::size_t i = 0; i < bytes.size();) {
        if (bytes.compare(i, 3, "\x1b(B") == 0) {
            i += 3;
            continue;
        }
        if (bytes[i] != '\x1b') {
            read.text += bytes[i];
            read.foregrounds.push_back(foreground);
            read.backgrounds.push_back(background);
            ++i;
            continue;
        }
        std::smatch match;
        const std::string rest = bytes.substr(i, 40);
        if (!std::regex_search(rest, match, sgr)) {
            return testing::AssertionFailure() << "an escape sequence other than SGR: " << rest.substr(1, 10);
        }
        std::vector<int> numbers;
        std::string parameters = match[1].str() + ";";
        for (std::size_t start = 0, end = 0; (end = parameters.find(';', start)) != std::string::npos; start = end + 1) {
            numbers.push_back(end > start ? std::stoi(parameters.substr(start, end - start)) : 0);
        }
        for (std::size_t n = 0; n < numbers.size(); ++n) {
            if (numbers[n] == 0) {
                foreground = background = unset;
            } else if ((numbers[n] == 38 || numbers[n] == 48) && n + 4 < numbers.size() && numbers[n + 1] == 2) {
                const auto rgb = static_cast<std::uint32_t>(numbers[n + 2] << 16 | numbers[n + 3] << 8 | numbers[n + 4]);
                (numbers[n] == 38 ? foreground : background) = rgb;
                n += 4;
            }
        }
        i += static_cast<std::size_t>(match.length(0));
    }
    return testing::AssertionSuccess();
}

// printf '12*3\n5\n' | tallyrex, at a terminal: the page on the terminal's normal
// screen, in the colours it was drawn in.
TEST(TerminalEnds, PipedInputToATerminalWritesThePageInColours)
{
    Session session;
    session.environment = {{"SDL_AUDIODRIVER", "dummy"}, {"COLORTERM", "truecolor"}, {"LC_ALL", "C.UTF-8"}};
    session.input = {{0ms, "12*3\n5\n"}};
    session.onTerminal = OnTerminal::outputOnly;
    const auto result = ProgramSession::runOnTerminal(session);
    ASSERT_TRUE(endedNormally(result));
    ColouredText shown;
    ASSERT_TRUE(readColours(withoutCarriageReturns(result.output), shown));
    const auto piped = ProgramRun::run({}, "12*3\n5\n");
    EXPECT_EQ(shown.text, piped.output);

    const auto colourAt = [&shown](const std::string& text) {
        const std::size_t at = shown.text.find(text);
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? std::pair{unset, unset} : std::pair{shown.foregrounds[at], shown.backgrounds[at]};
    };
    EXPECT_EQ(colourAt("Tallyrex"), (std::pair<std::uint32_t, std::uint32_t>{0xFFFF55, 0x000000})); // yellow
    EXPECT_EQ(colourAt("Calculation:"), (std::pair<std::uint32_t, std::uint32_t>{0x00AA00, 0x000000}));
    EXPECT_EQ(colourAt("36.00000"), (std::pair<std::uint32_t, std::uint32_t>{0xAA0000, 0x000000})); // red
    EXPECT_EQ(colourAt("Prev. Input"), (std::pair<std::uint32_t, std::uint32_t>{0x555555, 0x000000}));
    // Each line ends in the terminal's own colours, so that a scroll paints no colour.
    for (const std::string& line : ProgramRun::lines(withoutCarriageReturns(result.output))) {
        if (line.find('\x1b') != std::string::npos) {
            EXPECT_TRUE(line.ends_with("\x1b(B\x1b[m")) << line;
        }
    }
}

// tallyrex > file at a terminal: the keys are read in raw mode, so the kernel's line
// handling takes none of them (Ctrl+\ would be SIGQUIT, Ctrl+C SIGINT), and nothing
// shows on the terminal, not even an echo.
TEST(TerminalEnds, KeysFromATerminalWithTheOutputToAPipe)
{
    // 12*3; then 45, Left (Ctrl+]), Left, Right (Ctrl+\), 9: 49; then 6 and Ctrl+C.
    const std::string keys = "12*3\r45\x1d\x1d\x1c" "9\r6\x03";
    Session session;
    session.environment = {{"SDL_AUDIODRIVER", "dummy"}};
    session.input = {{0ms, keys}};
    session.onTerminal = OnTerminal::inputOnly;
    session.typeOnceRaw = true;
    const auto result = ProgramSession::runOnTerminal(session);
    // The terminal's bytes are the errors here: none at all.
    ASSERT_TRUE(endedNormally(result));
    const auto piped = ProgramRun::run({}, keys);
    EXPECT_EQ(result.output, piped.output);
    EXPECT_NE(result.output.find("49+"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Next Calculation:6*Break*"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Hit any key"), std::string::npos);
}

// TERM=dumb cannot move its cursor: the run is as with the output to a file.
TEST(TerminalEnds, ADumbTerminalGetsThePageAsText)
{
    Session session;
    session.environment = {{"SDL_AUDIODRIVER", "dummy"}, {"TERM", "dumb"}, {"LC_ALL", "C.UTF-8"}};
    session.input = {{0ms, "12*3\r5\r\r\r"}};
    session.typeOnceRaw = true;
    const auto result = ProgramSession::runOnTerminal(session);
    ASSERT_TRUE(endedNormally(result));
    const auto piped = ProgramRun::run({}, "12*3\r5\r\r\r");
    EXPECT_EQ(withoutCarriageReturns(result.output), piped.output);
    EXPECT_NE(piped.output.find("41.00000"), std::string::npos) << piped.output;
}

} // namespace
