// Loading a data file, registering it, and the change check.
#include "Core/XmlBase.hpp"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Core/ConfigStore.hpp"
#include "Core/Services.hpp"
#include "Core/TextCatalogue.hpp"
#include "Core/Program.hpp"
#include "IO/PathSeparator.hpp"
#include "KlHost/HostFiles.hpp"
#include "SpSystem/Clock.hpp"
#include "SpText/FileText.hpp"
#include "SpXml/XMLException.hpp"

namespace {

constexpr const char* kDummyDocument = "<sparvik><dummy_empty></dummy_empty></sparvik>";
constexpr const char* kTopTag = "sparvik";
constexpr UInt64 kChangeCheckIntervalMs = 1000;  // the file's time is read at most once a second
constexpr Int32 kStrOpenFailed = 65;
constexpr Int32 kStrXmlFailed = 12;

// The data files the program holds open, each by its document's top.
struct SXmlFilesEntry {
  std::vector<std::pair<XMLItem, CFrameXmlBase*>> files;
};

// One list serves all objects, which is how the static OwnerOf can find a file from nothing but a
// node.
std::vector<std::pair<XMLItem, CFrameXmlBase*>>& Registry() { return Program().Get<SXmlFilesEntry>().files; }

XMLItem TopOf(XMLItem node) {
  for (XMLItem parent = node.GetParent(); !parent.IsEmpty(); parent = node.GetParent()) node = parent;
  return node;
}

// The whole file as the single-byte text the document model reads; false when unreadable.
bool ReadText(const std::string& path, std::string& text) {
  // The returned buffer has to be released with free, so its text is copied out first.
  char* decoded = ReadTextFile(true, path.c_str(), true);
  if (decoded == nullptr) return false;
  text = decoded;
  std::free(decoded);
  return true;
}

}  // namespace

// Registry() is called for its effect only; the object enters the list in Load, through Register.
CFrameXmlBase::CFrameXmlBase(const CFrameServices& services) : services_(services) { Registry(); }

void CFrameXmlBase::PrepareRegistry() { Registry(); }

// The list holds plain pointers, so the object must leave it before it dies, or OwnerOf could
// return a dangling one. erase gives the next position, hence no step after it.
CFrameXmlBase::~CFrameXmlBase() {
  auto& r = Registry();
  for (auto it = r.begin(); it != r.end();) it = it->second == this ? r.erase(it) : it + 1;
}

// Keeps one entry per object: loading again replaces the stored root instead of adding a second
// entry that would still point at the old document.
void CFrameXmlBase::Register() {
  auto& r = Registry();
  for (auto& entry : r)
    if (entry.second == this) {
      entry.first = root_;
      return;
    }
  r.emplace_back(root_, this);
}

// Finds the file a node belongs to by comparing document tops; null for an empty node or one from
// no registered document. The pointer is not owned and lasts only as long as that object.
const CFrameXmlBase* CFrameXmlBase::OwnerOf(const XMLItem& node) {
  if (node.IsEmpty()) return nullptr;
  const XMLItem top = TopOf(node);
  for (const auto& entry : Registry())
    if (entry.first == top || TopOf(entry.first) == top) return entry.second;
  return nullptr;
}

// The result tells about the data file alone. A malformed change file still gives kLoaded, with
// error filled and nothing merged, so a caller has to look at both; an unreadable change file is
// passed over silently.
int CFrameXmlBase::Load(const std::string& path, std::string& error) {
  error.clear();
  path_ = path;
  // Set before anything can fail, so that after an unreadable or malformed file the object holds
  // the dummy document and not the previous one.
  root_ = XMLItem::Parse(kDummyDocument, kTopTag);
  // Every return goes through here, failures included: the current root is registered, and the
  // file's time is noted so that IsChangedOnDisk can notice when a bad file is replaced.
  auto finish = [&](int result) {
    Register();
    modTime_ = kl::GetFileModTime(path_.c_str());
    lastCheckMs_ = SpSystem::MonotonicMs();
    changed_ = false;
    return result;
  };
  std::string text;
  if (!ReadText(path, text)) {
    error = services_.Format(kStrOpenFailed, path.c_str());
    return finish(kUnreadable);
  }
  XMLParseStatus status;
  XMLItem parsed = XMLItem::ParseBuffer(text.data(), text.size(), kTopTag, &status);
  if (status.error != kXmlOk || parsed.IsEmpty()) {
    error = services_.Format(kStrXmlFailed, path.c_str(), status.line, status.column);
    return finish(kMalformed);
  }
  // The root must be in place before the change file is read, since Merge works on the loaded
  // data.
  root_ = parsed;

  const std::string changePath = GetUserSettingsPath(services_.Config().Record(), ChangeFileName(path).c_str());
  std::string changes;
  if (ReadText(changePath, changes)) {
    XMLItem changeRoot = XMLItem::ParseBuffer(changes.data(), changes.size(), kTopTag, &status);
    if (status.error != kXmlOk || changeRoot.IsEmpty())
      error = services_.Format(kStrXmlFailed, changePath.c_str(), status.line, status.column);
    else
      Merge(changeRoot);
  }
  return finish(kLoaded);
}

bool CFrameXmlBase::IsChangedOnDisk() {
  const UInt64 now = SpSystem::MonotonicMs();
  // Up to and including 1000 ms after the last check the earlier answer is returned; at 1001 ms
  // the file's time is read again.
  if (now - lastCheckMs_ <= kChangeCheckIntervalMs) return changed_;
  // modTime_ stays as Load set it, so a changed file keeps being reported until it is loaded
  // again.
  changed_ = kl::GetFileModTime(path_.c_str()) != modTime_;
  lastCheckMs_ = now;
  return changed_;
}

// Only an XMLException carries a node to trace back to its file; other exceptions, and nodes with
// no registered owner, are logged with "(unknown)".
void CFrameXmlBase::ReportError(const std::exception& e) const {
  if (suppressReports != 0) return;
  const auto* xml = dynamic_cast<const XMLException*>(&e);
  const CFrameXmlBase* owner = xml != nullptr ? OwnerOf(xml->GetNode()) : nullptr;
  services_.LogException(e, "Related file: %s", owner != nullptr ? owner->path_.c_str() : "(unknown)");
}

// A failed lookup is logged and gives an empty item instead of an exception, so callers must test
// IsEmpty on the result.
XMLItem CFrameXmlBase::GetTagSafe(const CFrameServices& services, const XMLItem& node, const char* path) {
  try {
    return node.GetChildByPathX(path);
  } catch (const std::exception& e) {
    if (const CFrameXmlBase* owner = OwnerOf(node))
      owner->ReportError(e);
    else
      services.LogException(e, "CFrameXmlBase::GetTagSafe");
  }
  return XMLItem();
}

// The folder is dropped and "Changes" goes before the last dot: "data/a.b.xml" gives
// "a.bChanges.xml", and "list" gives "listChanges".
std::string ChangeFileName(const std::string& dataFile) {
  const std::string name = IO::NameOfPath(dataFile);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name + "Changes";
  return name.substr(0, dot) + "Changes" + name.substr(dot);
}
