#include "TapeListener.h"

#include "NumberText.h"

namespace {

TapeListener* tapeListener = nullptr;

} // namespace

void useTapeListener(TapeListener* listener) { tapeListener = listener; }

void tellTapeOfPage(const CalculatorState& c)
{
    // The first drawing, before any row was given out, starts the run and no page.
    if (tapeListener != nullptr && c.calcRow != 0) {
        tapeListener->pageStarted(c.inputLine == "0");
    }
}

void tellTapeOfLine(const CalculatorState& c)
{
    if (tapeListener != nullptr) {
        tapeListener->lineRecorded(c.inputLine, NumberText::pictureText(resultPicture, c.result),
                                   NumberText::pictureText(resultPicture, c.runningTotal));
    }
}
