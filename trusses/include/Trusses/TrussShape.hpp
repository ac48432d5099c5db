// CFrameTrussShape: the 496-byte truss shape record. It is the payload of a
// placement line's "FTPL" block, the body of a truss preset and the input of the
// shape computation (Trusses/ShapeCompute.hpp). Little-endian, doubles in IEEE 754
// double precision, lengths in model units, angles in degrees. A new record is all
// zero; the static_asserts below pin every stored offset.
#pragma once
#include <cstddef>
#include <cstring>

#include "GSRoot/Definitions.hpp"

// Truss types of the record's `type` and of a placement line's "trussType".
enum TrussType : Int32 {
  kTrussNone = 0,
  kTrussGable = 1,
  kTrussMono = 2,
  kTrussClerestory = 3,
  kTrussRoomInAttic = 4,
  kTrussScissor = 5,
  kTrussUnknown = 6,  // "trussType" only: roof detection found no known type
};

// Ending shapes of CFrameTrussShape::SEnding::type ("Ending shape 1" to "Ending shape 6").
enum TrussEnding : Int32 {
  kEndingPlumbSquare = 0,  // a square cut of depth end1, then horizontal to the underside
  kEndingPlumbLevel = 1,   // a plumb cut of end1, then horizontal to the underside
  kEndingPlumbAngled = 2,  // a plumb cut of end1, then a cut end2 long to the underside
  kEndingPlumb = 3,        // one plumb cut
  kEndingSquare = 4,       // one cut square to the rafter (also: no ending set)
  kEndingAngled = 5,       // a cut at `angle` whose square depth is end1, then end2 along the underside
};

struct CFrameTrussShape {
  struct SEnding {
    Int32 type = 0;
    UInt8 reserved0[4] = {};
    double end1 = 0;
    double end2 = 0;
    double angle = 0;  // degrees
    UInt8 hasdrip = 0;
    UInt8 reserved1[7] = {};
    double dripstart = 0;
    double dripangle = 0;  // degrees
    double dripdepth = 0;
  };

  Int32 type = 0;
  UInt8 reserved0[4] = {};
  double eaveleft = 0;
  double eaveright = 0;
  double eavetop = 0;
  double supportleft = 0;
  double supportright = 0;
  double sidepostleft = 0;
  double sidepostright = 0;
  double roofanglea = 0;
  double roofangleb = 0;
  double loweranglea = 0;
  double lowerangleb = 0;
  double lowerchordthick = 0;
  double rafterthicky = 0;
  double rafterthickyb = 0;  // the second roof plane's thickness, from roof detection only
  double eaver1 = 0;
  double eaver2 = 0;
  double eaver3 = 0;
  double heighth = 0;
  double heighth2 = 0;
  double heighth3 = 0;
  double widthx1 = 0;
  UInt8 hasrafterendingleft = 0;
  UInt8 hasrafterendingright = 0;
  UInt8 hasrafterendingtop = 0;
  UInt8 hasatticspace = 0;
  UInt8 hasoffsets = 0;
  UInt8 hasbeamcuts = 0;
  UInt8 reserved1[2] = {};
  SEnding left;
  SEnding right;
  SEnding top;
  double attictop = 0;
  double atticbottom = 0;
  double atticheight = 0;
  double atticbottomoffset = 0;
  // The offsets block the offset dialogs edit: top, side, second side, bottom, eave
  // left, eave right, top eave.
  double offsettop = 0;
  double offsetside = 0;
  double offsetside2 = 0;  // set equal to offsetside by the offset dialogs
  double offsetbottom = 0;
  double offseteaveleft = 0;
  double offseteaveright = 0;
  double offseteavetop = 0;
  double beamcutleftheight = 0;
  double beamcutrightheight = 0;
  double beamcutleftwidth = 0;
  double beamcutrightwidth = 0;

  // Every byte zero, as a record that was never set.
  bool IsAllZero() const {
    static const unsigned char zero[kSize] = {};
    return std::memcmp(this, zero, kSize) == 0;
  }
  static constexpr std::size_t kSize = 496;
};

static_assert(sizeof(CFrameTrussShape::SEnding) == 64, "an ending record is 64 bytes");
static_assert(offsetof(CFrameTrussShape::SEnding, end1) == 8 && offsetof(CFrameTrussShape::SEnding, hasdrip) == 32 &&
                  offsetof(CFrameTrussShape::SEnding, dripstart) == 40 &&
                  offsetof(CFrameTrussShape::SEnding, dripdepth) == 56,
              "ending record layout");
static_assert(sizeof(CFrameTrussShape) == CFrameTrussShape::kSize, "the shape record is 496 bytes");
static_assert(offsetof(CFrameTrussShape, eaveleft) == 8 && offsetof(CFrameTrussShape, roofanglea) == 64 &&
                  offsetof(CFrameTrussShape, rafterthickyb) == 112 && offsetof(CFrameTrussShape, widthx1) == 168 &&
                  offsetof(CFrameTrussShape, hasrafterendingleft) == 176 &&
                  offsetof(CFrameTrussShape, hasbeamcuts) == 181 && offsetof(CFrameTrussShape, left) == 184 &&
                  offsetof(CFrameTrussShape, right) == 248 && offsetof(CFrameTrussShape, top) == 312 &&
                  offsetof(CFrameTrussShape, attictop) == 376 && offsetof(CFrameTrussShape, offsettop) == 408 &&
                  offsetof(CFrameTrussShape, offseteavetop) == 456 &&
                  offsetof(CFrameTrussShape, beamcutleftheight) == 464 &&
                  offsetof(CFrameTrussShape, beamcutrightwidth) == 488,
              "shape record layout");
