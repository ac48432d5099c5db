// Loading the materials, the material table for scripts, settings and the observer.
#include "Core/BlocksXml.hpp"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "Core/ConfigStore.hpp"
#include "Core/Services.hpp"
#include "Core/Program.hpp"
#include "DG/PopUp.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlLua/LuaHandler.hpp"
#include "SpXml/XMLException.hpp"

namespace {

constexpr Int32 kStrBadDefinition = 13;
constexpr Int32 kStrBlocksMissing = 19;
// Ids are cut to 31 bytes, so two ids that differ only after that point count as the same, and a
// search with the uncut text finds nothing.
constexpr std::size_t kIdMax = 31;
constexpr std::size_t kNameMax = 127;
constexpr std::size_t kScriptErrorSize = 512;
constexpr std::size_t kMatIdMax = 256;
constexpr std::size_t kMaterialsReserve = 16;
constexpr const char* kObserverChunk = "SparvikBlocks.xml/observer";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A missing attribute gives 0, and so does text that doesn't start with a number. strtod stops at
// the first character it can't use, so "45mm" gives 45.
double Number(const char* text) { return text != nullptr ? std::strtod(text, nullptr) : 0.0; }

// The table being filled sits below the key and value the setters push.
constexpr int kTable = -3;

// Leaves the new table on top of the Lua stack; the caller has to store it, return it or pop it.
void PushRecord(lua_State* L, const CFrameMaterial& m) {
  lua_newtable(L);
  LuaSetFieldString(L, "id", m.id.c_str(), kTable);
  LuaSetFieldString(L, "name", m.name.c_str(), kTable);
  LuaSetFieldNumber(L, "shape", m.shape, kTable);
  LuaSetFieldNumber(L, "thickness", m.thickness, kTable);
  LuaSetFieldNumber(L, "height", m.height, kTable);
  LuaSetFieldNumber(L, "m3factor", m.volumeFactor, kTable);
}

}  // namespace

CFrameMaterial::CFrameMaterial(const XMLItem& n) : node(n) {
  id = std::string(node.GetAttrStrX("id")).substr(0, kIdMax);
  // A material without a name takes its id, already cut to kIdMax, as its name.
  const char* given = node.GetAttr("name");
  name = std::string(given != nullptr ? given : id.c_str()).substr(0, kNameMax);
  if (const char* type = node.GetAttr("type")) {
    // The type is compared without regard to case, but the shape below must match exactly: "Round"
    // ends up as kShapeRect. Without a type attribute, kind keeps its initial value.
    kind = strcasecmp(type, "log") == 0 ? kKindLog : strcasecmp(type, "column") == 0 ? kKindColumn : kKindOther;
  }
  const char* shapeText = node.GetAttrStrX("shape");
  shape = std::strcmp(shapeText, "plane") == 0 ? kShapePlane : std::strcmp(shapeText, "round") == 0 ? kShapeRound : kShapeRect;
  thickness = node.GetAttrDoubleX("thickness");
  height = node.GetAttrDoubleX("height");
  overlap = Number(node.GetAttr("overlap"));
  maxLength = Number(node.GetAttr("maxlen"));
  const char* factor = node.GetAttr("m3factor");
  volumeFactor = factor != nullptr && *factor != '\0' ? Number(factor) : 0.0;
  fixedLength = Number(node.GetAttr("fixlen"));
  const char* toList = node.GetAttr("tolist");
  // Just the exact text "0" takes a material out of the popup list; a missing attribute or any
  // other text leaves it in.
  inList = !(toList != nullptr && std::strcmp(toList, "0") == 0);
}

void CFrameMaterial::PushToLua(CLuaHandler& lua) const { PushRecord(lua.State(), *this); }

CFrameBlocksXml::CFrameBlocksXml(const CFrameServices& services) : CFrameXmlBase(services) {}
CFrameBlocksXml::~CFrameBlocksXml() = default;

namespace {
// The materials file, made on first use over the program's services.
struct SBlocksEntry {
  explicit SBlocksEntry(const CFrameServices& s) : services(s) {}
  const CFrameServices& services;
  std::unique_ptr<CFrameBlocksXml> blocks;
};

// The registry of data files is made first, so it is destroyed after the materials.
SBlocksEntry& BlocksEntry() {
  CFrameXmlBase::PrepareRegistry();
  return Program().Get<SBlocksEntry>();
}

std::unique_ptr<CFrameBlocksXml>& BlocksHolder() { return BlocksEntry().blocks; }
}  // namespace

// Makes the object on first use but doesn't call Load on it; until Load has run there are no
// materials to find.
CFrameBlocksXml& Blocks() {
  SBlocksEntry& entry = BlocksEntry();
  if (!entry.blocks) entry.blocks = std::make_unique<CFrameBlocksXml>(entry.services);
  return *entry.blocks;
}

// References obtained from Blocks() before this call dangle afterwards; the next Blocks() makes a
// new, unloaded object.
void ResetBlocksForTest() { BlocksHolder().reset(); }

void CFrameBlocksXml::Load(bool logErrors) {
  std::string path;
  CFrameConfigStore& config = Services().Config();
  // The result can be ignored: when the file is found nowhere, path still names a candidate, and
  // the load below reports the failure.
  config.FindDataFile(kBlocksFileName, path, true);
  std::string error;
  // On failure the materials, the popup list and the observer of an earlier load stay in use.
  if (CFrameXmlBase::Load(path, error) != kLoaded) {
    if (logErrors) Services().Log(nullptr, error);
    return;
  }
  config.SetBlocksPath(path);
  materials_.clear();
  materials_.reserve(kMaterialsReserve);
  try {
    const XMLItem list = Root().GetChildByPath("materials");
    for (Int32 i = 0; i < list.GetChildCount(); ++i) {
      const XMLItem child = list.GetChild(i);
      if (child.GetName() != nullptr && strcasecmp(child.GetName(), "material") == 0)
        materials_.push_back(std::make_shared<const CFrameMaterial>(child));
    }
    LoadObserver();
  } catch (const XMLException& e) {
    // A bad definition ends the reading but not the load: the materials read before it are kept
    // and still go through the duplicate check and into the popup list.
    if (logErrors) Services().LogRes(nullptr, kStrBadDefinition, Path().c_str(), e.what());
  }
  // Ids are compared in lower case, so "Oak" and "OAK" are duplicates. Both stay in materials_,
  // where FindMaterial returns the earlier one. The duplicate is logged even when logErrors is
  // false.
  std::set<std::string> seen;
  listMaterials_.clear();
  for (const CFrameMaterialRef& m : materials_) {
    if (!seen.insert(Lower(m->id)).second)
      Services().LogF(nullptr, "%s: Material id=\"%s\" defined more than once.", Path().c_str(), m->id.c_str());
    if (m->inList) listMaterials_.push_back(m);
  }
}

void CFrameBlocksXml::LoadObserver() {
  // Dropped before the new script is looked at, so a file with no script, or one that fails to
  // load, doesn't leave the old observer running.
  observer_.reset();
  const char* script = Root().GetTextByPath("observer", true);
  if (script == nullptr || *script == '\0') return;
  auto lua = std::make_unique<CLuaHandler>();
  char error[kScriptErrorSize] = "";
  if (!lua->CreateState() || !lua->LoadString(false, kObserverChunk, script, error, sizeof error, true)) {
    // The chunk's name in the error names the script's source.
    Services().LogRes(nullptr, kStrBadDefinition, Path().c_str(), error[0] != '\0' ? error : kObserverChunk);
    return;
  }
  // Stored only once the script has loaded, so observer_ is either null or holds a loaded chunk.
  observer_ = std::move(lua);
}

bool CFrameBlocksXml::RunObserver(const char* plankRef, int reason, Int32& answer, std::string& error) {
  // Zeroed first, so a caller that gets "no observer" also gets a defined answer.
  answer = 0;
  if (!ObserverIdle()) {
    error = "no observer";
    return false;
  }
  observerRunning_ = true;
  char text[kScriptErrorSize] = "";
  // "si>i" passes the plank reference and the reason as a string and an integer, and takes one
  // integer back into answer.
  const bool called = observer_->CallFunction(true, nullptr, text, sizeof text, "OnPostClean", "si>i", plankRef,
                                              static_cast<Int32>(reason), &answer);
  observerRunning_ = false;
  if (!called) error = text;
  return called;
}

bool CFrameBlocksXml::ReloadIfChanged(bool logErrors) {
  if (!WasLoaded() || !IsChangedOnDisk()) return false;
  Load(logErrors);
  // True means that a reload was tried, not that it succeeded; Load reports failures through the
  // log alone.
  return true;
}

// Searches all materials, also those kept out of the popup. The shared reference keeps its record
// alive across a later Load, which fills materials_ with new objects.
CFrameMaterialRef CFrameBlocksXml::FindMaterial(const char* id) const {
  if (id == nullptr) return nullptr;
  for (const CFrameMaterialRef& m : materials_)
    if (strcasecmp(m->id.c_str(), id) == 0) return m;
  return nullptr;
}

void CFrameBlocksXml::FillMaterialPopup(DG::PopUp& popup, const char* selectedId) const {
  int selected = 0;
  popup.DeleteAllItems();
  for (const std::string& item : MaterialPopupItems(selectedId, &selected)) popup.AppendItem(item);
  // The popup counts from 1 and the item list from 0: index 2 selects item 3. With no match, index
  // 0 selects the first item.
  popup.SelectItem(static_cast<short>(selected + 1));
}

std::vector<std::string> CFrameBlocksXml::MaterialPopupItems(const char* selectedId, int* selected) const {
  std::vector<std::string> items;
  if (selected != nullptr) *selected = 0;
  for (const CFrameMaterialRef& m : listMaterials_) {
    // Taken before the push, the size is the index this material is about to get. Among listed
    // duplicates the last match wins.
    if (selected != nullptr && selectedId != nullptr && strcasecmp(m->id.c_str(), selectedId) == 0)
      *selected = static_cast<int>(items.size());
    // Name "Pine" with id "P45" shows as "Pine (P45)"; a name equal to the id, ignoring case,
    // shows the id alone.
    items.push_back(strcasecmp(m->name.c_str(), m->id.c_str()) != 0 ? m->name + " (" + m->id + ")" : m->id);
  }
  // The popup is never left empty: this text takes index 0, where selected already points.
  if (items.empty()) items.push_back(Services().Str(kStrBlocksMissing));
  return items;
}

void CFrameBlocksXml::PushMaterialsToLua(CLuaHandler& lua, bool publish) const {
  lua_State* L = lua.State();
  lua_newtable(L);
  for (std::size_t i = 0; i < materials_.size(); ++i) {
    PushRecord(L, *materials_[i]);
    // The index counts from 1 in file order and includes materials hidden from the popup, so it
    // isn't a popup position.
    LuaSetFieldNumber(L, "index", static_cast<double>(i + 1), kTable);
    // Pops the record and stores it in the outer table under its id. A later material with exactly
    // the same id replaces the earlier one here, unlike in FindMaterial.
    lua_setfield(L, -2, materials_[i]->id.c_str());
  }
  // Publishing pops the table into the global; otherwise it stays on the stack for the caller.
  if (publish) lua_setglobal(L, "gtblFrameMat");
}

// A material's own setting comes before the common one. source tells which was used: 2 for the
// material's, 1 for the common, 0 for none. An unknown, empty or overlong matId goes straight to
// the common settings.
XMLItem CFrameBlocksXml::GetSetting(const char* path, bool required, const char* matId, int* source) const {
  if (source != nullptr) *source = 1;
  if (matId != nullptr && *matId != '\0' && std::strlen(matId) <= kMatIdMax) {
    if (CFrameMaterialRef m = FindMaterial(matId)) {
      XMLItem own = m->node.GetChildByPath("settings").GetChildByPath(path);
      if (!own.IsEmpty()) {
        if (source != nullptr) *source = 2;
        return own;
      }
    }
  }
  XMLItem found = Root().GetChildByPath("settings").GetChildByPath(path);
  if (found.IsEmpty()) {
    if (source != nullptr) *source = 0;
    // An optional setting that is missing comes back as an empty item, so callers must test
    // IsEmpty.
    if (required) XMLException::Throw(Root(), "XML-setting %s is missing", path);
  }
  return found;
}
