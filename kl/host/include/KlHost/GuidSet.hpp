// Ordered sets of element GUIDs, in the host's GUID order (GS::Guid::Compare).
#pragma once
#include <set>
#include <vector>

#include "GSRoot/Guid.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

// Turns GS::Guid::Compare into the one ordering behind every set here, so the insert, lookup and
// erase helpers treat two GUIDs as equal when neither compares below the other.
struct GuidLess {
  bool operator()(const API_Guid& a, const API_Guid& b) const { return GS::Guid(a).Compare(GS::Guid(b)) < 0; }
};
using GuidSet = std::set<API_Guid, GuidLess>;

// False when the GUID was already present; the set is then unchanged.
inline bool InsertGuid(GuidSet& set, const API_Guid& guid) { return set.insert(guid).second; }
inline void InsertGuidSet(GuidSet& set, const GuidSet& other) {
  for (const API_Guid& g : other) set.insert(g);
}
// Keeps what out already holds and does not filter repeats: 2 entries plus a set of 3 give 5.
inline void AppendGuidSet(const GuidSet& set, std::vector<API_Guid>& out) {
  out.reserve(out.size() + set.size());
  out.insert(out.end(), set.begin(), set.end());
}
inline bool GuidSetContains(const GuidSet& set, const API_Guid& guid) { return set.count(guid) != 0; }
inline bool GuidSetErase(GuidSet& set, const API_Guid& guid) { return set.erase(guid) != 0; }

}  // namespace kl
