// The catalogue object: loading with the change check, the index of its types and
// the lookups by id, by position and through the template instances.
//
// The index is the "elemtype" children of "elem/elemtypes" in document order, built
// once per load. Beside it two hash maps answer lookups without a scan: one keyed by
// the lower-case first min(31, length) characters of each id (the case-insensitive
// lookup of FindElemTypeXml verifies its few candidates in index order), one by the
// exact id (the "ref" of a layer).
#include "ElemTypes/ElemTypes.hpp"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "Core/ConfigStore.hpp"
#include "Core/Program.hpp"
#include "Core/Services.hpp"
#include "Core/XmlBase.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// Loads the element type catalogue and answers lookups from an index over its nodes. Load reads
// the file again only when needed and rebuilds the index at once; the lookups also call
// IndexElemTypes, which does nothing when the index is present. The two maps hold positions in
// index_, so all three are cleared and filled together. A found type can be unpacked into a
// CFrameElemTypeDef, whose layers resolve their "ref" through FindRefNode. GetElemType asks the
// template instances before the catalogue.
constexpr const char* kTypesPath = "elem/elemtypes";
constexpr const char* kTypeName = "elemtype";

std::string LowerKey(const char* id, std::size_t length) {
  std::string key(id, std::min(length, kElemTypeIdMax));
  // The cast to unsigned char is required, because tolower is undefined for negative char values.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// A catalogue id against a sought one: case aside, equal; an id longer than 31
// characters is compared on its first max(31, length of the sought id) characters.
bool IdMatches(const char* catalogueId, std::size_t catalogueLength, const char* sought, std::size_t soughtLength) {
  if (catalogueLength <= kElemTypeIdMax) return catalogueLength == soughtLength && strcasecmp(catalogueId, sought) == 0;
  // A 40-character catalogue id is found by its first 31 characters. A sought id of 35 must agree
  // on all 35, and one of 20 does not match, because its end is reached within the 31 compared.
  const std::size_t n = std::max(kElemTypeIdMax, soughtLength);
  return strncasecmp(catalogueId, sought, n) == 0;
}

// Used when no store is installed: it finds no instance, so GetElemType goes on to the catalogue.
class CNoInstances final : public IElemTemplateInstances {
 public:
  XMLItem FindInstance(const char*) override { return XMLItem(); }
  XMLItem InstanceToXml(const XMLItem&, bool, XMLItem&) override { return XMLItem(); }
};

// Climbs to the topmost node, which GetElemType uses as the document when the store supplies none.
XMLItem TopOf(XMLItem node) {
  for (XMLItem parent = node.GetParent(); !parent.IsEmpty(); parent = node.GetParent()) node = parent;
  return node;
}

}  // namespace

IElemTemplateInstances& NoTemplateInstances() {
  static CNoInstances none;
  return none;
}

// --- layer definitions ----------------------------------------------------------------

const char* CFrameElemTypeLayer::GetAttr(const char* name, bool required) const {
  // The layer's own attribute wins over that of the referred layer. When neither has it, required
  // gives an empty text in place of null, so the caller can use the result unchecked.
  if (const char* own = node.GetAttr(name)) return own;
  if (const char* inherited = refNode.GetAttr(name)) return inherited;
  return required ? "" : nullptr;
}

bool CFrameElemTypeLayer::IsBoarding() const {
  const char* name = node.GetName();
  return name != nullptr && std::strcmp(name, "boarding") == 0;
}

// Replaces the contents of the definition with the "layer" and "boarding" children of the type, in
// document order. An empty root means that references are looked up in the catalogue; a generated
// type passes its own document. A reference that leads nowhere throws.
void CFrameElemTypeDef::ParseLayers(const XMLItem& elemType, const XMLItem& root) {
  node = elemType;
  layers.clear();
  const XMLItem list = CFrameXmlBase::GetTagSafe(ElemTypes().Services(), elemType, "layers");
  for (Int32 i = 0; i < list.GetChildCount(); ++i) {
    const XMLItem child = list.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr || (std::strcmp(name, "layer") != 0 && std::strcmp(name, "boarding") != 0)) continue;
    CFrameElemTypeLayer layer;
    layer.node = child;
    layer.document = root;
    if (const char* ref = child.GetAttr("ref")) {
      // The stored id is cut to 31 characters, but the lookup below uses the whole reference.
      std::strncpy(layer.refId, ref, kElemTypeIdMax);
      layer.refId[kElemTypeIdMax] = '\0';
      // The element name goes along, so a "boarding" refers to a boarding and a "layer" to a
      // layer.
      layer.refNode = ElemTypes().FindRefNode(root.IsEmpty() ? ElemTypes().Root() : root, ref, name);
      if (layer.refNode.IsEmpty()) {
        // The text the path query of this reference always reported.
        const std::string path = std::string(kTypesPath) + "/" + kTypeName + "[@id='" + ref + "']/layers/" + name;
        XMLException::Throw(child, "Path %s is missing.", path.c_str());
      }
    }
    layers.push_back(layer);
  }
}

const CFrameElemTypeLayer& CFrameElemTypeDef::GetLayerAt(std::size_t index) const {
  if (index >= layers.size()) throw std::out_of_range("invalid vector<T> subscript");
  return layers[index];
}

void CFrameElemTypeDef::Clear() {
  layers.clear();
  node = XMLItem();
}

// --- the catalogue ----------------------------------------------------------------------

CFrameElemTypes::CFrameElemTypes(const CFrameServices& services)
    : services_(services), file_(std::make_unique<CFrameXmlBase>(services)) {}
CFrameElemTypes::~CFrameElemTypes() = default;

namespace {
// The catalogue, in the program's registry (made again after a reset for a test).
struct SElemTypesEntry {
  explicit SElemTypesEntry(const CFrameServices& services) : services(services) {}
  const CFrameServices& services;
  std::unique_ptr<CFrameElemTypes> types;
};
SElemTypesEntry& ElemTypesEntry() { return Program().Get<SElemTypesEntry>(); }
}  // namespace

CFrameElemTypes& ElemTypes() {
  SElemTypesEntry& entry = ElemTypesEntry();
  if (!entry.types) entry.types = std::make_unique<CFrameElemTypes>(entry.services);
  return *entry.types;
}

// References obtained from ElemTypes() are invalid after this; the next call makes a new
// catalogue.
void ResetElemTypesForTest() { ElemTypesEntry().types.reset(); }

const XMLItem& CFrameElemTypes::Root() const { return file_->Root(); }
const std::string& CFrameElemTypes::Path() const { return file_->Path(); }

void CFrameElemTypes::SetTemplateInstances(IElemTemplateInstances* store) { instances_ = store; }

IElemTemplateInstances& CFrameElemTypes::TemplateInstances() {
  return instances_ != nullptr ? *instances_ : NoTemplateInstances();
}

// Returns whether the file was read again, not whether that succeeded; false means the loaded
// catalogue and its index still hold.
bool CFrameElemTypes::Load(bool quiet) {
  std::string path;
  services_.Config().FindDataFile(kElemTypesFileName, path, true);
  // After a failed load this is always true, so the file is tried again at each call until it
  // loads.
  const bool reload = loadError_ || path != file_->Path() || file_->Root().IsEmpty() || file_->IsChangedOnDisk();
  if (!reload) return false;
  // The setting is put back at the end, so quiet applies to this load only.
  const Int32 wasQuiet = file_->suppressReports;
  file_->suppressReports = quiet ? 1 : 0;
  // The index holds nodes of the document about to be replaced, so it is emptied before the load.
  ClearIndex();
  std::string error;
  if (file_->Load(path, error) >= CFrameXmlBase::kMalformed) {
    // Logged only for the first of several failures in a row, since each call tries again.
    if (!loadError_) services_.Log(nullptr, error);
    loadError_ = true;
  } else {
    loadError_ = false;
  }
  IndexElemTypes();
  file_->suppressReports = wasQuiet;
  return true;
}

void CFrameElemTypes::ClearIndex() {
  index_.clear();
  byKey_.clear();
  byExactId_.clear();
  indexed_ = false;
}

// The fresh file object has nothing loaded, which makes the next Load read the file again even if
// it has not changed.
void CFrameElemTypes::Clear() {
  loadError_ = false;
  file_ = std::make_unique<CFrameXmlBase>(services_);
  ClearIndex();
}

std::size_t CFrameElemTypes::IndexElemTypes() {
  if (indexed_) return index_.size();
  const XMLItem types = Root().GetChildByPath(kTypesPath);
  for (Int32 i = 0; i < types.GetChildCount(); ++i) {
    const XMLItem child = types.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr || std::strcmp(name, kTypeName) != 0) continue;
    const std::size_t position = index_.size();
    index_.push_back(child);
    const char* id = child.GetAttrStr("id");
    // Positions are added in rising order, so among ids with the same key the earlier type in the
    // document is tried first.
    byKey_[LowerKey(id, std::strlen(id))].push_back(position);
    // emplace keeps an existing entry, so of several types with the same id the first one answers
    // references.
    byExactId_.emplace(id, position);
  }
  indexed_ = true;
  return index_.size();
}

// Finds a type by id without regard to case; null is sought as an empty id. A given def is filled
// with the layers of the found type, or cleared when there is none, so it never keeps an earlier
// type.
XMLItem CFrameElemTypes::FindElemTypeXml(const char* id, CFrameElemTypeDef* def) {
  IndexElemTypes();
  const char* sought = id != nullptr ? id : "";
  const std::size_t soughtLength = std::strlen(sought);
  XMLItem found;
  // The sought id is cut and lowered like the catalogue ids. Matching ids agree on those first
  // characters, so they share a key and no other entries need a look.
  const auto candidates = byKey_.find(LowerKey(sought, soughtLength));
  if (candidates != byKey_.end()) {
    for (std::size_t position : candidates->second) {
      const char* candidate = index_[position].GetAttrStr("id");
      if (IdMatches(candidate, std::strlen(candidate), sought, soughtLength)) {
        found = index_[position];
        break;
      }
    }
  }
  if (def != nullptr) {
    if (found.IsEmpty())
      def->Clear();
    else
      def->ParseLayers(found);
  }
  return found;
}

// The index counts from 0. Outside the range the result is empty and the output arguments stay
// unchanged. A type without a "name" reports its id as the name.
XMLItem CFrameElemTypes::GetElemTypeAt(Int32 index, std::string* id, std::string* name, CFrameElemTypeDef* def) {
  IndexElemTypes();
  if (index < 0 || static_cast<std::size_t>(index) >= index_.size()) return XMLItem();
  const XMLItem node = index_[static_cast<std::size_t>(index)];
  const char* ownId = node.GetAttrStr("id");
  if (id != nullptr) *id = ownId;
  if (name != nullptr) {
    const char* display = node.GetAttr("name");
    *name = display != nullptr ? display : ownId;
  }
  if (def != nullptr) def->ParseLayers(node);
  return node;
}

// A template instance with this id takes precedence over a catalogue type. If the instance cannot
// be expanded, the result is empty and the catalogue is not tried. fromTemplate is true only when
// an expanded template is returned.
XMLItem CFrameElemTypes::GetElemType(const char* id, CFrameElemTypeDef* def, bool allowInstances, bool* fromTemplate) {
  if (fromTemplate != nullptr) *fromTemplate = false;
  const char* sought = id != nullptr ? id : "";
  if (allowInstances) {
    IElemTemplateInstances& store = TemplateInstances();
    const XMLItem instance = store.FindInstance(std::string(sought, std::min(std::strlen(sought), kElemTypeIdMax)).c_str());
    if (!instance.IsEmpty()) {
      try {
        XMLItem document;
        const XMLItem type = store.InstanceToXml(instance, true, document);
        if (type.IsEmpty()) throw std::runtime_error("no element type");
        // The generated document is passed along so that layer references are resolved inside it
        // and not in the catalogue.
        if (def != nullptr) def->ParseLayers(type, document.IsEmpty() ? TopOf(type) : document);
        if (fromTemplate != nullptr) *fromTemplate = true;
        return type;
      } catch (...) {
        // A template that cannot be expanded is no type; the caller finds no layers.
        if (def != nullptr) def->Clear();
        return XMLItem();
      }
    }
  }
  return FindElemTypeXml(sought, def);
}

// Matches the whole id with its case, unlike FindElemTypeXml. It does not build the index, so the
// caller must do that first.
XMLItem CFrameElemTypes::IndexedRef(const char* refId) const {
  const auto at = byExactId_.find(refId);
  return at != byExactId_.end() ? index_[at->second] : XMLItem();
}

// Returns the first child called childName in the referred type's "layers". The catalogue is
// served from the index, while another document is scanned up to the first type with the same id.
// A missing type leads to an empty result, which ParseLayers turns into an error.
XMLItem CFrameElemTypes::FindRefNode(const XMLItem& root, const char* refId, const char* childName) {
  XMLItem type;
  if (root == Root()) {
    IndexElemTypes();
    type = IndexedRef(refId);
  } else {
    // A generated document: its few types are scanned as the index would list them.
    const XMLItem types = root.GetChildByPath(kTypesPath);
    for (Int32 i = 0; i < types.GetChildCount() && type.IsEmpty(); ++i) {
      const XMLItem child = types.GetChild(i);
      const char* name = child.GetName();
      if (name != nullptr && std::strcmp(name, kTypeName) == 0 && std::strcmp(child.GetAttrStr("id"), refId) == 0)
        type = child;
    }
  }
  return type.GetChildByName("layers").GetChildByName(childName);
}
