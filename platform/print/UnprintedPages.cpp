/*
 * Counts the pages that were lost for good and reports them in one message as the process exits.
 * The first note() registers tell() with atexit, and later calls only update the tally that tell()
 * and any() read.
 */
#include "UnprintedPages.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace UnprintedPages {

namespace {

struct Tally {
    int pages = 0;
    std::string printerTrouble;
    std::string printsFileTrouble;
};

Tally& tally()
{
    static Tally pages;
    return pages;
}

// After main has returned: the terminal is the user's again by then.
void tell()
{
    const Tally& lost = tally();
    std::string text = "tallyrex: " + std::to_string(lost.pages) + (lost.pages == 1 ? " page was" : " pages were") +
                       " not printed (" + lost.printerTrouble + ") nor kept in the prints file (" +
                       lost.printsFileTrouble + ")\n";
    for (const char* rest = text.data(); rest < text.data() + text.size();) {
        const ssize_t written = write(STDERR_FILENO, rest, static_cast<std::size_t>(text.data() + text.size() - rest));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        rest += written;
    }
}

} // namespace

void note(const std::string& printerTrouble, const std::string& printsFileTrouble)
{
    // Taken before atexit: exit undoes things in reverse order, so the tally, constructed first,
    // still holds its strings when tell runs.
    Tally& lost = tally();
    if (lost.pages == 0) {
        static_cast<void>(std::atexit(tell));
    }
    ++lost.pages;
    // Only the latest reasons are kept: after three lost pages the message counts 3 but explains
    // the third.
    lost.printerTrouble = printerTrouble;
    lost.printsFileTrouble = printsFileTrouble;
}

bool any() { return tally().pages > 0; }

} // namespace UnprintedPages
