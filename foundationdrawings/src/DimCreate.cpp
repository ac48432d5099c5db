// The host's creation of a foundation dimension line (AutoDims.hpp): the settings at
// the path applied, then the dimension along the line through its points' feet, or,
// when the settings turned the record into another type, the two lines of its
// stored coordinates.
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "FoundationDrawings/AutoDims.hpp"
#include "FoundationDrawings/PermitScript.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Plank/CmdContext.hpp"

namespace {

struct MemoScope {
  HostElementMemo memo{};
  ~MemoScope() { kl::DisposeElemMemo(memo); }
};

// The memo polygon of an open line through the points (1-based coordinates).
void PolygonOf(HostElementMemo& memo, const std::vector<API_Coord>& points) {
  const std::size_t n = points.size();
  memo.coords = BMAllocateHandle(GSSize((n + 1) * sizeof(API_Coord)), ALLOCATE_CLEAR, 0);
  memo.pends = BMAllocateHandle(GSSize(2 * sizeof(Int32)), ALLOCATE_CLEAR, 0);
  if (memo.coords == nullptr || memo.pends == nullptr) kl::ThrowAcadException(GSErrCode(0x81060002));
  std::memcpy(reinterpret_cast<API_Coord*>(*memo.coords) + 1, points.data(), n * sizeof(API_Coord));
  reinterpret_cast<Int32*>(*memo.pends)[1] = Int32(n);
}

}  // namespace

void PermitCreateDimLine(CFrameCmdContext& ctx, const CPermitSettings& settings, CPermitDimLine& d,
                         const char* path) {
  if (path != nullptr) d.ApplySettings(ctx, settings, settings.Root().GetChildByPath(path));
  if (d.element.header.typeID != HostElemType::Dimension) {
    // The settings made the record another element: its first stored coordinate to
    // its second and to its third as two lines.
    const API_Coord stored[3] = {{d.line.x1, d.line.y1}, {d.line.x2, d.line.y2}, {d.line.x2, d.line.y2}};
    for (int k = 1; k <= 2; ++k) {
      HostElementRecord line{};
      line.header.typeID = HostElemType::Line;
      line.header.floorInd = d.element.header.floorInd;
      line.header.layer = d.element.header.layer;
      line.line.begC = stored[0];
      line.line.endC = stored[k];
      ApplyMarkerItems(ctx, d.settings.GetChildByPath("line"), line, nullptr, nullptr, settings.ScriptOptions());
      MemoScope memo;
      if (const GSErrCode err = HostElementCreate(&line, &memo.memo); err != NoError)
        kl::ThrowAcadException(err, "CreateLine");
    }
    return;
  }
  // The measured points stand on the dimension line at their feet.
  std::vector<API_Coord> feet;
  for (const CPermitDimPoint& p : d.points)
    feet.push_back({d.line.x1 + (p.pos - d.points.front().pos) * d.line.Ux(),
                    d.line.y1 + (p.pos - d.points.front().pos) * d.line.Uy()});
  MemoScope memo;
  PolygonOf(memo.memo, feet);
  HostElementRecord record = d.element;
  record.header.guid = API_Guid{};
  if (const GSErrCode err = HostElementCreate(&record, &memo.memo); err != NoError) kl::ThrowAcadException(err);
}
