// Numbers as SVG writes them: fixed decimals, trailing zeros dropped, never "-0".
#pragma once
#include <string>

namespace svg {

// Decimals kept in coordinates: a tenth of a millimetre when the model unit is the metre,
// finer than any drawing needs and coarse enough that rounding noise never shows.
constexpr int kDecimals = 4;

// "1.25", "-3", "0"; a value that is not finite is written as "0" (asserted in debug).
std::string FormatNumber(double value);

}  // namespace svg
