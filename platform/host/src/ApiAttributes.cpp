// Attribute calls: read by index, count, search by name or GUID, create, modify,
// definition.
//
// Names are 8-bit texts in the host's default code, unique per type regardless of
// case. Composites carry their skins in the definition's skin handle.
#include "Api.hpp"
#include "FixedTexts.hpp"

namespace SpHost {

namespace {
// Type codes run from 1 to HostAttrType::Last, so 0 is refused. The calls here check this before a
// caller's type reaches the model; a search by GUID goes without it, since it ignores the type in
// the header.
bool ValidType(Int32 t) { return t >= 1 && t <= HostAttrType::Last; }

// The name as the model takes it: within its field, at most one character short of it.
std::string NameOf(const HostAttributeRecord& r) { return FieldText(r.header.name); }

// Attribute GUIDs are made from type and index (attributes are never removed, so
// an index names one attribute for good): stable across saving and loading.
constexpr UInt8 kAttrNode[6] = {0x53, 0x50, 0x41, 0x54, 0x54, 0x52};

// The index goes into time_low and the type into time_mid: type 3, index 12 gives time_low 12 and
// time_mid 3. The remaining fields are a fixed pattern that FromAttrGuid tests, so the two
// functions must change together.
API_Guid AttrGuid(Int32 type, Int32 index) {
  API_Guid g{};
  g.time_low = UInt32(index);
  g.time_mid = UInt16(type);
  g.time_hi_and_version = 0x4A77;
  g.clock_seq_hi_and_reserved = 0x8A;
  g.clock_seq_low = 0x77;
  std::memcpy(g.node, kAttrNode, 6);
  return g;
}

// Checks the fixed pattern only. Type and index come back without a range check, so a GUID of this
// form may still name no attribute, and the caller has to look it up. On false both outputs are
// left as they were.
bool FromAttrGuid(const API_Guid& g, Int32& type, Int32& index) {
  if (g.time_hi_and_version != 0x4A77 || g.clock_seq_hi_and_reserved != 0x8A || g.clock_seq_low != 0x77 ||
      std::memcmp(g.node, kAttrNode, 6) != 0)
    return false;
  type = g.time_mid;
  index = Int32(g.time_low);
  return true;
}

// The record as callers see it: the stored one with its identity.
HostAttributeRecord Out(const Attribute& a) {
  // Works on a copy: the stored record keeps a null GUID, and the identity is worked out anew for
  // each answer.
  HostAttributeRecord r = a.rec;
  r.identity.guid = AttrGuid(a.rec.header.typeID, a.rec.header.index);
  return r;
}

GSErrCode SkinsFrom(const HostAttributeDefinition* def, std::vector<HostSkin>& skins) {
  // No definition, or one without a skin handle, is no error and leaves `skins` as it was.
  if (def == nullptr || def->skins == nullptr) return NoError;
  return VectorOfHandle(def->skins, skins) ? NoError : APIERR_BADPARS;
}
}  // namespace

GSErrCode Impl_HostAttributeGet(AddOn& a, HostAttributeRecord* attr) {
  if (attr == nullptr) return APIERR_BADPARS;
  // Type and index are input here. The record is overwritten only once the attribute is found, so
  // a failed call leaves it unchanged.
  if (!ValidType(attr->header.typeID)) return APIERR_BADID;
  const Attribute* found = a.host->model.FindAttribute(attr->header.typeID, attr->header.index);
  if (found == nullptr) return APIERR_BADINDEX;
  *attr = Out(*found);
  return NoError;
}

GSErrCode Impl_HostAttributeGetCount(AddOn& a, Int32 typeID, Int32* count) {
  if (count == nullptr) return APIERR_BADPARS;
  if (!ValidType(typeID)) return APIERR_BADID;
  *count = Int32(a.host->model.Attributes(typeID).size());
  return NoError;
}

// By GUID when the record carries one (the type may be 0), else by type and name.
GSErrCode Impl_HostAttributeSearch(AddOn& a, HostAttributeRecord* attr) {
  if (attr == nullptr) return APIERR_BADPARS;
  if (!IsNullGuid(attr->identity.guid)) {
    Int32 type = 0, index = 0;
    const Attribute* found = nullptr;
    // A GUID that was not made by AttrGuid and one whose attribute does not exist both end as
    // APIERR_BADID; there is no falling back to the name.
    if (FromAttrGuid(attr->identity.guid, type, index)) found = a.host->model.FindAttribute(type, index);
    if (found == nullptr) return APIERR_BADID;
    *attr = Out(*found);
    return NoError;
  }
  if (!ValidType(attr->header.typeID)) return APIERR_BADID;
  Int32 index = a.host->model.SearchAttribute(attr->header.typeID, NameOf(*attr));
  if (index == 0) return APIERR_BADNAME;
  *attr = Out(*a.host->model.FindAttribute(attr->header.typeID, index));
  return NoError;
}

GSErrCode Impl_HostAttributeCreate(AddOn& a, HostAttributeRecord* attr, const HostAttributeDefinition* def) {
  if (attr == nullptr) return APIERR_BADPARS;
  const Int32 type = attr->header.typeID;
  if (!ValidType(type)) return APIERR_BADID;
  std::string name = NameOf(*attr);
  if (name.empty()) return APIERR_BADNAME;
  Attribute n;
  n.rec = *attr;
  TerminateTexts(n.rec);
  n.rec.identity.guid = API_Guid{};  // identities are the host's
  // The texture pointer comes from the caller, so a new material does not keep it in the model
  // beyond the call.
  n.rec.material.texture = type == HostAttrType::Material ? nullptr : n.rec.material.texture;
  GSErrCode err = SkinsFrom(def, n.skins);
  if (err != NoError) return err;
  // The handle decides the count: three records in it make nSkins 3, whatever the caller wrote
  // there.
  if (type == HostAttrType::Composite && def != nullptr && def->skins != nullptr)
    n.rec.composite.nSkins = Int16(n.skins.size());
  Int32 index = 0;
  err = a.host->Modify("Create attribute", [&](Model& m) {
    // The name is tested inside the command, next to the insertion it guards; when it is taken,
    // nothing is added.
    if (m.SearchAttribute(type, name) != 0) return APIERR_ATTREXIST;
    index = m.AddAttribute(type, n);
    return NoError;
  });
  // Read back from the model, so the caller gets the new attribute's GUID along with the record as
  // stored.
  if (err == NoError) *attr = Out(*a.host->model.FindAttribute(type, index));
  return err;
}

// Replaces the whole record rather than merging fields, so a caller should start from the record
// it has read. The skins are read from their handle before the command starts, and a malformed
// handle changes nothing.
GSErrCode Impl_HostAttributeModify(AddOn& a, HostAttributeRecord* attr, const HostAttributeDefinition* def) {
  if (attr == nullptr) return APIERR_BADPARS;
  const Int32 type = attr->header.typeID, index = attr->header.index;
  if (!ValidType(type)) return APIERR_BADID;
  std::vector<HostSkin> skins;
  GSErrCode err = SkinsFrom(def, skins);
  if (err != NoError) return err;
  std::string name = NameOf(*attr);
  return a.host->Modify("Modify attribute", [&](Model& m) {
    Attribute* cur = m.FindAttribute(type, index);
    if (cur == nullptr) return APIERR_BADINDEX;
    if (name.empty()) return APIERR_BADNAME;
    Int32 other = m.SearchAttribute(type, name);
    // Finding itself is allowed, so attribute 5 can keep its name or change only its case; the
    // same name found at index 7 is refused.
    if (other != 0 && other != index) return APIERR_ATTREXIST;
    cur->rec = *attr;
    TerminateTexts(cur->rec);
    cur->rec.identity.guid = API_Guid{};
    // A null handle keeps the present skins, while an empty but valid one removes them all.
    if (def != nullptr && def->skins != nullptr) {
      cur->skins = skins;
      if (type == HostAttrType::Composite) cur->rec.composite.nSkins = Int16(skins.size());
    }
    return NoError;
  });
}

GSErrCode Impl_HostAttributeGetDefinition(AddOn& a, Int32 typeID, Int32 index, HostAttributeDefinition* def) {
  if (def == nullptr) return APIERR_BADPARS;
  if (!ValidType(typeID)) return APIERR_BADID;
  const Attribute* found = a.host->model.FindAttribute(typeID, index);
  if (found == nullptr) return APIERR_BADINDEX;
  std::memset(def, 0, sizeof *def);
  if (!found->skins.empty()) {
    // A skin without a fill of its own shows its building material's cut fill.
    std::vector<HostSkin> skins = found->skins;
    // The fill is filled in on the copy only, so the stored skin keeps 0 and follows later changes
    // of its building material's cut fill. Without such a material it stays 0.
    for (HostSkin& skin : skins) {
      const Attribute* bm = a.host->model.FindAttribute(HostAttrType::BuildingMaterial, skin.buildingMaterial);
      if (skin.fillInd == 0 && bm != nullptr) skin.fillInd = bm->rec.buildingMaterial.cutFill;
    }
    def->skins = HandleOfVector(skins);
    if (def->skins == nullptr) return APIERR_MEMFULL;
  }
  if (typeID == HostAttrType::Profile) return ProfileImageToHost(*found, def->items, def->points);
  return NoError;
}

// Gives both handles or neither. A profile without image items succeeds with two null handles, so
// callers must test the handles as well as the error code.
GSErrCode ProfileImageToHost(const Attribute& profile, GSHandle& items, GSHandle& points) {
  items = points = nullptr;
  if (profile.imageItems.empty()) return NoError;
  items = HandleOfVector(profile.imageItems);
  points = HandleOfVector(profile.imagePoints);
  // A null points handle counts as a memory failure only when there were points to copy.
  if (items != nullptr && (points != nullptr || profile.imagePoints.empty())) return NoError;
  BMKillHandle(&items);
  BMKillHandle(&points);
  return APIERR_MEMFULL;
}

GSErrCode SegmentProfileImage(const Model& m, const HostSegmentRecord& segment, HostProfileImage& out) {
  out = HostProfileImage{};
  if (segment.seg.sectionKind != 1) return NoError;
  const Attribute* profile = m.FindAttribute(HostAttrType::Profile, segment.seg.profileAttr);
  // A profile attribute that cannot be found is no error either: the image just stays empty.
  return profile != nullptr ? ProfileImageToHost(*profile, out.items, out.points) : NoError;
}

// Changes the points in place and leaves the items alone. `m` holds two rows of three, the third
// being the shift: {0, -1, 5, 1, 0, 0} takes (2, 1) to (4, 2).
GSErrCode Impl_HostProfileImageTransform(AddOn&, HostProfileImage* image, const HostTransform2D* transform) {
  if (image == nullptr || transform == nullptr) return APIERR_BADPARS;
  if (image->points == nullptr) return NoError;
  const GSSize size = BMGetHandleSize(image->points);
  // A size that is not a whole number of coordinates is refused before the first point is changed.
  if (size < 0 || size % GSSize(sizeof(API_Coord)) != 0) return APIERR_BADPARS;
  API_Coord* p = reinterpret_cast<API_Coord*>(*image->points);
  const double* m = transform->m;
  for (GSSize i = 0; i < size / GSSize(sizeof(API_Coord)); ++i) {
    // Both new coordinates need the old x and y, hence the copy.
    const API_Coord q = p[i];
    p[i] = {m[0] * q.x + m[1] * q.y + m[2], m[3] * q.x + m[4] * q.y + m[5]};
  }
  return NoError;
}

}  // namespace SpHost
