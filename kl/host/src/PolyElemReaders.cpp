// Element outline readers: host fetches around the polygon record's pure memo and
// shape conversions. Every memo fetched here is disposed on every path.
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/PolyElemReaders.hpp"

namespace kl {
namespace {

// A memo fetched from the host, disposed when the scope ends.
class FetchedMemo {
 public:
  FetchedMemo() = default;
  ~FetchedMemo() {
    if (fetched_) DisposeElemMemo(memo_);
  }
  FetchedMemo(const FetchedMemo&) = delete;
  FetchedMemo& operator=(const FetchedMemo&) = delete;

  GSErrCode Fetch(const API_Guid& guid) {
    fetched_ = true;
    return HostElementGetMemo(&guid, &memo_, HostMemoMask::All);
  }
  const HostElementMemo& Memo() const { return memo_; }

 private:
  HostElementMemo memo_{};
  bool fetched_ = false;
};

bool HasPolygon(const HostElementMemo& memo) { return memo.coords != nullptr && memo.pends != nullptr; }

// The element's full record: callers may hand over no more than type and GUID, so
// a record the host does not give is no record (the host's error).
GSErrCode FullRecord(const HostElementRecord& element, HostElementRecord& full) {
  full = HostElementRecord{};
  return GetElemByGuid(element.header.typeID, element.header.guid, full);
}

}  // namespace

bool FromElemShape(CklgeoPoly& poly, const HostElementRecord& element) {
  const Int32 type = element.header.typeID;
  if (type != HostElemType::Column && type != HostElemType::Beam) return false;
  HostElementRecord full{};
  GSErrCode err = FullRecord(element, full);
  if (err != NoError) {
    poly.hostErr = err;
    return false;
  }
  // Without its segments a column or beam has no shape: a memo that did not read
  // is a failure, never an empty shape.
  CAcadElemMemo memo(full);
  if (memo.Error() != NoError) {
    poly.hostErr = memo.Error();
    return false;
  }
  return poly.FromElemShape(full, memo.Memo());
}

bool FromElemMemo(CklgeoPoly& poly, const HostElementRecord* element, bool shapeFallback, bool normaliseHoles,
                  const HostElementMemo* memo) {
  poly.Clear();
  FetchedMemo fetched;
  if (memo == nullptr) {
    if (element == nullptr) return false;
    const GSErrCode err = fetched.Fetch(element->header.guid);
    if (err != NoError) {
      poly.Clear();
      poly.hostErr = err;
      return false;
    }
    memo = &fetched.Memo();
  }
  if (HasPolygon(*memo)) return poly.FromMemoPolygon(*memo, normaliseHoles);
  if (element == nullptr || !shapeFallback) return false;

  if (FromElemShape(poly, *element)) return true;
  if (poly.hostErr != NoError) return false;  // the shape could not be read: no bounds in its place
  API_Box3D box{};
  const GSErrCode err = HostDatabase_GetElementBox(&element->header, &box);
  poly.hostErr = err;
  if (err != NoError) return false;
  if (poly.SetRect(box.xMin, box.yMin, box.xMax, box.yMax)) return true;
  if (element->header.typeID != HostElemType::Object) return false;
  HostElementRecord full{};
  poly.hostErr = FullRecord(*element, full);
  if (poly.hostErr != NoError) return false;
  const API_Coord pos = full.object.pos;
  return poly.SetRect(pos.x - kObjectMarkHalfSide, pos.y - kObjectMarkHalfSide, pos.x + kObjectMarkHalfSide,
                      pos.y + kObjectMarkHalfSide);
}

}  // namespace kl
