/*
 * Runs the real calculator in an offscreen window and compares what the window shows, pixel for
 * pixel, with a picture the tests draw themselves from the console's page. A test first queues its
 * steps, then calls run(). Whenever the calculator wants a key and nothing typed is waiting, the
 * StepKeyboard runs the next step, so what one step pushes has been used up before the following
 * step looks. After the last step the input ends, and the calculator with it.
 */
#include "WindowFixture.h"

#include "Calculator.h"
#include "CalculatorState.h"
#include "Console.h"
#include "ScreenText.h"

#include <thread>

using namespace std::chrono_literals;
using Console::CursorShape;
using ReferenceFrame::Look;
using ReferenceFrame::samePicture;

namespace {

// Well inside each phase: the cursor's last 8 frames of 70 Hz (114 ms), the cells' 16.
constexpr auto cursorOff = 130ms;
// The cells are dark from 229 to 457 ms, and the cursor's third phase, on again, lasts from 229 to
// 343 ms; 300 ms lies in both.
constexpr auto blinkOff = 300ms; // the cursor is on again by then

class GoldenFrameTest : public WindowFixture {
protected:
    // The calculator in the window, its keys and looks from the steps, to its end.
    void run()
    {
        Console::attach(*display, steps(), false);
        CalculatorState state;
        try {
            // ProgramEnd is an ordinary way for the program to finish. It is caught so that a test
            // can go on after run(), as the printing test does.
            runCalculator(state);
        } catch (const Console::ProgramEnd&) {
        }
    }

    // The window shows the page in view, in both phases of the cursor's blink.
    void expectPageWithCursor(CursorShape shape)
    {
        const Console::Page& page = Console::screen().shown();
        EXPECT_TRUE(samePicture(picture(), expectedFrame(page, Look{shape, true, true}))) << "cursor on";
        // Blinking cells are still on at 130 ms, as they change only after 229, so the two looks
        // differ in the cursor alone.
        EXPECT_TRUE(samePicture(pictureAt(cursorOff), expectedFrame(page, Look{shape, false, true}))) << "cursor off";
    }

    StepKeyboard& steps()
    {
        // Made at the first call, because the display and keyboard do not exist until SetUp has
        // run. Later calls return the same object, so the test's steps and run() share one script.
        if (!steps_) {
            steps_ = std::make_unique<StepKeyboard>(*display, *keyboard);
        }
        return *steps_;
    }

private:
    std::unique_ptr<StepKeyboard> steps_;
};

TEST_F(GoldenFrameTest, StartUpScreenWithTheOverwriteCursor)
{
    steps().then([this] { expectPageWithCursor(CursorShape::underline); });
    run();
}

TEST_F(GoldenFrameTest, TapeOfCalculationsAndTheirTotal)
{
    steps().then([] {
             for (const char* line : {"12*3", "7/8", "100-1.5", "-4", "2e3+1"}) {
                 pushText(line);
                 pushKey(SDLK_RETURN);
             }
         })
        .then([this] { expectPageWithCursor(CursorShape::underline); });
    run();
}

TEST_F(GoldenFrameTest, HelpPage)
{
    steps().then([] {
             pushText(".");
             pushKey(SDLK_KP_ENTER);
         })
        .then([this] {
            // ASSERT leaves only this step, not the test: on the wrong page the picture is not
            // compared, and the calculator still runs to its end.
            ASSERT_EQ(Console::screen().shownPage, 1);
            expectPageWithCursor(CursorShape::underline);
        });
    run();
}

TEST_F(GoldenFrameTest, InsertModeShowsTheLowerHalfBlock)
{
    steps().then([] {
             // The two Lefts take the cursor back from the end of the line onto the +, so both
             // cursor shapes are also drawn over text.
             pushText("12+3");
             pushKey(SDLK_LEFT);
             pushKey(SDLK_LEFT);
             pushKey(SDLK_INSERT);
         })
        .then([this] { expectPageWithCursor(CursorShape::block); })
        .then([] { pushText("4"); }) // still insert mode: the block stays
        .then([this] { expectPageWithCursor(CursorShape::block); })
        .then([] { pushKey(SDLK_END); }) // End leaves insert mode
        .then([this] { expectPageWithCursor(CursorShape::underline); });
    run();
}

// The print command's notice blinks while the copy is made.
GoldenFrameTest* printing = nullptr;
// The print hook is a plain function and cannot capture the fixture, so this count and the pointer
// above are shared through the file.
int printingLooks = 0;

void lookWhilePrinting()
{
    Console::pause(0); // the notice drawn, as the program's own print does while it waits
    const Console::Page& page = Console::screen().shown();
    const int row = page.cursorRow - 1; // the notice's line has ended
    ASSERT_EQ(ScreenSupport::textAt(page, row, 12, 9), "Printing!");
    // Checked first, because without a blinking attribute the two phases would look alike and
    // prove nothing.
    ASSERT_TRUE(Console::blinks(page.cell(row, 12).attribute));
    EXPECT_TRUE(samePicture(printing->picture(), printing->expectedFrame(page, Look{CursorShape::hidden, true, true})))
        << "blink phase on";
    EXPECT_TRUE(samePicture(printing->pictureAt(blinkOff),
                            printing->expectedFrame(page, Look{CursorShape::hidden, true, false})))
        << "blink phase off";
    // A failed ASSERT above returns before this line, so a count of 1 shows that both pictures
    // were compared, and that the hook ran once.
    ++printingLooks;
}

TEST_F(GoldenFrameTest, PrintingNoticeInBothBlinkPhases)
{
    printing = this;
    printingLooks = 0;
    usePrintScreen(lookWhilePrinting);
    steps().then([] {
        pushText("/");
        pushKey(SDLK_RETURN);
    });
    run();
    // Takes the hook away again, since printing points to this fixture, which is gone after the
    // test.
    usePrintScreen(nullptr);
    EXPECT_EQ(printingLooks, 1);
}

TEST_F(GoldenFrameTest, ScalesByWholeStepsCentredOnBlack)
{
    struct Size {
        int width;
        int height;
        int scale;
    };
    steps().then([this] {
        const Console::Page& page = Console::screen().shown();
        const ReferenceFrame::Picture frame = expectedFrame(page, Look{CursorShape::underline, true, true});
        for (const Size size : {Size{1600, 900, 2}, Size{2200, 1250, 3}, Size{1439, 900, 1}, Size{720, 400, 1}}) {
            testSdl().SetWindowSize(display->window(), size.width, size.height);
            // The window has to take the resize event before its picture is compared. The blink
            // clock stands still meanwhile, so one expected frame serves for all the sizes.
            display->takeEvents();
            EXPECT_TRUE(samePicture(picture(), ReferenceFrame::scaled(frame, size.scale, size.width, size.height)))
                << size.width << "x" << size.height;
        }
    });
    run();
}

TEST_F(GoldenFrameTest, BellFromAnotherThreadFlashesTheScreenInThePalettesComplements)
{
    steps().then([this] {
        const Console::Page& page = Console::screen().shown();
        // Each of the palette's colours becomes its complement there (15 - i), and
        // nothing outside the palette shows.
        ReferenceFrame::Picture flashed = expectedFrame(page, Look{CursorShape::underline, true, true});
        for (std::uint32_t& pixel : flashed.pixels) {
            int number = 0;
            // Finds the colour's number from its pixel; 16 means no match and must stop the step,
            // as 15 - 16 is no colour. Number 1, for instance, becomes 14.
            while (number < 16 && ReferenceFrame::colour(number) != pixel) {
                ++number;
            }
            ASSERT_LT(number, 16) << "the tests' own frame has only the palette's colours";
            pixel = ReferenceFrame::colour(15 - number);
        }
        // Joined at once, so the bell has been rung before takeEvents runs on the test's own
        // thread.
        std::thread([this] { display->ringBell(); }).join();
        display->takeEvents();
        EXPECT_TRUE(samePicture(picture(), flashed));
        // Waits 20 ms longer than the flash, after which the usual colours must be back.
        display->pause(WindowDisplay::flashMs + 20);
        EXPECT_TRUE(samePicture(picture(), expectedFrame(page, Look{CursorShape::underline, true, true})));
    });
    run();
}

} // namespace
