// Model: element, attribute, story and library bookkeeping.
//
// Elements are kept in creation order with a GUID index; deletion leaves a
// tombstone. GUIDs and modification stamps come from counters kept in the model,
// so a project replays to the same identities and the project file round-trips.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "SpHost/Model.hpp"

#include "ElementKinds.hpp"

namespace SpHost {

namespace {
// AttributeStore::Of returns a reference, so a type without a list needs an empty one that
// outlives the call.
const std::vector<Attribute> kNoAttributes;

// `a` is a stored name field of `size` bytes: read within it.
bool EqualNoCase(const char* a, size_t size, const std::string& b) {
  // A name that fills its field without a terminator is compared at its full size. The cast to
  // unsigned char below matters because tolower is undefined for negative values other than EOF.
  size_t n = strnlen(a, size);
  if (n != b.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

API_Guid Model::NewGuid() {
  // Deterministic, version-4 shaped: a counter in the first fields, a fixed node.
  ++guidCounter_;
  API_Guid g{};
  // The counter is spread over three fields: 24 bits here, the next 16 in time_mid and 12 more
  // under the version digit. Counter 1 gives 0x5B000001; counter 0x1000000 gives 0x5B000000 with
  // time_mid 1. Nothing else varies, so putting the counter back repeats the same GUIDs.
  g.time_low = static_cast<UInt32>(0x5B000000u + (guidCounter_ & 0xFFFFFF));
  g.time_mid = static_cast<UInt16>((guidCounter_ >> 24) & 0xFFFF);
  g.time_hi_and_version = static_cast<UInt16>(0x4000 | ((guidCounter_ >> 40) & 0x0FFF));
  g.clock_seq_hi_and_reserved = 0x8D;
  g.clock_seq_low = 0x15;
  const UInt8 node[6] = {0x53, 0x50, 0x48, 0x4F, 0x53, 0x54};
  std::memcpy(g.node, node, 6);
  return g;
}

// Writes the new GUID, stamp and layer into the caller's element as well. The loop passes over
// GUIDs the store already knows, and Find also returns deleted elements, so a tombstone's identity
// is not given out again.
API_Guid Model::Add(Element& e) {
  API_Guid guid = NewGuid();
  while (elements_.Find(guid) != nullptr) guid = NewGuid();
  e.rec.header().guid = guid;
  e.rec.header().modiStamp = NextStamp();
  if (e.rec.header().layer == 0) e.rec.header().layer = 1;
  e.deleted = false;
  elements_.Append(e);
  const ElementKind& kind = KindOf(e.Type());
  // The kind's hook runs after the append, when the element can already be found under its GUID.
  if (kind.added != nullptr) kind.added(*this, e);
  return guid;
}

void Model::Replace(Element e) {
  const ElementKind& kind = KindOf(e.Type());
  const API_Guid guid = e.rec.header().guid;
  // The element before, as the store held it: the store leaves a replaced element
  // as it is (its journal may keep it), so holding it costs no copy.
  std::shared_ptr<const Element> before;
  // This must come before Put, after which the GUID leads to the new element. Kinds without a hook
  // skip the lookup.
  if (kind.replaced != nullptr) before = elements_.Shared(guid);
  e.rec.header().modiStamp = NextStamp();
  elements_.Put(std::move(e));
  // The new element is looked up again because e has been moved from. If the store held nothing
  // under the GUID, the hook gets a default Element as the one before.
  if (kind.replaced != nullptr) kind.replaced(*this, before != nullptr ? *before : Element(), *elements_.Find(guid));
}

void Model::MarkDeleted(const API_Guid& guid) {
  const Element* found = elements_.Find(guid);
  // An unknown or already deleted element is left alone, so a second call neither renews the stamp
  // nor runs the hook again.
  if (found == nullptr || found->deleted) return;
  // Openings are deleted first, each through this same method with its own stamp, links and hook.
  // Edit is called only afterwards, so its pointer is not held across those changes to the store.
  for (const API_Guid& o : OpeningsOf(guid)) MarkDeleted(o);
  Element* e = elements_.Edit(guid);
  e->deleted = true;
  e->rec.header().modiStamp = NextStamp();
  selection.erase(std::remove(selection.begin(), selection.end(), guid), selection.end());
  const LinkStore& links = Links();
  auto joins = [&](const API_Guid& a, const API_Guid& b) { return a == guid || b == guid; };
  // The links are scanned through read access first. Steps share this area, so write access is
  // requested only when some link really names the element.
  if (std::any_of(links.solidLinks.begin(), links.solidLinks.end(),
                  [&](const SolidLink& l) { return joins(l.target, l.op); }) ||
      std::any_of(links.elemLinks.begin(), links.elemLinks.end(),
                  [&](const ElemLink& l) { return joins(l.from, l.to); }))
    EditLinks().DropLinksOf(guid);
  const ElementKind& kind = KindOf(e->Type());
  // The hook comes last and sees the element already marked deleted, out of the selection and
  // without links.
  if (kind.deleted != nullptr) kind.deleted(*this, *elements_.Find(guid));
}

void Model::ShowFloorPlan() {
  // The first database is taken to be the floor plan, so the list has to begin with it.
  currentDatabase = databases.empty() ? HostDatabaseInfo{} : databases.front();
  windowType = HostDatabaseType::FloorPlan;
}

// Called once a command has been undone or a step swapped in, when the current database may no
// longer exist. It tries the current window, then the one in `before`, then the floor plan. Floor
// plan and 3D windows stay without a lookup.
void Model::KeepWindow(const ViewState& before) {
  const Int32 t = currentDatabase.typeID;
  if (t == HostDatabaseType::FloorPlan || t == HostDatabaseType::ThreeD) return;
  for (const HostDatabaseInfo& d : databases)
    if (d.databaseUnId == currentDatabase.databaseUnId) return;
  for (const HostDatabaseInfo& d : databases)
    if (d.databaseUnId == before.currentDatabase.databaseUnId && d.typeID == before.currentDatabase.typeID) {
      // The entry comes from the present list, not from `before`, so its other fields match the
      // restored project.
      currentDatabase = d;
      windowType = before.windowType;
      return;
    }
  ShowFloorPlan();
}

// --- attributes ------------------------------------------------------------------------

const std::vector<Attribute>& AttributeStore::Of(Int32 typeID) const {
  auto it = byType_.find(typeID);
  return it == byType_.end() ? kNoAttributes : it->second;
}

const Attribute* AttributeStore::Find(Int32 typeID, Int32 index) const {
  const auto& list = Of(typeID);
  // Indices are 1-based positions: a list of three accepts 1 to 3, and index 3 reads slot 2. Index
  // 0 gives null, so a failed Search can be passed straight in.
  if (index < 1 || index > Int32(list.size())) return nullptr;
  return &list[size_t(index - 1)];
}

Attribute* AttributeStore::Find(Int32 typeID, Int32 index) {
  auto it = byType_.find(typeID);
  if (it == byType_.end() || index < 1 || index > Int32(it->second.size())) return nullptr;
  return &it->second[size_t(index - 1)];
}

// Returns the first match in index order, ignoring case, or 0 when no name matches.
Int32 AttributeStore::Search(Int32 typeID, const std::string& name) const {
  const auto& list = Of(typeID);
  for (size_t i = 0; i < list.size(); ++i)
    if (EqualNoCase(list[i].rec.header.name, sizeof list[i].rec.header.name, name)) return Int32(i + 1);
  return 0;
}

// The type and index carried by `a` are overwritten: the index is its position after the append,
// which is also the value returned. The append may move the list, so pointers from an earlier Find
// for this type must not be kept across it.
Int32 AttributeStore::Add(Int32 typeID, Attribute a) {
  auto& list = byType_[typeID];
  a.rec.header.typeID = typeID;
  a.rec.header.index = Int32(list.size() + 1);
  list.push_back(std::move(a));
  return Int32(list.size());
}

// Nothing is renumbered here, so each list must arrive in index order, because Find goes by
// position.
void AttributeStore::Restore(std::map<Int32, std::vector<Attribute>> attributes) { byType_ = std::move(attributes); }

Attribute* Model::FindAttribute(Int32 typeID, Int32 index) {
  // Looking with read access first avoids requesting write access to a shared area for an
  // attribute that does not exist. The pointer returned comes from the writable store, not from
  // this first lookup.
  if (attributes_.Read().Find(typeID, index) == nullptr) return nullptr;
  return attributes_.Write().Find(typeID, index);
}

// --- stories, library, databases ----------------------------------------------------------

const Story* Model::FindStory(Int16 index) const {
  for (const Story& s : stories)
    if (s.index == index) return &s;
  return nullptr;
}

Int32 Model::AddLibPart(LibPart p) {
  std::vector<LibPart>& library = EditLibrary();
  // As with attributes, the index is the position plus one, and FindLibPart relies on that.
  p.rec.index = Int32(library.size() + 1);
  library.push_back(std::move(p));
  return Int32(library.size());
}

const LibPart* Model::FindLibPart(Int32 index) const {
  const std::vector<LibPart>& library = Library();
  if (index < 1 || index > Int32(library.size())) return nullptr;
  return &library[size_t(index - 1)];
}

Int32 Model::FindLibPartByGuid(const GS::Guid& guid) const {
  for (const LibPart& p : Library())
    if (p.Guid() == guid) return p.rec.index;
  return 0;
}

HostDatabaseInfo Model::AddDatabase(Int32 typeID, const std::u16string& name) {
  if (typeID == HostDatabaseType::FloorPlan || typeID == HostDatabaseType::ThreeD)
    throw std::logic_error("Model::AddDatabase: the floor plan and 3D exist once");
  HostDatabaseInfo info{};
  info.typeID = typeID;
  // Numbers run separately for each type: with two databases of this type present, the new one
  // gets 3.
  info.index = 1 + Int32(std::count_if(databases.begin(), databases.end(),
                                       [&](const HostDatabaseInfo& d) { return d.typeID == typeID; }));
  info.databaseUnId = NewGuid();
  // At most 63 units are copied, and info starts zeroed, so a longer name is cut and the units
  // after the copied ones stay zero.
  std::memcpy(info.name, name.data(), std::min<size_t>(name.size(), 63) * sizeof(char16_t));
  databases.push_back(info);
  return info;
}

const HostLayoutInfo* Model::FindLayoutInfo(const API_Guid& database) const {
  for (const LayoutSheet& sheet : layoutSheets)
    if (sheet.database == database) return &sheet.info;
  return nullptr;
}

HostLayoutInfo* Model::FindLayoutInfo(const API_Guid& database) {
  for (LayoutSheet& sheet : layoutSheets)
    if (sheet.database == database) return &sheet.info;
  return nullptr;
}

const HostDatabaseInfo* Model::FindDatabase(Int32 typeID, const API_Guid& guid) const {
  // The floor plan is matched by type alone and its GUID is ignored; other types need both to
  // agree.
  for (const HostDatabaseInfo& d : databases)
    if (d.typeID == typeID && (typeID == HostDatabaseType::FloorPlan || d.databaseUnId == guid)) return &d;
  return nullptr;
}

// Floor plan and 3D both give the default GUID, the key ElementDatabaseOf also uses for the floor
// plan, so both windows work on the same elements.
API_Guid Model::CurrentElementDatabase() const {
  const Int32 t = currentDatabase.typeID;
  return t == HostDatabaseType::FloorPlan || t == HostDatabaseType::ThreeD ? API_Guid{} : currentDatabase.databaseUnId;
}

// No GUID, or a null one, means the current database. An unknown GUID returns false and leaves key
// as it was.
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

// An entry is the key, a zero, the value and a zero: "a" with "xy" is stored as five bytes. An
// existing key keeps its place in the list and only its entry is replaced.
void AddOnData::SetAutoText(const std::string& key, const std::string& value) {
  std::vector<char> entry(key.begin(), key.end());
  entry.push_back('\0');
  entry.insert(entry.end(), value.begin(), value.end());
  entry.push_back('\0');
  // Comparing one byte more than the key takes in its terminator: "Rev" compares four bytes and so
  // does not match an entry for "Revision".
  for (std::vector<char>& e : autoTexts)
    if (std::strncmp(e.data(), key.c_str(), key.size() + 1) == 0) {
      e = std::move(entry);
      return;
    }
  autoTexts.push_back(std::move(entry));
}

// --- links and classifications ----------------------------------------------------------

const ClassItem* LinkStore::FindClassItem(const API_Guid& item) const {
  for (const ClassItem& c : classItems)
    if (c.item == item) return &c;
  return nullptr;
}

const PropertyDef* LinkStore::FindPropertyDef(const API_Guid& guid) const {
  for (const PropertyDef& d : propertyDefs)
    if (d.guid == guid) return &d;
  return nullptr;
}

PropertyDef* LinkStore::FindPropertyDef(const API_Guid& guid) {
  for (PropertyDef& d : propertyDefs)
    if (d.guid == guid) return &d;
  return nullptr;
}

// A property applies to an element through its type or through its own GUID in alsoFor; either is
// enough.
bool LinkStore::PropertyAvailable(const PropertyDef& def, const Element& e) {
  return std::find(def.types.begin(), def.types.end(), e.Type()) != def.types.end() ||
         std::find(def.alsoFor.begin(), def.alsoFor.end(), e.rec.header().guid) != def.alsoFor.end();
}

void LinkStore::DropLinksOf(const API_Guid& guid) {
  solidLinks.erase(std::remove_if(solidLinks.begin(), solidLinks.end(),
                                  [&](const SolidLink& l) { return l.target == guid || l.op == guid; }),
                   solidLinks.end());
  elemLinks.erase(std::remove_if(elemLinks.begin(), elemLinks.end(),
                                 [&](const ElemLink& l) { return l.from == guid || l.to == guid; }),
                  elemLinks.end());
}

// --- commands ------------------------------------------------------------------------------

Model::Step Model::Save() const {
  // The step takes the setup and view from the model's base parts and a share of the other areas.
  // Elements are not in it: the store's journal records their changes, and Commit or Swap adds
  // them.
  Step s;
  s.setup = static_cast<const ProjectSetup&>(*this);
  s.view = static_cast<const ViewState&>(*this);
  s.attributes = attributes_.Share();
  s.library = library_.Share();
  s.links = links_.Share();
  s.addOnData = addOnData_.Share();
  s.stamp = stampCounter_;
  s.guid = guidCounter_;
  return s;
}

// Marks and journals are opened in pairs and may nest, so each Begin needs exactly one Commit or
// Rollback.
void Model::Begin() {
  marks_.push_back(Save());
  elements_.BeginJournal();
}

namespace {
// Puts back every area of a step but the elements and the view.
void RestoreAreas(const Model::Step& s, ProjectSetup& setup, Cow<AttributeStore>& attributes,
                  Cow<std::vector<LibPart>>& library, Cow<LinkStore>& links, Cow<AddOnData>& addOnData) {
  setup = s.setup;
  attributes.Restore(s.attributes);
  library.Restore(s.library);
  links.Restore(s.links);
  addOnData.Restore(s.addOnData);
}
}  // namespace

void Model::Rollback() {
  if (marks_.empty()) throw std::logic_error("Model::Rollback: no command");
  Step s = std::move(marks_.back());
  marks_.pop_back();
  elements_.RollbackJournal();
  // The model itself is passed as the setup, through its ProjectSetup base.
  RestoreAreas(s, *this, attributes_, library_, links_, addOnData_);
  // With both counters back, the next command gives out the same stamps and GUIDs as if the failed
  // one had never run.
  stampCounter_ = s.stamp;
  guidCounter_ = s.guid;
  // A guard that switched suspend-groups on inside a failing command must find it
  // on when it switches it back: the modes stay, the selection and marquee go back.
  selection = std::move(s.view.selection);
  marqueeType = s.view.marqueeType;
  marquee = std::move(s.view.marquee);
  // The current story is kept unless the restored project has no story of that index, so this has
  // to follow RestoreAreas.
  if (FindStory(currentStory) == nullptr) currentStory = s.view.currentStory;
  KeepWindow(s.view);
}

Model::Step Model::Commit() {
  if (marks_.empty()) throw std::logic_error("Model::Commit: no command");
  Step s = std::move(marks_.back());
  marks_.pop_back();
  // The journal is closed for nested commands too, to stay level with the marks.
  s.elements = elements_.CommitJournal();
  // Only the outermost command yields a step, holding the state before it began. A nested one
  // returns an empty Step, since the outer mark already reaches further back.
  if (!marks_.empty()) return Step();
  return s;
}

// Exchanges the present state for the one in `step` and returns what was replaced: swapping in a
// step from Commit undoes the command, and swapping in the result redoes it. Save has to run
// before anything is restored, or the way back would be lost.
Model::Step Model::Swap(const Step& step) {
  if (!marks_.empty()) throw std::logic_error("Model::Swap: inside a command");
  Step back = Save();
  back.elements = elements_.Apply(step.elements);
  RestoreAreas(step, *this, attributes_, library_, links_, addOnData_);
  stampCounter_ = step.stamp;
  guidCounter_ = step.guid;
  // The selection keeps its entries that are live in the new state.
  selection.erase(std::remove_if(selection.begin(), selection.end(),
                                 [&](const API_Guid& g) {
                                   const Element* e = elements_.Find(g);
                                   return e == nullptr || e->deleted;
                                 }),
                  selection.end());
  // The view is not restored as a whole: the story and window change only if they no longer exist
  // in the new state.
  if (FindStory(currentStory) == nullptr) currentStory = step.view.currentStory;
  KeepWindow(step.view);
  return back;
}

}  // namespace SpHost
