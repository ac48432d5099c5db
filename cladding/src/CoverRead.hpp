// Reads of a weatherboard run. An element the model does not hold (an unknown GUID,
// or a deleted element where the caller does not take deleted ones) is "not there"
// and the run goes on without it; any other host error fails the command, naming the
// element: a read that failed is never taken for an element that is not there, so a
// run either sees the whole model or changes nothing.
#pragma once
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/UniString.hpp"

#include "GSRoot/Definitions.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/Relations.hpp"

namespace coverread {

inline bool NotThere(GSErrCode err) { return err == APIERR_BADID || err == APIERR_DELETED; }

// NoError, APIERR_DELETED or APIERR_BADID; any other error throws.
inline GSErrCode Read(const API_Guid& guid, HostElementRecord& record) {
  const GSErrCode err = kl::GetElemByGuid(0, guid, record);
  if (err != NoError && !NotThere(err)) kl::ThrowAcadExceptionGuid(err, guid, "Weatherboards: reading an element");
  return err;
}

// The element when the model holds it (deleted ones not).
inline bool ReadLiving(const API_Guid& guid, HostElementRecord& record) { return Read(guid, record) == NoError; }

// The element's relations and data blocks; false (an empty set) for an element the
// model does not hold. A refused block reads as none (it is logged and kept).
inline bool Open(CFrameElemRelations& rel, const API_Guid& guid) {
  HostElementRecord record{};
  const GSErrCode err = Read(guid, record);
  if (err == APIERR_BADID) {
    rel.relations.Clear();
    rel.store.Clear();
    rel.error = err;
    return false;
  }
  if (err == APIERR_DELETED) record.header.guid = guid;
  rel.OpenElem(record, false);
  if (rel.error != NoError && rel.error != kl::kErrChunkImageRefused && !NotThere(rel.error))
    kl::ThrowAcadExceptionGuid(rel.error, guid, "Weatherboards: reading an element's data");
  return true;
}

inline void Open(CFrameElemRelations& rel, const HostElementRecord& record) {
  rel.OpenElem(record, false);
  if (rel.error != NoError && rel.error != kl::kErrChunkImageRefused && !NotThere(rel.error))
    kl::ThrowAcadExceptionGuid(rel.error, record.header.guid, "Weatherboards: reading an element's data");
}

// The wall's doors, then its windows; a failed list throws.
inline std::vector<API_Guid> WallOpenings(const API_Guid& wall) {
  std::vector<API_Guid> out;
  for (Int32 type : {HostElemType::Door, HostElemType::Window}) {
    kl::CAcadGuidList list;
    const GSErrCode err = list.FillWallOpenings(wall, type);
    if (err != NoError && !NotThere(err)) kl::ThrowAcadExceptionGuid(err, wall, "Weatherboards: the wall's openings");
    out.insert(out.end(), list.guids.begin(), list.guids.end());
  }
  return out;
}

// The element's ID text; a host error throws.
inline std::string IdText(const API_Guid& guid) {
  GS::UniString id;
  const GSErrCode err = HostDatabase_GetElementIdText(&guid, &id);
  if (err != NoError && !NotThere(err)) kl::ThrowAcadExceptionGuid(err, guid, "Weatherboards: an element's ID");
  return err == NoError ? GS::FromUtf16(id.ToUtf16(), CC_Default) : std::string();
}

}  // namespace coverread
