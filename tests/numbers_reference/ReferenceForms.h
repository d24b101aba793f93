#pragma once

#include "ExactNumbers.h"

#include <string>

// The tape text and the digit-picture text of a 16-digit expansion, written
// straight from the text rules with whole-number arithmetic on the scaled value.
std::string referenceToText(const Expansion& d);
std::string referencePicture(const Expansion& d, int integerPlaces, int decimalPlaces);
