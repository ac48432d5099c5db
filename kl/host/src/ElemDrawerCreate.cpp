// Turning the drawer's items into elements: into the content of a Drawing element
// (captured by the host between 'BIDF' and 'EIDF') or as plain elements, optionally
// moved and grouped. Items are never changed: each creation works on a copy of the
// item's record, with the item's memo.
#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/ElemDrawer.hpp"
#include "KlHost/Groups.hpp"
#include "KlUi/LogWnd.hpp"

namespace {

// Fields of the Drawing record the drawer sets that have no named view.
constexpr size_t kDrawingKindAt = 368;     // 32-bit
constexpr size_t kDrawingFrameAt = 680;    // 32-bit
constexpr size_t kDrawingFlagByteAt = 698;  // byte

template <class T>
void PutAt(HostElementRecord& record, size_t offset, T value) {
  static_assert(std::is_trivially_copyable_v<T>, "plain values only");
  std::memcpy(record.bytes + offset, &value, sizeof value);
}

void Extend(API_Box& box, double x, double y) {
  box.xMin = std::min(box.xMin, x);
  box.yMin = std::min(box.yMin, y);
  box.xMax = std::max(box.xMax, x);
  box.yMax = std::max(box.yMax, y);
}

// The first pen table (attribute type 12) whose table value is set; 0 when none.
// A table the host cannot count or read is the host's error, not "none".
GSErrCode FirstSetPenTable(Int32& table) {
  table = 0;
  Int32 count = 0;
  if (const GSErrCode err = HostAttributeGetCount(HostAttrType::PenTable, &count); err != NoError) return err;
  for (Int32 i = 1; i <= count; ++i) {
    HostAttributeRecord attr{};
    attr.header.typeID = HostAttrType::PenTable;
    attr.header.index = i;
    const GSErrCode err = HostAttributeGet(&attr);
    if (err == APIERR_DELETED || err == APIERR_BADINDEX) continue;  // no table at that index
    if (err != NoError) return err;
    if (attr.penTable.tableValue != 0) {
      table = i;
      return NoError;
    }
  }
  return NoError;
}

}  // namespace

GSErrCode CAcadElemDrawer::CreateExlodedElems(Int16 toStory, Int32 layer, double margin, const CklgeoPoly* clip,
                                               API_Box* outBounds) {
  currentSource = API_Guid{};
  if (outBounds != nullptr) *outBounds = API_Box{kFar, kFar, -kFar, -kFar};
  if (!hasContent || state != kStateCollecting) return APIERR_GENERAL;

  // The Drawing element the caller creates: the host's defaults, then the drawer's values.
  std::memset(&drawingRecord, 0, sizeof drawingRecord);
  DisposeDrawingMemo();
  drawingRecord.header.typeID = HostElemType::Drawing;
  GSErrCode err = HostElementGetDefaults(&drawingRecord, &drawingMemo);
  if (err != NoError) return err;
  HostDrawingPart& d = drawingRecord.drawing;
  d.drawingFlags = 0;
  d.drawingSource = 0;
  d.isCut = 0;
  d.drawingScale = drawingScale;
  d.magnification = 1.0;
  d.sourceKind = 1;
  Int32 penTable = 0;
  err = FirstSetPenTable(penTable);
  if (err != NoError) return err;
  d.drawingIndex = penTable;

  err = HostDatabase_BeginDrawing(&drawingScale);
  if (err != NoError) return err;

  KlgeoBox clipBounds;
  if (clip != nullptr) clip->GetVertexBounds(clipBounds);
  const API_Box clipArea{clipBounds.xMin, clipBounds.yMin, clipBounds.xMax, clipBounds.yMax};
  GSErrCode result = APIERR_CANCEL;
  for (Item& item : items) {
    HostElementRecord rec = item.record;
    rec.header.floorInd = toStory;
    if (layer != 0) rec.header.layer = layer;
    if (rec.header.typeID == HostElemType::Line) {
      if (clip != nullptr && !ClipSegment(*clip, rec.line.begC, rec.line.endC)) continue;
      if (outBounds != nullptr) {
        Extend(*outBounds, rec.line.begC.x, rec.line.begC.y);
        Extend(*outBounds, rec.line.endC.x, rec.line.endC.y);
      }
    } else if (rec.header.typeID == HostElemType::Arc) {
      const API_Box box = ArcBox(rec.arc);
      if (clip != nullptr && !BoxesOverlap(box, clipArea)) continue;
      if (outBounds != nullptr) {
        Extend(*outBounds, box.xMin, box.yMin);
        Extend(*outBounds, box.xMax, box.yMax);
      }
    }
    const GSErrCode createErr = HostElementCreate(&rec, &item.memo);
    if (createErr != NoError) {
      kl::CAcadLogWnd::Printf(
          "WARNING: SOME ELEMENTS MISSING FROM LAYOUT: CAcadElemDrawer::CreateExlodedElems failed with err code %d, "
          "skipped element %s\n",
          int(createErr), GS::Guid(item.source).ToString().c_str());
      continue;
    }
    result = NoError;
  }

  // The capture always ends, whatever the items did; its data goes to the memo.
  if (drawingMemo.drawingData != nullptr) BMKillHandle(&drawingMemo.drawingData);
  err = HostDatabase_EndDrawing(&drawingMemo.drawingData, &d.bounds);
  if (err != NoError) return err;

  const API_Box& box = outBounds != nullptr ? *outBounds : bounds;
  d.bounds = API_Box{box.xMin - margin, box.yMin - margin, box.xMax + margin, box.yMax + margin};
  PutAt<Int32>(drawingRecord, kDrawingKindAt, 2);
  d.magnification = 1.0;
  PutAt<Int32>(drawingRecord, kDrawingFrameAt, 6);
  PutAt<UInt8>(drawingRecord, kDrawingFlagByteAt, 0);
  return result;
}

GSErrCode CAcadElemDrawer::CreateCollected(double dx, double dy, Int16 toStory, Int32 layer, const double* textFactor,
                                           bool group) {
  if (!hasContent || state != kStateCollecting) return APIERR_GENERAL;
  kl::CAcadElemGroup newGroup;
  const bool moving = dx != 0.0 || dy != 0.0;
  GSErrCode result = NoError;
  for (Item& item : items) {
    HostElementRecord rec = item.record;
    rec.header.floorInd = toStory;
    if (layer != 0) rec.header.layer = layer;
    if (group) rec.header.groupGuid = newGroup.group;
    const Int32 type = rec.header.typeID;
    if (moving) {
      if (type == HostElemType::Text) {
        rec.text.loc.x += dx;
        rec.text.loc.y += dy;
      } else if (type == HostElemType::Line) {
        rec.line.begC.x += dx;
        rec.line.begC.y += dy;
        rec.line.endC.x += dx;
        rec.line.endC.y += dy;
      } else if (type == HostElemType::Arc) {
        rec.arc.origC.x += dx;
        rec.arc.origC.y += dy;
      } else {
        continue;  // only these three are moved; the others stay out of a moved copy
      }
    }
    if (type == HostElemType::Text && textFactor != nullptr) rec.text.size *= *textFactor;
    const GSErrCode err = HostElementCreate(&rec, &item.memo);
    if (err != NoError) {
      result = err;
      continue;
    }
    if (group) newGroup.AddElem(rec);
  }
  if (group) {
    const GSErrCode err = newGroup.Create(false);
    if (err != NoError) result = err;
  }
  return result;
}
