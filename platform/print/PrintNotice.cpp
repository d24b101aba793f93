#include "PrintNotice.h"

#include "Console.h"
#include "PageText.h"
#include "PrintJob.h"
#include "Tone.h"
#include "UnprintedPages.h"

#include <poll.h>

namespace {

constexpr auto shortestNotice = std::chrono::milliseconds(1000);

int millisecondsUntil(PrintJob::Clock::time_point moment)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - PrintJob::Clock::now()).count();
    return static_cast<int>(std::max<decltype(left)>(0, left));
}

bool readable(int fd)
{
    pollfd watched{fd, POLLIN, 0};
    return poll(&watched, 1, 0) > 0;
}

// The display keeps the notice blinking and wakes for the job's news; a display
// that does not wait (the screen goes to a file at the end) leaves the wait to us.
void waitForNews(const PrintJob& job)
{
    const int fd = job.wakeFd();
    if (Console::pauseUntilReadable(fd, millisecondsUntil(job.deadline())) || readable(fd)) {
        return;
    }
    if (const int leftMs = millisecondsUntil(job.deadline()); leftMs > 0) {
        pollfd watched{fd, POLLIN, 0};
        static_cast<void>(poll(&watched, 1, leftMs));
    }
}

} // namespace

void printPageWithNotice()
{
    const auto noticeEnd = PrintJob::Clock::now() + shortestNotice;
    // The page is taken here, on the calculator's thread, with the notice on it.
    PrintJob job(pageText(Console::screen().shown()));
    while (!job.ended()) {
        waitForNews(job);
        job.advance();
    }
    if (job.lost()) {
        Tone::play(50, 7); // the fault tone: nothing went where it should
        UnprintedPages::note(job.printerTrouble(), job.printsFileTrouble());
    }
    if (const int leftMs = millisecondsUntil(noticeEnd); leftMs > 0) {
        Console::pause(leftMs);
    }
}
