// Groove parameters from the XML of the operation rules and the balk-joint page,
// and from the groove tool's record.
#include <algorithm>
#include <cstring>

#include "Operations/Grooves.hpp"
#include "Plank/XmlNumbers.hpp"
#include "SpXml/XMLItem.hpp"

// An element named balkcut or groove gives kind 2; other names, or none, give kind 1, the one with
// borders. Missing attributes take their defaults, so values from an earlier read do not linger in
// the members set here.
void CFrameGrooveParams::ReadXml(const XMLItem& node) {
  const char* name = node.GetName();
  kind = name != nullptr && (std::strcmp(name, "balkcut") == 0 || std::strcmp(name, "groove") == 0) ? 2 : 1;
  overtop = AttrDoubleC(node, "overtop", 0);
  overbot = AttrDoubleC(node, "overbot", 0);
  // overside is the default for both sides: overside 2 with overleft 5 gives 5 on the left and 2
  // on the right.
  const double overside = AttrDoubleC(node, "overside", 0);
  overleft = AttrDoubleC(node, "overleft", overside);
  overright = AttrDoubleC(node, "overright", overside);
  overlen = overlen2 = AttrDoubleC(node, "overlen", 0);
  forcedDepth = AttrDoubleC(node, "forcedepth", 0);
  force90 = AttrDoubleC(node, "force90", 0) != 0 ? 1 : 0;
  targetSide = static_cast<unsigned char>(AttrIntC(node, "forcetargetside", 0));
  search = 0;
  grooveType = 0;
  bordertop = borderbot = borderside = 0;
  if (kind == 1) {
    bordertop = AttrDoubleC(node, "bordertop", 0.01);
    borderbot = AttrDoubleC(node, "borderbot", 0.01);
    borderside = AttrDoubleC(node, "borderside", 0.01);
  }
}

// Borders count against the oversizes: an overtop of 2 with a bordertop of 10 gives -8, so the
// body shrinks. With oversizes off the borders still apply. Shifts and the width and height
// overrides in offsets are not touched.
void CFrameGrooveParams::GetOversizes(CFramePlankBodyOffsets& offsets, bool oversizesOn) const {
  const double top = kind == 1 ? bordertop : 0;
  const double bot = kind == 1 ? borderbot : 0;
  const double side = kind == 1 ? borderside : 0;
  if (oversizesOn) {
    offsets.top = overtop - top;
    offsets.bottom = overbot - bot;
    offsets.left = overleft - side;
    offsets.right = overright - side;
    offsets.beginExtension = offsets.endExtension = overlen;
  } else {
    offsets.top = -top;
    offsets.bottom = -bot;
    offsets.left = offsets.right = -side;
    offsets.beginExtension = offsets.endExtension = 0;
  }
}

namespace {

double ToolDouble(const unsigned char* record, std::size_t at) {
  double v = 0;
  std::memcpy(&v, record + at, sizeof v);
  return v;
}

}  // namespace

// Works on a zero-filled copy, so a short or null record reads as zeros. The borders and overlen2
// keep their values; ReapplyGrooveOp sets overlen2 itself afterwards.
void CFrameGrooveParams::SetFromTool(const void* record, std::size_t size, CFramePlankBodyOffsets& offsets) {
  unsigned char r[grorec::kDoublesEnd] = {};
  if (record != nullptr) std::memcpy(r, record, std::min(size, sizeof r));
  kind = 2;
  overtop = ToolDouble(r, grorec::kTop);
  overbot = ToolDouble(r, grorec::kBottom);
  overleft = ToolDouble(r, grorec::kLeft);
  overright = r[grorec::kAsymmetric] != 0 ? ToolDouble(r, grorec::kRight) : overleft;
  overlen = ToolDouble(r, grorec::kEndOversize);
  search = r[grorec::kSearch];
  forcedDepth = ToolDouble(r, grorec::kForcedDepth);
  force90 = r[grorec::kForce90];
  targetSide = r[grorec::kTargetSide];
  // Read as signed, so a byte of 255 becomes -1, and CutTargetByOperator turns a type outside 0 to
  // 7 into 0.
  grooveType = static_cast<signed char>(r[grorec::kGrooveType]);

  offsets = CFramePlankBodyOffsets();
  // The groove's size comes either from the oversizes or from a fixed width and height; the unused
  // group keeps its defaults. Shifts and end extensions apply in both cases.
  if (r[grorec::kByOversize] != 0) {
    offsets.top = overtop;
    offsets.bottom = overbot;
    offsets.left = overleft;
    offsets.right = overright;
  } else {
    offsets.widthOverride = ToolDouble(r, grorec::kWidth);
    offsets.heightOverride = ToolDouble(r, grorec::kHeight);
  }
  offsets.verticalShift = ToolDouble(r, grorec::kMoveZ);
  offsets.sideShift = ToolDouble(r, grorec::kMoveY);
  offsets.beginExtension = offsets.endExtension = overlen;
}
