// The host's creation of a foundation dimension line (AutoDims.hpp): the settings at
// the path applied, then the dimension with its reference point, direction and free
// points carrying the segments' custom texts, or, when the settings turned the record
// into another type, the two lines of its stored coordinates.
#include <cmath>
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
  // One point entry per point, free; each segment's custom text in the entry that
  // ends it (the previous point's text).
  const std::size_t n = d.points.size();
  MemoScope memo;
  memo.memo.dimPoints = BMAllocateHandle(GSSize(n * sizeof(HostDimPoint)), ALLOCATE_CLEAR, 0);
  if (n > 0 && memo.memo.dimPoints == nullptr) kl::ThrowAcadException(GSErrCode(0x81060002));
  HostElementRecord record = d.element;
  record.header.guid = API_Guid{};
  bool custom = false;
  for (std::size_t i = 0; i < n; ++i) {
    HostDimPoint& e = reinterpret_cast<HostDimPoint*>(*memo.memo.dimPoints)[i];
    e.loc = {d.points[i].x, d.points[i].y};
    e.free = 1;
    e.witnessKind = record.dimension.witnessKind;
    e.witnessGap = record.dimension.witnessGap;
    if (i == 0) continue;
    const CPermitDimPoint& before = d.points[i - 1];
    if (before.emptyText || before.text) {
      custom = true;
      e.customText = 1;
      const std::string text = before.text ? PermitCutText(*before.text, kPermitDimTextBytes) : std::string();
      std::memcpy(e.text, text.c_str(), text.size() + 1);
    }
  }
  const double ux = d.line.Ux(), uy = d.line.Uy();
  record.dimension.pointCount = Int32(n);
  record.dimension.refC = {d.line.x1, d.line.y1};
  record.dimension.direction = {ux, uy};
  record.dimension.dirCode = custom ? HostDimDir::Free
                             : std::fabs(uy) < 1e-5 ? HostDimDir::Horizontal
                             : std::fabs(ux) < 1e-5 ? HostDimDir::Vertical
                                                    : HostDimDir::Free;
  if (const GSErrCode err = HostElementCreate(&record, &memo.memo); err != NoError) kl::ThrowAcadException(err);
}
