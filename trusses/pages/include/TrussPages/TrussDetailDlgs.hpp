// The truss detail dialogs: one group of a truss shape each (the attic space, the two
// beam cuts, the offsets of an ordinary or a clerestory truss) and the shape of one
// rafter end with its drip groove. Each shows the values it is given and writes the
// edited ones into its output only when it closes with OK; only the ending dialog keeps
// settings of its own, the last ending, in the block "TRED".
#pragma once
#include "DG/Geometry.hpp"
#include "Trusses/TrussShape.hpp"

class CFrameServices;

// Four values of a group in the record's order: attictop, atticbottom, atticheight,
// atticbottomoffset; or beamcutleftheight, beamcutrightheight, beamcutleftwidth,
// beamcutrightwidth.
struct STrussGroup {
  double v[4] = {};
};
// The seven offsets in the record's order.
struct STrussOffsets {
  double top = 0, side = 0, side2 = 0, bottom = 0, eaveLeft = 0, eaveRight = 0, eaveTop = 0;
};
// The services give the dialogs' help key and log a failure of their work.
bool RunTrussAtticDialog(const CFrameServices& services, const STrussGroup& in, STrussGroup& out);
bool RunTrussBeamCutDialog(const CFrameServices& services, const STrussGroup& in, STrussGroup& out);
// With the roof-only lock the top and eave offsets are disabled and come back 0; the
// ordinary dialog writes no top eave offset; side2 is always the side offset.
bool RunTrussOffsetsDialog(const CFrameServices& services, const STrussOffsets& in, STrussOffsets& out,
                           bool roofOnlyLock, bool clerestory);

// The last ending, 64 bytes under "TRED" (its own field order).
struct STrussEndingBlock {
  Int32 type = 0;
  UInt8 r0[4] = {};
  double angle = 0, end1 = 0, end2 = 0;
  UInt8 hasdrip = 0;
  UInt8 r1[7] = {};
  double dripstart = 0, dripdepth = 0, dripangle = 0;
};
static_assert(sizeof(STrussEndingBlock) == 64, "TRED is 64 bytes");
// The stored block read as far as it goes over zeros; not trusted: a number that is
// none reads 0, a type outside 0 to 5 reads 0.
STrussEndingBlock ReadTrussEndingBlock(const CFrameServices& services);

// The caller's request: the shape button pressed (switched) and the ending type.
struct STrussEndingRequest {
  bool switched = false;
  Int32 type = 0;
};
// True after OK, or after a shape button (request.switched, request.type the new type:
// the caller opens the dialog again with it). The dialog opens at `position`, the
// calling dialog's client position.
bool RunTrussEndingDialog(const CFrameServices& services, const CFrameTrussShape::SEnding& in,
                          CFrameTrussShape::SEnding& out, STrussEndingRequest& request, bool upperEnd,
                          const DG::Point& position);
