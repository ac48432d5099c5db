// Add-on data blocks: one untyped block per element and add-on, one per project
// and add-on. Blocks belong to the model (undo and the project file keep them);
// setting a block is not a change of the element itself (its stamp stays).
#include "Api.hpp"
#include "GSRoot/ByteOrder.hpp"

namespace SpHost {

namespace {
GSErrCode BlockFrom(const HostElementUserData* ud, DataBlock& out) {
  if (ud == nullptr) return APIERR_BADPARS;
  if (!GS::IsKnownPlatformSign(ud->platformSign)) return APIERR_BADPLATFORMSIGN;
  out.version = ud->dataVersion;
  out.platformSign = ud->platformSign;
  out.flags = ud->flags;
  if (!VectorOfHandle(ud->dataHdl, out.bytes)) return APIERR_BADPARS;
  return NoError;
}

GSErrCode BlockTo(const DataBlock& b, HostElementUserData* ud) {
  ud->dataVersion = b.version;
  ud->platformSign = b.platformSign;
  ud->flags = b.flags;
  ud->dataHdl = HandleOfVector(b.bytes);
  return ud->dataHdl == nullptr ? APIERR_MEMFULL : NoError;
}

GSErrCode LiveElement(const Model& m, const API_Guid* guid, const Element*& out) {
  if (guid == nullptr) return APIERR_BADPARS;
  out = m.Find(*guid);
  if (out == nullptr) return APIERR_BADID;
  return out->deleted ? APIERR_DELETED : NoError;
}

// The live element to change: not reserved by another team member.
GSErrCode LiveElement(const HostImpl& h, Model& m, const API_Guid* guid, Element*& out) {
  const Element* found = nullptr;
  GSErrCode err = LiveElement(static_cast<const Model&>(m), guid, found);
  if (err == NoError) err = h.Reservation(*guid);
  if (err == NoError) out = m.Edit(*guid);
  return err;
}
}  // namespace

GSErrCode Impl_HostElementSetUserData(AddOn& a, const API_Guid* guid, const HostElementUserData* userData) {
  DataBlock block;
  GSErrCode err = BlockFrom(userData, block);
  if (err != NoError) return err;
  return a.host->Modify("User data", [&](Model& m) {
    Element* e = nullptr;
    GSErrCode check = LiveElement(*a.host, m, guid, e);
    if (check != NoError) return check;
    e->userData()[a.name] = std::move(block);
    return NoError;
  });
}

GSErrCode Impl_HostElementGetUserData(AddOn& a, const API_Guid* guid, HostElementUserData* userData) {
  if (userData == nullptr) return APIERR_BADPARS;
  const Element* e = nullptr;
  GSErrCode err = LiveElement(static_cast<const Model&>(a.host->model), guid, e);
  // A deleted element's data stay readable, as its record does: the add-on follows
  // its links when it hears of the deletion.
  if (err != NoError && err != APIERR_DELETED) return err;
  auto it = e->userData().find(a.name);
  if (it == e->userData().end()) return APIERR_NOUSERDATA;
  return BlockTo(it->second, userData);
}

GSErrCode Impl_HostElementClearUserData(AddOn& a, const API_Guid* guid) {
  return a.host->Modify("User data", [&](Model& m) {
    Element* e = nullptr;
    GSErrCode check = LiveElement(*a.host, m, guid, e);
    if (check != NoError) return check;
    e->userData().erase(a.name);
    return NoError;
  });
}

GSErrCode Impl_HostProjectDataGet(AddOn& a, HostElementUserData* data) {
  if (data == nullptr) return APIERR_BADPARS;
  auto it = a.host->model.AddOns().blocks.find(a.name);
  if (it == a.host->model.AddOns().blocks.end()) return APIERR_NOMODULEDATA;
  return BlockTo(it->second, data);
}

GSErrCode Impl_HostProjectDataSet(AddOn& a, const HostElementUserData* data) {
  DataBlock block;
  GSErrCode err = BlockFrom(data, block);
  if (err != NoError) return err;
  return a.host->Modify("Project data", [&](Model& m) {
    m.EditAddOns().blocks[a.name] = std::move(block);
    return NoError;
  });
}

}  // namespace SpHost
