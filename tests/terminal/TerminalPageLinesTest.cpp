// The page written in its colours on a terminal's normal screen, at the end of a run
// with piped input: the plain text's lines with each cell's SGR.
#include "PageText.h"
#include "ScreenText.h"
#include "TerminalRenderer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

using Console::attributeFor;

using ScreenSupport::writeCells;

TerminalCapabilities capabilitiesWith(ColorMode mode)
{
    TerminalCapabilities capabilities;
    capabilities.colorMode = mode;
    capabilities.resetAttributes = "<sgr0>";
    return capabilities;
}

std::string withoutSgr(const std::string& text)
{
    return std::regex_replace(std::regex_replace(text, std::regex("\x1b\\[[0-9;]*m"), ""), std::regex("<sgr0>"), "");
}

Console::Page samplePage()
{
    Console::Page page;
    writeCells(page, 1, 14, "\xf1 Tallyrex \xf1", attributeFor(14, 0));
    writeCells(page, 5, 17, "Calculation: ", attributeFor(2, 0));
    writeCells(page, 5, 46, "  36.00000", attributeFor(4, 0));
    writeCells(page, 19, 12, "Next Calculation: ", attributeFor(15, 12)); // white on red, to its last blank
    writeCells(page, 20, 4, "Printing!", attributeFor(21, 0));            // blinking magenta
    writeCells(page, 21, 70, "          ", attributeFor(7, 4));            // blanks on blue end the row
    return page;
}

TEST(TerminalPageLines, AreThePlainTextInTheCellsColours)
{
    const Console::Page page = samplePage();
    for (const ColorMode mode : {ColorMode::trueColor, ColorMode::sixteen, ColorMode::eight, ColorMode::monochrome}) {
        EXPECT_EQ(withoutSgr(renderPageLines(page, capabilitiesWith(mode))), pageText(page));
    }
    const std::string lines = renderPageLines(page, capabilitiesWith(ColorMode::sixteen));
    // Each line starts from the reset pen; a blank sets only the background.
    EXPECT_NE(lines.find("\x1b[0;37;40m" + std::string(13, ' ') + "\x1b[93m\xc2\xb1 Tallyrex \xc2\xb1<sgr0>\n"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find(" \x1b[32mCalculation: "), std::string::npos) << lines;
    EXPECT_NE(lines.find(" \x1b[31m36.00000<sgr0>\n"), std::string::npos) << lines;
    // The prompt's last cell is a blank: left out, as in the text. Blinking shows steadily.
    EXPECT_NE(lines.find(" \x1b[97;41mNext Calculation:<sgr0>\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" \x1b[35mPrinting!<sgr0>\n"), std::string::npos) << lines;
}

TEST(TerminalPageLines, EveryLineEndsInTheTerminalsOwnColours)
{
    const std::string lines = renderPageLines(samplePage(), capabilitiesWith(ColorMode::trueColor));
    std::size_t start = 0;
    for (int row = 1; row <= Console::rowCount; ++row) {
        const std::size_t end = lines.find('\n', start);
        ASSERT_NE(end, std::string::npos) << row;
        const std::string line = lines.substr(start, end - start);
        EXPECT_TRUE(line.empty() || line.ends_with("<sgr0>")) << row << ": " << line;
        start = end + 1;
    }
    EXPECT_EQ(start, lines.size());
}

} // namespace
