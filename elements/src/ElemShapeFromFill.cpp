// "Set from fill" (Elements/ElemShapeFromFill.hpp).
#include "Elements/ElemShapeFromFill.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "ACAPI/HostCalls.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/BoardProjection.hpp"
#include "Core/FrameSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/PolyElemReaders.hpp"
#include "Plank/OpEnv.hpp"

namespace {

void Answer(char* buffer, std::size_t size, const std::string& text) {
  if (buffer == nullptr || size == 0) return;
  std::snprintf(buffer, size, "%s", text.c_str());
}

// The element's polygon moved by minus the offset; false when it gives none.
bool FillPolygon(const API_Guid& guid, double offsetX, double offsetY, CklgeoPoly& poly) {
  HostElementRecord element{};
  const GSErrCode err = kl::GetElemByGuid(0, guid, element);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "Set from fill: the element cannot be read");
  // Only a fill gives a shape: a wall or any other element selected with the fills
  // has none to give.
  if (element.header.typeID != HostElemType::Hatch) return false;
  CklgeoPoly read;
  if (!kl::FromElemMemo(read, &element, false, true) || !read.IsFinished()) {
    // A memo that cannot be read is a failure, not an element without a polygon.
    if (read.hostErr != NoError) kl::ThrowAcadExceptionGuid(read.hostErr, guid, "Set from fill: the fill's polygon");
    return false;
  }
  poly.Clear();
  for (const CklgeoVertex& v : read.vertices) {
    if ((v.status & PGEdgeSentinel) != 0) break;
    poly.AddPoint(v.x - offsetX, v.y - offsetY);
    if ((v.status & PGEdgeContourEnd) != 0) poly.CloseContour();
  }
  return poly.Finish();
}

// The layer of the target takes the polygon (fill plane coordinates) as its outline;
// false when the layer does not open or the polygon does not map into its plane.
bool ReshapeLayer(const CFrameCmdContext& ctx, const CFrameFillTargets& targets, const API_Guid& target,
                  const CklgeoPoly& poly) {
  // A target the model no longer has is passed over; one that cannot be read fails.
  HostElementRecord record{};
  const GSErrCode read = kl::GetElemByGuid(0, target, record);
  if (read == APIERR_BADID || read == APIERR_DELETED) return false;
  if (read != NoError) kl::ThrowAcadExceptionGuid(read, target, "Set from fill: the target cannot be read");
  CFrameElemParent element;
  if (!element.Open(ctx, target, false) || element.layers.empty()) return false;
  CFrameElem& layer = *element.layers.front();
  CklgeoPoly mapped;
  if (!layer.ModelGeo().frame.ProjectPolyFrom(targets.plane, &mapped, false, true, &poly)) return false;
  CFrameElemGeo& geo = layer.ModelGeoForEdit();
  geo.outline.clear();
  geo.outline.push_back(mapped);
  geo.Normalize();
  layer.Save();
  return true;
}

// The board of the target takes the polygon (fill plane coordinates) as its outline
// in its own plane; false when it is gone, no board panel, or the polygon does not
// map into its plane. The environment saves it.
bool ReshapeBoard(const CFrameCmdContext& ctx, const CFrameFillTargets& targets, const API_Guid& target,
                  const CklgeoPoly& poly) {
  HostElementRecord record{};
  const GSErrCode read = kl::GetElemByGuid(0, target, record);
  if (read == APIERR_BADID || read == APIERR_DELETED) return false;
  if (read != NoError) kl::ThrowAcadExceptionGuid(read, target, "Set from fill: the target cannot be read");
  auto* board = dynamic_cast<CFrameBoardPanel*>(ctx.GetElem(target, kElemKindBoard));
  if (board == nullptr) return false;
  CklgeoPoly mapped;
  if (!board->PlanePoly().ProjectPolyFrom(targets.plane, &mapped, false, true, &poly)) return false;
  board->SetOutline(mapped);
  return true;
}

bool gToFillRunning = false;

// The fill's memo, freed whatever happens.
struct FillMemo {
  HostElementMemo memo{};
  ~FillMemo() { kl::DisposeElemMemo(memo); }
};

// A fill with the fill tool's defaults on the current story whose outline is the
// polygon moved by (dx, dy); its GUID.
API_Guid CreateFill(const CFrameCmdContext& ctx, const CklgeoPoly& poly, double dx, double dy) {
  HostElementRecord fill{};
  fill.header.typeID = HostElemType::Hatch;
  if (const GSErrCode err = HostElementGetDefaults(&fill, nullptr); err != NoError)
    kl::ThrowAcadException(err, "To fill: the fill's defaults cannot be read");
  FillMemo outline;
  KlgeoPolySize size;
  CklgeoPoly copy(poly);
  if (!copy.ToElemMemo(outline.memo, true, &size)) kl::ThrowAcadException(APIERR_MEMFULL, "To fill: the outline");
  auto* coords = reinterpret_cast<API_Coord*>(*outline.memo.coords);
  for (Int32 i = 1; i <= size.nCoords; ++i) coords[i].x += dx, coords[i].y += dy;
  fill.header.floorInd = ctx.Scope().Stories().info.actStory;
  fill.hatch.nCoords = size.nCoords;
  fill.hatch.nSubPolys = size.nSubPolys;
  fill.hatch.nArcs = size.nArcs;
  if (const GSErrCode err = HostElementCreate(&fill, &outline.memo); err != NoError)
    kl::ThrowAcadException(err, "To fill: the fill cannot be created");
  return fill.header.guid;
}

}  // namespace

int FillAlignMode() {
  const XMLItem node = ElemTypes().Root().GetChildByPath("elem/settings/tofill");
  const char* align = node.IsEmpty() ? nullptr : node.GetAttr("align");
  const int mode = align != nullptr ? std::atoi(align) : kFillAlignOwnAxes;
  return mode == kFillAlignPlan || mode == kFillAlignLongestEdge ? mode : kFillAlignOwnAxes;
}

bool AlignFillPlane(CFrameFillTargets& targets, int mode, const CklgeoPoly* firstOutline) {
  CPlanePoly& plane = targets.plane;
  const Vec3D n = plane.Normal();
  if (mode == kFillAlignOwnAxes || std::fabs(n.z) < kFillPlaneLevelNormal) return false;
  Vec3D x, y;
  if (mode == kFillAlignPlan) {
    // The model's vertical projected onto the plane runs up its slope; on a level
    // plane nothing of it is left and the plan's own axes serve.
    const Vec3D up = Vec3D{0, 0, 1} - n * n.z;
    if (up.Length() < kFillPlaneLevelNormal) {
      x = Vec3D{1, 0, 0};
    } else {
      y = up * (1 / up.Length());
      CrossProduct3D(y, n, &x, true);
    }
  } else {
    if (firstOutline == nullptr || firstOutline->vertices.empty()) return false;
    // The longest edge of the outer contour (an arc by its chord), in plane
    // coordinates; the first of equal ones.
    constexpr UInt8 kHoleStart = 0x04, kClosing = 0x08, kSentinel = 0x10;
    double best = 0, bx = 0, by = 0;
    const auto& v = firstOutline->vertices;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if ((v[i].status & kSentinel) != 0 || (i > 0 && (v[i].status & kHoleStart) != 0)) break;
      const bool closing = (v[i].status & kClosing) != 0;
      if (!closing && i + 1 >= v.size()) break;
      const auto& to = closing ? v[0] : v[i + 1];
      const double dx = to.x - v[i].x, dy = to.y - v[i].y, len = std::hypot(dx, dy);
      if (len > best + 1e-9) best = len, bx = dx / len, by = dy / len;
      if (closing) break;
    }
    if (best <= 0) return false;
    x = plane.XDir() * bx + plane.YDir() * by;
  }
  // x in the plane (the plan's x on a level plane), y across it keeping the hand.
  x = x - n * n.Dot(x);
  if (x.Length() < kFillPlaneLevelNormal) return false;
  x = x * (1 / x.Length());
  const Vec3D oldX = plane.XDir(), oldY = plane.YDir();
  Vec3D cross;
  CrossProduct3D(oldX, oldY, &cross, true);
  Vec3D yNew;
  CrossProduct3D(n, x, &yNew, true);
  if (cross.Dot(n) < 0) yNew = yNew * -1;
  if ((x - oldX).Length() < 1e-12 && (yNew - oldY).Length() < 1e-12) return false;
  const CklgeoPoly kept = plane.outline;
  plane.SetFrame(plane.plane, x, yNew, plane.Origin());
  plane.outline = kept;
  return true;
}

bool ElemOutlinesToFills(const CFrameCmdContext& ctx, CFrameFillTargets& targets, CFrameElemParentList& elements,
                         const std::vector<API_Guid>& boards, std::vector<API_Guid>& made) {
  if (gToFillRunning) return false;
  gToFillRunning = true;
  struct Guard {
    ~Guard() { gToFillRunning = false; }
  } guard;
  targets = CFrameFillTargets();
  bool planeSet = false;
  // The boards first: the first one's plane holds the fills (a copy's is its
  // drawing's view), each board drawn as its master's outline.
  std::vector<CFrameBoardPanel*> masters;
  for (const API_Guid& guid : boards) {
    auto* board = dynamic_cast<CFrameBoardPanel*>(ctx.GetElem(guid, kElemKindBoard));
    if (board == nullptr || board->DeleteState() != kDeleteNone) continue;
    CFrameBoardPanel* master = ResolveProjMaster(*board);
    // The same board selected twice (or with its copy) is laid once.
    if (master == nullptr || std::find(masters.begin(), masters.end(), master) != masters.end()) continue;
    if (!planeSet) {
      GetBoardPlanePoly(*board, targets.plane);
      // A copy's plane is its drawing's view, laid as it is.
      if (master == board) {
        CklgeoPoly outline;
        const bool have = GetBoardOutlineIn(*master, targets.plane, outline) && outline.IsFinished();
        AlignFillPlane(targets, FillAlignMode(), have ? &outline : nullptr);
      }
      planeSet = true;
    }
    masters.push_back(master);
  }
  // The plane's origin moves to the outlines' least corner when that lies below or
  // left of it: the fills lie in the positive quadrant of the pick.
  double minX = 0, minY = 0;
  for (CFrameBoardPanel* master : masters) {
    CklgeoPoly outline;
    if (!GetBoardOutlineIn(*master, targets.plane, outline) || !outline.IsFinished()) continue;
    KlgeoBox box;
    outline.GetVertexBounds(box);
    minX = std::min(minX, box.xMin);
    minY = std::min(minY, box.yMin);
  }
  if (minX < 0 || minY < 0) {
    const Vec3D x = targets.plane.XDir(), y = targets.plane.YDir();
    targets.plane.MoveAlong(x, minX);
    targets.plane.MoveAlong(y, minY);
  }
  std::vector<CFrameFillTarget> boardTargets;
  for (CFrameBoardPanel* master : masters) {
    CFrameFillTarget record;
    record.id = ctx.Scope().GetElemIdCached(master->Guid());
    record.target = master->Guid();
    record.kind = 1;
    if (GetBoardOutlineIn(*master, targets.plane, record.outline) && record.outline.IsFinished())
      boardTargets.push_back(std::move(record));
  }
  for (auto& element : elements.elems)
    for (auto& layer : element->layers) {
      const CFrameElemGeo& geo = layer->ModelGeo();
      if (geo.outline.empty()) continue;
      if (!planeSet) {
        targets.plane = geo.frame;
        AlignFillPlane(targets, FillAlignMode(), &geo.outline.front());
        planeSet = true;
      }
      CFrameFillTarget record;
      record.id = layer->GetElemTypeId();
      record.target = layer->GetGuid();
      if (!targets.plane.ProjectPolyFrom(geo.frame, &record.outline, false, true, &geo.outline.front())) continue;
      targets.records.push_back(std::move(record));
    }
  for (CFrameFillTarget& record : boardTargets) targets.records.push_back(std::move(record));
  if (targets.records.empty()) return false;

  HostGetPointRecord picked{};
  std::snprintf(picked.prompt, sizeof picked.prompt, "%s", "Click the place of the fills");
  if (HostInteraction_GetPoint(&picked) != NoError) {
    targets = CFrameFillTargets();  // cancelled: no fill, no targets
    return false;
  }
  targets.offsetX = picked.pos.x;
  targets.offsetY = picked.pos.y;
  for (CFrameFillTarget& record : targets.records) {
    record.fill = CreateFill(ctx, record.outline, targets.offsetX, targets.offsetY);
    made.push_back(record.fill);
  }
  return true;
}

GSErrCode SetShapeFromFill(const CFrameServices& services, CFrameFillTargets& targets, char* buffer, std::size_t size,
                           bool silent) {
  Answer(buffer, size, "");
  if (targets.records.empty()) {
    Answer(buffer, size, "Target not known - please create fill first");
    return NoError;
  }
  int count = 0;
  CFrameOpEnv env(services);
  const CFrameCmdContext& ctx = env.Context();
  // The selection and the fills are read inside the command: a read that fails fails
  // the command, said as every other failure of it is.
  const GSErrCode err = RunEnvCommand(
      env, false,
      [&] {
        count = 0;
        std::vector<API_Guid> elements;
        kl::CElemListHolder selection;
        const GSErrCode selected = selection.FillFromSelection(0, false, false, false, true);
        if (selected != NoError && selected != APIERR_NOSEL)
          kl::ThrowAcadException(selected, "the selection cannot be read");
        for (std::size_t i = 0; i < selection.Count(); ++i) {
          const API_Guid guid = selection.GetItem(i)->guid;
          bool seen = false;
          for (const API_Guid& g : elements) seen = seen || g == guid;
          if (!seen) elements.push_back(guid);
        }
        if (elements.empty())
          for (const CFrameFillTarget& record : targets.records) {
            HostElementRecord fill{};
            const GSErrCode read = kl::GetElemByGuid(0, record.fill, fill);
            if (read == NoError)
              elements.push_back(record.fill);
            else if (read != APIERR_BADID && read != APIERR_DELETED)  // gone fills are passed over
              kl::ThrowAcadExceptionGuid(read, record.fill, "the fill cannot be read");
          }
        for (const CFrameFillTarget& record : targets.records) {
          for (const API_Guid& guid : elements) {
            const bool belongs = guid == record.fill || (targets.records.size() == 1 && elements.size() == 1);
            if (!belongs) continue;
            CklgeoPoly poly;
            if (!FillPolygon(guid, targets.offsetX, targets.offsetY, poly)) {
              HostElementRecord element{};
              kl::GetElemByGuidX(0, guid, element);
              std::string id;
              ctx.LogF(&guid, "Set from fill: element ID=%s has no polygon - skipped",
                       kl::GetElemInfoString(element.header, id));
              break;
            }
            if (record.kind == 0 ? ReshapeLayer(ctx, targets, record.target, poly)
                                 : ReshapeBoard(ctx, targets, record.target, poly))
              ++count;
            break;
          }
        }
      },
      silent);
  if (err != NoError) return err;
  char text[256];
  std::snprintf(text, sizeof text, services.Str(72).c_str(), count);
  Answer(buffer, size, text);
  return NoError;
}
