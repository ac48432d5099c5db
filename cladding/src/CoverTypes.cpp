/*
 * Loads the cover types XML and answers lookups in it: types by id, plank limits, combine rules,
 * operation presets and the openings script. GetCoverXml makes one object for the program and
 * loads it on first use; it stays until ResetCoverXml. Load replaces the document and the list of
 * type nodes together, and the lookups work on what was loaded last. GetMisc is the lookup that
 * first calls Load itself to pick up a file changed on disk.
 */
#include "Cladding/CoverTypes.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Core/ConfigStore.hpp"
#include "Core/Program.hpp"
#include "Core/Services.hpp"
#include "SpText/Tokens.hpp"
#include "SpText/XmlEscapes.hpp"
#include "SpXml/XMLException.hpp"

namespace {

constexpr const char* kTypesPath = "cover/covertypes";
constexpr const char* kMiscPath = "cover/settings/plank/misc";
constexpr const char* kNewPlankPath = "cover/settings/newplank";
constexpr const char* kOpPresetsPath = "cover/settings/op_presets";
constexpr const char* kLinesPath = "cover/settings/lines";
constexpr const char* kOpeningsScriptPath = "cover/openings_script";
// Bytes of a set type kept: the stored records give it 64 with the zero.
constexpr std::size_t kSetTypeMax = 63;

struct SCoverXmlEntry {
  std::unique_ptr<CFrameCoverXml> file;
};

// The registry of data files is made first, so it is destroyed after the file.
std::unique_ptr<CFrameCoverXml>& Holder() {
  CFrameXmlBase::PrepareRegistry();
  return Program().Get<SCoverXmlEntry>().file;
}

// The path of a missing "ref" target in the words of the path queries.
[[noreturn]] void ThrowMissingRef(const XMLItem& node, const char* base, const char* name, const std::string& id) {
  // For base "cover/settings/lines", name "combinelines" and id "A" the path reads
  // cover/settings/lines/combinelines[@id='A'].
  const std::string path = std::string(base) + "/" + name + "[@id='" + id + "']";
  XMLException::Throw(node, "Path %s is missing.", path.c_str());
}

}  // namespace

// Looks at direct children and returns the first whose name and id both match with case, unlike
// FindType, which ignores case. An empty node or no match gives an empty item, so callers must
// test IsEmpty.
XMLItem FindChildById(const XMLItem& node, const char* name, const std::string& id) {
  for (Int32 i = 0, n = node.IsEmpty() ? 0 : node.GetChildCount(); i < n; ++i) {
    const XMLItem child = node.GetChild(i);
    const char* childName = child.GetName();
    const char* childId = child.GetAttr("id");
    if (childName != nullptr && std::strcmp(childName, name) == 0 && childId != nullptr && id == childId) return child;
  }
  return XMLItem();
}

CFrameCoverXml::CFrameCoverXml(const CFrameServices& services) : services_(services) {}

// Returns true when the file was read again, even if it proved malformed. After a malformed read
// loadError_ defeats the shortcut, so the next call tries again although the file has not changed.
bool CFrameCoverXml::Load(bool force, bool quiet) {
  if (!force && !loadError_ && file_.WasLoaded() && !file_.IsChangedOnDisk()) return false;
  // These nodes belong to the document about to be replaced, so they are dropped before the load.
  types_.clear();
  std::string path;
  services_.Config().FindDataFile(kCoverTypesFileName, path, true);
  const Int32 wasQuiet = file_.suppressReports;
  if (quiet) file_.suppressReports = 1;
  std::string error;
  const int result = file_.Load(path, error);
  file_.suppressReports = wasQuiet;
  if (result == CFrameXmlBase::kMalformed) {
    // Logged for the first failure in a row; a good load clears the flag, and a later failure is
    // logged again.
    if (!loadError_) services_.Log(nullptr, error);
    loadError_ = true;
  } else {
    loadError_ = false;
  }
  BuildTypes();
  return true;
}

// File order is kept, so with two types of the same id FindType returns the earlier one.
void CFrameCoverXml::BuildTypes() {
  types_.clear();
  const XMLItem types = Root().GetChildByPath(kTypesPath);
  for (Int32 i = 0, n = types.IsEmpty() ? 0 : types.GetChildCount(); i < n; ++i) {
    const XMLItem child = types.GetChild(i);
    const char* name = child.GetName();
    if (name != nullptr && std::strcmp(name, "covertype") == 0) types_.push_back(child);
  }
}

XMLItem CFrameCoverXml::FindType(const std::string& id) const {
  for (const XMLItem& type : types_) {
    const char* typeId = type.GetAttr("id");
    if (typeId != nullptr && StrCmpNoCase(typeId, id.c_str()) == 0) return type;
  }
  return XMLItem();
}

XMLItem CFrameCoverXml::FindTypeX(const std::string& id) const {
  XMLItem type = FindType(id);
  if (type.IsEmpty()) XMLException::Throw(XMLItem(), "Cover id [%s] not found", id.c_str());
  return type;
}

CFrameCoverMisc CFrameCoverXml::GetMisc() {
  Load(false, true);
  const XMLItem misc = Root().GetChildByPathX(kMiscPath);
  CFrameCoverMisc out;
  // Text that is not a number gives a minimum length of 0.
  out.minLength = std::atof(misc.GetAttrStrX("minlen"));
  out.layer = misc.GetAttrStr("layer");
  out.floor = misc.GetAttrStr("floor");
  return out;
}

// The rules come from the node itself, from its settings/combinelines, or, where it has none, from
// the shared cover/settings/lines/combinelines. A "ref" is followed one step: a "ref" on its
// target is not looked at.
void CFrameCoverXml::ReadCombineRules(const XMLItem& node, bool isRuleNode, CFrameCoverCombineRules& rules) const {
  XMLItem ruleNode = isRuleNode ? node : node.GetChildByPath("settings/combinelines");
  if (ruleNode.IsEmpty()) {
    ruleNode = Root().GetChildByPath("cover/settings/lines/combinelines");
  } else if (const char* ref = ruleNode.GetAttr("ref")) {
    const XMLItem target = FindChildById(Root().GetChildByPath(kLinesPath), "combinelines", ref);
    if (target.IsEmpty()) ThrowMissingRef(ruleNode, kLinesPath, "combinelines", ref);
    ruleNode = target;
  }
  rules.Clear();
  for (Int32 i = 0, n = ruleNode.IsEmpty() ? 0 : ruleNode.GetChildCount(); i < n; ++i) {
    const XMLItem child = ruleNode.GetChild(i);
    if (child.GetName() == nullptr || StrCmpNoCase(child.GetName(), "combine") != 0) continue;
    CFrameCoverCombineRule rule;
    rule.maxDist = child.GetAttrDoubleX("maxdist");
    rule.setType = CutUtf8(child.GetAttrStr("settype"), kSetTypeMax);
    const char* skip = child.GetAttr("skipdifflen");
    rule.skipDiffLen = skip != nullptr && std::strcmp(skip, "1") == 0;
    rule.material = child.GetChildByPath("material");
    // The first rule sets maxAll outright. With maxdist 0.5 without a settype and 0.2 with one,
    // maxAll becomes 0.5 while maxSet takes up just the 0.2.
    rules.maxAll = rules.rules.empty() ? rule.maxDist : std::max(rules.maxAll, rule.maxDist);
    if (!rule.setType.empty()) rules.maxSet = std::max(rules.maxSet, rule.maxDist);
    rules.rules.push_back(rule);
  }
}

XMLItem CFrameCoverXml::FindOpPreset(const std::string& id) const {
  const XMLItem preset = FindChildById(Root().GetChildByPath(kOpPresetsPath), "operations", id);
  if (preset.IsEmpty()) ThrowMissingRef(XMLItem(), kOpPresetsPath, "operations", id);
  return preset;
}

std::string CFrameCoverXml::OpeningsScript() const {
  const char* text = Root().GetTextByPath(kOpeningsScriptPath);
  // A std::string must not be built from a null pointer, so a missing script becomes an empty
  // text.
  return text != nullptr ? text : "";
}

XMLItem CFrameCoverXml::NewPlankSettings() const {
  return CFrameXmlBase::GetTagSafe(file_.Services(), Root(), kNewPlankPath);
}

// The object keeps the services of the call that made it; later calls ignore their argument.
CFrameCoverXml& GetCoverXml(const CFrameServices& services) {
  std::unique_ptr<CFrameCoverXml>& holder = Holder();
  if (holder == nullptr) {
    holder = std::make_unique<CFrameCoverXml>(services);
    holder->Load(true, false);
  }
  return *holder;
}

// References handed out by GetCoverXml dangle after this. The next GetCoverXml reads the file
// anew.
void ResetCoverXml() { Holder().reset(); }
