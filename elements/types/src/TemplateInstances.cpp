// The user's template instances: reading an instance node, writing it back, finding
// an instance by id and the layer types of composite entries.
#include <cstdlib>
#include <cstring>

#include "ElemTypes/ElemTemplates.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// Escapes value for use inside an attribute or as element text and adds it to out. The buffer from
// EscapeText has to be released with free, which the unique_ptr's deleter does even if the append
// throws. A null result is treated as running out of memory.
void AppendEscaped(std::string& out, const std::string& value) {
  std::unique_ptr<char, void (*)(void*)> escaped(XMLItem::EscapeText(value.c_str()), std::free);
  if (escaped == nullptr) throw std::bad_alloc();
  out += escaped.get();
}

// Parses a rebuilt child and appends it as the last child of parent.
void AppendParsed(XMLItem& parent, const std::string& text) {
  XMLParseStatus status;
  XMLItem child = XMLItem::Parse(text.c_str(), nullptr, &status);
  // A returned node alone does not prove success, so the status is checked too and a half-parsed
  // child is never added. The message quotes at most 2000 characters of the text.
  if (child.IsEmpty() || status.error != kXmlOk) {
    XMLException::Throw(parent, "Could not write the template instance: %.2000s", text.c_str());
  }
  parent.AddChildNode(child);
}

void DetachChild(XMLItem& parent, const char* name) {
  XMLItem child = parent.GetChildByName(name);
  if (!child.IsEmpty()) child.Detach();
}

// The element's text, else the content of its first CDATA section, else "".
const char* ValueText(const XMLItem& node) {
  if (node.GetTextCount() > 0 && node.GetText(0) != nullptr) return node.GetText(0);
  for (Int32 i = 0; i < node.GetClearCount(); ++i) {
    const char* open = node.GetClearOpenMark(i);
    if (open != nullptr && std::strcmp(open, "<![CDATA[") == 0) return node.GetClearValue(i);
  }
  return "";
}

}  // namespace

const char* const CFrameElemTemplates::kLayerTypeNames[8] = {"finish_ext", "extstud",      "boarding_ext", "core",
                                                             "intstud",    "boarding_int", "finish_int",   "UNKNOWN"};

// Matches by prefix, so a type may carry a suffix: "core_2" gives 3. No name in the table is the
// start of another, so at most one can match and the order of the tests does not matter. Null and
// unmatched types give kLayerTypeUnknown.
int CFrameElemTemplates::LayerTypeIndex(const char* type) {
  if (type == nullptr) return kLayerTypeUnknown;
  for (int i = 0; i < kLayerTypeUnknown; ++i) {
    if (std::strncmp(type, kLayerTypeNames[i], std::strlen(kLayerTypeNames[i])) == 0) return i;
  }
  return kLayerTypeUnknown;
}

void CFrameElemTemplates::SInstanceLayer::ToXml(std::string& text) const {
  // A kind other than boarding is written as a layer. Attributes are written even when their value
  // is empty.
  const char* element = kind == kKindBoarding ? "boarding" : "layer";
  text += '<';
  text += element;
  const std::pair<const char*, const std::string*> attrs[] = {
      {"ref", &ref},     {"anchorname1", &anchorname1}, {"anchorname2", &anchorname2}, {"type", &type},
      {"studs", &studs}, {"spacepre", &spacepre}};
  for (const auto& [name, value] : attrs) {
    text += ' ';
    text += name;
    text += "=\"";
    AppendEscaped(text, *value);
    text += '"';
  }
  text += "></";
  text += element;
  text += ">\n";
}

// Overwrites whatever the object held. An unknown element name throws after the old lists are
// already gone, so a caller that must keep the old content parses into a fresh object first, as
// LoadInstances does.
void CFrameElemTemplates::CParsedInstance::Parse(const XMLItem& instance) {
  node = instance;
  replacements.clear();
  layers.clear();
  elemOptions = XMLItem();
  kind = GetKind(instance.GetName());
  if (kind == 0) XMLException::Throw(instance, "Unknown template instance type");

  const XMLItem strings = instance.GetChildByName("strings");
  replacements.reserve(static_cast<std::size_t>(strings.GetChildCount()));
  for (Int32 i = 0; i < strings.GetChildCount(); ++i) {
    const XMLItem child = strings.GetChild(i);
    STag tag;
    tag.spec = child.GetAttrStrX("source");
    std::string type, def, prompt;
    ParseTagSpec(tag.spec, tag.name, type, def, prompt);
    tag.value = ValueText(child);
    replacements.push_back(std::move(tag));
  }

  const XMLItem entries = instance.GetChildByName("layers");
  layers.reserve(static_cast<std::size_t>(entries.GetChildCount()));
  for (Int32 i = 0; i < entries.GetChildCount(); ++i) {
    const XMLItem child = entries.GetChild(i);
    SInstanceLayer layer;
    layer.kind = GetKind(child.GetName());
    layer.ref = child.GetAttrStrX("ref");
    layer.anchorname1 = child.GetAttrStrX("anchorname1");
    layer.anchorname2 = child.GetAttrStrX("anchorname2");
    layer.type = child.GetAttrStrX("type");
    layer.studs = child.GetAttrStrX("studs");
    layer.spacepre = child.GetAttrStrX("spacepre");
    layers.push_back(std::move(layer));
  }
  elemOptions = instance.GetChildByName("elemoptions");
}

void CFrameElemTemplates::CParsedInstance::ToXml(XMLItem& out) const {
  // The edits go into a deep copy, so node keeps its content. The three managed children are
  // detached and rebuilt from the fields, which puts them last in the order strings, layers,
  // elemoptions; other children and the attributes pass through unchanged. An empty list or empty
  // options leave no child at all.
  XMLItem copy = XMLItem::DeepCopy(node);
  DetachChild(copy, "strings");
  if (!replacements.empty()) {
    std::string text = "<strings>\n";
    for (const STag& tag : replacements) {
      text += "<replace source=\"";
      AppendEscaped(text, tag.name);
      text += "\">";
      AppendEscaped(text, tag.value);
      text += "</replace>\n";
    }
    text += "</strings>\n";
    AppendParsed(copy, text);
  }
  DetachChild(copy, "layers");
  if (!layers.empty()) {
    std::string text = "<layers>\n";
    for (const SInstanceLayer& layer : layers) layer.ToXml(text);
    text += "</layers>\n";
    AppendParsed(copy, text);
  }
  DetachChild(copy, "elemoptions");
  if (!elemOptions.IsEmpty()) copy.AddChildNode(XMLItem::DeepCopy(elemOptions));
  out = copy;
}

void CFrameElemTemplates::GetInstanceId(const XMLItem& instance, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return;
  buffer[0] = '\0';
  const char* id = instance.GetAttr("id");
  if (id == nullptr) return;
  // strncpy writes no terminator when the id fills the space, hence the explicit one on the next
  // line. Longer ids are cut to size - 1 characters.
  std::strncpy(buffer, id, size - 1);
  buffer[size - 1] = '\0';
}

void CFrameElemTemplates::FindInstance(const InstanceList& list, std::shared_ptr<CParsedInstance>& out, const char* id,
                                       bool required, const CParsedInstance* skip) {
  // Cleared first, so the caller never keeps a stale instance when nothing matches or the search
  // throws.
  out.reset();
  const char* sought = id != nullptr ? id : "";
  for (const std::shared_ptr<CParsedInstance>& instance : list) {
    if (instance == nullptr || instance.get() == skip) continue;
    char own[kElemTypeIdMax + 1];
    GetInstanceId(instance->node, own, sizeof own);
    // Only the first kElemTypeIdMax characters count, case-sensitively, so two longer ids that
    // differ after that are the same id here. A null id is sought as "" and matches an instance
    // that has no id. The first match in list order wins.
    if (std::strncmp(own, sought, kElemTypeIdMax) == 0) {
      out = instance;
      return;
    }
  }
  if (required) XMLException::Throw(XMLItem(), "Cannot find template instance %s", sought);
}
