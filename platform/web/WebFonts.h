#pragma once

#include "ScreenFont.h"

// The glyphs of the console fonts, taken from them when the page was built
// (web_glyph_table): each code page 437 byte's glyph from the VGA font, else from
// the complete one.
ScreenFont builtInScreenFont();
