#pragma once

#include <string>
#include <vector>

// The pages of a session as the printing tests expect them.
namespace PrintedPages {

// The page printed by the line "/" after "12*3", "5" and "456.": the notice on
// the prompt row, the rule under the tape not yet drawn again.
extern const std::string afterThreeLines;

// The text's lines, each as its words: a PDF's text keeps the words of a row
// together and in order, not the blanks between them.
std::vector<std::vector<std::string>> wordsOfLines(const std::string& text);

// The pages of a prints file, split at its form feeds.
std::vector<std::string> pagesOf(const std::string& prints);

} // namespace PrintedPages
