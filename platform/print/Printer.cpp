#include "Printer.h"

#include "Console.h"
#include "PrintsFile.h"
#include "PageText.h"

#include <cups/cups.h>

#include <memory>
#include <string>
#include <sys/socket.h>
#include <utility>

namespace Printer {

namespace {

constexpr int connectTimeoutMs = 3000;
// How long one answer of the server is waited for, after libcups's own first second.
constexpr double answerTimeoutSeconds = 2.0;

constexpr const char* jobTitle = "Tallyrex";

// 80 columns at 12 characters per inch and half-inch margins fit A4 and Letter
// alike, each row on one line; 25 rows at 7 lines per inch fill under half a page.
constexpr std::pair<const char*, const char*> pageLayout[] = {
    {"cpi", "12"},          {"lpi", "7"},           {"page-left", "36"},
    {"page-right", "36"},   {"page-top", "36"},     {"page-bottom", "36"},
};

// An answer that does not come in time ends the request, and with it the job:
// a server that has stopped answering is asked nothing more.
int giveUp(http_t* /*http*/, void* timedOut)
{
    *static_cast<bool*>(timedOut) = true;
    return 0;
}

// A server that asks for a password gets none: nobody is there to type it
// while the calculator's screen is up.
const char* noPassword(const char* /*prompt*/, http_t* /*http*/, const char* /*method*/,
                       const char* /*resource*/, void* /*data*/)
{
    return nullptr;
}

struct Connection {
    void operator()(http_t* http) const { httpClose(http); }
};
using ConnectionPtr = std::unique_ptr<http_t, Connection>;

struct Destination {
    void operator()(cups_dest_t* destination) const { cupsFreeDests(1, destination); }
};
using DestinationPtr = std::unique_ptr<cups_dest_t, Destination>;

struct Options {
    int count = 0;
    cups_option_t* list = nullptr;

    Options() = default;
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    ~Options() { cupsFreeOptions(count, list); }

    void addUnlessSet(const char* name, const char* value)
    {
        if (cupsGetOption(name, count, list) == nullptr) {
            count = cupsAddOption(name, value, count, &list);
        }
    }
};

// The whole job on one connection of our own, so that its timeout bounds every wait.
bool sendJob(http_t* http, std::string_view text, const char* title, const bool& timedOut)
{
    // The default as lp finds it: LPDEST, PRINTER, the user's lpoptions, the server's.
    const DestinationPtr destination(cupsGetNamedDest(http, nullptr, nullptr));
    if (!destination) {
        return false;
    }
    // The user's options for the destination (lpoptions) first, then the layout
    // where they leave it open.
    Options options;
    for (int i = 0; i < destination->num_options; ++i) {
        options.addUnlessSet(destination->options[i].name, destination->options[i].value);
    }
    for (const auto& [name, value] : pageLayout) {
        options.addUnlessSet(name, value);
    }
    const char* queue = destination->name;
    const int job = cupsCreateJob(http, queue, title, options.count, options.list);
    if (job == 0) {
        return false;
    }
    const bool sent =
        cupsStartDocument(http, queue, job, title, CUPS_FORMAT_TEXT, 1) == HTTP_STATUS_CONTINUE &&
        cupsWriteRequestData(http, text.data(), text.size()) == HTTP_STATUS_CONTINUE &&
        cupsFinishDocument(http, queue) < IPP_STATUS_REDIRECTION_OTHER_SITE;
    if (!sent && !timedOut) {
        cupsCancelJob2(http, queue, job, 0);
    }
    return sent;
}

} // namespace

bool sendToDefaultDestination(std::string_view text, const char* title)
{
    cupsSetPasswordCB2(noPassword, nullptr);
    const ConnectionPtr http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connectTimeoutMs, nullptr));
    if (!http) {
        return false;
    }
    bool timedOut = false;
    httpSetTimeout(http.get(), answerTimeoutSeconds, giveUp, &timedOut);
    return sendJob(http.get(), text, title, timedOut);
}

void printPageInView() { printPageText(pageText(Console::screen().shown())); }

void printPageText(const std::string& text)
{
    if (sendToDefaultDestination(text, jobTitle)) {
        return;
    }
    if (const auto file = PrintsFile::location()) {
        PrintsFile::append(*file, text);
    }
}

} // namespace Printer
