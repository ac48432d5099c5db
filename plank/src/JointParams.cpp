// The joint parameters' XML form (preset and rule nodes) and the preset file.
#include "Plank/JointParams.hpp"

#include <cstring>
#include <memory>

#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Core/XmlPresets.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/Records.hpp"
#include "Plank/XmlNumbers.hpp"
#include "SpText/Tokens.hpp"
#include "SpText/XmlEscapes.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

constexpr double kDegToRad = GS::Pi / 180.0;

struct TypeName {
  const char* text;
  Int32 type;
};
// Used in both directions. Mortise is left out because it is the fallback: an unknown name reads
// as mortise, and a type not listed here is written as "mortise".
constexpr TypeName kTypeNames[] = {
    {"dovetail", kJointDovetail}, {"hiddenshoe", kJointHiddenShoe}, {"balkwedge", kJointBalkWedge}, {"cut", kJointCut}};

// Letter case counts here, unlike in the end shapes: "Dovetail" reads as mortise.
Int32 TypeFromText(const char* text) {
  if (text == nullptr) return kJointMortise;
  for (const TypeName& t : kTypeNames)
    if (std::strcmp(text, t.text) == 0) return t.type;
  return kJointMortise;
}

const char* TypeText(Int32 type) {
  for (const TypeName& t : kTypeNames)
    if (t.type == type) return t.text;
  return "mortise";
}

// Only the low eight bits survive: 257 becomes 1, 256 becomes 0 and -1 becomes 255.
unsigned char AttrByte(const XMLItem& node, const char* name, Int32 defaultValue) {
  return static_cast<unsigned char>(AttrIntC(node, name, defaultValue));
}

// len as a share of the reference plank's width; any failure keeps len.
void ReadLenRelative(CFrameJointParams& params, const char* relative, const API_Guid& refPlank) {
  // An environment is needed to reach the plank, so a temporary one is opened if there is none.
  // len is assigned last, after everything that can throw: a share of 0.5 and a width of 0.2 give
  // 0.1.
  try {
    std::unique_ptr<CFrameOpEnv> ownEnv;
    CFrameOpEnv::CreateIfNone(ownEnv, true);
    IFramePlankHandler* plank = CFrameOpEnv::Newest()->GetContainer().GetPlankByGuid(refPlank, false);
    if (plank == nullptr) return;
    CFramePlankFrame frame;
    plank->GetBottomLine3D(frame);
    params.len = CLocaleToDouble(relative) * frame.W;
  } catch (...) {
  }
}

void ReadMarks(CFrameJointMarkParams& marks, const XMLItem& node) {
  const char* text = node.GetAttr("marktext");
  marks.marktext = text != nullptr ? text : "";
  marks.domark = AttrByte(node, "domark", 0);
  // Any nonzero direction becomes 1, so 5 reads as 1; the other mark numbers keep their values.
  marks.markdir = AttrIntC(node, "markdir", 0) != 0 ? 1 : 0;
  marks.markside = AttrByte(node, "markside", 0);
  marks.markauto = AttrByte(node, "markauto", 0);
  marks.marklines = AttrIntC(node, "marklines", 0);
  marks.markposx = AttrIntC(node, "markposx", 0);
  marks.markposy = AttrIntC(node, "markposy", 0);
  marks.markfontsize = AttrDoubleC(node, "markfontsize", 0);
}

}  // namespace

// A "preset" node names its joint in the type attribute; for any other node the node's own name is
// the type. Missing numbers get the defaults given here, but endshape, endshapeDelFirst and
// removepart are set only when a known text is found, and dontcuttarget only when marks are asked
// for. Pass a fresh `p`, or old values of these remain.
void CFrameJointParams::ReadXml(CFrameJointParams& p, const XMLItem& node, const API_Guid* refPlank,
                                CFrameJointMarkParams* marks) {
  p.type = kJointMortise;
  if (const char* name = node.GetName(); name != nullptr)
    p.type = std::strcmp(name, "preset") == 0 ? TypeFromText(node.GetAttr("type")) : TypeFromText(name);

  p.extendmaxlen = AttrDoubleC(node, "extendmaxlen", 50);
  p.jointgap = AttrDoubleC(node, "jointgap", 0);
  p.len = AttrDoubleC(node, "len", 0.05);
  p.bordertop = AttrDoubleC(node, "bordertop", 0.05);
  p.borderbot = AttrDoubleC(node, "borderbot", 0.05);
  p.borderside = AttrDoubleC(node, "borderside", 0.01);
  p.roundingr = AttrDoubleC(node, "roundingr", 0.0225);
  p.endgap = AttrDoubleC(node, "endgap", 0.003);
  p.sidegap = AttrDoubleC(node, "sidegap", 0.001);
  p.topgap = AttrDoubleC(node, "topgap", 0);
  // Degrees in the file, radians in memory: 90 becomes about 1.5708. Joints other than the
  // dovetail get 0, whatever the node says. The type must therefore be settled first.
  p.angle = p.type == kJointDovetail ? AttrDoubleC(node, "angle", 0) * kDegToRad : 0;
  p.toend = AttrByte(node, "toend", 0);
  p.autoupdate = AttrByte(node, "autoupdate", 1);
  // Terminated within its 24 bytes (a stored record is read back as a C text) and
  // cut before a UTF-8 character that would not fit whole.
  std::memset(p.shoeid, 0, sizeof p.shoeid);
  if (const char* shoe = node.GetAttr("shoeid"); shoe != nullptr) {
    // The search stops at 24 bytes, so a result of 24 means the text does not fit with its
    // terminator. A text of 23 bytes is kept whole; one of 30 is cut to 23 or fewer, and the
    // zeroed rest of the array ends it.
    std::size_t n = strnlen(shoe, sizeof p.shoeid);
    if (n > sizeof p.shoeid - 1) n = Utf8CutLength(std::string_view(shoe, n), sizeof p.shoeid - 1);
    std::memcpy(p.shoeid, shoe, n);
  }
  p.shoedrilly1 = AttrDoubleC(node, "shoedrilly1", 0);
  p.shoeside = AttrIntC(node, "shoeside", 0);
  p.expandopfind = AttrDoubleC(node, "expandopfind", 0);
  p.tenonanchor = AttrIntC(node, "tenonanchor", 0);
  p.tenonuseheight = AttrByte(node, "tenonuseheight", 0);
  p.joinends = AttrByte(node, "joinends", 0);
  p.tenonusewidth = AttrByte(node, "tenonusewidth", 0);
  p.bottomwidth = AttrDoubleC(node, "bottomwidth", 0.05);
  p.tenonheight = AttrDoubleC(node, "tenonheight", 0);
  p.tenonmovex = AttrDoubleC(node, "tenonmovex", 0);
  p.tenonrot = AttrDoubleC(node, "tenonrot", 0);
  p.doubletenon = AttrByte(node, "doubletenon", 0);
  p.doublelen = AttrDoubleC(node, "doublelen", 0);
  p.doublebot = AttrDoubleC(node, "doublebot", 0);
  p.doubletop = AttrDoubleC(node, "doubletop", 0);
  p.doubleleft = AttrDoubleC(node, "doubleleft", 0);
  p.doubleright = AttrDoubleC(node, "doubleright", 0);
  p.housing = AttrDoubleC(node, "housing", 0);
  p.housingoversize = AttrDoubleC(node, "housingoversize", 0);

  // Comes after the plain len, which it replaces on success and which stands as the fallback
  // otherwise.
  if (refPlank != nullptr)
    if (const char* relative = node.GetAttr("lenrelative"); relative != nullptr)
      ReadLenRelative(p, relative, *refPlank);

  if (const char* shape = node.GetAttr("endshape"); shape != nullptr) {
    if (StrCmpNoCase(shape, "anglednoext") == 0) {
      p.endshape = 1;
    } else if (StrCmpNoCase(shape, "angleddel") == 0) {
      p.endshape = 2;
    } else if (StrCmpNoCase(shape, "angleddelfirst") == 0) {
      // Shares shape 2 with "angleddel"; only the extra flag tells the two apart, and WriteXml
      // needs both to write this name again.
      p.endshape = 2;
      p.endshapeDelFirst = 1;
    } else if (StrCmpNoCase(shape, "straightshort") == 0) {
      p.endshape = 3;
    } else if (StrCmpNoCase(shape, "straightlong") == 0) {
      p.endshape = 4;
    }
  }
  if (const char* part = node.GetAttr("removepart"); part != nullptr) {
    if (StrCmpNoCase(part, "up") == 0)
      p.removepart = 1;
    else if (StrCmpNoCase(part, "down") == 0)
      p.removepart = 2;
  }

  if (marks != nullptr) {
    p.dontcuttarget = AttrByte(node, "dontcuttarget", 0);
    ReadMarks(*marks, node);
  }
}

// A top border from -0.0001 to 0.001 counts as none and becomes -0.04, while 0.05 is kept. The new
// value lies outside that range, so a second call changes nothing. Other joint types are left as
// they are.
void CFrameJointParams::ApplyBalkWedgeDefaults(CFrameJointParams& p) {
  constexpr double kNoTopLow = -0.0001, kNoTopHigh = 0.001;
  constexpr double kStandardTop = -0.04;
  if (p.type != kJointBalkWedge) return;
  if (p.bordertop >= kNoTopLow && p.bordertop <= kNoTopHigh) p.bordertop = kStandardTop;
  p.endgap = 0;
  p.sidegap = 0;
  p.angle = 0;
}

// The type goes into an attribute, so ReadXml finds it again only if the node is named "preset".
// Mark settings, dontcuttarget and a relative length are not written; len goes out as the absolute
// value.
void CFrameJointParams::WriteXml(const CFrameJointParams& p, XMLItem& node) {
  const auto number = [&node](const char* name, double value) {
    node.AddAttr(name, FormatTrimmed(value).c_str());
  };
  node.AddAttr("type", TypeText(p.type));
  number("len", p.len);
  number("bordertop", p.bordertop);
  number("borderbot", p.borderbot);
  number("borderside", p.borderside);
  number("roundingr", p.roundingr);
  number("endgap", p.endgap);
  number("sidegap", p.sidegap);
  number("topgap", p.topgap);
  // Back to degrees, the reverse of ReadXml. It is written for every type, though only a dovetail
  // reads it again.
  number("angle", p.angle / kDegToRad);
  number("extendmaxlen", p.extendmaxlen);
  number("jointgap", p.jointgap);
  number("expandopfind", p.expandopfind);
  number("autoupdate", p.autoupdate);
  number("toend", p.toend);
  char shoe[sizeof p.shoeid];
  // Works on a copy, so the terminator can be forced without changing the caller's record.
  std::memcpy(shoe, p.shoeid, sizeof shoe);
  shoe[sizeof shoe - 1] = '\0';  // a stored record may lack the terminator
  node.AddAttr("shoeid", shoe);
  number("shoedrilly1", p.shoedrilly1);
  number("shoeside", p.shoeside);
  number("tenonanchor", p.tenonanchor);
  number("tenonuseheight", p.tenonuseheight);
  number("joinends", p.joinends);
  number("tenonusewidth", p.tenonusewidth);
  number("bottomwidth", p.bottomwidth);
  number("tenonheight", p.tenonheight);
  number("tenonmovex", p.tenonmovex);
  number("tenonrot", p.tenonrot);
  number("doubletenon", p.doubletenon);
  number("doublelen", p.doublelen);
  number("doublebot", p.doublebot);
  number("doubletop", p.doubletop);
  number("doubleleft", p.doubleleft);
  number("doubleright", p.doubleright);
  number("housing", p.housing);
  number("housingoversize", p.housingoversize);
  static const char* const kEndShapes[] = {"", "anglednoext", "angleddel", "straightshort", "straightlong"};
  // The range test guards the table index. Shapes outside 1 to 4 are written as empty text, which
  // matches no name in ReadXml and so leaves the shape unset there.
  const char* shape = p.endshape >= 1 && p.endshape <= 4 ? kEndShapes[p.endshape] : "";
  if (p.endshape == 2 && p.endshapeDelFirst != 0) shape = "angleddelfirst";
  node.AddAttr("endshape", shape);
  node.AddAttr("removepart", p.removepart == 1 ? "up" : p.removepart == 2 ? "down" : "");
}

void OpenJointPresets(CFrameXmlPresets& presets, UC::UC257* popup) {
  presets.Open(kJointPresetFile, kJointPresetRoot, popup);
}
