// Groove parameters from the XML of the operation rules and the balk-joint page.
#include <cstring>

#include "Operations/Grooves.hpp"
#include "Operations/XmlNumbers.hpp"
#include "SpXml/XMLItem.hpp"

void CFrameGrooveParams::ReadXml(const XMLItem& node) {
  const char* name = node.GetName();
  kind = name != nullptr && (std::strcmp(name, "balkcut") == 0 || std::strcmp(name, "groove") == 0) ? 2 : 1;
  overtop = AttrDoubleC(node, "overtop", 0);
  overbot = AttrDoubleC(node, "overbot", 0);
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
