#pragma once

#include "ScreenFont.h"

// The glyphs from the console fonts built into the page (unpacked from Debian's
// gzipped files when the page was built): the VGA font first, then the complete one.
ScreenFont builtInScreenFont();
