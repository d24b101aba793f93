#pragma once

#include <string>
#include <string_view>

// The print-screen service on CUPS, through libcups alone (no shell, no command).
namespace Printer {

// The page in view as one plain-text UTF-8 job of 25 lines titled "Tallyrex", to
// the default destination (PRINTER, LPDEST and lpoptions apply, as for lp). Without
// a printer (no server, a server that does not answer, no destination, a refused
// job) the page is appended to the prints file instead (PrintsFile.h); when even
// that fails it is lost and the calculator goes on. Returns once the job is with
// CUPS or the page is stored.
void printPageInView();

// The same for a page already taken as text (pageText), from any thread.
void printPageText(const std::string& text);

// Sends text as one job to the default destination; true once the server has taken
// it whole. No wait on the server lasts longer than a few seconds.
bool sendToDefaultDestination(std::string_view text, const char* title);

} // namespace Printer
