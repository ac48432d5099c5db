// Model: element, attribute, story and library bookkeeping.
//
// Elements are kept in creation order with a GUID index; deletion leaves a
// tombstone. GUIDs and modification stamps come from counters kept in the model,
// so a project replays to the same identities and the project file round-trips.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "SpHost/Model.hpp"

namespace SpHost {

namespace {
const std::vector<Attribute> kNoAttributes;

bool EqualNoCase(const char* a, const std::string& b) {
  size_t n = std::strlen(a);
  if (n != b.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

const Element* Model::Find(const API_Guid& guid) const {
  auto it = index_.find(GS::Guid(guid));
  return it == index_.end() ? nullptr : elements_[it->second].get();
}

Element* Model::Find(const API_Guid& guid) {
  auto it = index_.find(GS::Guid(guid));
  if (it == index_.end()) return nullptr;
  std::shared_ptr<Element>& slot = elements_[it->second];
  if (slot.use_count() > 1) slot = std::make_shared<Element>(*slot);  // shared with a snapshot
  return slot.get();
}

std::vector<API_Guid> Model::ElementGuids(Int32 typeID) const {
  std::vector<API_Guid> out;
  for (const Element& e : Elements())
    if (!e.deleted && (typeID == 0 || e.Type() == typeID)) out.push_back(e.rec.header.guid);
  return out;
}

std::vector<API_Guid> Model::OpeningsOf(const API_Guid& owner) const {
  std::vector<API_Guid> out;
  for (Int32 type : {HostElemType::Window, HostElemType::Door})
    for (const Element& e : Elements())
      if (!e.deleted && e.Type() == type && e.rec.opening.owner == owner) out.push_back(e.rec.header.guid);
  return out;
}

API_Guid Model::NewGuid() {
  // Deterministic, version-4 shaped: a counter in the first fields, a fixed node.
  ++guidCounter_;
  API_Guid g{};
  g.time_low = static_cast<UInt32>(0x5B000000u + (guidCounter_ & 0xFFFFFF));
  g.time_mid = static_cast<UInt16>((guidCounter_ >> 24) & 0xFFFF);
  g.time_hi_and_version = static_cast<UInt16>(0x4000 | ((guidCounter_ >> 40) & 0x0FFF));
  g.clock_seq_hi_and_reserved = 0x8D;
  g.clock_seq_low = 0x15;
  const UInt8 node[6] = {0x53, 0x50, 0x48, 0x4F, 0x53, 0x54};
  std::memcpy(g.node, node, 6);
  return g;
}

API_Guid Model::Add(Element& e) {
  API_Guid guid = NewGuid();
  while (Find(guid) != nullptr) guid = NewGuid();
  e.rec.header.guid = guid;
  e.rec.header.modiStamp = NextStamp();
  if (e.rec.header.layer == 0) e.rec.header.layer = 1;
  e.deleted = false;
  index_[GS::Guid(guid)] = elements_.size();
  elements_.push_back(std::make_shared<Element>(e));
  return guid;
}

void Model::Replace(const Element& e) {
  auto it = index_.find(e.Guid());
  if (it == index_.end()) throw std::logic_error("Model::Replace: unknown element");
  auto next = std::make_shared<Element>(e);
  next->rec.header.modiStamp = NextStamp();
  elements_[it->second] = std::move(next);
}

void Model::MarkDeleted(const API_Guid& guid) {
  Element* e = Find(guid);
  if (e == nullptr || e->deleted) return;
  for (const API_Guid& o : OpeningsOf(guid)) MarkDeleted(o);
  e->deleted = true;
  e->rec.header.modiStamp = NextStamp();
  selection.erase(std::remove(selection.begin(), selection.end(), guid), selection.end());
  solidLinks.erase(std::remove_if(solidLinks.begin(), solidLinks.end(),
                                  [&](const SolidLink& l) { return l.target == guid || l.op == guid; }),
                   solidLinks.end());
  elemLinks.erase(std::remove_if(elemLinks.begin(), elemLinks.end(),
                                 [&](const ElemLink& l) { return l.from == guid || l.to == guid; }),
                  elemLinks.end());
}

void Model::RestoreElements(std::vector<Element> elements) {
  elements_.clear();
  index_.clear();
  for (Element& e : elements) {
    index_[e.Guid()] = elements_.size();
    elements_.push_back(std::make_shared<Element>(std::move(e)));
  }
}

const std::vector<Attribute>& Model::Attributes(Int32 typeID) const {
  auto it = attributes_.find(typeID);
  return it == attributes_.end() ? kNoAttributes : it->second;
}

const Attribute* Model::FindAttribute(Int32 typeID, Int32 index) const {
  const auto& list = Attributes(typeID);
  if (index < 1 || index > Int32(list.size())) return nullptr;
  return &list[size_t(index - 1)];
}

Attribute* Model::FindAttribute(Int32 typeID, Int32 index) {
  auto it = attributes_.find(typeID);
  if (it == attributes_.end() || index < 1 || index > Int32(it->second.size())) return nullptr;
  return &it->second[size_t(index - 1)];
}

Int32 Model::SearchAttribute(Int32 typeID, const std::string& name) const {
  const auto& list = Attributes(typeID);
  for (size_t i = 0; i < list.size(); ++i)
    if (EqualNoCase(list[i].rec.header.name, name)) return Int32(i + 1);
  return 0;
}

Int32 Model::AddAttribute(Int32 typeID, Attribute a) {
  auto& list = attributes_[typeID];
  a.rec.header.typeID = typeID;
  a.rec.header.index = Int32(list.size() + 1);
  list.push_back(std::move(a));
  return Int32(list.size());
}

const Story* Model::FindStory(Int16 index) const {
  for (const Story& s : stories)
    if (s.index == index) return &s;
  return nullptr;
}

Int32 Model::AddLibPart(LibPart p) {
  p.rec.index = Int32(library.size() + 1);
  library.push_back(std::move(p));
  return Int32(library.size());
}

const LibPart* Model::FindLibPart(Int32 index) const {
  if (index < 1 || index > Int32(library.size())) return nullptr;
  return &library[size_t(index - 1)];
}

Int32 Model::FindLibPartByGuid(const GS::Guid& guid) const {
  for (const LibPart& p : library)
    if (p.Guid() == guid) return p.rec.index;
  return 0;
}

HostDatabaseInfo Model::AddDatabase(Int32 typeID, const std::u16string& name) {
  if (typeID == HostDatabaseType::FloorPlan || typeID == HostDatabaseType::ThreeD)
    throw std::logic_error("Model::AddDatabase: the floor plan and 3D exist once");
  HostDatabaseInfo info{};
  info.typeID = typeID;
  info.index = 1 + Int32(std::count_if(databases.begin(), databases.end(),
                                       [&](const HostDatabaseInfo& d) { return d.typeID == typeID; }));
  info.databaseUnId = NewGuid();
  std::memcpy(info.name, name.data(), std::min<size_t>(name.size(), 63) * sizeof(char16_t));
  databases.push_back(info);
  return info;
}

const HostDatabaseInfo* Model::FindDatabase(Int32 typeID, const API_Guid& guid) const {
  for (const HostDatabaseInfo& d : databases)
    if (d.typeID == typeID && (typeID == HostDatabaseType::FloorPlan || d.databaseUnId == guid)) return &d;
  return nullptr;
}

API_Guid Model::CurrentElementDatabase() const {
  const Int32 t = currentDatabase.typeID;
  return t == HostDatabaseType::FloorPlan || t == HostDatabaseType::ThreeD ? API_Guid{} : currentDatabase.databaseUnId;
}

bool Model::ElementDatabaseOf(const API_Guid* databaseGuid, API_Guid& key) const {
  if (databaseGuid == nullptr || IsNullGuid(*databaseGuid)) {
    key = CurrentElementDatabase();
    return true;
  }
  for (const HostDatabaseInfo& d : databases)
    if (d.databaseUnId == *databaseGuid) {
      key = d.typeID == HostDatabaseType::FloorPlan ? API_Guid{} : d.databaseUnId;
      return true;
    }
  return false;
}

void Model::SetAutoText(const std::string& key, const std::string& value) {
  std::vector<char> entry(key.begin(), key.end());
  entry.push_back('\0');
  entry.insert(entry.end(), value.begin(), value.end());
  entry.push_back('\0');
  for (std::vector<char>& e : autoTexts)
    if (std::strncmp(e.data(), key.c_str(), key.size() + 1) == 0) {
      e = std::move(entry);
      return;
    }
  autoTexts.push_back(std::move(entry));
}

const ClassItem* Model::FindClassItem(const API_Guid& item) const {
  for (const ClassItem& c : classItems)
    if (c.item == item) return &c;
  return nullptr;
}

const PropertyDef* Model::FindPropertyDef(const API_Guid& guid) const {
  for (const PropertyDef& d : propertyDefs)
    if (d.guid == guid) return &d;
  return nullptr;
}

PropertyDef* Model::FindPropertyDef(const API_Guid& guid) {
  for (PropertyDef& d : propertyDefs)
    if (d.guid == guid) return &d;
  return nullptr;
}

bool Model::PropertyAvailable(const PropertyDef& def, const Element& e) const {
  return std::find(def.types.begin(), def.types.end(), e.Type()) != def.types.end() ||
         std::find(def.alsoFor.begin(), def.alsoFor.end(), e.rec.header.guid) != def.alsoFor.end();
}

}  // namespace SpHost
