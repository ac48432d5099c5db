// One-to-one case mapping of UTF-16 units for the scripts Europe's building
// offices write in: Basic Latin, Latin-1, Latin Extended-A, Greek and Cyrillic.
// Mappings that change the length of a text (German sharp s to "SS") are not
// made, so a mapped text always has as many units as the original.
#include "GSRoot/CharConv.hpp"

namespace GS {

namespace {
bool In(UniChar c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; }
UniChar Add(UniChar c, int d) { return static_cast<UniChar>(static_cast<int>(c) + d); }
}  // namespace

UniChar ToLowerChar(UniChar c) {
  if (In(c, 'A', 'Z')) return Add(c, 32);
  if (c < 0xC0) return c;
  if (In(c, 0xC0, 0xDE) && c != 0xD7) return Add(c, 32);
  if (c == 0x130) return u'i';
  if ((In(c, 0x100, 0x12F) || In(c, 0x132, 0x137) || In(c, 0x14A, 0x177)) && c % 2 == 0) return Add(c, 1);
  if ((In(c, 0x139, 0x148) || In(c, 0x179, 0x17E)) && c % 2 == 1) return Add(c, 1);
  if (c == 0x178) return 0xFF;
  if (c == 0x386) return 0x3AC;
  if (In(c, 0x388, 0x38A)) return Add(c, 37);
  if (c == 0x38C) return 0x3CC;
  if (In(c, 0x38E, 0x38F)) return Add(c, 63);
  if (In(c, 0x391, 0x3A9) && c != 0x3A2) return Add(c, 32);
  if (In(c, 0x400, 0x40F)) return Add(c, 80);
  if (In(c, 0x410, 0x42F)) return Add(c, 32);
  if ((In(c, 0x460, 0x481) || In(c, 0x48A, 0x4BF)) && c % 2 == 0) return Add(c, 1);
  return c;
}

UniChar ToUpperChar(UniChar c) {
  if (In(c, 'a', 'z')) return Add(c, -32);
  if (c < 0xE0) return c;
  if (In(c, 0xE0, 0xFE) && c != 0xF7) return Add(c, -32);
  if (c == 0xFF) return 0x178;
  if (c == 0x131) return u'I';
  if ((In(c, 0x101, 0x12F) || In(c, 0x133, 0x137) || In(c, 0x14B, 0x177)) && c % 2 == 1) return Add(c, -1);
  if ((In(c, 0x13A, 0x148) || In(c, 0x17A, 0x17E)) && c % 2 == 0) return Add(c, -1);
  if (c == 0x3AC) return 0x386;
  if (In(c, 0x3AD, 0x3AF)) return Add(c, -37);
  if (c == 0x3CC) return 0x38C;
  if (In(c, 0x3CD, 0x3CE)) return Add(c, -63);
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if (In(c, 0x3B1, 0x3C9)) return Add(c, -32);
  if (In(c, 0x430, 0x44F)) return Add(c, -32);
  if (In(c, 0x450, 0x45F)) return Add(c, -80);
  if ((In(c, 0x461, 0x481) || In(c, 0x48B, 0x4BF)) && c % 2 == 1) return Add(c, -1);
  return c;
}

}  // namespace GS
