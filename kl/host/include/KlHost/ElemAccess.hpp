// Single host elements: reading, names, neighbours, hotspots, memo readers,
// surface materials, group GUIDs, parameter changes, deletion and duplication.
//
// Every function returns the host's error code (0 = success) unless it says
// otherwise; functions ending in X throw kl::CAcadException. The copy functions
// report the first step that failed instead of going on silently.
#pragma once
#include <cstring>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

class CElemListHolder;

GSErrCode GetElemByGuid(Int32 type, const API_Guid& guid, HostElementRecord& record);
void GetElemByGuidX(Int32 type, const API_Guid& guid, HostElementRecord& record);
const char* GetElemInfoString(const HostElementHeader& head, std::string& text);
const char* GetElemIdText(const HostElementHeader& head, const HostElementMemo& memo, std::string& text);
// GetElemIdText for what is written from it: a read of the ID the host refuses
// throws kl::CAcadException instead of answering an empty text.
void GetElemIdTextX(const HostElementHeader& head, const HostElementMemo& memo, std::string& text);
// The English name of the type, or its number; cut to size - 1.
char* ElemTypeName(const Int32* type, char* buffer, std::size_t size);
GSErrCode NeigToElemHead(const API_Neig& neig, HostElementHeader& head);
bool ElemHeadToNeig(API_Neig& neig, const HostElementHeader& head);

struct ElemHotspot {
  UInt8 libPartData[24];  // library-part hotspot bytes 0-23 for objects; zero otherwise
  double x;
  double y;
  API_Neig neig;
  API_Coord3D coord;
};
static_assert(sizeof(ElemHotspot) == 112, "element hotspot record is 112 bytes");
Int32 GetElemHotspots(const HostElementRecord& record, std::vector<ElemHotspot>& hotspots);
// The code the library part gave the hotspot (bytes 4-7 of its data); 0 for the
// hotspots of other elements.
inline Int32 ElemHotspotUserCode(const ElemHotspot& hotspot) {
  Int32 code = 0;
  std::memcpy(&code, hotspot.libPartData + 4, sizeof code);
  return code;
}

inline void GetElemGroupGuid(API_Guid& guid, const HostElementRecord& record) { guid = record.header.groupGuid; }
inline void SetElemGroupGuid(const API_Guid& guid, HostElementRecord& record) { record.header.groupGuid = guid; }

// Database IDs of the list request ('GMDI', 'GLDI') sorted by database name.
GSErrCode GetSortedDatabaseIds(std::vector<API_Guid>& ids, UInt32 listRequest);

// An element's complete memo, read at construction and disposed at destruction.
class CAcadElemMemo {
 public:
  explicit CAcadElemMemo(const HostElementRecord& element);
  ~CAcadElemMemo();
  CAcadElemMemo(const CAcadElemMemo&) = delete;
  CAcadElemMemo& operator=(const CAcadElemMemo&) = delete;

  double ColumnAngle() const { return element_.column.axisRotationAngle; }
  double ColumnSegOuterWidth() const;
  double ColumnSegOuterDepth() const;
  Int32 ColumnSegShapeFlag() const;
  Int32 ColumnSegSectionKind() const;
  double BeamSegWidth() const;
  double BeamSegHeight() const;
  Int32 BeamSegAttrIndex() const;
  Int32 BeamSegSectionKind() const;
  const HostElementMemo& Memo() const { return memo_; }
  // The host's answer to the memo read (the memo is empty after an error).
  GSErrCode Error() const { return error_; }

 private:
  const HostElementRecord& element_;
  HostElementMemo memo_{};
  GSErrCode error_ = NoError;
};

// Surface materials (material attribute indices, 0 for none).
constexpr double kVeneerMinThickness = 0.0001;  // thinner veneers do not show their material
Int32 GetAttrMaterial(Int32 buildingMaterial);
Int32 GetWallSideMaterial(const HostElementRecord& wall, Int32 side);
Int32 GetRoofMaterial(const HostElementRecord& roof);
Int32 GetBeamSideMaterial(const HostElementRecord& beam, Int32 side);
Int32 GetColumnMaterial(const HostElementRecord& column);

GSErrCode ChangeElemParams(const HostElementRecord& record, const HostElementMemo& memo, const HostElementMask& mask);
GSErrCode ChangeElemParamsSwapped(const HostElementRecord& record, const HostElementMask& mask,
                                  const HostElementMemo& memo);
// Deletes the element, showing its hidden layer only for the deletion; a layer
// that cannot be hidden again fails the deletion with the host's error.
GSErrCode DeleteElemShowLayer(const HostElementHeader& head);
// Frees every handle of a memo the host filled and zeroes it: through the host,
// and by itself when the host refuses, so that a refused dispose leaks nothing.
void DisposeElemMemo(HostElementMemo& memo);

// Creates a copy of the element (a wall with its windows and doors); the record then
// holds the new element. Returns the first failed step.
GSErrCode DuplicateElem(HostElementRecord& record, const HostElementMemo* memo = nullptr);
GSErrCode CopySolidOpsAndLinks(const API_Guid& newGuid, const API_Guid& oldGuid, bool copyLinks);
GSErrCode CopyElemClassAndProps(const API_Guid& target, const API_Guid& source);
// Copies the elements of type 74 hanging on source onto newOwner; each new one is added to list.
GSErrCode CopyConnectedElems(const API_Guid& newOwner, const API_Guid& source, CElemListHolder& list);

template <class V>
using LibIndMap = std::map<Int32, V>;
// Attaches the host's observer to every object whose library index is a key of map.
template <class V>
void AttachObjectObservers(LibIndMap<V>& map, void (*callback)(const HostElementRecord&, V&, Int32));

// Small set helpers.
inline bool InsertPointer(std::set<const void*>& set, const void* p) { return set.insert(p).second; }
inline bool InsertInt(std::set<Int32>& set, Int32 v) { return set.insert(v).second; }
inline bool PointerSetErase(std::set<const void*>& set, const void* p) { return set.erase(p) != 0; }
inline bool PointerSetContains(const std::set<const void*>& set, const void* p) { return set.count(p) != 0; }
inline bool IntSetContains(const std::set<Int32>& set, Int32 v) { return set.count(v) != 0; }
template <class M>
void InsertMapKeys(std::set<const void*>& set, const M& map) {
  for (const auto& kv : map) set.insert(kv.first);
}

// The objects (type 6) of the project with their library index, for AttachObjectObservers.
std::vector<HostElementRecord> ListObjects();
GSErrCode AttachObserver(const API_Guid& guid);

template <class V>
void AttachObjectObservers(LibIndMap<V>& map, void (*callback)(const HostElementRecord&, V&, Int32)) {
  if (map.empty()) return;
  for (const HostElementRecord& rec : ListObjects()) {
    auto it = map.find(rec.object.libInd);
    if (it == map.end()) continue;
    if (callback != nullptr) callback(rec, it->second, it->first);
    AttachObserver(rec.header.guid);
  }
}

}  // namespace kl
