/*
 * Cuts printed text into pieces that can be compared: a form feed ends a page, a line break ends a
 * row, blanks part the words. The header must be included here, since its extern declaration is
 * what gives the const page text external linkage.
 */
#include "PrintedPages.h"

#include <sstream>

namespace PrintedPages {

// Ruler:            1         2         3         4         5         6         7         8
//          12345678901234567890123456789012345678901234567890123456789012345678901234567890
const std::string afterThreeLines =
    "             ± Tallyrex ±  VER. 1.23\n"
    "\n"
    "                                       MeM: »       456.00000      Prev. Input\n"
    "\n"
    "                Calculation:          12* 3 =        36.00000      ─────────────\n"
    "                Calculation:             5+           5.00000            0.000\n"
    "\n"
    "           Printing!\n"
    "                                                     41.00000\n"
    "\n\n\n\n\n\n\n\n\n\n\n\n\n"
    "   . = Help:  0 =(clear)  XXX. = add to MeM  XXX(-+/*). = > MeM  - = Clear MeM\n"
    "\n"
    "\n";

std::vector<std::vector<std::string>> wordsOfLines(const std::string& text)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> found;
        for (std::string word; words >> word;) {
            found.push_back(word);
        }
        // Blank rows leave no entry, so vertical spacing does not count: "a\n\n b  c" gives
        // {{"a"}, {"b", "c"}}.
        if (!found.empty()) {
            lines.push_back(found);
        }
    }
    return lines;
}

std::vector<std::string> pagesOf(const std::string& prints)
{
    std::vector<std::string> pages;
    std::size_t start = 0;
    std::size_t feed = prints.find('\f');
    for (; feed != std::string::npos; feed = prints.find('\f', start)) {
        pages.push_back(prints.substr(start, feed - start));
        start = feed + 1;
    }
    // What follows the last feed is a page even when empty: "a\fb" gives two pages, "a\f" gives
    // "a" and "", and empty text gives one empty page.
    pages.push_back(prints.substr(start));
    return pages;
}

} // namespace PrintedPages
