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

// The element's full record: callers may hand over no more than type and GUID.
HostElementRecord FullRecord(const HostElementRecord& element) {
  HostElementRecord full{};
  if (GetElemByGuid(element.header.typeID, element.header.guid, full) != NoError) return element;
  return full;
}

}  // namespace

bool FromElemShape(CklgeoPoly& poly, const HostElementRecord& element) {
  const Int32 type = element.header.typeID;
  if (type != HostElemType::Column && type != HostElemType::Beam) return false;
  const HostElementRecord full = FullRecord(element);
  CAcadElemMemo memo(full);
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
  API_Box3D box{};
  const GSErrCode err = HostDatabase_GetElementBox(&element->header, &box);
  poly.hostErr = err;
  if (err != NoError) return false;
  if (poly.SetRect(box.xMin, box.yMin, box.xMax, box.yMax)) return true;
  if (element->header.typeID != HostElemType::Object) return false;
  const API_Coord pos = FullRecord(*element).object.pos;
  return poly.SetRect(pos.x - kObjectMarkHalfSide, pos.y - kObjectMarkHalfSide, pos.x + kObjectMarkHalfSide,
                      pos.y + kObjectMarkHalfSide);
}

}  // namespace kl
