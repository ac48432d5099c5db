// Truss drawings after their trusses change: old drawings removed with what they own,
// titles marked as edited (Trusses/TrussDrawing.hpp).
#include <cmath>
#include <cstring>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/Relations.hpp"
#include "Trusses/Truss.hpp"
#include "Trusses/TrussDrawing.hpp"

namespace {

// A dimension element of an older drawing goes with the frame only when wholly inside
// the frame's box widened by this much on every side.
constexpr double kFrameBoxMargin = 0.1;

// The destructor releases the memo on every way out of the scope, so the continue and the throws
// in MarkTrussDrawingEdited need no cleanup of their own. It serves both the text read from the
// host and the replacement handle allocated there. A copy would dispose of the same handles a
// second time.
struct MemoScope {
  HostElementMemo memo{};
  ~MemoScope() { kl::DisposeElemMemo(memo); }
};

// The two codes by which a read tells that the element no longer exists. Callers take them as
// nothing left to do and treat every other code as a failure.
bool IsGone(GSErrCode err) { return err == APIERR_BADID || err == APIERR_DELETED; }

// The dimension elements of the story wholly inside the box; false when the host
// cannot list or measure them.
bool DimensionsInside(Int16 story, double xMin, double yMin, double xMax, double yMax, std::vector<API_Guid>& out) {
  kl::CAcadFilterElemList dims;
  dims.Fill(HostElemType::Dimension, 0, 0);
  if (dims.Error() != NoError) return false;
  for (Int32 i = 0; i < dims.GetCount(); ++i) {
    HostElementRecord e{};
    // On false the list may already hold some elements, so the caller must drop it and not delete
    // from it.
    if (dims.GetElem(i, e) != NoError) return false;
    if (e.header.floorInd != story) continue;
    API_Box3D box{};
    if (HostDatabase_GetElementBox(&e.header, &box) != NoError) return false;
    if (box.xMin >= xMin && box.yMin >= yMin && box.xMax <= xMax && box.yMax <= yMax) out.push_back(e.header.guid);
  }
  return true;
}

}  // namespace

// Returns 0 when all is deleted and -1 otherwise. The frame and what it owns are first gathered in
// one list and deleted by a single call at the end, so a failure while gathering leaves the
// drawing whole. A frame that is already gone also gives -1, which callers must tell apart
// beforehand.
int DeleteDrawingInFrame(const API_Guid& frameGuid) {
  HostElementRecord frame{};
  if (kl::GetElemByGuid(0, frameGuid, frame) != NoError) return -1;
  CFrameElemRelations relations;
  relations.OpenElem(frame, false);
  if (relations.error != NoError) return -1;
  kl::CElemListHolderNoDup doomed;
  if (doomed.AddElem(frame) != NoError) return -1;
  bool namesDims = false;
  for (const auto& [key, relation] : relations.relations.Relations()) {
    const bool owned = relation.type == kRelFrameProjItem || relation.type == kRelFrameTrussTitle ||
                       relation.type == kRelFrameDimLine;
    if (!owned) continue;
    // Set before the item is read, so a frame whose related dimensions were all removed by hand
    // still counts as naming them. Otherwise the box search below would run and could take
    // dimensions that merely lie inside the frame.
    namesDims = namesDims || relation.type == kRelFrameDimLine;
    HostElementRecord item{};
    // What is gone needs no deleting; only what stands on the frame's story is its.
    if (const GSErrCode err = kl::GetElemByGuid(0, relation.guid, item); err != NoError) {
      if (IsGone(err)) continue;
      return -1;
    }
    if (item.header.floorInd != frame.header.floorInd) continue;
    if (doomed.AddElem(item) != NoError) return -1;
  }
  if (!namesDims) {
    // A drawing made before its dimension lines were related to its frame.
    const double x = frame.object.pos.x, y = frame.object.pos.y;
    std::vector<API_Guid> inside;
    // A frame at x 1 with xRatio 10 gives limits of 0.9 and 11.1. A dimension from 0.95 to 11.05
    // is taken, while one from 0.95 to 11.2 stays; touching a limit still counts as inside.
    if (!DimensionsInside(frame.header.floorInd, x - kFrameBoxMargin, y - kFrameBoxMargin,
                          x + frame.object.xRatio + kFrameBoxMargin, y + frame.object.yRatio + kFrameBoxMargin,
                          inside))
      return -1;
    for (const API_Guid& dim : inside)
      if (doomed.AddElemByGuid(HostElemType::Dimension, dim) != NoError) return -1;
  }
  return doomed.DeleteElems() == NoError ? 0 : -1;
}

// Follows each truss's kRelProjLink relation to its frame and returns the number of frames
// removed. Trusses that are gone, have no drawing or whose frame is gone are passed over without
// counting. Any other failure throws, so the trusses after it are not handled.
int DeleteTrussDrawings(const std::vector<API_Guid>& trusses) {
  std::vector<API_Guid> done;
  int removed = 0;
  for (const API_Guid& truss : trusses) {
    CFrameElemRelations relations;
    relations.OpenGuid(truss, false);
    if (relations.error != NoError) {
      if (IsGone(relations.error)) continue;
      kl::ThrowAcadExceptionGuid(relations.error, truss, "The truss's drawing cannot be found");
    }
    const CFrameRelation* drawing = relations.relations.FirstOfType(kRelProjLink);
    if (drawing == nullptr) continue;
    // Trusses may share one frame: if A and B both link to F, F is removed at A, counted once and
    // skipped at B.
    bool seen = false;
    for (const API_Guid& g : done) seen = seen || g == drawing->guid;
    if (seen) continue;
    done.push_back(drawing->guid);
    HostElementRecord frame{};
    // Read here first because DeleteDrawingInFrame answers -1 for a missing frame too, and that
    // would be thrown below as a failed removal.
    if (const GSErrCode err = kl::GetElemByGuid(0, drawing->guid, frame); err != NoError) {
      if (IsGone(err)) continue;  // removed by hand
      kl::ThrowAcadExceptionGuid(err, drawing->guid, "The old truss drawing cannot be read");
    }
    if (DeleteDrawingInFrame(drawing->guid) != 0)
      kl::ThrowAcadExceptionGuid(APIERR_GENERAL, drawing->guid, "The old truss drawing cannot be removed");
    ++removed;
  }
  return removed;
}

// Two polygons without vertices are the same, and one without differs from one with. Otherwise
// both the number of edge segments and IsSameArea must agree, the cheaper count being tested
// first.
bool IsSameTrussPolygon(const CklgeoPoly& a, const CklgeoPoly& b) {
  const bool emptyA = a.vertices.empty(), emptyB = b.vertices.empty();
  if (emptyA || emptyB) return emptyA == emptyB;
  std::vector<Seg2D> edgesA, edgesB;
  a.GetEdgeSegments(edgesA, false, true, nullptr, nullptr, true);
  b.GetEdgeSegments(edgesB, false, true, nullptr, nullptr, true);
  return edgesA.size() == edgesB.size() && CklgeoPoly::IsSameArea(a, b);
}

// Goes from the truss to its frame, from the frame to the truss copy in it, and then through the
// frame's titles. Returns true only when at least one title's text was changed; a missing link on
// the way or an unchanged outline gives false.
bool MarkTrussDrawingEdited(const CFrameCmdContext& ctx, const HostElementRecord& element, bool force) {
  if (!CFrameTruss::IsTruss(element)) return false;
  // A drawing or copy removed by hand leaves nothing to mark; any other failed read
  // fails the caller's command rather than leave a stale title unmarked.
  CFrameElemRelations own;
  own.OpenElem(element, false);
  if (own.error != NoError) kl::ThrowAcadExceptionGuid(own.error, element.header.guid, "The truss cannot be read");
  const CFrameRelation* drawing = own.relations.FirstOfType(kRelProjLink);
  if (drawing == nullptr) return false;
  HostElementRecord frameRecord{};
  if (const GSErrCode err = kl::GetElemByGuid(0, drawing->guid, frameRecord); err != NoError) {
    if (IsGone(err)) return false;
    kl::ThrowAcadExceptionGuid(err, drawing->guid, "Stale PrintFrame object");
  }
  CFrameElemRelations frame;
  frame.OpenElem(frameRecord, false);
  if (frame.error != NoError) kl::ThrowAcadExceptionGuid(frame.error, drawing->guid, "Stale PrintFrame object");
  const CFrameRelation* copyRelation = frame.relations.FirstOfType(kRelFrameProjItem);
  if (copyRelation == nullptr) return false;
  HostElementRecord copyRecord{};
  if (const GSErrCode err = kl::GetElemByGuid(0, copyRelation->guid, copyRecord); err != NoError) {
    if (IsGone(err)) return false;
    kl::ThrowAcadExceptionGuid(err, copyRelation->guid, "Stale PrintFrame object");
  }
  // The copy in the drawing stands for the truss as it was drawn, so equal polygons mean the
  // titles still hold. With force this comparison is skipped.
  if (!force) {
    CFrameTruss copy, truss;
    copy.Open(copyRecord.header.guid);
    copy.Params().Discard();
    truss.Open(element.header.guid);
    truss.Params().Discard();
    if (IsSameTrussPolygon(copy.Polygon(), truss.Polygon())) return false;
  }
  std::string marker = ctx.Str(kStrTrussEdited);
  // The marker is looked for without its final line break, so a title that holds the marker text
  // alone is recognised too.
  const std::string bare = !marker.empty() && marker.back() == '\n' ? marker.substr(0, marker.size() - 1) : marker;
  bool marked = false;
  for (const auto& [key, relation] : frame.relations.Relations()) {
    if (relation.type != kRelFrameTrussTitle) continue;
    HostElementRecord title{};
    MemoScope memo;
    if (kl::GetElemByGuid(0, relation.guid, title) != NoError ||
        HostElementGetMemo(&relation.guid, &memo.memo, HostMemoMask::TextContent) != NoError ||
        memo.memo.textContent == nullptr)
      kl::ThrowAcadExceptionGuid(APIERR_GENERAL, relation.guid, "Stale PrintFrame object");
    const GSSize size = BMGetHandleSize(memo.memo.textContent);
    // The handle's size bounds the search for the terminating zero, so text without one is not
    // read past its end.
    const std::string content(*memo.memo.textContent, strnlen(*memo.memo.textContent, std::size_t(size)));
    // Keeps a second edit from putting the marker in front twice. A title shorter than the marker
    // simply compares as different.
    if (content.compare(0, bare.size(), bare) == 0) continue;
    const std::string marked_content = marker + content;
    MemoScope changed;
    // One byte more than the text for its terminating zero, which the copy below includes.
    changed.memo.textContent = BMAllocateHandle(GSSize(marked_content.size() + 1), ALLOCATE_CLEAR, 0);
    if (changed.memo.textContent == nullptr)
      kl::ThrowAcadExceptionGuid(APIERR_GENERAL, relation.guid, "Stale PrintFrame object");
    std::memcpy(*changed.memo.textContent, marked_content.c_str(), marked_content.size() + 1);
    // Only the content changes: the title keeps its stored size.
    HostElementMask mask{};
    if (const GSErrCode err = HostElementChange(&title, &mask, &changed.memo, HostMemoMask::TextContent, true);
        err != NoError)
      kl::ThrowAcadExceptionGuid(err, relation.guid, "Stale PrintFrame object");
    marked = true;
  }
  return marked;
}
