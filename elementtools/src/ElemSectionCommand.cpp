// "Add section" of the projections page: see ElementTools/ElemSectionCommand.hpp.
#include "ElementTools/ElemSectionCommand.hpp"

#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "ElementTools/ElemToolRun.hpp"
#include "Drawings/SectionMarker.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemSection.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemDrawer.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/Guards.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankProjection.hpp"
#include "Plank/Relations.hpp"

namespace {

constexpr const char* kNoAnchor = "Please select single projection plank to get the anchor point.";

// What the anchor tells: the element it shows, its drawing's frame, its own record.
struct Anchor {
  HostElementRecord record{};
  API_Guid elemLayer{};
  Int32 viewNumber = 0;
  CFrameDrawingFrame frame;
};

API_Guid RelatedOf(IFramePlankHandler& plank, Int32 type) {
  for (const auto& entry : plank.GetRelations().Relations())
    if (entry.second.type == type) return entry.second.guid;
  return API_Guid{};
}

// The first selected projection plank as the anchor; false when there is none that
// leads to an element and a plank or board of it.
bool FindAnchor(const CFrameCmdContext& ctx, Anchor& out, CFrameElemParent& element) {
  CFramePlankList list;
  list.AddSelection(HostElemType::Object, kListAcceptCopies);
  if (list.Count() == 0) return false;
  IFramePlankHandler& anchor = *list[0].plank;
  out.record = anchor.Elem();
  out.elemLayer = RelatedOf(anchor, kRelInDrawing);
  if (const CFrameRelation* view = anchor.GetRelations().FirstOfType(kRelInDrawing)) out.viewNumber = view->flag1;
  if (IsNullGuid(out.elemLayer) || !element.Open(ctx, out.elemLayer, true) || element.layers.empty()) return false;
  const API_Guid master = RelatedOf(anchor, kRelMaster);
  if (IsNullGuid(master) || ctx.GetPlank(master, false) == nullptr) return false;
  CFrameProjGeom geom;
  ResetPolyResult(geom);
  if (anchor.IsProjection(&geom) != kProjFree || !geom.valid) return false;
  out.frame.ref = geom.masterBegin;
  out.frame.originX = geom.x;
  out.frame.originY = geom.y;
  out.frame.xAxis = geom.axisX;
  out.frame.yAxis = geom.axisY;
  out.frame.viewDir = geom.viewDir;
  return true;
}

GSErrCode AskPoint(const char* prompt, API_Coord3D& point, const HostInputFeedback* feedback = nullptr) {
  if (feedback != nullptr) {
    const GSErrCode err = HostInteraction_SetInputFeedback(feedback);
    if (err != NoError) return err;
  }
  HostGetPointRecord record{};
  std::strncpy(record.prompt, prompt, sizeof record.prompt - 1);
  const GSErrCode err = HostInteraction_GetPoint(&record);
  if (err == NoError) point = record.pos;
  return err;
}

GSErrCode AskLine(const char* prompt, const API_Coord3D& start, API_Coord3D& end) {
  HostGetLineRecord record{};
  std::strncpy(record.prompt, prompt, sizeof record.prompt - 1);
  record.startCoord = start;
  const GSErrCode err = HostInteraction_GetLine(&record);
  if (err == NoError) end = record.pos;
  return err;
}

void DrawLine(const API_Coord3D& a, const API_Coord3D& b) {
  HostRubberLine line{};
  line.c1 = a;
  line.c2 = b;
  line.lineType = 1;
  HostInteraction_DrawRubberLine(&line);
}

// The orientation's feedback: the picked line.
void LineFeedback(const API_Coord3D*, void* data) {
  const auto* line = static_cast<const API_Coord3D*>(data);
  DrawLine(line[0], line[1]);
}

// The placement's feedback: the copy's box with its lower left corner at the cursor.
struct BoxPreview {
  double width = 0, height = 0;
};
void BoxFeedback(const API_Coord3D* cursor, void* data) {
  if (cursor == nullptr) return;
  const auto* box = static_cast<const BoxPreview*>(data);
  const API_Coord3D c = *cursor;
  const API_Coord3D p[4] = {c, {c.x + box->width, c.y, c.z}, {c.x + box->width, c.y + box->height, c.z},
                            {c.x, c.y + box->height, c.z}};
  for (int i = 0; i < 4; ++i) DrawLine(p[i], p[(i + 1) % 4]);
}

// Moves a collected item by (dx, dy): its record's points, or its memo's polygon.
void MoveItem(CAcadElemDrawer::Item& item, double dx, double dy) {
  HostElementRecord& r = item.record;
  switch (r.header.typeID) {
    case HostElemType::Line:
      r.line.begC.x += dx, r.line.begC.y += dy, r.line.endC.x += dx, r.line.endC.y += dy;
      break;
    case HostElemType::Arc:
    case HostElemType::Circle:
      r.arc.origC.x += dx, r.arc.origC.y += dy;
      break;
    case HostElemType::Text:
      r.text.loc.x += dx, r.text.loc.y += dy;
      break;
    default:
      if (item.memo.coords != nullptr) {
        const std::size_t n = std::size_t(BMGetHandleSize(item.memo.coords)) / sizeof(API_Coord);
        auto* c = reinterpret_cast<API_Coord*>(*item.memo.coords);
        for (std::size_t i = 1; i < n; ++i) c[i].x += dx, c[i].y += dy;
      }
      break;
  }
}

// The element's own pieces (the planks and boards of its layers) and the section
// fill of each piece whose material has one.
struct SectionPieces {
  kl::GuidSet pieces;
  std::map<API_Guid, CFrameSectionFill, kl::GuidLess> fills;
};

// The piece's material id ("iMatId"); empty when it has none.
std::string MaterialOf(CFrameElemBase& piece) {
  char id[64] = {};
  try {
    if (!piece.GetParams().GetStr("iMatId", id, sizeof id)) return std::string();
  } catch (const std::runtime_error&) {
    return std::string();  // an object without parameters
  }
  return id;
}

SectionPieces ElementPieces(const CFrameCmdContext& ctx, CFrameElemParent& element) {
  SectionPieces out;
  std::vector<std::pair<API_Guid, CFrameElemBase*>> found;
  for (auto& layer : element.layers) {
    for (const auto& plank : layer->OpenPlanks(false, false).Planks())
      if (plank.handler != nullptr) found.push_back({plank.handler->Guid(), plank.handler});
    for (const API_Guid& board : layer->Boards()) found.push_back({board, ctx.GetElem(board, kElemKindBoard)});
  }
  // Each material read once; one missing from the project is told once and its
  // pieces keep the host's cut fill.
  std::map<std::string, std::pair<bool, CFrameSectionFill>> byMaterial;
  for (const auto& [guid, piece] : found) {
    out.pieces.insert(guid);
    if (piece == nullptr) continue;
    const std::string material = MaterialOf(*piece);
    auto it = byMaterial.find(material);
    if (it == byMaterial.end()) {
      CFrameSectionFill fill;
      std::string missing;
      const bool has = MaterialSectionFill(material.c_str(), fill, missing);
      if (!missing.empty())
        ctx.LogF(nullptr, "Material %s: the section fill's %s is not in the project; its cut fill is drawn",
                 material.c_str(), missing.c_str());
      it = byMaterial.emplace(material, std::make_pair(has, fill)).first;
    }
    if (it->second.first) out.fills[guid] = it->second.second;
  }
  return out;
}

// The hatches drawn for a piece from `first` on take its material's section fill.
void PaintPieceHatches(CAcadElemDrawer& drawer, std::size_t first, const CFrameSectionFill& fill) {
  for (std::size_t i = first; i < drawer.items.size(); ++i) {
    HostElementRecord& r = drawer.items[i].record;
    if (r.header.typeID != HostElemType::Hatch) continue;
    r.hatch.fillInd = fill.fill;
    if (fill.pen > 0) r.hatch.fillPen = fill.pen;
    r.hatch.bkgPen = fill.bgPen;
  }
}

// The section window's content collected into the drawer: the cuts of the element's
// own pieces only, not of the walls it was made from or of its neighbours that the
// section line reaches, each hatched with its material's section fill where the
// material has one; the window current before comes back (the keeper also on every
// way out).
void CollectSectionWindow(const API_Guid& section, const SectionPieces& own, CAcadElemDrawer& drawer) {
  const kl::GuidSet& pieces = own.pieces;
  HostElementRecord rec{};
  kl::GetElemByGuidX(HostElemType::CutPlane, section, rec);
  kl::CAcadDatabaseKeeper keeper;
  const Int32 type = HostDatabaseType::Section;
  GSErrCode err = HostDoCommand_ChangeWindow(&type, &section);
  if (err != NoError) kl::ThrowAcadException(err, "The section's window cannot be opened");
  drawer.BeginCollect();
  GSHandle guids = nullptr;
  err = HostElementGetList(0, &guids, 0, 0, nullptr);
  struct Free {
    GSHandle& h;
    ~Free() { BMKillHandle(&h); }
  } free{guids};
  if (err != NoError) kl::ThrowAcadException(err, "The section's elements cannot be listed");
  const std::size_t n = guids != nullptr ? std::size_t(BMGetHandleSize(guids)) / sizeof(API_Guid) : 0;
  for (std::size_t i = 0; i < n; ++i) {
    HostElementRecord element{};
    element.header.guid = reinterpret_cast<const API_Guid*>(*guids)[i];
    err = ACAPI_Element_Get(&element, 0);
    if (err == NoError && element.header.typeID == HostElemType::SectElem &&
        pieces.count(element.sectElem.parentGuid) == 0)
      continue;
    const std::size_t first = drawer.items.size();
    if (err == NoError) err = drawer.DrawElem(element);
    if (err != NoError) kl::ThrowAcadException(err, "The section's drawing cannot be read");
    if (element.header.typeID == HostElemType::SectElem) {
      auto fill = own.fills.find(element.sectElem.parentGuid);
      if (fill != own.fills.end()) PaintPieceHatches(drawer, first, fill->second);
    }
  }
  err = keeper.Release();
  if (err != NoError) kl::ThrowAcadException(err, "The window cannot be shown again");
}

// Places the drawer's copy where the user clicks, on the anchor's floor and layer;
// false when the user cancelled.
bool PlaceCopy(CAcadElemDrawer& drawer, const HostElementRecord& anchor) {
  if (drawer.items.empty() || drawer.bounds.xMin > drawer.bounds.xMax) return false;
  BoxPreview preview{drawer.bounds.xMax - drawer.bounds.xMin, drawer.bounds.yMax - drawer.bounds.yMin};
  HostInputFeedback feedback{BoxFeedback, &preview, nullptr};
  API_Coord3D at{};
  const GSErrCode asked = AskPoint("Place the drawing", at, &feedback);
  if (asked == APIERR_CANCEL) return false;
  if (asked != NoError) kl::ThrowAcadException(asked, "Place the drawing");
  const double dx = at.x - drawer.bounds.xMin, dy = at.y - drawer.bounds.yMin;
  for (CAcadElemDrawer::Item& item : drawer.items) {
    MoveItem(item, dx, dy);
    HostElementRecord rec = item.record;
    rec.header.floorInd = anchor.header.floorInd;
    rec.header.layer = anchor.header.layer;
    const GSErrCode err = HostElementCreate(&rec, &item.memo);
    if (err != NoError) kl::ThrowAcadException(err, "The section's drawing cannot be placed");
  }
  return true;
}

void DeleteSection(const API_Guid& section) {
  const GSErrCode err = HostElementDelete(&section, 1);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, section, "The temporary section cannot be deleted");
}

}  // namespace

bool AddElemSection(const CFrameServices& services, const CFrameSectionRequest& request, std::string* error) {
  if (error != nullptr) error->clear();
  auto refuse = [&] {
    if (error != nullptr) *error = kNoAnchor;
    return false;
  };

  // The anchor, its element and the section line, read before any command.
  Anchor anchor;
  CFrameSectionLine line;
  API_Coord3D lines[2]{}, orientation{};
  SectionPieces pieces;
  CFrameSectionPlane free;
  double zMin = 0, zMax = 0;
  Int16 floor = 0;
  {
    CFrameOpEnv read(services, true);
    CFrameElemParent element;
    if (!FindAnchor(read.Context(), anchor, element)) return refuse();

    if (AskPoint("Click section line start", lines[0]) != NoError) return false;
    if (AskLine("Click section line end", lines[0], lines[1]) != NoError) return false;
    HostInputFeedback feedback{LineFeedback, lines, nullptr};
    if (AskPoint("Enter section orientation", orientation, &feedback) != NoError) return false;

    line = MapSectionLine(anchor.frame, lines[0].x, lines[0].y, lines[1].x, lines[1].y, orientation.x,
                          orientation.y);
    if (request.freeProjection) {
      free.anchor = anchor.record.header.guid;
      free.elemLayer = anchor.elemLayer;
      free.start = {line.start.x, line.start.y, line.start.z};
      free.end = {line.end.x, line.end.y, line.end.z};
      free.normal = {line.normal.x, line.normal.y, line.normal.z};
      free.xAxis = {anchor.frame.xAxis.x, anchor.frame.xAxis.y, anchor.frame.xAxis.z};
      free.yAxis = {anchor.frame.yAxis.x, anchor.frame.yAxis.y, anchor.frame.yAxis.z};
      free.leftSide = line.leftSide;
      free.viewNumber = anchor.viewNumber;
      free.view = anchor.frame;
      free.drawnStart = {lines[0].x, lines[0].y};
      free.drawnEnd = {lines[1].x, lines[1].y};
      free.drawnSide = {orientation.x, orientation.y};
      free.anchorRecord = anchor.record;
    } else {
      std::string vertical;
      if (!IsVerticalSection(line, vertical)) {
        services.Log(nullptr, vertical);
        return false;
      }
      SectionDepthRange(element, line, zMin, zMax);
      pieces = ElementPieces(read.Context(), element);
      floor = element.GetMasterElemX().Elem().header.floorInd;
    }
  }
  // A free projection is made once the reading is over: its placement is a
  // command of its own.
  if (request.freeProjection) {
    return request.freeProjection(free);
  }

  // The temporary section: its own undo step; a failure comes out of here.
  API_Guid section{};
  {
    CFrameOpEnv env(services);
    RunElemToolCommand(env, [&] {
      section = CreateHostSection(env.Context(), line, anchor.frame.viewDir, floor, zMin, zMax);
      return true;
    });
  }

  // The copy placed and the section deleted, all or nothing; when that fails, the
  // section is deleted on its own.
  bool placed = false;
  try {
    CFrameOpEnv env(services);
    RunElemToolCommand(env, [&] {
      placed = false;
      CAcadElemDrawer drawer;
      CollectSectionWindow(section, pieces, drawer);
      placed = PlaceCopy(drawer, anchor.record);
      if (placed && request.marker)
        CreateSectionMarker(services, {lines[0].x, lines[0].y}, {lines[1].x, lines[1].y},
                            {orientation.x, orientation.y}, anchor.record, request.markerText);
      DeleteSection(section);
      return true;
    });
  } catch (const std::exception& e) {
    placed = false;
    services.AlertException(e);
    CFrameOpEnv env(services);
    RunElemToolCommand(env, [&] {
      HostElementRecord rec{};
      rec.header.guid = section;
      if (ACAPI_Element_Get(&rec, 0) != NoError) return false;  // gone already
      DeleteSection(section);
      return true;
    });
  }
  return placed;
}
