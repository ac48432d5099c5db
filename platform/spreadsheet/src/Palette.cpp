// The standard indexed palette of spreadsheet files.
#include "SpSheet/Palette.hpp"

namespace SpSheet {

namespace {

// Translates between palette indexes and colours from one fixed table, whose positions are the
// indexes themselves. PaletteRgb reads an entry directly, while NearestPaletteIndex searches by
// squared distance over red, green and blue.
constexpr int kPalette[kPaletteSize] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  // 0-7
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  // 8-15
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  // 16-23
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  // 24-31
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  // 32-39
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,  // 40-47
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  // 48-55
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,  // 56-63
    0x000000, 0xFFFFFF,                                                              // 64-65
};

}  // namespace

int PaletteRgb(int index) {
  if (index < 0 || index >= kPaletteSize) return -1;
  return kPalette[index];
}

int NearestPaletteIndex(int red, int green, int blue) {
  int best = 8;
  long bestDistance = -1;
  // Starts at 8 because 0 to 7 repeat the next eight colours, and stops before the two automatic
  // ones.
  for (int i = 8; i < 64; ++i) {
    const int c = kPalette[i];
    const long dr = ((c >> 16) & 0xFF) - red, dg = ((c >> 8) & 0xFF) - green, db = (c & 0xFF) - blue;
    const long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the first of equal entries: (0, 0, 128) gives 18, although 32
    // holds the same colour.
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace SpSheet
