// Library parts by name, unique ID and main GUID.
//
// The host numbers loaded parts by a library index that changes from project to
// project, and one part may be loaded more than once. The GUID map keeps, for each
// main GUID, its lowest index first and every further index after it; it is built
// on first use and refilled only when the add-on core reloads its part types.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

struct LibPartGuidEntry {
  Int32 firstIndex = 0;
  Int32 libType = 0;
  std::vector<Int32> moreIndices;  // further indices carrying the same GUID, ascending
};
using LibPartGuidMap = std::map<GS::Guid, LibPartGuidEntry>;

// text: a name in the host's default code, or a unique-ID text starting with "{".
// Fills index (and record when given); the host's error, or APIERR_BADNAME when no
// placeable part has the name.
GSErrCode FindLibPart(const char* text, Int32& index, HostLibPartRecord* record, Int32 libType);
// The library-part name of a placed window, door, object or skylight (empty for
// other elements; the error's name when the part cannot be read).
const char* GetElemLibPartName(const HostElementRecord& element, std::string& name);

LibPartGuidMap& GetLibPartGuidMap();
void BuildLibPartGuidMap(LibPartGuidMap& map);
// The first index of the GUID, 0 when absent; with indices, every index of the GUID is added.
Int32 LibPartIndexFromGuid(const LibPartGuidMap& map, const GS::Guid& mainGuid, std::set<Int32>* indices = nullptr);
bool IsLibPartIndexOfGuid(const LibPartGuidMap& map, Int32 index, const GS::Guid& mainGuid);

// A new object of the part at libInd as the object tool would place it: the tool's
// defaults (the host's answer in defaultsErr; the record stays empty when refused),
// no GUID, unmirrored. Callers set the story, layer, place, angle and sizes.
HostElementRecord NewObjectFromDefaults(Int32 libInd, GSErrCode* defaultsErr = nullptr);

}  // namespace kl
