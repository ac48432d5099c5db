// The instance operations of the layer dialog over the store's instance list.
#include "LayerTypeOps.hpp"

#include <algorithm>
#include <cstring>

#include "Core/FrameSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "KlUi/IconList.hpp"
#include "SpXml/XMLException.hpp"

namespace LayerTypeOps {

namespace {

// Fills the layer dialog's popups and creates, converts, deletes and checks layer and composite
// instances in the template store. The two popup functions fill an output list alongside the
// entries, so a chosen entry n leads back to element n - 1. New instances are completed before
// they join the store. Deletion and validation show nothing themselves: they return false with the
// reasons in a message for the caller to display.
constexpr Int32 kStrEmpty = 16;
constexpr Int32 kStrUntitled = 166;
constexpr Int32 kStrCopy = 167;
constexpr Int32 kStrInUse = 170;
constexpr Int32 kStrIdUsed = 171;
constexpr Int32 kStrEnterId = 180;
constexpr Int32 kStrIdTooLong = 285;
constexpr Int32 kStrNoTemplate = 345;
constexpr std::size_t kIdBytes = 31;
constexpr int kIdTries = 9999;

// A missing node and a missing attribute both read as an empty string, so the result cannot tell
// absent from blank. SetTemplate asks the node directly where that matters.
std::string Attr(const XMLItem& node, const char* name) {
  const char* value = node.IsEmpty() ? nullptr : node.GetAttr(name);
  return value != nullptr ? value : "";
}

std::string IdOf(const Instance& instance) { return Attr(instance.node, "id"); }

// True when an instance other than skip has the id. Validation passes the instance itself as skip,
// so it does not clash with its own entry.
bool Taken(const CFrameElemTemplates& store, const std::string& id, const Instance* skip = nullptr) {
  std::shared_ptr<Instance> found;
  CFrameElemTemplates::FindInstance(store.instances, found, id.c_str(), false, skip);
  return found != nullptr;
}

// The escaped text arrives in a buffer that must be freed here, after it is copied. If there is
// none, the text is returned as it came.
std::string Escaped(const std::string& text) {
  char* escaped = XMLItem::EscapeText(text.c_str());
  if (escaped == nullptr) return text;
  std::string out(escaped);
  std::free(escaped);
  return out;
}

void FillPopup(const std::vector<std::string>& texts, Int32 selected, UC::UC257& popup) {
  // One slot at least, for the "Empty" entry when there are no texts. The selected number counts
  // from 1.
  kl::CAcadIconListData data(kl::CAcadIconListData::kIconSlot1, std::max<Int32>(1, static_cast<Int32>(texts.size())));
  if (texts.empty()) data.SetItem(0, Settings().GetStr(kStrEmpty).c_str(), 0, 0);
  for (std::size_t i = 0; i < texts.size(); ++i) data.SetItem(static_cast<Int32>(i), texts[i].c_str(), 0, 0);
  data.SetToControl(popup);
  popup.SetValue(selected);
}

}  // namespace

// Entry n of the popup stands for out[n - 1]. The pointers in out belong to the store and last
// only as long as its templates do.
void FillTemplatePopup(const CFrameElemTemplates& store, const char* id, std::vector<const Template*>& out, int mask,
                       UC::UC257& popup) {
  out.clear();
  std::vector<std::string> texts;
  Int32 selected = 1;
  for (const auto& parsed : store.templates) {
    const XMLItem& node = parsed->Node();
    if ((CFrameElemTemplates::GetKind(node.GetAttr("class")) & mask) == 0) continue;
    std::string name = Attr(node, "templatename");
    // A template without a name is listed by its id. The selection below compares the id,
    // whichever text is displayed.
    if (name.empty()) name = Attr(node, "templateid");
    texts.push_back(name);
    out.push_back(parsed.get());
    if (id != nullptr && Attr(node, "templateid") == id) selected = static_cast<Int32>(out.size());
  }
  // The store has templates but none fits the mask: a blank entry replaces "Empty". It has no
  // counterpart in out, so callers must check that out is not empty before indexing it.
  if (texts.empty() && !store.templates.empty()) texts.push_back(std::string());
  FillPopup(texts, selected, popup);
}

// Works like the template popup, but out shares ownership of the instances, so they stay alive
// even if the store drops them.
void FillInstancePopup(const CFrameElemTemplates& store, const char* id, CFrameElemTemplates::InstanceList& out,
                       int mask, UC::UC257& popup) {
  out.clear();
  std::vector<std::string> texts;
  Int32 selected = 1;
  for (const auto& instance : store.instances) {
    if ((instance->kind & mask) == 0) continue;
    texts.push_back(IdOf(*instance));
    out.push_back(instance);
    if (id != nullptr && texts.back() == id) selected = static_cast<Int32>(out.size());
  }
  FillPopup(texts, selected, popup);
}

// With copy given, the new instance is a duplicate and from is not used; otherwise it is built as
// XML text from the template and parsed like a stored one. Both ways end in the same push_back.
std::shared_ptr<Instance> AddInstance(CFrameElemTemplates& store, const Instance* copy, const Template& from) {
  auto made = std::make_shared<Instance>();
  if (copy != nullptr) {
    // A deep copy, so giving the new node its own id leaves the source's node untouched.
    made->Parse(XMLItem::DeepCopy(copy->node));
    const std::string base = IdOf(*copy) + Settings().GetStr(kStrCopy);
    std::string id = base;
    for (int n = 2; Taken(store, id) && n <= kIdTries; ++n) id = base + std::to_string(n);
    made->node.SetAttr(id.c_str(), "id", "id");
    // The id is held twice, as the node's attribute and as a replacement of that name; both must
    // change or the copy would keep its source's id in one of them.
    for (auto& replacement : made->replacements)
      if (replacement.name == "id") replacement.value = id;
  } else {
    const XMLItem& node = from.Node();
    const std::string cls = Attr(node, "class");
    // Any class but "composite" becomes a layer element. DeleteInstance later tells composites by
    // this element name.
    const char* element = cls == "composite" ? "composite" : "layer";
    const std::string base = Settings().GetStr(kStrUntitled);
    std::string id = base;
    // Tries "Untitled", then "Untitled 2", "Untitled 3"; unlike the copies, with a space before
    // the number.
    for (int n = 2; Taken(store, id) && n <= kIdTries; ++n) id = base + " " + std::to_string(n);
    // Values are escaped because a quote or an ampersand in an id would otherwise break the XML.
    std::string text = std::string("<") + element + " based=\"" + Escaped(Attr(node, "templateid")) + "\" id=\"" +
                       Escaped(id) + "\" idstamp=\"\" type=\"" + Escaped(cls) + "\">\n";
    if (!from.Tags().empty()) {
      text += "<strings>\n";
      for (const auto& tag : from.Tags()) {
        std::string name, type, def, prompt;
        CFrameElemTemplates::ParseTagSpec(tag.spec, name, type, def, prompt);
        // Each tag of the template starts with the default value taken from its specification.
        text += "<replace source=\"" + Escaped(tag.name) + "\">" + Escaped(def) + "</replace>\n";
      }
      text += "</strings>\n";
    }
    text += std::string("</") + element + ">";
    const XMLItem parsed = XMLItem::Parse(text.c_str());
    // Thrown before the push_back, so a text that does not parse leaves the store unchanged.
    if (parsed.IsEmpty()) XMLException::Throw(XMLItem(), "InitNew: Internal error, bad xml: %.2000s", text.c_str());
    made->Parse(parsed);
  }
  store.instances.push_back(made);
  return made;
}

void SetTemplate(Instance& instance, const Template& from, bool reset) {
  // A copy, since the replacements are cleared below while kept still points to old values.
  const std::vector<CFrameElemTemplates::STag> old = instance.replacements;
  const XMLItem& node = from.Node();
  instance.node.SetAttr(Attr(node, "templateid").c_str(), "based", "based");
  if (instance.node.GetAttr("type") != nullptr)
    instance.node.SetAttr(Attr(node, "class").c_str(), "type", "type");
  else
    instance.node.AddAttr("type", Attr(node, "class").c_str());
  instance.replacements.clear();
  for (const auto& tag : from.Tags()) {
    std::string name, type, def, prompt;
    CFrameElemTemplates::ParseTagSpec(tag.spec, name, type, def, prompt);
    const CFrameElemTemplates::STag* kept = CFrameElemTemplates::FindTag(old, tag.name);
    // For a tag holding "45" with default "50", the result is 45 without reset and 50 with it. If
    // the default is empty, 45 stays even with reset. A tag new to the instance takes its default,
    // empty or not.
    const bool useDefault = kept == nullptr || (reset && !def.empty());
    instance.replacements.push_back({tag.name, tag.name, useDefault ? def : kept->value});
  }
}

bool DeleteInstance(CFrameElemTemplates& store, const Instance& instance, std::string& message) {
  const std::string id = IdOf(instance);
  message.clear();
  for (const auto& other : store.instances) {
    // Layers refer to instances by id, so every other composite is searched. The instance itself
    // is skipped, so its own layers cannot block its deletion.
    if (other.get() == &instance || std::strcmp(other->node.GetName(), "composite") != 0) continue;
    for (const auto& layer : other->layers) {
      if (layer.ref != id) continue;
      // The heading goes in once, before the first id. A composite using the layer twice is
      // therefore named twice.
      if (message.empty()) message = Settings().GetStr(kStrInUse);
      message += " \"" + IdOf(*other) + "\"";
    }
  }
  if (!message.empty()) return false;
  // Searched by address rather than by id, so exactly the given instance is removed.
  const auto at = std::find_if(store.instances.begin(), store.instances.end(),
                               [&instance](const auto& listed) { return listed.get() == &instance; });
  if (at == store.instances.end()) {
    message = "Internal error: Cannot find instance";
    return false;
  }
  // This may release the last owner, so instance must not be used after this line.
  store.instances.erase(at);
  return true;
}

// Collects every problem found instead of stopping at the first, and returns true when there is
// none.
bool ValidateInstance(const CFrameElemTemplates& store, const Instance& instance, std::string& message) {
  message.clear();
  const auto add = [&message](const std::string& text) {
    if (!message.empty()) message += '\n';
    message += text;
  };
  const std::string id = IdOf(instance);
  // The id must differ from other instances and from existing element types. An empty id skips the
  // type lookup and gets its own message below.
  if (Taken(store, id, &instance) || (!id.empty() && !ElemTypes().GetElemType(id.c_str(), nullptr, false).IsEmpty()))
    add(Settings().FormatStr(kStrIdUsed, id.c_str()));
  if (id.empty()) add(Settings().GetStr(kStrEnterId));
  // Counted in bytes, not characters: 31 passes, 32 is refused.
  if (id.size() > kIdBytes)
    add(Settings().FormatStr(kStrIdTooLong, static_cast<int>(id.size()), static_cast<int>(kIdBytes)));
  const std::string based = Attr(instance.node, "based");
  if (store.FindTemplate(based.c_str()) == nullptr) add(Settings().FormatStr(kStrNoTemplate, based.c_str()));
  return message.empty();
}

}  // namespace LayerTypeOps
