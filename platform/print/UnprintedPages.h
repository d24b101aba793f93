#pragma once

#include <string>

// Pages that went nowhere, neither to a printer nor into the prints file. They are
// told on standard error when the program ends, after the screen is put back.
namespace UnprintedPages {

// One more such page, and why the printer and the prints file did not take it.
void note(const std::string& printerTrouble, const std::string& printsFileTrouble);

// True once a page has been noted: the run failed to do what it was asked.
bool any();

} // namespace UnprintedPages
