// The standard indexed colour palette of spreadsheet files: indexes 0 to 63 are
// fixed colours (0 to 7 repeat the eight basic ones of 8 to 15), 64 is the
// automatic text colour (black) and 65 the automatic background (white).
#pragma once

namespace SpSheet {

constexpr int kPaletteSize = 66;
// 0xRRGGBB of a palette index; -1 outside the palette.
int PaletteRgb(int index);
// The palette index (8 to 63) nearest to the colour; the lowest index on ties.
int NearestPaletteIndex(int red, int green, int blue);

}  // namespace SpSheet
