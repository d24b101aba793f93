#include "Console.h"
#include "FaultOf.h"
#include "NumberOutput.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The field goes on the console where it stands, as its text would: from the cursor,
// wrapping at the row's end, then a line end. A refused picture writes nothing.
TEST(FieldTest, WritesTheFieldAtTheCursorAsItsTextWouldBe)
{
    const std::string texts[]{"abc", "12345678901234567890", ""};
    for (const std::size_t width : {2U, 11U, 40U, 100U}) {
        const std::string picture = "\\" + std::string(width - 2, ' ') + "\\";
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::to_string(width) + " for '" + text + "'");
            const auto written = [&](auto&& write) {
                Console::reset();
                Console::moveTo(3, 75);
                write();
                return Console::screen();
            };
            const Console::Screen field = written([&] { NumberText::formatField(picture, text); });
            const Console::Screen asText = written([&] {
                Console::writeCharacters(NumberText::fieldText(picture, text));
                Console::endLine();
            });
            EXPECT_TRUE(field == asText);
        }
    }
    Console::reset();
    const Console::Screen before = Console::screen();
    EXPECT_EQ(faultOf([] { NumberText::formatField("##.#", "abc"); }), FaultKind::typeMismatch);
    EXPECT_TRUE(Console::screen() == before);
    Console::reset();
}

} // namespace
