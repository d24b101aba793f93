#include "PageText.h"
#include "StreamDevices.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using Console::KeyName;

void put(Console::Page& page, int row, int column, std::string_view bytes)
{
    for (const char byte : bytes) {
        page.cell(row, column++).character = static_cast<std::uint8_t>(byte);
    }
}

std::string lines(std::initializer_list<std::string_view> rows)
{
    std::string text;
    for (const std::string_view row : rows) {
        text += row;
        text += '\n';
    }
    return text;
}

TEST(PageText, IsTwentyFiveUtf8LinesWithoutTrailingBlanks)
{
    Console::Page page;
    put(page, 1, 14, "\xf1 Tallyrex \xf1  VER. 1.23  ");
    put(page, 3, 40, "MeM: \xaf           ");
    put(page, 5, 68, std::string(13, '\xc4'));
    put(page, 7, 1, std::string_view("a\0b\0", 4)); // NUL cells show as blanks
    put(page, 25, 80, "z");
    const std::string rule = "\xe2\x94\x80";
    std::string rules;
    for (int i = 0; i < 13; ++i) {
        rules += rule;
    }
    EXPECT_EQ(pageText(page), lines({"             \xc2\xb1 Tallyrex \xc2\xb1  VER. 1.23",
                                     "",
                                     "                                       MeM: \xc2\xbb",
                                     "",
                                     std::string(67, ' ') + rules,
                                     "",
                                     "a b",
                                     "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                     std::string(79, ' ') + "z"}));
}

class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe(ends_), 0); }
    ~Pipe()
    {
        closeReadEnd();
        closeWriteEnd();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readEnd() const { return ends_[0]; }
    int writeEnd() const { return ends_[1]; }
    void closeReadEnd() { closeEnd(ends_[0]); }
    void closeWriteEnd() { closeEnd(ends_[1]); }

    void writeAll(std::string_view bytes) const
    {
        ASSERT_EQ(write(writeEnd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    std::string readAll() const
    {
        std::string text;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = read(readEnd(), buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

private:
    static void closeEnd(int& end)
    {
        if (end >= 0) {
            close(end);
            end = -1;
        }
    }

    int ends_[2] = {-1, -1};
};

TEST(StreamKeyboard, DecodesTheInputThenReportsItsEndForEver)
{
    Pipe input;
    input.writeAll("1\r\n\x1b[D\x1b");
    input.closeWriteEnd();
    StreamKeyboard keyboard(input.readEnd());
    EXPECT_EQ(keyboard.nextKey(), Console::characterKey('1'));
    EXPECT_EQ(keyboard.nextKey(), Console::namedKey(KeyName::enter));
    EXPECT_EQ(keyboard.nextKey(), Console::namedKey(KeyName::left));
    EXPECT_EQ(keyboard.nextKey(), Console::namedKey(KeyName::esc));
    EXPECT_EQ(keyboard.nextKey(), Console::namedKey(KeyName::endOfInput));
    EXPECT_EQ(keyboard.nextKey(), Console::namedKey(KeyName::endOfInput));
}

TEST(StreamDisplay, WritesThePageShownAtTheLastRefreshOnce)
{
    Pipe output;
    {
        StreamDisplay display(output.writeEnd());
        Console::Screen screen;
        put(screen.pages[0], 1, 1, "page 0");
        put(screen.pages[1], 1, 1, "page 1");
        display.refresh(screen);
        screen.shownPage = 1;
        display.refresh(screen);
        put(screen.pages[1], 2, 1, "not refreshed");
        display.restore();
        display.restore();
    }
    output.closeWriteEnd();
    EXPECT_EQ(output.readAll(), "page 1\n" + std::string(24, '\n'));
}

TEST(StreamDisplay, WritesNothingWhenNothingWasShown)
{
    Pipe output;
    {
        StreamDisplay display(output.writeEnd());
        display.restore();
    }
    output.closeWriteEnd();
    EXPECT_EQ(output.readAll(), "");
}

} // namespace
