// Markings of the foundation plan (Markings.hpp).
#include "FoundationDrawings/Markings.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "FoundationDrawings/DetMarker.hpp"
#include "GSRoot/CharConv.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"

namespace {

constexpr const char* kCreateFailed = "Creating marker object failed";
constexpr const char* kMissingName = "***Attribute name missing";

// The comparison is case-sensitive, and a node without a name matches nothing.
bool NamedExactly(const XMLItem& node, const char* name) {
  const char* own = node.GetName();
  return own != nullptr && std::strcmp(own, name) == 0;
}

// The digit is made by adding t to the character 0, so this works for 0 to 9 only: t = 2 gives
// [edit2]. PermitFillLine asks for 1 to 3.
std::u16string Placeholder(int t) {
  return u"[edit" + std::u16string(1, char16_t(u'0' + t)) + u"]";
}

// The record and parameters of a new marking: the object tool's defaults.
void PrepareMarker(CFrameCmdContext& ctx, const CPermitSettings& settings, HostElementRecord& record,
                   kl::CParamHandler& params, const std::vector<std::u16string>& lines, const XMLItem& preset) {
  const Int32 libInd = GetDetMarkerLibInd(ctx.Services());
  record = HostElementRecord{};
  record.header.typeID = HostElemType::Object;
  HostElementMemo memo{};
  // The memo is released before the throw, because nothing after the throw would get the chance to
  // do it.
  if (const GSErrCode err = HostElementGetDefaults(&record, &memo); err != NoError) {
    kl::DisposeElemMemo(memo);
    kl::ThrowAcadException(err);
  }
  // The user's last settings of the marker part stay in force when the tool's
  // defaults are the marker's; otherwise the part's own defaults.
  bool taken = false;
  // Once OpenMemo succeeds, the memo is not disposed of here any more. In the other cases (another
  // part, no parameters, or a refused memo) it is released below before the part itself is opened.
  if (record.object.libInd == libInd && memo.params != nullptr) taken = params.OpenMemo(memo, true, libInd);
  if (!taken) {
    kl::DisposeElemMemo(memo);
    params.OpenLibPartX(libInd);
  }
  // The record still carries what the tool's defaults brought, so identity, story, part, angle and
  // mirroring are overwritten here. The story is the one the user is working on.
  record.header.guid = API_Guid{};
  record.header.floorInd = ctx.Scope().Stories().info.actStory;
  record.object.libInd = libInd;
  record.object.angle = 0.0;
  record.object.reflected = 0;
  record.object.fixedSize = 1;
  double a = 0.0, b = 0.0;
  // The size comes from the part's parameters A and B. A part that lacks one of them keeps the
  // ratio already in the record. CreateMarking relies on these ratios when it centres a plain
  // text.
  if (params.GetNum("A", a)) record.object.xRatio = a;
  if (params.GetNum("B", b)) record.object.yRatio = b;
  params.NeedEdit();
  SetMarkerTexts(params, lines);
  kl::CAcadXmlToElem converter;
  converter.Init(&record, &params);
  // The three nodes are applied to the same record and parameters from the general to the
  // particular, so a value in the preset replaces the same value from the common settings. They
  // also come after the texts and the size, and can therefore change those too.
  for (const XMLItem& node :
       {settings.GetNode("settings/markingdef"), settings.GetNode("markings/settings"), preset.GetChildByPath("settings")})
    if (!node.IsEmpty()) converter.ParseChildren(node, false);
  converter.Finish();
}

}  // namespace

// CreateMarking handles exactly these four types and throws for any other number.
bool PermitMarking::IsSupported(int type) {
  return type == kTextWithLeader || type == kText || type == kLineAtEnd || type == kLineAtStart;
}

// CreateMarking reads its second point for the three types with a line and ignores it for a plain
// text. Unsupported numbers also give true, so ask IsSupported first.
bool PermitMarking::NeedsLine(int type) { return type != kText; }

// Children are taken in document order whatever their tag name is, so the index in the result
// equals the child index in the node.
std::vector<XMLItem> PermitMarkingPresets(const CPermitSettings& settings) {
  std::vector<XMLItem> presets;
  const XMLItem node = settings.GetNode("markings/presets");
  for (Int32 i = 0, n = node.GetChildCount(); i < n; ++i) presets.push_back(node.GetChild(i));
  return presets;
}

// Only an absent attribute is replaced by the notice text; a name that is present but empty is
// returned empty.
std::string PermitPresetName(const XMLItem& preset) {
  const char* name = preset.GetAttr("name");
  return name != nullptr ? name : kMissingName;
}

// The search text includes the closing bracket, so field 1 looks for [edit1] and does not take
// [edit10] for it. Only the first text of each "line" child is searched, the same text that
// PermitCollectLines fills.
bool PermitFieldUsed(const XMLItem& preset, int t) {
  const XMLItem lines = preset.GetChildByPathX("lines");
  const std::string mark = "[edit" + std::to_string(t) + "]";
  for (Int32 i = 0, n = lines.GetChildCount(); i < n; ++i) {
    const XMLItem line = lines.GetChild(i);
    const char* text = line.GetText(0);
    if (NamedExactly(line, "line") && text != nullptr && std::strstr(text, mark.c_str()) != nullptr) return true;
  }
  return false;
}

std::vector<std::string> PermitFieldChoices(const XMLItem& preset, int t) {
  // A list aimed at this field by its target attribute goes first.
  XMLItem list = preset.GetChildByPath(("list[@target='" + std::to_string(t) + "']").c_str());
  if (list.IsEmpty()) {
    // The fallback is a list for all fields, which is one without a target. If the list found here
    // names a target, it belongs to another field and is dropped: for t = 2 and a single list with
    // target 1, the result is empty.
    list = preset.GetChildByPath("list");
    if (!list.IsEmpty() && list.GetAttr("target") != nullptr) list = XMLItem();
  }
  std::vector<std::string> choices;
  for (Int32 i = 0, n = list.GetChildCount(); i < n; ++i) {
    const XMLItem item = list.GetChild(i);
    const char* text = item.GetText(0);
    if (NamedExactly(item, "item") && text != nullptr) choices.push_back(text);
  }
  return choices;
}

// The line is read once from left to right, and inserted text is not read again. A field whose own
// value contains [edit2] therefore keeps it literally, and no replacement can loop. With "x" in
// the first field, "A [edit1] B" becomes "A x B".
std::u16string PermitFillLine(const std::u16string& line, const CPermitFields& fields) {
  std::u16string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size();) {
    bool replaced = false;
    for (int t = 1; t <= 3 && !replaced; ++t) {
      const std::u16string mark = Placeholder(t);
      // Near the end of the line compare uses the shorter rest that is left, which cannot equal a
      // whole mark, so no length check is needed.
      if (line.compare(i, mark.size(), mark) == 0) {
        out += fields[std::size_t(t - 1)];
        i += mark.size();
        replaced = true;
      }
    }
    if (!replaced) out += line[i++];
  }
  return out;
}

// Children with another tag or without text are skipped and leave no blank line behind, so the
// result can be shorter than the node's child count.
std::vector<std::u16string> PermitCollectLines(const XMLItem& preset, const CPermitFields& fields) {
  std::vector<std::u16string> out;
  const XMLItem lines = preset.GetChildByPathX("lines");
  for (Int32 i = 0, n = lines.GetChildCount(); i < n; ++i) {
    const XMLItem line = lines.GetChild(i);
    const char* text = line.GetText(0);
    if (!NamedExactly(line, "line") || text == nullptr) continue;
    out.push_back(PermitFillLine(GS::ToUtf16(text, CC_Default), fields));
  }
  return out;
}

// The marker is first prepared from defaults and settings, then the type's own parameters and
// position are written over that, and last the element is created. This order keeps the settings
// from changing the type, and it gives the plain text case a size to centre with.
API_Guid CreateMarking(CFrameCmdContext& ctx, const CPermitSettings& settings, const XMLItem& preset,
                       const std::vector<std::u16string>& lines, const API_Coord& p1, const API_Coord& p2) {
  // A text that is no number becomes 0. An unsupported type is refused in the switch below, before
  // any element is created.
  const int type = std::atoi(preset.GetAttrStrX("type"));
  HostElementRecord record{};
  kl::CParamHandler params(true);
  PrepareMarker(ctx, settings, record, params, lines, preset);
  HostObjectPart& o = record.object;
  params.SetNum("iTypeID", type);
  params.SetNum("iShowLine", type == PermitMarking::kTextWithLeader ? 1 : 0);
  params.SetNum("iCenterText", type == PermitMarking::kText ? 1 : 0);
  switch (type) {
    case PermitMarking::kTextWithLeader:
      o.pos = p1;
      // The marker stands at p1, and the text offset is measured from there: p1 = (2, 3) and p2 =
      // (5, 7) give offsets 3 and 4.
      params.SetNum("iTextXoff", p2.x - p1.x);
      params.SetNum("iTextYoff", p2.y - p1.y);
      break;
    case PermitMarking::kText:
      // The object's position is its corner, so it is moved back by half the size to put the
      // centre on p1. With a size of 2 by 1 and p1 = (10, 5) the position is (9, 4.5). This holds
      // only for an unturned object, so an angle left by the settings is cleared.
      o.pos = {p1.x - o.xRatio / 2, p1.y - o.yRatio / 2};
      o.angle = 0.0;
      break;
    case PermitMarking::kLineAtEnd:
    case PermitMarking::kLineAtStart:
      // The type decides only which end carries the marker; the angle runs from p1 to p2 in both
      // cases. For (0, 0) and (3, 4) the length is 5 and the angle about 0.927 radians.
      o.pos = type == PermitMarking::kLineAtEnd ? p2 : p1;
      o.angle = std::atan2(p2.y - p1.y, p2.x - p1.x);
      SetMarkerSize(record, params, std::hypot(p2.x - p1.x, p2.y - p1.y), 0.0);
      break;
    default:
      kl::ThrowAcadException(APIERR_BADPARS, "Marking type not supported");
  }
  return CreatePreparedMarker(record, params, kCreateFailed);
}
