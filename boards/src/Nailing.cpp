// The nailing job: collection, removal of earlier nails and the run over boards and
// planks (Boards/Nailing.hpp). The contacts and their rows are in NailContacts.cpp.
#include "Boards/Nailing.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Boards/BoardOwner.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/BoardProjection.hpp"
#include "Core/PlankFace.hpp"
#include "Core/Program.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/PolyElemReaders.hpp"
#include "KlgeoOps/PolyShape.hpp"
#include "Operations/PlankBroadPhase.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/Relations.hpp"

namespace {

// Machining codes the removal looks at.
constexpr int kMcNailGroup = 306;
constexpr int kMcNailLine = 307;
// Kind masks of the elements the selection and the copies' masters open as.
constexpr UInt32 kSelectionKinds = kElemKindPlank | kElemKindBoard;
// A copy's master may also open as a log, a kind the selection itself does not ask for.
constexpr UInt32 kMasterKinds = kElemKindPlank | kElemKindLog | kElemKindBoard;
// Forced points and drawn lines are clipped to a contact and kept when a piece of
// at least this much is left.
constexpr double kMinPiece = 0.0001;
// A forced point's row: this long in the face's x direction, one nail at its start.
constexpr double kForcedRowLength = 0.001;
// A thousand times the forced row's own length, so no second nail could fit on the row by spacing.
constexpr double kForcedSpacing = 1.0;

// The default lookup: it has no layer for any element, so DoNailing passes over every board and
// plank. Removal does not ask for layers and works without a real lookup.
class CNoNailingLayers : public IFrameNailingLayers {
 public:
  const SFrameNailingLayer* Find(const API_Guid&, bool& reopened) override {
    reopened = false;
    return nullptr;
  }
};
std::unique_ptr<IFrameNailingLayers> NoNailingLayers(const CFrameCmdContext&) { return std::make_unique<CNoNailingLayers>(); }
// The factory the element model fills, in the program's registry.
struct SNailingEntries {
  // Starts as the default instead of null, because MakeNailingLayers calls the entry without
  // testing it. SetNailingLayersFactory keeps this rule by turning null back into the default.
  NailingLayersFactory layers = &NoNailingLayers;
};

int McCode(const CFrameMcBase& mc) { return static_cast<int>(mc.par[0]); }
// The flags arrive as a floating-point machining parameter, so they are turned into an integer
// before the bit can be tested.
bool MadeByNailing(double flags) { return (static_cast<long long>(flags) & kNailLineGeneratedBit) != 0; }

// Removes, last to first, the nail groups and nail lines made by nailing; board
// nail lines only on faces 2 and 4 (its big faces: lines on the others are kept).
void RemoveMadeNails(IFramePlankHandler& element, bool boardSidesOnly) {
  CFrameMcList& list = element.GetMcList();
  // The test comes before the decrement: with 3 entries i runs 2, 1, 0, and an empty list ends at
  // once although i is unsigned. Going backwards, a removal shifts only entries already looked at.
  for (std::size_t i = list.Count(); i-- > 0;) {
    const CFrameMcBase& mc = list.At(i);
    const int code = McCode(mc);
    bool remove = false;
    // Nail groups are judged by their flags alone; boardSidesOnly restricts nail lines only.
    if (code == kMcNailGroup) remove = MadeByNailing(mc.par[9]);
    if (code == kMcNailLine && MadeByNailing(mc.par[6])) {
      // A side number that names no face gives an empty optional. It equals neither big face, so
      // such a line stays on a board but is removed from a plank.
      const std::optional<PlankFace> face = FaceIfSide(static_cast<int>(mc.par[7]));
      remove = !boardSidesOnly || face == PlankFace::Front || face == PlankFace::Back;
    }
    if (remove) list.RemoveAt(i, true);
  }
}

// Follows the first master relation of a copy. The result is null when there is no such relation
// or the element does not open as a plank handler, and AddTarget then leaves the copy out.
IFramePlankHandler* OpenMaster(const CFrameCmdContext& ctx, IFramePlankHandler& copy) {
  for (const auto& [key, relation] : copy.GetRelations().Relations())
    if (relation.type == kRelMaster) return dynamic_cast<IFramePlankHandler*>(ctx.GetElem(relation.guid, kMasterKinds));
  return nullptr;
}

// Tells the user of the nails made on the target's face that its save leaves out,
// too near the edge for the CNC (the limits of the command's environment).
void ReportNearEdge(const CFrameCmdContext& ctx, const SFrameNailFace& face) {
  if (face.nearEdge == 0 || face.target == nullptr || face.target->handler == nullptr) return;
  // The limits are held in metres and multiplied by 1000 for the message: 0.015 is reported as 15
  // mm.
  const CFrameCncLimits& limits = ctx.Scope().GetOutermost().GetCncLimits();
  const IFramePlankHandler& target = *face.target->handler;
  const bool board = target.kindMask == kElemKindBoard;
  ctx.LogF(&target.Guid(), "Nail target %s: %d nail(s) left out, closer than %.0f mm to the %s's edge (CNC limit)",
           face.target->IdText().c_str(), face.nearEdge,
           (board ? limits.nailMinDistBoard : limits.nailMinDistPlank) * 1000, board ? "board" : "plank");
}

// The row through the two face points, or false for one of no length.
bool FaceLine(double x1, double y1, double x2, double y2, CLine2D& line) {
  // The line is filled in even when the answer is false, so the caller must test the result before
  // using it.
  line.Set(x1, y1, x2, y2);
  return line.length > CLine2D::kLenEps;
}

}  // namespace

const API_Guid& NailMarkerGuid() {
  // Parsed on the first call and kept, so the returned reference stays valid for later callers.
  static const API_Guid guid = GS::Guid::Parse(kNailMarkerGuid);
  return guid;
}

void SetNailingLayersFactory(NailingLayersFactory factory) {
  // Passing null puts the default factory back.
  Program().Get<SNailingEntries>().layers = factory != nullptr ? factory : &NoNailingLayers;
}
std::unique_ptr<IFrameNailingLayers> MakeNailingLayers(const CFrameCmdContext& ctx) {
  return Program().Get<SNailingEntries>().layers(ctx);
}

CFrameNailing::CFrameNailing(const CFrameCmdContext& ctx) : ctx_(ctx), rows_(ctx.Services()) {
  // A new job is usable with the default settings; a caller that wants others overwrites them
  // before removal and the run.
  CFrameNailingPresets::SSettings::SetDefaults(settings);
}
CFrameNailing::~CFrameNailing() = default;

// --- collection ----------------------------------------------------------------------

SFrameNailTarget* CFrameNailing::AddTarget(IFramePlankHandler& element) {
  // Boards are tried before the plank kind test. For a projection copy the target is built from
  // the master, so nails are made on and removed from the master, while projHandler remembers the
  // copy for its position in SetFace.
  if (auto* board = dynamic_cast<CFrameBoardPanel*>(&element)) {
    const bool copy = IsBoardProjCopy(*board);
    CFrameBoardPanel* master = copy ? ResolveProjMaster(ctx_, *board) : board;
    // A copy whose master cannot be found is not collected, since there is no element to nail.
    if (master == nullptr) return nullptr;
    SFrameNailTarget t = SFrameNailTarget::FromHandler(*master, withBodies);
    t.projHandler = copy ? board : nullptr;
    boards.push_back(std::move(t));
    // Points into the vector, so it holds only until boards grows again beyond its reserved room.
    return &boards.back();
  }
  if ((element.kindMask & kElemKindPlank) == 0) return nullptr;
  IFramePlankHandler* master = &element;
  const bool copy = element.IsProjection(nullptr) != 0;
  // OpenMaster may return null here; the next test then drops the copy just as for boards.
  if (copy) master = OpenMaster(ctx_, element);
  if (master == nullptr) return nullptr;
  SFrameNailTarget t = SFrameNailTarget::FromHandler(*master, withBodies);
  t.projHandler = copy ? &element : nullptr;
  planks.push_back(std::move(t));
  return &planks.back();
}

void CFrameNailing::CollectTargets(const CFramePlankList& list) {
  // Both vectors get room for the whole list, since the split between boards and planks is not
  // known yet. With 2 boards held and 5 entries to come, boards gets room for 7.
  boards.reserve(boards.size() + list.Count());
  planks.reserve(planks.size() + list.Count());
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const CFramePlankList::Entry& entry = list[i];
    if (entry.plank == nullptr) continue;
    // AddTarget does not say which vector it used. Growth of planks shows that the entry was a
    // plank, and only then may the flag make it explicit; boards have no use for it here.
    const std::size_t before = planks.size();
    SFrameNailTarget* added = AddTarget(*entry.plank);
    if (added != nullptr && planks.size() > before && (entry.flags & 1) != 0) added->isExplicit = true;
  }
}

bool CFrameNailing::CollectFromSelection() {
  kl::CElemListHolderNoDup selection;
  const GSErrCode err = selection.FillFromSelection(0, false, true, false, true);
  // An empty selection is not an error: the lists stay empty and the result is false. Other
  // failures end the collection with an exception.
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "CollectFromSelection: the selection");
  const GS::Guid marker(NailMarkerGuid());
  for (std::size_t i = 0; i < selection.Count(); ++i) {
    const kl::CElemListHolder::CElem& item = *selection.GetItem(i);
    HostElementRecord rec{};
    selection.GetElemX(i, rec);
    switch (rec.header.typeID) {
      case HostElemType::Object:
        // An object is either a nail marker, which becomes a forced point, or is tried as a plank
        // or board. Objects that are neither are skipped.
        if (kl::IsLibPartIndexOfGuid(kl::GetLibPartGuidMap(), rec.object.libInd, marker)) {
          kl::CParamHandler params;
          double nails = 0;
          // A marker whose count cannot be read keeps 0, which NailForcedPoints takes as "use the
          // preset number".
          if (!params.OpenElem(rec, false, false) || !params.GetNum("iNailNum", nails)) nails = 0;
          points.push_back({rec.object.pos.x, rec.object.pos.y, static_cast<Int32>(nails)});
        } else if (auto* plank = dynamic_cast<IFramePlankHandler*>(ctx_.GetElem(item.guid, kSelectionKinds))) {
          // The result may be ignored: null only means that the element was not collected. Planks
          // from the selection are not explicit until MarkTargetPlanks names them.
          AddTarget(*plank);
        }
        break;
      case HostElemType::Hatch:
      case HostElemType::Hotspot: {
        CklgeoPoly poly;
        // Only finished polygons are kept; PrepareRows hands them on to the row settings.
        if (kl::FromElemMemo(poly, &rec, false, true) && poly.IsFinished()) fills.push_back(std::move(poly));
        break;
      }
      case HostElemType::Line: {
        CLine2D line;
        line.Set(rec.line.begC.x, rec.line.begC.y, rec.line.endC.x, rec.line.endC.y);
        lines.push_back(line);
        break;
      }
      default:
        break;
    }
  }
  // Markers, fills and lines alone are not enough, as they only guide nails on a collected board
  // or plank.
  return !boards.empty() || !planks.empty();
}

void CFrameNailing::MarkTargetPlanks(const kl::GuidSet& guids) {
  // A plank matches by its master's guid or by its projection copy's guid, so the caller may name
  // either. Marks are only added here, never cleared.
  for (SFrameNailTarget& plank : planks)
    if (guids.count(plank.handler->Guid()) != 0 ||
        (plank.projHandler != nullptr && guids.count(plank.projHandler->Guid()) != 0))
      plank.isExplicit = true;
}

// --- removal ---------------------------------------------------------------------------

void CFrameNailing::RemoveOldNails(bool allPlanks) {
  if (settings.deleteold == 0) return;
  // All collected boards are cleared, but planks only if explicit or if the caller asks for all.
  // Planks that merely lie behind the boards thus keep their nails in a normal run.
  for (SFrameNailTarget& board : boards) RemoveMadeNails(*board.handler, true);
  for (SFrameNailTarget& plank : planks)
    if (plank.isExplicit || allPlanks) RemoveMadeNails(*plank.handler, false);
}

// --- the run ---------------------------------------------------------------------------

const SFrameNailRowJob& CFrameNailing::PrepareRows() {
  // Must run before nails are placed, because the row functions read their distances, fills and
  // CNC limits from rows_ and not from the job's settings.
  rows_.settings.mindistnails = settings.mindistnails;
  rows_.settings.distchecknails = settings.distchecknails;
  rows_.settings.mindistmc = settings.mindistmc;
  rows_.settings.nofirstlast = settings.nofirstlast != 0;
  rows_.settings.forcenail = settings.forcenail;
  rows_.fills = fills;
  // Only a pointer is kept, so the limits must outlive the use of rows_.
  rows_.limits = &ctx_.Scope().GetOutermost().GetCncLimits();
  return rows_;
}

void CFrameNailing::IndexPlanks() {
  // Planks are stored under their position in the vector, with the largest board-to-plank distance
  // as the index's margin. Adding or reordering planks therefore calls for a new index; DoNailing
  // sorts only the boards.
  planksIndex_ = std::make_unique<CFramePlankBroadPhase>(settings.maxdistboardtoplank);
  for (std::size_t i = 0; i < planks.size(); ++i) planksIndex_->Put(i, planks[i].body.GetBoundBox());
}

std::vector<std::size_t> CFrameNailing::PlanksNear(const SFrameNailTarget&, const CFramePlankBody& grown) const {
  // Without an index, with allPairs set, or when the plank count has changed since indexing, every
  // plank is a candidate: 3 planks give 0, 1, 2. This is slower but misses none.
  if (planksIndex_ == nullptr || allPairs || planksIndex_->Size() != planks.size()) {
    std::vector<std::size_t> all(planks.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
  }
  return planksIndex_->Near(grown.GetBoundBox());
}

void CFrameNailing::SetFace(SFrameNailFace& face, const SFrameNailTarget& target, int faceIndex) const {
  face.target = &target;
  std::vector<CFrameSideOutline> sides;
  // The outline comes from the target's own body, even when a copy is nailed; at() throws for a
  // face index outside the list.
  target.body.GetSideOutlines(sides, true);
  face.outline = sides.at(static_cast<std::size_t>(faceIndex));
  // The transforms come from the copy's body if there is one. Markers and lines drawn over the
  // copy then land at the matching place on the master's face.
  if (target.projHandler != nullptr) {
    CFramePlankBody copyBody(target.projHandler);
    copyBody.Get2DTran(faceIndex, face.toFace, face.toWorld);
  } else {
    target.body.Get2DTran(faceIndex, face.toFace, face.toWorld);
  }
}

void CFrameNailing::DoNailing() {
  // Sorting, indexing and face outlines all read the targets' bodies, so a job collected without
  // them can only remove nails.
  if (!withBodies) throw std::logic_error("a nailing job collected without bodies cannot nail");
  PrepareRows();
  IndexPlanks();
  std::unique_ptr<IFrameNailingLayers> layers = MakeNailingLayers(ctx_);
  // One face object serves the whole run, so its checker keeps the loaded members between targets.
  // Fields that belong to one target are set again in each pass.
  SFrameNailFace face;

  auto findLayer = [&](const SFrameNailTarget& target) -> const SFrameNailingLayer* {
    // The checker is loaded only when the lookup reports the layer as reopened; otherwise the
    // members already loaded are used again. Null members are left out.
    bool reopened = false;
    const SFrameNailingLayer* layer = layers->Find(target.owner, reopened);
    if (layer != nullptr && reopened) {
      std::vector<SFrameNailTarget> members;
      members.reserve(layer->members.size());
      for (IFramePlankHandler* member : layer->members)
        if (member != nullptr) members.push_back(SFrameNailTarget::FromHandler(*member));
      face.checker.LoadElemPlanks(std::move(members));
    }
    return layer;
  };

  // Board order: by the signed distance of each board from the first board's big
  // face, so that of boards stacked on a plank the one farther from it comes first.
  // The first plank that is not explicit tells which side the planks lie on; without
  // one the plane stays as the first board has it.
  if (!boards.empty()) {
    // Taken as a copy, so the sort below cannot change it.
    PlaneEq reference = boards.front().body.faces[1].plane;
    for (const SFrameNailTarget& plank : planks) {
      if (plank.isExplicit) continue;
      // Negating all four coefficients keeps the plane but swaps its sides, which puts the plank
      // on the positive side. With a plank at -0.05 and boards at 0 and 0.02, the flip gives 0.05,
      // 0 and -0.02, and the ascending sort puts the outer board first.
      if (reference.SignedDistance(plank.body.frame.S) < 0)
        reference = {-reference.a, -reference.b, -reference.c, -reference.d};
      break;
    }
    for (SFrameNailTarget& board : boards) board.order = reference.SignedDistance(board.body.frame.S);
    // Stable, so boards at the same distance keep the order in which they were collected. It must
    // come before any face points at a board, as sorting moves them.
    std::stable_sort(boards.begin(), boards.end(),
                     [](const SFrameNailTarget& a, const SFrameNailTarget& b) { return a.order < b.order; });
  }

  if (settings.doboards != 0) {
    for (const SFrameNailTarget& board : boards) {
      const SFrameNailingLayer* layer = findLayer(board);
      if (layer == nullptr) continue;
      face.checker.FindNailedNeighbours(board, layer->normal, rows_.settings);
      SetFace(face, board, 1);
      // The layer normal and side are used in the plank pass only; boards leave both empty.
      face.layerNormal = Vec3D{};
      face.side = std::nullopt;
      // The edges of the face's polygons are gathered for BuildBoardContacts; those of no length
      // are dropped, having no direction.
      std::vector<CLine2D> edges;
      for (const CklgeoPoly* poly : face.Polygons()) {
        std::vector<Seg2D> segs;
        poly->GetEdgeSegments(segs, true, true, nullptr, nullptr, true);
        for (const Seg2D& s : segs) {
          CLine2D edge;
          if (FaceLine(s.x1, s.y1, s.x2, s.y2, edge)) edges.push_back(edge);
        }
      }
      std::vector<SFrameNailContact> contacts;
      BuildBoardContacts(board, contacts, edges);
      // No plank lies behind this board, so there is nothing to nail into. The per-board fields
      // are reset only after this test, before their first use.
      if (contacts.empty()) continue;
      face.created.clear();
      face.nearEdge = 0;
      // Nails asked for by markers and drawn lines go first, the automatic rows last. All three
      // share the face's created list and edge count, so these are cleared once per board and
      // reported after the last step.
      NailForcedPoints(face, &contacts);
      NailDrawnLines(face, &contacts);
      NailBoardContacts(face, contacts);
      ReportNearEdge(ctx_, face);
    }
  }

  if (settings.doplanks != 0) {
    for (const SFrameNailTarget& plank : planks) {
      // Only explicit planks are nailed themselves; the others serve as what the boards are nailed
      // to.
      if (!plank.isExplicit) continue;
      const SFrameNailingLayer* layer = findLayer(plank);
      if (layer == nullptr) continue;
      face.checker.FindNailedNeighbours(plank, layer->normal, rows_.settings);
      // The far side is judged from a point one layer normal away from the layer's origin.
      const PlankFace side = GetFarSide(plank.body, layer->normal, layer->origin + layer->normal);
      SetFace(face, plank, IndexOf(side));
      face.layerNormal = layer->normal;
      face.side = side;
      face.created.clear();
      face.nearEdge = 0;
      std::vector<SFrameNailContact> contacts;
      BuildPlankContacts(plank, *layer, contacts);
      // No contacts are passed, so markers and drawn lines are used over the whole face and not
      // cut to footprints.
      NailForcedPoints(face, nullptr);
      NailDrawnLines(face, nullptr);
      NailPlankContacts(face, contacts);
      ReportNearEdge(ctx_, face);
    }
  }
}

// --- forced points and drawn lines ------------------------------------------------------

namespace {

// The pieces of the row over the contact's footprint whose ends keep the clearance
// from its outline and that stay longer than kMinPiece.
std::vector<CLine2D> PiecesOver(const SFrameNailContact& contact, const CLine2D& row, double clearance) {
  std::vector<CLine2D> out;
  std::vector<Seg2D> segs;
  // One row can give several pieces, for instance where it crosses a notch in the footprint.
  contact.footprint.ClipLine(row.x1, row.y1, row.x2, row.y2, segs, false, true, true, 0);
  for (const Seg2D& s : segs) {
    CLine2D piece;
    piece.Set(s.x1, s.y1, s.x2, s.y2);
    if (!klgeo::ClearLineEnds(contact.footprint, piece, clearance, false, 1)) continue;
    // Measured after the ends have been cleared. A forced row of 0.001 cut down to 0.0005 still
    // counts, while 0.00005 is dropped.
    if (piece.length > kMinPiece) out.push_back(piece);
  }
  return out;
}

}  // namespace

void CFrameNailing::NailForcedPoints(SFrameNailFace& face, const std::vector<SFrameNailContact>* contacts) const {
  // The preset is held because each marker may replace it in the shared row settings for its own
  // row.
  const int preset = rows_.settings.forcenail;
  for (const SFrameNailForcedPoint& point : points) {
    // Markers have only a plan position, so they enter at height 0; of the result only the face's
    // x and y are used.
    const Vec3D p = face.toFace.TransformPoint(Vec3D{point.x, point.y, 0});
    CLine2D row;
    row.Set(p.x, p.y, p.x + kForcedRowLength, p.y);
    // A marker with 3 nails gives 3, one with 0 gives the preset.
    rows_.settings.forcenail = point.nails != 0 ? point.nails : preset;
    // For a board, the marker nails into each contact it lies over, so one marker can nail several
    // planks.
    if (contacts != nullptr) {
      for (const SFrameNailContact& contact : *contacts)
        for (const CLine2D& piece : PiecesOver(contact, row, settings.mindistplankedge))
          NailAlongLine(rows_, face, contact.plank, piece, 0, 0, kForcedSpacing, kNailRowFirstOnly, 0);
    } else {
      NailAlongLine(rows_, face, nullptr, row, 0, 0, kForcedSpacing, kNailRowFirstOnly, 0);
    }
    // Put back so that the next marker, the drawn lines and the automatic rows see the preset
    // again.
    rows_.settings.forcenail = preset;
  }
}

void CFrameNailing::NailDrawnLines(SFrameNailFace& face, const std::vector<SFrameNailContact>* contacts) const {
  for (const CLine2D& drawn : lines) {
    // Both ends are transformed, since the line's direction on the face can differ from that in
    // plan.
    const Vec3D a = face.toFace.TransformPoint(Vec3D{drawn.x1, drawn.y1, 0});
    const Vec3D b = face.toFace.TransformPoint(Vec3D{drawn.x2, drawn.y2, 0});
    CLine2D row;
    row.Set(a.x, a.y, b.x, b.y);
    // Over contacts, the pieces keep the plank edge distance from the footprint and the board edge
    // distance is passed on for the row. On a plank's own face the plank edge distance is passed
    // instead.
    if (contacts != nullptr) {
      for (const SFrameNailContact& contact : *contacts)
        for (const CLine2D& piece : PiecesOver(contact, row, settings.mindistplankedge))
          NailAlongLine(rows_, face, contact.plank, piece, 0, 0, settings.spacingline, 0, settings.mindistboardedge);
    } else {
      NailAlongLine(rows_, face, nullptr, row, 0, 0, settings.spacingline, 0, settings.mindistplankedge);
    }
  }
}
