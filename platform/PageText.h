#pragma once

#include "Screen.h"

#include <string>

// The page as 25 lines of UTF-8, trailing blanks removed: what a pipe, a file and
// the printer get of the screen.
std::string pageText(const Console::Page& page);
