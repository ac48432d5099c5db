// The operations of the type dialogs on the store's instances: new, copied and
// re-based instances, deleting one no composite uses, the instance check and the
// renumbering of a composite's layer type keywords.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "Core/BlocksXml.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Services.hpp"
#include "Core/TextCatalogue.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Plank/XmlNumbers.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// Main strings of the operations.
constexpr Int32 kStrUsedBy = 170;        // "Cannot delete layer because it is used in composite structures:"
constexpr Int32 kStrIdUsed = 171;        // "ID %s is already used. Please edit the ID."
constexpr Int32 kStrNoMaterial = 175;    // Material "%s" does not exist, please check.
constexpr Int32 kStrThickness = 177;     // "Please enter layer thickness."
constexpr Int32 kStrBoardSize = 178;     // "Please enter board size."
constexpr Int32 kStrNoAnchor = 179;      // "Enter at least single anchor name."
constexpr Int32 kStrNoId = 180;          // "Please enter the ID."
constexpr Int32 kStrUnknownType = 187;   // "Please check layer types, at least one is unknown."
constexpr Int32 kStrMissingRef = 195;    // "Referenced layer %s is missing."
constexpr Int32 kStrManyWeights = 196;   // "Weight of doors and windows are calculated in many layers ..."
constexpr Int32 kStrNoLayers = 197;      // "At least one layer is needed"
constexpr Int32 kStrNoteWeights = 214;   // "Note: Weight of doors and windows are not calculated in exactly one layer ..."
constexpr Int32 kStrIdTooLong = 285;     // "ID is too long after conversion to Unicode (is now %d, max is %d)"
constexpr Int32 kStrOneCore = 306;       // "There must be exactly one core layer (now %d)"
constexpr Int32 kStrNoTemplate = 345;    // "Based on id=%s not found, please select suitable from Based on-list."
constexpr Int32 kStrEmpty = 16;
constexpr Int32 kStrUntitled = 166;
constexpr Int32 kStrCopy = 167;
constexpr int kNumberMax = 9999;
constexpr std::size_t kResolvedMax = 255;  // ids and templates compare on this many characters
constexpr int kCoreType = 3;

using Instance = CFrameElemTemplates::CParsedInstance;

std::string AttrText(const XMLItem& node, const char* name, std::size_t max = std::string::npos) {
  const char* value = node.GetAttr(name);
  std::string text = value != nullptr ? value : "";
  if (text.size() > max) text.resize(max);
  return text;
}

void SetAttrText(XMLItem& node, const char* name, const std::string& value) {
  if (node.GetAttr(name) != nullptr)
    node.SetAttr(value.c_str(), name, name);
  else
    node.AddAttr(name, value.c_str());
}

std::string Escaped(const std::string& text) {
  std::unique_ptr<char, void (*)(void*)> escaped(XMLItem::EscapeText(text.c_str()), std::free);
  if (escaped == nullptr) throw std::bad_alloc();
  return escaped.get();
}

// The first of the candidates that no instance of the store has.
template <typename Candidate>
std::string FirstFreeId(const CFrameElemTemplates& store, Candidate candidate) {
  std::string id = candidate(1);
  if (store.FindById(id.c_str()) == nullptr) return id;
  for (int n = 2; n <= kNumberMax; ++n) {
    id = candidate(n);
    if (store.FindById(id.c_str()) == nullptr) return id;
  }
  return id;
}

void SetIdReplacement(Instance& instance, const std::string& id) {
  for (CFrameElemTemplates::STag& tag : instance.replacements)
    if (tag.name == "id") tag.value = id;
}

// The message list of the check: each message after the first on a line of its own.
void Append(std::string& message, const std::string& text) {
  if (!message.empty()) message += '\n';
  message += text;
}

// The door and window flags of an instance's "elemweight" child ("bools" "door", "win").
void WeightFlags(const XMLItem& instance, int& doors, int& windows) {
  const XMLItem weight = instance.GetChildByName("elemweight");
  if (weight.IsEmpty()) return;
  const XMLItem bools = weight.GetChildByName("bools");
  doors += static_cast<UInt8>(AttrIntC(bools, "door", 0));
  windows += static_cast<UInt8>(AttrIntC(bools, "win", 0));
}

}  // namespace

struct CFrameElemTemplates::SIdIndex {
  const void* data = nullptr;
  std::size_t size = 0;
  unsigned generation = ~0u;
  // By id (first 31 characters): the position in the list and the instance.
  std::unordered_multimap<std::string, std::pair<std::size_t, std::shared_ptr<CParsedInstance>>> byId;
};

std::shared_ptr<CFrameElemTemplates::CParsedInstance> CFrameElemTemplates::FindById(const char* id,
                                                                                   const CParsedInstance* skip) const {
  if (idIndex_ == nullptr) idIndex_ = std::make_shared<SIdIndex>();
  SIdIndex& index = *idIndex_;
  if (index.data != instances.data() || index.size != instances.size() || index.generation != idGeneration_) {
    index.byId.clear();
    index.byId.reserve(instances.size());
    for (std::size_t i = 0; i < instances.size(); ++i)
      if (instances[i] != nullptr)
        index.byId.emplace(AttrText(instances[i]->node, "id", kElemTypeIdMax), std::make_pair(i, instances[i]));
    index.data = instances.data();
    index.size = instances.size();
    index.generation = idGeneration_;
  }
  std::string key = id != nullptr ? id : "";
  if (key.size() > kElemTypeIdMax) key.resize(kElemTypeIdMax);
  const auto [first, last] = index.byId.equal_range(key);
  const std::pair<std::size_t, std::shared_ptr<CParsedInstance>>* best = nullptr;
  for (auto at = first; at != last; ++at) {
    // The list's order decides between instances of one id: the earliest wins.
    if (at->second.second.get() != skip && (best == nullptr || at->second.first < best->first)) best = &at->second;
  }
  return best != nullptr ? best->second : nullptr;
}

void CFrameElemTemplates::CParsedInstance::InitNew(const CFrameElemTemplates& store, const CParsedTemplate& from) {
  const XMLItem& templateNode = from.Node();
  const std::string templateClass = AttrText(templateNode, "class");
  const char* element = templateClass == "composite" ? "composite" : "layer";
  const std::string untitled = store.Services().Str(kStrUntitled);
  const std::string id = FirstFreeId(
      store, [&untitled](int n) { return n == 1 ? untitled : untitled + " " + std::to_string(n); });

  // Every value whole: a value cut after escaping could end inside an entity.
  std::string text = std::string("<") + element + " based=\"" + Escaped(AttrText(templateNode, "templateid")) +
                     "\" id=\"" + Escaped(id) + "\" idstamp=\"\" type=\"" + Escaped(templateClass) + "\">\n";
  if (!from.Tags().empty()) {
    text += "<strings>\n";
    for (const STag& tag : from.Tags()) {
      std::string name, type, def, prompt;
      ParseTagSpec(tag.spec, name, type, def, prompt);
      text += "<replace source=\"" + Escaped(tag.spec) + "\">" + Escaped(name == "id" ? id : def) + "</replace>\n";
    }
    text += "</strings>\n";
  }
  text += std::string("</") + element + ">";
  XMLParseStatus status;
  const XMLItem parsed = XMLItem::Parse(text.c_str(), nullptr, &status);
  if (parsed.IsEmpty() || status.error != kXmlOk)
    XMLException::Throw(XMLItem(), "InitNew: Internal error, bad xml: %.2000s", text.c_str());
  Parse(parsed);
}

void CFrameElemTemplates::CParsedInstance::CopyFrom(const CFrameElemTemplates& store, const CParsedInstance& other) {
  node = XMLItem::DeepCopy(other.node);
  kind = other.kind;
  replacements = other.replacements;
  layers = other.layers;
  elemOptions = other.elemOptions.IsEmpty() ? XMLItem() : XMLItem::DeepCopy(other.elemOptions);
  // The base is cut before the suffix is added, never the name made from it.
  const std::string base = AttrText(other.node, "id", kResolvedMax);
  const std::string suffix = store.Services().Str(kStrCopy);
  const std::string id = FirstFreeId(
      store, [&](int n) { return n == 1 ? base + suffix : base + suffix + std::to_string(n); });
  SetAttrText(node, "id", id);
  SetIdReplacement(*this, id);
}

void CFrameElemTemplates::CParsedInstance::SetTemplate(const CParsedTemplate& from, bool reset) {
  const std::vector<STag> old = replacements;
  SetAttrText(node, "based", AttrText(from.Node(), "templateid"));
  SetAttrText(node, "type", AttrText(from.Node(), "class"));
  replacements.clear();
  for (const STag& tag : from.Tags()) {
    STag replacement;
    replacement.spec = tag.spec;
    std::string type, def, prompt;
    ParseTagSpec(tag.spec, replacement.name, type, def, prompt);
    const STag* kept = FindTag(old, replacement.name);
    replacement.value = kept == nullptr || (reset && !def.empty()) ? def : kept->value;
    replacements.push_back(std::move(replacement));
  }
}

void CFrameElemTemplates::CParsedInstance::SetId(CFrameElemTemplates& store, const std::string& id) {
  SetAttrText(node, "id", id);
  SetIdReplacement(*this, id);
  store.IdsChanged();
}

void CFrameElemTemplates::CParsedInstance::NumberLayerTypes() {
  if (layers.empty()) return;
  const std::size_t n = layers.size();
  std::vector<int> index(n);
  int counts[8] = {};
  std::size_t start = 0;
  bool core = false;
  for (std::size_t i = 0; i < n; ++i) {
    index[i] = LayerTypeIndex(layers[i].type.c_str());
    ++counts[index[i]];
    if (index[i] == kCoreType) {
      start = i;
      core = true;
    }
  }
  if (!core) start = 0;
  int running[8] = {};
  const auto number = [&](std::size_t i) {
    const int t = index[i];
    if (counts[t] > 1) {
      ++running[t];
      layers[i].type = std::string(kLayerTypeNames[t]) + std::to_string(running[t] + 1);
    } else {
      layers[i].type = kLayerTypeNames[t];
    }
  };
  for (std::size_t i = start + 1; i-- > 0;) number(i);
  for (std::size_t i = start + 1; i < n; ++i) number(i);
}

void CFrameElemTemplates::AddInstance(std::shared_ptr<CParsedInstance>& out, const CParsedInstance* copy,
                                      const CParsedTemplate& from) {
  auto made = std::make_shared<CParsedInstance>();
  if (copy != nullptr)
    made->CopyFrom(*this, *copy);
  else
    made->InitNew(*this, from);
  instances.push_back(made);
  out = std::move(made);
}

bool CFrameElemTemplates::DeleteInstance(const CParsedInstance& instance, std::string& message) {
  const std::string id = AttrText(instance.node, "id");
  message.clear();
  std::size_t position = instances.size();
  for (std::size_t i = 0; i < instances.size(); ++i) {
    const CParsedInstance& other = *instances[i];
    if (&other == &instance) {
      position = i;
      continue;
    }
    const char* name = other.node.GetName();
    if (name == nullptr || std::strcmp(name, "composite") != 0) continue;
    for (const SInstanceLayer& entry : other.layers) {
      if (entry.ref != id) continue;
      if (message.empty()) message = services_->Str(kStrUsedBy);
      message += " \"" + AttrText(other.node, "id") + "\"";
    }
  }
  if (!message.empty()) return false;
  if (position == instances.size()) {
    message = "Internal error: Cannot find instance";
    return false;
  }
  const std::shared_ptr<CParsedInstance> removed = instances[position];
  instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(position));
  // The project's instance shadowed the file's of its id: the file's is listed again.
  const std::string key = id.substr(0, std::min(id.size(), kElemTypeIdMax));
  for (auto at = shadowed_.begin(); at != shadowed_.end(); ++at) {
    if (AttrText((*at)->node, "id", kElemTypeIdMax) == key) {
      instances.push_back(*at);
      shadowed_.erase(at);
      break;
    }
  }
  IdsChanged();
  return true;
}

bool CFrameElemTemplates::ValidateInstance(CParsedInstance& instance, std::string& message) {
  message.clear();
  bool complete = true;
  const auto error = [&](const std::string& text) {
    Append(message, text);
    complete = false;
  };
  const CFrameTextCatalogue& texts = services_->Texts();

  const std::string id = AttrText(instance.node, "id", kResolvedMax);
  if (FindById(id.c_str(), &instance) != nullptr || !ElemTypes().FindElemTypeXml(id.c_str()).IsEmpty())
    error(texts.Format(kStrIdUsed, id.c_str()));
  if (id.empty()) error(texts.Get(kStrNoId));
  if (id.size() > kElemTypeIdMax)
    error(texts.Format(kStrIdTooLong, static_cast<int>(id.size()), static_cast<int>(kElemTypeIdMax)));
  const std::string based = AttrText(instance.node, "based", kResolvedMax);
  if (FindTemplate(based.c_str()) == nullptr) {
    error(texts.Format(kStrNoTemplate, based.c_str()));
  } else {
    // A value the expansion refuses (one that would become code in a script) fails
    // the check with the expansion's words, which name the tag.
    try {
      XMLItem root, type;
      InstanceToXml(instance, root, type, false);
    } catch (const std::exception& e) {
      const std::string what = e.what();
      error(what.substr(0, what.find('\n')));
    }
  }

  for (const STag& tag : instance.replacements) {
    if (tag.name == "matid") {
      if (!tag.value.empty() && Blocks().FindMaterial(tag.value.c_str()) == nullptr)
        error(texts.Format(kStrNoMaterial, tag.value.c_str()));
    } else if (tag.name == "thickness") {
      if (CLocaleToDouble(tag.value.c_str()) < 0.0001) error(texts.Get(kStrThickness));
    } else if (tag.name == "boardwidth" || tag.name == "boardheight") {
      if (CLocaleToDouble(tag.value.c_str()) < 0.0001) error(texts.Get(kStrBoardSize));
    }
  }

  if (instance.layers.empty()) {
    const char* name = instance.node.GetName();
    if (name != nullptr && std::strcmp(name, "composite") == 0) error(texts.Get(kStrNoLayers));
    return complete;
  }
  int doors = 0, windows = 0, cores = 0;
  bool anchor = false, unknown = false;
  for (SInstanceLayer& entry : instance.layers) {
    if (!entry.anchorname1.empty() || !entry.anchorname2.empty()) anchor = true;
    const int type = LayerTypeIndex(entry.type.c_str());
    if (type == kLayerTypeUnknown) unknown = true;
    if (type == kCoreType) ++cores;
    const std::shared_ptr<CParsedInstance> layer = FindById(entry.ref.c_str());
    if (layer == nullptr) {
      error(texts.Format(kStrMissingRef, entry.ref.c_str()));
      continue;
    }
    WeightFlags(layer->node, doors, windows);
    if (entry.studs.empty()) continue;
    const bool followed = std::any_of(instance.layers.begin(), instance.layers.end(),
                                      [&](const SInstanceLayer& other) {
                                        return &other != &entry && other.type == entry.studs;
                                      });
    if (!followed) {
      Append(message, "Cleared non-existing follow: " + entry.studs);
      entry.studs.clear();
    }
  }
  if (doors > 1 || windows > 1) error(texts.Format(kStrManyWeights, doors, windows));
  if (unknown) error(texts.Get(kStrUnknownType));
  if (!anchor) error(texts.Get(kStrNoAnchor));
  if (cores != 1) error(texts.Format(kStrOneCore, cores));
  if (doors != 1 || windows != 1) Append(message, texts.Format(kStrNoteWeights, doors, windows));
  return complete;
}

void CFrameElemTemplates::TemplatePopupEntries(const char* id, std::vector<const CParsedTemplate*>& out, int mask,
                                               SPopupEntries& popup) const {
  out.clear();
  popup = SPopupEntries();
  bool matched = false;
  const std::string local = std::string("templatename_") + EnvOwn().LangRecord().code;
  for (const auto& parsed : templates) {
    const XMLItem& node = parsed->Node();
    if ((GetKind(node.GetAttr("class")) & mask) == 0) continue;
    std::string text = AttrText(node, local.c_str());
    if (text.empty()) text = AttrText(node, "templatename");
    if (text.empty()) text = AttrText(node, "templateid");
    popup.texts.push_back(text);
    out.push_back(parsed.get());
    if (id != nullptr && !matched && AttrText(node, "templateid") == id) {
      popup.selected = static_cast<int>(out.size());
      matched = true;
    }
  }
  if (templates.empty()) popup.texts.push_back(services_->Str(kStrEmpty));
}

void CFrameElemTemplates::InstancePopupEntries(const char* id, InstanceList& out, int mask,
                                               SPopupEntries& popup) const {
  out.clear();
  popup = SPopupEntries();
  bool matched = false;
  for (const auto& instance : instances) {
    if ((GetKind(instance->node.GetName()) & mask) == 0) continue;
    const std::string text = AttrText(instance->node, "id", kResolvedMax);
    popup.texts.push_back(text);
    out.push_back(instance);
    if (id != nullptr && !matched && text == id) {
      popup.selected = static_cast<int>(out.size());
      matched = true;
    }
  }
  if (out.empty()) popup.texts.push_back(services_->Str(kStrEmpty));
}
