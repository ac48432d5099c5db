// Truss drawings: settings, grouping, layout and the elements of each drawing
// (Trusses/TrussDrawing.hpp). The dimension lines are in TrussDrawingDims.cpp, the
// removal and the edited marker in TrussDrawingUpdate.cpp.
#include "Trusses/TrussDrawing.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "ACAPI/HostCalls.hpp"
#include "Core/XmlBase.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/UniString.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "Trusses/Truss.hpp"
#include "Trusses/TrussDrawingDims.hpp"
#include "Trusses/TrussesXml.hpp"

namespace {

// The element ID text of an element (empty without one); a failed read throws.
std::string IdTextOf(const API_Guid& guid) {
  HostElementMemo memo{};
  std::string id;
  const GSErrCode err = HostElementGetMemo(&guid, &memo, HostMemoMask::ElemInfoString);
  if (err == NoError && memo.elemInfoString != nullptr) id = memo.elemInfoString->ToUtf8();
  // Disposed of before the throw below, so a failed read leaves nothing behind.
  kl::DisposeElemMemo(memo);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "The truss's ID cannot be read");
  return id;
}

bool HasParam(kl::CParamHandler& params, const char* name) { return params.FindParam(name) != nullptr; }

// Releases the memo when its block ends, also when an exception leaves it, so the throwing code
// below needs no cleanup of its own.
struct MemoScope {
  HostElementMemo memo{};
  ~MemoScope() { kl::DisposeElemMemo(memo); }
};

// Relations written onto an element: read whole first, so that its other blocks stay.
void OpenRelationsX(CFrameElemRelations& relations, const API_Guid& guid) {
  relations.OpenGuid(guid, false);
  if (relations.error != NoError) kl::ThrowAcadExceptionGuid(relations.error, guid, "Relations cannot be read");
}

void SaveRelationsX(CFrameElemRelations& relations, const API_Guid& guid) {
  if (const GSErrCode err = relations.Save(true); err != NoError)
    kl::ThrowAcadExceptionGuid(err, guid, "Relations cannot be written");
}

}  // namespace

// --- settings --------------------------------------------------------------------------------

XMLItem TrussChildNoCase(const XMLItem& node, const char* name) {
  // Takes the first match in file order. An empty node gives an empty result, which lets calls be
  // nested without checking each level.
  if (node.IsEmpty()) return XMLItem();
  for (Int32 i = 0, n = node.GetChildCount(); i < n; ++i) {
    const XMLItem child = node.GetChild(i);
    const char* childName = child.GetName();
    if (childName != nullptr && strcasecmp(childName, name) == 0) return child;
  }
  return XMLItem();
}

// A null result means the attribute is absent, which is not the same as present and empty.
const char* TrussAttrNoCase(const XMLItem& node, const char* name) {
  if (node.IsEmpty()) return nullptr;
  for (Int32 i = 0, n = node.GetAttrCount(); i < n; ++i) {
    const char* attr = node.GetAttrName(i);
    if (attr != nullptr && strcasecmp(attr, name) == 0) return node.GetAttrValue(i);
  }
  return nullptr;
}

// Trailing text is ignored, so "12abc" gives 12. Text without a number, and "inf" or "nan", give
// the fallback.
double TrussAttrNumber(const XMLItem& node, const char* name, double fallback) {
  const char* text = TrussAttrNoCase(node, name);
  if (text == nullptr) return fallback;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end != text && std::isfinite(value) ? value : fallback;
}

// The settings are reset first, so a false result leaves defaults. Only a missing dimdrawing node
// is a failure; missing children simply keep their defaults.
bool ReadTrussDrawingSettings(const XMLItem& root, STrussDrawingSettings& settings) {
  settings = STrussDrawingSettings{};
  const XMLItem dimdrawing = TrussChildNoCase(TrussChildNoCase(root, "truss"), "dimdrawing");
  if (dimdrawing.IsEmpty()) return false;
  for (Int32 i = 0, n = dimdrawing.GetChildCount(); i < n; ++i) {
    const XMLItem child = dimdrawing.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr) continue;
    if (std::strcmp(name, "printframe") == 0) {
      // The four margins are matched exactly, as the file has always named them.
      const struct {
        const char* attr;
        double* margin;
      } margins[] = {{"marginleft", &settings.left},
                     {"marginright", &settings.right},
                     {"margintop", &settings.top},
                     {"marginbottom", &settings.bottom}};
      for (const auto& m : margins) {
        const char* text = child.GetAttr(m.attr);
        if (text == nullptr) continue;
        // An absent margin keeps its default, but one that is present without a number reads as 0.
        const double value = std::strtod(text, nullptr);
        if (std::isfinite(value)) *m.margin = value;
      }
    } else if (strcasecmp(name, "text") == 0 && settings.text.IsEmpty()) {
      // The node is kept for later, when the title is made. With several text nodes the first one
      // counts, and the same holds for createdims.
      settings.text = child;
    } else if (strcasecmp(name, "createdims") == 0 && settings.createDims.IsEmpty()) {
      settings.createDims = child;
    }
  }
  return true;
}

// --- the title ---------------------------------------------------------------------------------

namespace {

// The search goes on behind the inserted text, so a replacement that contains the searched text
// does not loop for ever. The searched text must not be empty.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

// The pattern "#id# x #count#" with ID T1 and count 4 gives "T1 x 4". The ID is put in first, so a
// later placeholder inside an ID is replaced as well. The edit status is blank in a new drawing.
std::string TrussTitleText(const std::string& pattern, const std::string& id, int count) {
  std::string text = pattern;
  ReplaceAll(text, "#id#", id);
  ReplaceAll(text, "#count#", std::to_string(count));
  ReplaceAll(text, "#editstatus#", "");
  return text;
}

// The attribute counts nine places row by row from the top left, starting at 1; anchor counts them
// from 0. At the four corners x and y are measured inwards: anchorframe 3 with x 0.2 and y 0.1 in
// a frame ending at (5,3) gives anchor 2 and (4.8, 2.9). A missing attribute means the top left
// corner; any other place gives the drawing's origin.
API_Coord TrussTitlePosition(const XMLItem& text, const STrussFrameRect& f, double ox, double oy, int& anchor) {
  const char* corner = TrussAttrNoCase(text, "anchorframe");
  anchor = corner != nullptr ? std::atoi(corner) - 1 : 0;
  const double x = TrussAttrNumber(text, "x", 0), y = TrussAttrNumber(text, "y", 0);
  switch (anchor) {
    case 0: return {f.xMin + x, f.yMax - y};
    case 2: return {f.xMax - x, f.yMax - y};
    case 6: return {f.xMin + x, f.yMin + y};
    case 8: return {f.xMax - x, f.yMin + y};
    default: return {ox, oy};
  }
}

API_Guid CreateTrussTitleText(Int16 story, Int32 layer, const XMLItem& node, API_Coord at, int anchor,
                              const std::string& content) {
  HostElementRecord text{};
  text.header.typeID = HostElemType::Text;
  {
    // The memo of the defaults is released at once; the title is created with a memo that holds
    // only its own content.
    MemoScope defaults;
    if (const GSErrCode err = HostElementGetDefaults(&text, &defaults.memo); err != NoError)
      kl::ThrowAcadException(err, "The text tool's defaults cannot be read");
  }
  text.header.typeID = HostElemType::Text;
  // Cleared so that the element is created as a new one with its own identity.
  text.header.guid = API_Guid{};
  text.header.floorInd = story;
  if (layer > 0) text.header.layer = layer;
  // Applied before the position and justification are set, so the values worked out here win over
  // any in the node.
  if (!node.IsEmpty()) {
    kl::CAcadXmlToElem converter;
    converter.Init(&text, nullptr);
    converter.ParseChildren(node, false);
    converter.Finish();
  }
  // The remainder by 3 gives the column: anchors 0 and 6 give 0, anchors 2 and 8 give 2. An anchor
  // outside 0 to 8 falls back to 0.
  text.text.loc = at;
  // The anchor's column: left, centre or right of the point.
  text.text.just = anchor >= 0 && anchor <= 8 ? anchor % 3 : 0;
  MemoScope memo;
  // One byte more than the text, for the closing zero that is copied with it.
  memo.memo.textContent = BMAllocateHandle(GSSize(content.size() + 1), ALLOCATE_CLEAR, 0);
  if (memo.memo.textContent == nullptr) kl::ThrowAcadException(APIERR_MEMFULL, "The title's text");
  std::memcpy(*memo.memo.textContent, content.c_str(), content.size() + 1);
  if (const GSErrCode err = HostElementCreate(&text, &memo.memo); err != NoError)
    kl::ThrowAcadException(err, "The drawing's title cannot be created");
  return text.header.guid;
}

// --- the job -------------------------------------------------------------------------------------

bool CFrameTrussDrawing::Load(const CFrameCmdContext& ctx, const CFrameTrussesXml& xml,
                              const std::vector<API_Guid>& trusses, std::string& why) {
  // Groups are formed anew by equal ID, in the order in which the IDs first appear. They are
  // emptied again when a truss has no ID, so a failed load leaves nothing to draw.
  groups_.clear();
  if (!ReadTrussDrawingSettings(xml.File().Root(), settings_)) {
    why = "Failed to load Truss Drawing configuration from " + xml.File().Path();
    return false;
  }
  for (const API_Guid& guid : trusses) {
    CFrameTruss truss;
    truss.Open(guid);
    truss.Params().Discard();
    const std::string id = IdTextOf(guid);
    if (id.empty()) {
      groups_.clear();
      why = ctx.Str(kStrTrussGiveIds);
      return false;
    }
    // Looked up again for each truss: adding a group can move the others in memory, so a pointer
    // must not be kept across rounds.
    SGroup* group = nullptr;
    for (SGroup& g : groups_)
      if (g.id == id) group = &g;
    if (group == nullptr) {
      groups_.emplace_back();
      group = &groups_.back();
      group->id = id;
      group->source = guid;
      // The first truss stands for the whole group; the outlines of later ones with the same ID
      // are not compared with it.
      group->outline = truss.Polygon();
    }
    // A truss listed twice (selected and in a selected line's list) is one truss.
    bool listed = false;
    for (const API_Guid& m : group->members) listed = listed || m == guid;
    if (!listed) group->members.push_back(guid);
    group->count = int(group->members.size());
  }
  return true;
}

// Throws before anything is made if a group's first truss lacks the parameter that CreateGroup
// needs for the flat copy, or if the frame's part is not loaded.
void CFrameTrussDrawing::CheckParts(const CFrameCmdContext& ctx) {
  for (const SGroup& group : groups_) {
    kl::CParamHandler params;
    if (!params.OpenElem(HostElemType::Object, group.source, false, false) || !HasParam(params, "projectionmode2D")) {
      const std::string text = ctx.Str(kStrTrussOldPart);
      kl::ThrowAcadExceptionGuid(APIERR_GENERAL, group.source, "%s", text.c_str());
    }
  }
  CheckLibPartLoadedX(GS::Guid::Parse(kTrussPrintFramePart));
}

// The frame around the outline, relative to the drawing's origin. With xMin -0.3, xMax 8 and side
// margins of 0.5 it runs from -0.8 to 8.5. The absolute value keeps the origin inside the left and
// bottom edges, as long as the margins are not negative.
STrussFrameRect CFrameTrussDrawing::FrameRect(const SGroup& group) const {
  KlgeoBox box;
  group.outline.GetVertexBounds(box);
  return {-(std::fabs(box.xMin) + settings_.left), -(std::fabs(box.yMin) + settings_.bottom),
          box.xMax + settings_.right, box.yMax + settings_.top};
}

// One rectangle for each group, in the order of Create, but without the sideways offsets that
// Create adds.
std::vector<STrussFrameRect> CFrameTrussDrawing::GetFrameRects() const {
  std::vector<STrussFrameRect> out;
  for (const SGroup& group : groups_) out.push_back(FrameRect(group));
  return out;
}

// Sets the drawings side by side to the right of the given point. Each next origin lies one frame
// width plus the gap further on, so frames of different widths do not overlap.
void CFrameTrussDrawing::Create(const CFrameCmdContext& ctx, API_Coord at) {
  CheckParts(ctx);
  const Int32 framePart = CheckLibPartLoadedX(GS::Guid::Parse(kTrussPrintFramePart));
  double offset = 0;
  for (SGroup& group : groups_) {
    CreateGroup(ctx, group, {at.x + offset, at.y}, framePart);
    offset += FrameRect(group).Width() + kTrussDrawingGap;
  }
}

// The frame comes first, because its GUID goes into the relations of the trusses and its layer
// into the title and dimension lines. Its own relations come last, when all the other elements
// have their GUIDs.
void CFrameTrussDrawing::CreateGroup(const CFrameCmdContext& ctx, SGroup& group, API_Coord origin, Int32 framePart) {
  kl::CAcadStoryInfo& stories = ctx.Scope().Stories();
  if (stories.Count() == 0) stories.Load();
  const Int16 story = stories.info.actStory;
  const STrussFrameRect rect = FrameRect(group);

  // The frame, at its place and size at once.
  GSErrCode err = NoError;
  HostElementRecord frame = kl::NewObjectFromDefaults(framePart, &err);
  if (err != NoError) kl::ThrowAcadException(err, "SparvikPrintFrame instantiation failed");
  frame.header.floorInd = story;
  // The object's position is the frame's lower left corner, not the drawing's origin, which lies
  // inside it.
  frame.object.pos = {origin.x + rect.xMin, origin.y + rect.yMin};
  frame.object.angle = 0;
  frame.object.reflected = 0;
  frame.object.xRatio = rect.xMax - rect.xMin;
  frame.object.yRatio = rect.yMax - rect.yMin;
  {
    kl::CParamHandler params;
    if (!params.OpenLibPart(framePart)) kl::ThrowAcadException(params.GetErrCode(), "Libpart not found");
    // The size is held both in the record and in the part's parameters, so both are filled from
    // the same values.
    params.SetNum("A", frame.object.xRatio);
    params.SetNum("B", frame.object.yRatio);
    const std::string frameName = group.id.empty() ? kTrussFrameName : std::string(kTrussFrameName) + " " + group.id;
    // The part may know its name under either parameter; only those it has are set.
    for (const char* name : {"name", "iFrameName"})
      if (HasParam(params, name)) params.SetStr(name, frameName.c_str());
    params.SetIdText(group.id.c_str());
    MemoScope memo;
    err = params.GetMemoCopy(&memo.memo, nullptr, nullptr);
    if (err == NoError) err = HostElementCreate(&frame, &memo.memo);
    params.Discard();
    if (err != NoError) kl::ThrowAcadException(err, "SparvikPrintFrame instantiation failed");
  }
  group.frame = frame.header.guid;

  // The flat copy of the first truss, standing at the origin on the frame's story.
  {
    HostElementRecord copy{};
    kl::GetElemByGuidX(0, group.source, copy);
    kl::CParamHandler params;
    if (!params.OpenElem(copy, false, true))
      kl::ThrowAcadExceptionGuid(params.GetErrCode(), group.source, "%s", params.GetErrContext());
    params.SetIdText(group.id.c_str());
    // Switches the copy to its flat view. A part without this parameter cannot be drawn and ends
    // the command.
    if (!params.SetNum("projectionmode2D", 1)) {
      const std::string text = ctx.Str(kStrTrussOldPart);
      kl::ThrowAcadExceptionGuid(APIERR_GENERAL, group.source, "%s", text.c_str());
    }
    MemoScope memo;
    err = params.GetMemoCopy(&memo.memo, nullptr, nullptr);
    // The changed parameters now live only in the memo copy. Discarding the handler keeps them
    // away from the original truss, which must stay as it is.
    params.Discard();
    // The record was read from the original, so its identity and its ties to a group and a hotlink
    // are cut before the create.
    copy.header.guid = API_Guid{};
    copy.header.groupGuid = API_Guid{};
    std::memset(&copy.header.hotlinkGuid, 0, sizeof copy.header.hotlinkGuid);
    copy.header.floorInd = story;
    copy.object.pos = origin;
    copy.object.angle = 0;
    copy.object.reflected = 0;
    if (err == NoError) err = HostElementCreate(&copy, &memo.memo);
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, group.source, "Element duplication for Truss drawing failed");
    group.copy = copy.header.guid;
  }

  // Each drawn truss names this drawing, its only one.
  for (const API_Guid& member : group.members) {
    CFrameElemRelations relations;
    OpenRelationsX(relations, member);
    // Removed before the new link is added, so that a truss drawn earlier does not keep a link to
    // its old frame.
    relations.relations.RemoveType(kRelProjLink);
    relations.relations.Add(kRelProjLink, group.frame);
    SaveRelationsX(relations, member);
  }

  // The title and the dimension lines on the frame's layer and story.
  STrussFrameRect box = rect;
  // The frame's rectangle is relative to the origin, while the title needs absolute coordinates.
  box.xMin += origin.x;
  box.xMax += origin.x;
  box.yMin += origin.y;
  box.yMax += origin.y;
  int anchor = 0;
  // Without a text node this gives anchor 0 and no distances, so the title stands at the frame's
  // top left corner.
  const API_Coord titleAt = TrussTitlePosition(settings_.text, box, origin.x, origin.y, anchor);
  const char* pattern = settings_.text.IsEmpty() ? "" : GetXmlAttrLangOrEmpty(settings_.text, "content");
  const std::string title = TrussTitleText(pattern != nullptr ? pattern : "", group.id, group.count);
  group.title = CreateTrussTitleText(story, frame.header.layer, settings_.text, titleAt, anchor, title);

  group.dims.clear();
  CFrameTrussOutline outline;
  AnalyseTrussOutline(group.outline, outline);
  KlgeoBox outlineBox;
  group.outline.GetVertexBounds(outlineBox);
  // A null GUID means that no dimension line was made; it is left out, so that the frame does not
  // refer to nothing.
  for (const STrussDimLine& line : TrussDimLines(outline, outlineBox, settings_.createDims, origin))
    if (const API_Guid made = CreateTrussDimLine(line, story, frame.header.layer); !IsNullGuid(made))
      group.dims.push_back(made);

  // The frame is the hub of the drawing: it names the source truss, the copy, the title and each
  // dimension line, while the trusses name only the frame.
  CFrameElemRelations relations;
  OpenRelationsX(relations, group.frame);
  relations.relations.Add(kRelFrameLayer, group.source);
  relations.relations.Add(kRelFrameProjItem, group.copy);
  relations.relations.Add(kRelFrameTrussTitle, group.title);
  for (const API_Guid& dim : group.dims) relations.relations.Add(kRelFrameDimLine, dim);
  SaveRelationsX(relations, group.frame);
}
