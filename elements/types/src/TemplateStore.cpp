// The template store: templates from the catalogue, the user's own instances from the
// own-elements file and the project's instances, written back together; and the
// expansion of an instance into an element type document.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>

#include "Core/ConfigStore.hpp"
#include "Core/Program.hpp"
#include "Core/Services.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/HostFiles.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/FileText.hpp"
#include "SpXml/XMLException.hpp"
#include "UserXmlFile.hpp"

namespace {

constexpr const char* kOwnElemsFile = "SparvikOwnElems.xml";
constexpr const char* kFormerOwnElemsFile = "SparvikTemplates.xml";
constexpr char kProjectTag[4] = {'F', 'E', 'E', 'T'};
// Ordering looks at more of the id than matching does, so the sort can still tell apart what a
// kElemTypeIdMax comparison would treat as equal.
constexpr std::size_t kSortIdMax = 127;
constexpr const char* kRecentTag = "FEMR";
constexpr std::size_t kRecentMax = 20;
constexpr Int32 kToolBlock = 1;
// Main strings: "Writing file %s failed.", and "Added %d, replaced %d, skipped %d. ..." of an import.
constexpr Int32 kStrWriteFailed = 14;
constexpr Int32 kStrImportCounts = 173;

using ElemTypesFile::CText;
using ElemTypesFile::NodeText;

// A missing id reads as "". Callers choose max by purpose: kElemTypeIdMax to decide whether two
// ids are the same, kSortIdMax for ordering.
std::string IdOf(const XMLItem& node, std::size_t max) {
  const char* id = node.GetAttr("id");
  std::string text = id != nullptr ? id : "";
  if (text.size() > max) text.resize(max);
  return text;
}

// Only the exact value "1" marks a project instance. A missing attribute or another value makes it
// one of the user's file instances, which decides where Save writes it.
bool IsLocal(const XMLItem& node) {
  const char* local = node.GetAttr("local");
  return local != nullptr && std::strcmp(local, "1") == 0;
}

// Parses UTF-8 text whose top element holds instances. Empty node and where on error.
XMLItem ParseInstancesText(const char* utf8, std::size_t length, std::string& where) {
  // Parsing runs on the converted text, so the line and column reported in where refer to that
  // text and not to the bytes of the UTF-8 input.
  const std::string text = Utf8ToMbs(std::string(utf8, length).c_str());
  XMLParseStatus status;
  XMLItem top = XMLItem::ParseBuffer(text.data(), text.size(), nullptr, &status);
  if (top.IsEmpty() || status.error != kXmlOk) {
    where = "line " + std::to_string(status.line) + ", column " + std::to_string(status.column);
    return XMLItem();
  }
  return top;
}

bool IdLess(const std::shared_ptr<CFrameElemTemplates::CParsedInstance>& a,
            const std::shared_ptr<CFrameElemTemplates::CParsedInstance>& b) {
  // Ignores case, unlike the id lookups. "Wall" and "wall" compare equal here, and the stable
  // sorts that use this keep them in their previous order.
  return strcasecmp(IdOf(a->node, kSortIdMax).c_str(), IdOf(b->node, kSortIdMax).c_str()) < 0;
}

// The project's add-on data into store: true when read, or when the project has none yet.
bool ReadProject(kl::CAcadChunkStore& store) {
  const GSErrCode err = store.ReadFromProject();
  if (err == APIERR_NOMODULEDATA) {
    // Having no data yet is a normal state: the empty store lets Save add the first block.
    store.Clear();
    return true;
  }
  // Damaged data counts as unread, which keeps Save from writing over it.
  return err == NoError && !store.IsDamaged();
}

}  // namespace

CFrameElemTemplates& ElemTemplates() { return Program().Get<CFrameElemTemplates>(); }

// Returns the path of the current file name and, as a side effect, moves a file with the former
// name there. A modification time of 0 stands for a file that does not exist. If both files exist
// the current one is used and the former is left alone.
std::string CFrameElemTemplates::GetTemplatesXmlPath(const CFrameServices& services) {
  const CFrameSettingsBlock& block = services.Config().Record();
  const std::string current = GetUserSettingsPath(block, kOwnElemsFile);
  if (kl::GetFileModTime(current.c_str()) == 0) {
    const std::string former = GetUserSettingsPath(block, kFormerOwnElemsFile);
    if (kl::GetFileModTime(former.c_str()) != 0) RenameFileUtf8(former.c_str(), current.c_str());
  }
  return current;
}

void CFrameElemTemplates::LoadTemplates(const XMLItem& catalogueRoot) {
  templates.clear();
  const XMLItem list = catalogueRoot.GetChildByPath("elem/elemtemplates");
  for (Int32 i = 0; i < list.GetChildCount(); ++i) {
    const XMLItem child = list.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr || std::strcmp(name, "elemtemplate") != 0) continue;
    const char* id = child.GetAttr("templateid");
    // This throw ends the whole loop, unlike the two skips around it. When called from Load it
    // also ends that load, because the handler there is the first to catch it.
    if (id == nullptr) XMLException::Throw(child, "XML-Attribute %s missing.", "templateid");
    auto parsed = std::make_shared<CParsedTemplate>();
    if (!parsed->Parse(*services_, child)) continue;
    // The check runs before the push, so it sees only earlier templates. The duplicate is still
    // stored, but FindTemplate walks in order and returns the first one.
    if (FindTemplate(id) != nullptr)
      services_->LogF(nullptr,
                      "WARNING: duplicate <elemtemplate id=\"%s\", unspecified which one is used. Please remove "
                      "duplicate",
                      id);
    templates.push_back(std::move(parsed));
  }
}

// Compares the whole id, case-sensitively, without the length limit used for instance ids. The
// returned pointer is owned by templates and is gone after the next LoadTemplates.
const CFrameElemTemplates::CParsedTemplate* CFrameElemTemplates::FindTemplate(const char* id) const {
  if (id == nullptr) return nullptr;
  for (const auto& parsed : templates) {
    const char* own = parsed->Node().GetAttr("templateid");
    if (own != nullptr && std::strcmp(own, id) == 0) return parsed.get();
  }
  return nullptr;
}

// Merges the children of node into the list; it does not clear first, which is left to callers
// that want a fresh list. With counts the outcome is tallied for the caller, without it each
// replacement is logged. New instances go to the end and existing ones keep their position, which
// Load depends on.
void CFrameElemTemplates::LoadInstances(const XMLItem& node, CFrameImportCounts* counts) {
  IdsChanged();
  instances.reserve(instances.size() + static_cast<std::size_t>(std::max<Int32>(0, node.GetChildCount())));
  // The first listed instance of each id (first 31 characters): a lookup per child, not a walk.
  std::unordered_map<std::string, CParsedInstance*> byId;
  // The map points at the instance objects, not at slots of the vector, so its pointers survive
  // when push_back moves the vector's storage. emplace does not overwrite, so the first of several
  // equal ids stays the target.
  for (const auto& instance : instances) byId.emplace(IdOf(instance->node, kElemTypeIdMax), instance.get());
  for (Int32 i = 0; i < node.GetChildCount(); ++i) {
    const XMLItem child = node.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr || (std::strcmp(name, "layer") != 0 && std::strcmp(name, "composite") != 0)) continue;
    // The try block covers one child, so a bad instance is logged and counted as skipped while the
    // rest still load. Parsing goes into a new object, and the listed one is untouched if it
    // throws.
    try {
      auto parsed = std::make_shared<CParsedInstance>();
      parsed->Parse(child);
      const std::string id = IdOf(parsed->node, 255);
      // The key is cut to the matching length. If one input holds the same new id twice, the first
      // is added and entered in the map, the second finds it and replaces it: added 1, replaced 1,
      // and one list entry.
      const auto at = byId.find(id.substr(0, kElemTypeIdMax));
      CParsedInstance* listed = at != byId.end() ? at->second : nullptr;
      if (listed != nullptr) {
        if (counts != nullptr)
          ++counts->replaced;
        else
          services_->LogF(nullptr, "NOTE: Replaced element template \"%s\" with newer one\n", id.c_str());
        *listed = std::move(*parsed);  // same object: every shared pointer to it stays valid
      } else {
        if (counts != nullptr) ++counts->added;
        byId.emplace(id.substr(0, kElemTypeIdMax), parsed.get());
        instances.push_back(std::move(parsed));
      }
    } catch (const std::exception& e) {
      services_->LogException(e, "Skipped element template instance:\n%s", NodeText(child).c_str());
      if (counts != nullptr) ++counts->skipped;
    }
  }
}

bool CFrameElemTemplates::LoadInstancesFromText(const char* utf8, bool clear, CFrameImportCounts* counts,
                                                std::string* error) {
  std::string where;
  const XMLItem top = ParseInstancesText(utf8 != nullptr ? utf8 : "", utf8 != nullptr ? std::strlen(utf8) : 0, where);
  // Checked before the list is cleared, so text that does not parse leaves the instances as they
  // were, even with clear set.
  if (top.IsEmpty()) {
    if (error != nullptr) *error = where;
    return false;
  }
  if (clear) instances.clear();
  LoadInstances(top, counts);
  return true;
}

void CFrameElemTemplates::SortInstances() {
  IdsChanged();
  std::stable_sort(instances.begin(), instances.end(), IdLess);
}

// Rebuilds the store from three sources in a fixed order: catalogue templates, the user's file,
// then the project, whose instances win over file instances of the same id. Exceptions are logged
// and not passed on, so the caller gets no sign of failure and the store keeps whatever was loaded
// until then.
void CFrameElemTemplates::Load() {
  try {
    LoadTemplates(ElemTypes().Root());
    instances.clear();
    shadowed_.clear();
    // These flags tell Save which source could not be read, so that it leaves that source alone.
    // They are reset here because each load judges both sources anew.
    fileUnparsed_ = false;
    projectUnparsed_ = false;
    const std::string path = GetTemplatesXmlPath(*services_);
    std::size_t length = 0;
    CText bytes(ReadFileBytes(true, path.c_str(), &length));
    if (bytes != nullptr) {
      std::string where;
      const XMLItem top = ParseInstancesText(bytes.get(), length, where);
      if (top.IsEmpty()) {
        fileUnparsed_ = true;
        services_->LogF(nullptr, "Reading file %s failed: %s.", path.c_str(), where.c_str());
      } else {
        LoadInstances(top);
      }
    }
    // Copies of the file's instances: a project instance replaces the listed object in place.
    InstanceList fromFile;
    for (const auto& instance : instances) fromFile.push_back(std::make_shared<CParsedInstance>(*instance));
    kl::CAcadChunkStore store;
    if (!ReadProject(store)) {
      projectUnparsed_ = true;
    } else {
      const kl::CAcadChunk* header = nullptr;
      const void* data = store.GetChunk(kProjectTag, &header);
      if (data != nullptr && header != nullptr) {
        std::vector<std::string> texts;
        kl::StringArrayFromBuffer(texts, data, header->length);
        std::string where;
        // Merges over the file's instances, so clear is false. Only the first string is read,
        // matching the single string Save writes.
        if (!texts.empty() && !LoadInstancesFromText(texts[0].c_str(), false, nullptr, &where)) {
          projectUnparsed_ = true;
          services_->LogF(nullptr, "Reading the project's element templates failed: %s.", where.c_str());
        }
      }
    }
    // Pairs the lists by index, which works because merging only replaces in place or appends, and
    // so this must run before the sort. With A and B from the file and local B and C from the
    // project, the list is A, B, C: index 1 is now local while its copy is not, so the file's B
    // goes to shadowed_. C lies beyond the copies and is not looked at.
    for (std::size_t i = 0; i < fromFile.size() && i < instances.size(); ++i) {
      if (IsLocal(instances[i]->node) && !IsLocal(fromFile[i]->node)) shadowed_.push_back(fromFile[i]);
    }
    SortInstances();
    ValidateRecent();
    // The stored list is read once per object. Later loads keep the list in memory, which
    // AddToRecent maintains, and the flag is set before reading so a failed read is not repeated.
    if (!recentRead) {
      recentRead = true;
      const kl::CAcadChunk* header = nullptr;
      const void* data = services_->Config().GetBlock(kRecentTag, &header, kToolBlock);
      if (data != nullptr && header != nullptr) {
        std::vector<std::string> texts;
        kl::StringArrayFromBuffer(texts, data, header->length);
        for (const std::string& text : texts) recent.push_back(Utf8ToMbs(text.c_str()));
      }
      ValidateRecent();
      if (recent.size() > kRecentMax) recent.resize(kRecentMax);
    }
  } catch (const std::exception& e) {
    services_->LogException(e, "Loading element templates failed");
  }
}

// Changes only the list in memory; sorting and saving are left to the caller. result is left
// unchanged when the file cannot be read, holds the parse position when it does not parse, and
// otherwise holds the counts.
bool CFrameElemTemplates::ImportFile(const char* path, std::string& result) {
  std::size_t length = 0;
  CText bytes(ReadFileBytes(true, path, &length));
  if (bytes == nullptr) return false;
  std::string where;
  const XMLItem top = ParseInstancesText(bytes.get(), length, where);
  if (top.IsEmpty()) {
    result = std::string("Reading file ") + path + " failed: " + where + ".";
    return false;
  }
  CFrameImportCounts counts;
  LoadInstances(top, &counts);
  result = services_->Format(kStrImportCounts, counts.added, counts.replaced, counts.skipped);
  return true;
}

// Appends to utf8 and does not clear it. The two flags pick the instances: Save asks for file
// instances and project instances in separate calls, and the dialog snapshot asks for both at
// once, in list order.
void CFrameElemTemplates::WriteInstances(std::string& utf8, bool fileInstances, bool localInstances) const {
  utf8 += "<templateinstances>\n";
  InstanceList written;
  for (const auto& instance : instances) {
    if (IsLocal(instance->node) ? localInstances : fileInstances) written.push_back(instance);
  }
  if (fileInstances && !localInstances) {
    // A file instance shadowed by the project's stays in the file unless the list has
    // a file instance of that id again.
    for (const auto& instance : shadowed_) {
      bool replaced = false;
      // Only a file instance counts as a replacement. While the project's B is the sole B in the
      // list, the file's B from shadowed_ is written; once the list has a file instance B, that
      // one is written instead.
      for (const auto& other : instances) {
        if (!IsLocal(other->node) && IdOf(other->node, kElemTypeIdMax) == IdOf(instance->node, kElemTypeIdMax))
          replaced = true;
      }
      if (!replaced) written.push_back(instance);
    }
    // The shadowed instances were appended at the end, so the order has to be restored.
    std::stable_sort(written.begin(), written.end(), IdLess);
  }
  for (const auto& instance : written) {
    XMLItem node;
    instance->ToXml(node);
    CText text(XMLItem::ToText(node, true));
    if (text == nullptr) throw std::bad_alloc();
    utf8 += MbsToUtf8(text.get());
    utf8 += '\n';
  }
  utf8 += "</templateinstances>\n";
}

// Writes the user's file and the project independently: trouble with one does not stop the other,
// and their messages are joined by a line break. Returns true only if neither gave a message.
// error is overwritten in both cases, with an empty string on success.
bool CFrameElemTemplates::Save(std::string* error) {
  SortInstances();
  std::string message;
  const std::string path = GetTemplatesXmlPath(*services_);
  if (fileUnparsed_) {
    message = "The file " + path + " does not parse; it was left as it is.";
  } else {
    std::string text;
    WriteInstances(text, true, false);
    // The text goes to a neighbouring file that is renamed over the real one only after a complete
    // write, so a failed write leaves the old file in place.
    const std::string beside = path + ".tmp";
    std::FILE* file = FOpenUtf8(beside.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered data may reach the disk only on closing, so a failing fclose counts as a failed
    // write even when fwrite reported the full size.
    if (file != nullptr && std::fclose(file) != 0) written = false;
    if (written && RenameFileUtf8(beside.c_str(), path.c_str()) != 0) written = false;
    if (!written) {
      RemoveFileUtf8(beside.c_str());
      message = services_->Format(kStrWriteFailed, path.c_str());
    }
  }
  if (!message.empty()) services_->Log(nullptr, message);
  kl::CAcadChunkStore store;
  // The project is read again just before writing, so the block is set among the data it holds
  // now. A failed read, here or during Load, means no write, since the list may then lack the
  // project's instances.
  if (projectUnparsed_ || !ReadProject(store)) {
    const std::string project = "The project's element templates could not be read; they were left as they are.";
    services_->Log(nullptr, project);
    message += message.empty() ? project : "\n" + project;
  } else if (std::none_of(instances.begin(), instances.end(),
                          [](const std::shared_ptr<CParsedInstance>& i) { return IsLocal(i->node); }) &&
             store.GetChunk(kProjectTag, nullptr) == nullptr) {
    // No project types and no block of them: the project is left untouched.
  } else {
    // Also reached when no local instance is left but the project still has the block. An empty
    // list then replaces it; otherwise deleted project types would come back at the next Load.
    std::string text;
    WriteInstances(text, false, true);
    const std::vector<std::string> texts{text};
    // The first call, without a buffer, gives the size needed; the second fills the buffer.
    std::vector<unsigned char> buffer(kl::StringArrayToBuffer(texts, nullptr, 0));
    kl::StringArrayToBuffer(texts, buffer.data(), static_cast<UInt32>(buffer.size()));
    store.SetChunk(kProjectTag, static_cast<Int32>(buffer.size()), 0, buffer.data());
    if (store.WriteToProject() != 0) {
      const std::string project = "Writing the project's element templates failed.";
      services_->Log(nullptr, project);
      message += message.empty() ? project : "\n" + project;
    }
  }
  if (error != nullptr) *error = message;
  return message.empty();
}

// --- recently used -----------------------------------------------------------------

bool CFrameElemTemplates::AddToRecent(const char* id) {
  // Moves id to the front of the list and saves it. With A, B, C listed, adding C gives C, A, B.
  // Returns false, without saving, when id is already first.
  const std::string sought = id != nullptr ? id : "";
  const auto same = [&sought](const std::string& listed) {
    return std::strncmp(listed.c_str(), sought.c_str(), kElemTypeIdMax) == 0;
  };
  if (!recent.empty() && same(recent.front())) return false;
  const auto at = std::find_if(recent.begin(), recent.end(), same);
  // Removing the old entry before inserting keeps an id from being listed twice. A new id in a
  // full list pushes out the last entry when the list is cut to kRecentMax.
  if (at != recent.end()) recent.erase(at);
  recent.insert(recent.begin(), sought);
  if (recent.size() > kRecentMax) recent.resize(kRecentMax);
  SaveRecent();
  return true;
}

std::size_t CFrameElemTemplates::ValidateRecent() {
  for (std::size_t i = recent.size(); i-- > 0;) {
    std::shared_ptr<CParsedInstance> found;
    FindInstance(instances, found, recent[i].c_str(), false);
    const char* name = found != nullptr ? found->node.GetName() : nullptr;
    // An entry is usable only if its id belongs to a listed composite; a single layer does not
    // qualify.
    if (name == nullptr || std::strcmp(name, "composite") != 0) {
      recent.erase(recent.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  return recent.size();
}

void CFrameElemTemplates::SaveRecent() const {
  std::vector<std::string> texts;
  for (const std::string& id : recent) {
    // Stored as UTF-8; Load converts the strings back when it reads the block.
    std::string utf8 = MbsToUtf8(id.c_str());
    if (utf8.size() > 255) utf8.resize(255);
    texts.push_back(std::move(utf8));
  }
  std::vector<unsigned char> buffer(kl::StringArrayToBuffer(texts, nullptr, 0));
  kl::StringArrayToBuffer(texts, buffer.data(), static_cast<UInt32>(buffer.size()));
  services_->Config().SetBlock(kRecentTag, static_cast<Int32>(buffer.size()), 0, buffer.data(), kToolBlock);
}

// --- expansion ----------------------------------------------------------------------

void CFrameElemTemplates::InstanceToXml(const CParsedInstance& instance, XMLItem& root, XMLItem& type,
                                        bool expandLayers) const {
  // Builds a new document in root with the instance's element type in it, and sets type to that
  // node. The template named by based supplies the content and the instance's replacements fill
  // its tags. Both lookups come before root and type are assigned, so a missing attribute or
  // template throws with the outputs untouched.
  const char* basedAttr = instance.node.GetAttr("based");
  if (basedAttr == nullptr) XMLException::Throw(instance.node, "XML-Attribute %s missing.", "based");
  std::string based = basedAttr;
  if (based.size() > 255) based.resize(255);
  const CParsedTemplate* parsed = FindTemplate(based.c_str());
  if (parsed == nullptr) XMLException::Throw(instance.node, "Cannot find template %s", based.c_str());
  type = XMLItem();
  root = XMLItem::Parse("<sparvik><elem><elemtypes/></elem></sparvik>", "sparvik");
  XMLItem elemTypes = root.GetChildByPath("elem/elemtypes");
  const std::string id = IdOf(instance.node, 255);
  XMLItem expanded;
  parsed->ParseTags(parsed->Node(), instance.replacements, expanded, id.c_str());
  const XMLItem weight = instance.node.GetChildByName("elemweight");
  if (!weight.IsEmpty()) expanded.AddChildNode(XMLItem::DeepCopy(weight));
  expanded.SetName("elemtype");
  // A project's instance comes with the project, not from the user: its type says so,
  // and its scripts run restricted.
  if (IsLocal(instance.node)) {
    // A template may already carry the attribute. It is then overwritten, as adding it would give
    // the element a second one of the same name.
    if (expanded.GetAttr("local") != nullptr)
      expanded.SetAttr("1", "local", "local");
    else
      expanded.AddAttr("local", "1");
  }
  if (instance.layers.empty()) {
    expanded.AddAttr("tolist", "0");
  } else {
    std::string text = "<layers>\n";
    for (const SInstanceLayer& entry : instance.layers) {
      // The entry is written before the lookup, so it stays in the layer list even if its ref
      // finds no instance; only the layer's own type is then absent from the document.
      entry.ToXml(text);
      if (!expandLayers) continue;
      std::shared_ptr<CParsedInstance> layer;
      FindInstance(instances, layer, entry.ref.c_str(), false);
      if (layer == nullptr) continue;
      XMLItem layerRoot, layerType;
      // Passing false limits the expansion to one level, so a composite that refers to itself
      // cannot recurse without end.
      InstanceToXml(*layer, layerRoot, layerType, false);
      // The layer type was built inside its own temporary document and is taken out of it before
      // it joins this one.
      layerType.Detach();
      elemTypes.AddChildNode(layerType);
    }
    text += "</layers>\n";
    XMLParseStatus status;
    const XMLItem layers = XMLItem::Parse(text.c_str(), nullptr, &status);
    if (layers.IsEmpty() || status.error != kXmlOk)
      XMLException::Throw(instance.node, "Could not parse the element template instance: %.2000s", text.c_str());
    expanded.AddChildNode(layers);
  }
  if (!instance.elemOptions.IsEmpty()) {
    XMLItem options = XMLItem::DeepCopy(instance.elemOptions);
    options.SetName("options");
    // Keeps only the options with state "1". Walking backwards matters because detaching a child
    // shifts those after it: with states 1, 0, 1 the middle one goes at i = 1, and index 0 is
    // still correct. The work is done on a copy, so the instance keeps its unselected options.
    for (Int32 i = options.GetChildCount() - 1; i >= 0; --i) {
      XMLItem child = options.GetChild(i);
      const char* state = child.GetAttr("state");
      if (state == nullptr || std::strcmp(state, "1") != 0) child.Detach();
    }
    expanded.AddChildNode(options);
  }
  // Added last, so the types of the layers stand before the composite that refers to them.
  elemTypes.AddChildNode(expanded);
  type = expanded;
}

// Gives the node of the first instance matching id as FindInstance compares it, or an empty item;
// it does not throw for an unknown id.
XMLItem CFrameElemTemplates::FindInstance(const char* id) {
  std::shared_ptr<CParsedInstance> found;
  FindInstance(instances, found, id, false);
  return found != nullptr ? found->node : XMLItem();
}

// Accepts only a node that belongs to an instance in the list, such as one returned by
// FindInstance. For another node the result is empty and document is not touched.
XMLItem CFrameElemTemplates::InstanceToXml(const XMLItem& instance, bool expandLayers, XMLItem& document) {
  for (const auto& parsed : instances) {
    if (parsed->node == instance) {
      XMLItem type;
      InstanceToXml(*parsed, document, type, expandLayers);
      return type;
    }
  }
  return XMLItem();
}

bool RunElemCompositeDlg(CFrameElemTemplates& store, std::string& selected,
                         const std::function<bool(CFrameElemTemplates&, std::string&)>& dialog, bool dialogSaves) {
  std::string snapshot;
  // Taken before Load, because Load discards the list. Cancelling therefore returns to the
  // instances the caller had, including ones not yet saved, and not to those just read from disk.
  store.WriteInstances(snapshot, true, true);
  store.Load();
  // The dialog works on a copy, so selected keeps its value on cancel. An empty dialog function
  // counts as cancelled.
  std::string chosen = selected;
  if (dialog && dialog(store, chosen)) {
    if (!dialogSaves) store.Save();
    std::shared_ptr<CFrameElemTemplates::CParsedInstance> found;
    CFrameElemTemplates::FindInstance(store.instances, found, chosen.c_str(), false);
    // The chosen instance may no longer be in the list when the dialog closes; the caller then
    // gets an empty selection, though the result is still true.
    selected = found != nullptr ? chosen : std::string();
    return true;
  }
  store.LoadInstancesFromText(snapshot.c_str(), true);
  return false;
}
