// Library-part lookup through the host's library calls.
#include "KlHost/LibParts.hpp"

#include <algorithm>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/CharConv.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemKinds.hpp"
#include "SpText/CharCodes.hpp"

namespace kl {
namespace {

// Finds library parts by name or unique ID, names the part behind an element, and keeps a map from
// a part's main GUID to the indices that carry it. Lookups pass a HostLibPartRecord to the host,
// which serves both as the question and as the answer, so it is zeroed before its key fields are
// set. Part indices start at 1, which leaves 0 free to mean "no part" in results. The map is a
// snapshot: the index queries read what BuildLibPartGuidMap last stored and do not ask the host.
constexpr std::size_t kNameUnits = sizeof(HostLibPartRecord::docu_UName) / sizeof(char16_t);
constexpr std::size_t kUnIdMax = sizeof(HostLibPartRecord::ownUnID) - 1;

// The part's name in the host's default code, read within the record's field.
std::string NameOf(const HostLibPartRecord& r) {
  std::size_t n = 0;
  while (n < kNameUnits && r.docu_UName[n] != 0) ++n;
  return GS::FromUtf16(std::u16string(r.docu_UName, n), CC_Default);
}

bool ReadPart(Int32 index, HostLibPartRecord& r) {
  std::memset(&r, 0, sizeof r);
  r.index = index;
  return HostLibPartGet(&r) == NoError;
}

}  // namespace

GSErrCode FindLibPart(const char* text, Int32& index, HostLibPartRecord* record, Int32 libType) {
  // The outputs are cleared first and filled only on success, so after an error the index is 0 and
  // the record is all zero.
  index = 0;
  if (record != nullptr) std::memset(record, 0, sizeof *record);
  const std::string wanted(text != nullptr ? text : "");
  HostLibPartRecord r{};
  r.typeID = libType;
  const bool byUnId = !wanted.empty() && wanted[0] == '{';
  if (byUnId) {
    if (wanted.size() > kUnIdMax) return APIERR_BADPARS;  // a cut ID would name another part
    std::memcpy(r.ownUnID, wanted.c_str(), wanted.size() + 1);
  } else {
    std::u16string wide = GS::ToUtf16(wanted, CC_Default);
    // One unit is kept for the terminator, so the longest accepted name has kNameUnits - 1 units;
    // the copy below includes that terminator.
    if (wide.size() >= kNameUnits) return APIERR_BADNAME;
    std::memcpy(r.docu_UName, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  }
  GSErrCode err = HostLibPartSearch(&r);
  if (err != NoError) return err;
  // Several parts can share a name, and the search may settle on one that cannot be placed. The
  // walk then takes the placeable part of that name with the lowest index. An ID names its part
  // outright, so it skips this step.
  if (!byUnId && !r.placeable) {
    Int32 count = 0;
    if (HostLibPartGetCount(&count) != NoError) return APIERR_BADNAME;
    bool found = false;
    for (Int32 i = 1; i <= count && !found; ++i) {
      HostLibPartRecord p{};
      if (!ReadPart(i, p) || !p.placeable) continue;
      if (CompareUniText(NameOf(p).c_str(), wanted.c_str(), false) == 0) {
        r = p;
        found = true;
      }
    }
    if (!found) return APIERR_BADNAME;
  }
  index = r.index;
  if (record != nullptr) *record = r;
  return NoError;
}

// The returned pointer points into name and lasts only until that string is changed or destroyed.
// If the host call fails, the text is the error's name, not a part's; an element kind without a
// named part gives an empty text.
const char* GetElemLibPartName(const HostElementRecord& element, std::string& name) {
  name.clear();
  const SElemKind* kind = ElemKindOf(element.header.typeID);
  if (kind == nullptr || (kind->partUses & kPartNamed) == 0) return name.c_str();
  HostLibPartRecord r{};
  r.typeID = kind->libType;
  r.index = kind->libInd(element);
  GSErrCode err = HostLibPartGet(&r);
  name = err != NoError ? std::string(AcadErrName(err)) : NameOf(r);
  return name.c_str();
}

void BuildLibPartGuidMap(LibPartGuidMap& map) {
  map.clear();
  Int32 count = 0;
  if (HostLibPartGetCount(&count) != NoError) return;
  for (Int32 i = 1; i <= count; ++i) {
    HostLibPartRecord r{};
    if (!ReadPart(i, r)) continue;
    std::string id(r.ownUnID, strnlen(r.ownUnID, sizeof r.ownUnID));
    const std::size_t close = id.find('}');
    if (id.empty() || close == std::string::npos) continue;
    GS::Guid guid;
    // Only the text inside the first pair of braces is converted: in "{AB}-{CD}" the closing brace
    // is at 3, so substr(1, 2) gives "AB".
    if (guid.ConvertFromString(id.substr(1, close - 1)) != NoError) continue;
    auto it = map.find(guid);
    // Parts with the same main GUID share one entry. The loop runs upwards, so firstIndex is the
    // lowest index and moreIndices is in rising order.
    if (it == map.end())
      map[guid] = LibPartGuidEntry{i, r.typeID, {}};
    else
      it->second.moreIndices.push_back(i);
  }
}

// The map belongs to the module that holds this library, so it is freed with it: an
// add-on module may be unloaded and loaded again while the process goes on.
LibPartGuidMap& GetLibPartGuidMap() {
  // Built once, on the first call. Later calls return the same map, so a caller that needs fresh
  // indices passes it to BuildLibPartGuidMap again.
  static LibPartGuidMap map = [] {
    LibPartGuidMap built;
    BuildLibPartGuidMap(built);
    return built;
  }();
  return map;
}

Int32 LibPartIndexFromGuid(const LibPartGuidMap& map, const GS::Guid& mainGuid, std::set<Int32>* indices) {
  auto it = map.find(mainGuid);
  if (it == map.end()) return 0;
  // The indices are added to the set without clearing it, so one set can gather the parts of
  // several GUIDs.
  if (indices != nullptr) {
    indices->insert(it->second.firstIndex);
    indices->insert(it->second.moreIndices.begin(), it->second.moreIndices.end());
  }
  return it->second.firstIndex;
}

bool IsLibPartIndexOfGuid(const LibPartGuidMap& map, Int32 index, const GS::Guid& mainGuid) {
  auto it = map.find(mainGuid);
  if (it == map.end()) return false;
  const auto& more = it->second.moreIndices;
  return it->second.firstIndex == index || std::find(more.begin(), more.end(), index) != more.end();
}

HostElementRecord NewObjectFromDefaults(Int32 libInd, GSErrCode* defaultsErr) {
  HostElementRecord record{};
  record.header.typeID = HostElemType::Object;
  const GSErrCode err = HostElementGetDefaults(&record, nullptr);
  if (defaultsErr != nullptr) *defaultsErr = err;
  // Type, GUID and the object fields are set after the host call because it may have overwritten
  // the record. The record is returned even when the defaults failed; only defaultsErr tells.
  record.header.typeID = HostElemType::Object;
  record.header.guid = API_Guid{};
  record.object.libInd = libInd;
  record.object.reflected = 0;
  return record;
}

}  // namespace kl
