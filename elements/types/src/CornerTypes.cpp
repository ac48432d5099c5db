// The user's corner types: the corner file and the project's "FECT" block, lookup by id,
// new ids, the checks on an edited corner and the run of the corner dialog.
#include "ElemTypes/CornerTypes.hpp"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "Core/ConfigStore.hpp"
#include "Core/Program.hpp"
#include "Core/Services.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/CornerLookup.hpp"
#include "KlHost/ChunkStore.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/FileText.hpp"
#include "SpXml/XMLException.hpp"
#include "UserXmlFile.hpp"

namespace {

// Keeps one list of corners that comes from two places: the user's corner file and a block in the
// project's add-on data. Load reads the file first and the project second, so a project corner
// replaces a file corner of the same id; the hidden file definition is kept in shadowed_ so that
// Save can write it back. The "local" attribute decides which of the two places Save writes a
// corner to. A source that could not be read is marked by fileUnparsed_ or projectUnparsed_, and
// Save then leaves it alone. The dialog runs reload the list first and restore it from a text
// snapshot when cancelled.
constexpr char kProjectTag[4] = {'F', 'E', 'C', 'T'};
constexpr UInt32 kProjectVersion = 0;
// Main strings.
constexpr Int32 kStrUntitled = 166;     // "Untitled"
constexpr Int32 kStrCopy = 167;         // " - Copy"
constexpr Int32 kStrIdUsed = 171;       // "ID %s is already used. Please edit the ID."
constexpr Int32 kStrImportCounts = 173; // "Added %d, replaced %d, skipped %d. ..."
constexpr Int32 kStrEnterId = 180;      // "Please enter the ID."
constexpr Int32 kStrIdTooLong = 285;    // "ID is too long after conversion to Unicode (is now %d, max is %d)"
constexpr std::size_t kCopyBaseMax = 245;

using ElemTypesFile::CText;
using ElemTypesFile::NodeText;

// Without letter case, then by bytes: equal only when the ids are the same bytes.
bool IdLess(const std::shared_ptr<CFrameElemCorners::COwnCorner>& a,
            const std::shared_ptr<CFrameElemCorners::COwnCorner>& b) {
  const std::string ia = CFrameElemCorners::IdOf(a->node);
  const std::string ib = CFrameElemCorners::IdOf(b->node);
  const int folded = strcasecmp(ia.c_str(), ib.c_str());
  if (folded != 0) return folded < 0;
  // Ids that differ only in case stay neighbours in a fixed order: "B1" comes before "b1", because
  // the byte 'B' is 66 and 'b' is 98.
  return std::strcmp(ia.c_str(), ib.c_str()) < 0;
}

// The project's add-on data into store: true when read, or when the project has none yet.
bool ReadProject(kl::CAcadChunkStore& store) {
  const GSErrCode err = store.ReadFromProject();
  if (err == APIERR_NOMODULEDATA) {
    // The caller goes on to use the store, so it must be empty here and not hold leftovers.
    store.Clear();
    return true;
  }
  return err == NoError && !store.IsDamaged();
}

// An independent copy of a node: written as text and parsed again.
XMLItem CopyNode(const XMLItem& node) {
  CText text(XMLItem::ToText(node, false));
  if (text == nullptr) throw std::bad_alloc();
  XMLParseStatus status;
  XMLItem copy = XMLItem::Parse(text.get(), nullptr, &status);
  // Both tests are needed: a parse that reports an error is refused even when it yields a node.
  if (copy.IsEmpty() || status.error != kXmlOk)
    XMLException::Throw(node, "Could not copy the corner: %.2000s", text.get());
  return copy;
}

// SetAttr takes the value first and AddAttr the name first; the choice depends on whether the node
// already has an id.
void SetId(XMLItem& node, const char* id) {
  if (node.GetAttr("id") != nullptr)
    node.SetAttr(id, "id", "id");
  else
    node.AddAttr("id", id);
}

// The corner code's lookup over the process-wide list, loaded on first use when no
// reload has loaded it yet.
class CListCornerTypes : public IFrameCornerTypes {
 public:
  // An unknown id gives an empty item, not an exception. The returned node comes from the listed
  // corner, so it reflects whatever the list holds at the time of the call.
  XMLItem FindCorner(const char* id) override {
    CFrameElemCorners& list = ElemCorners();
    if (!list.IsLoaded()) list.Load();
    const std::shared_ptr<CFrameElemCorners::COwnCorner> corner = list.FindCorner(id, false);
    return corner != nullptr ? corner->node : XMLItem();
  }
};

}  // namespace

CFrameElemCorners& ElemCorners() { return Program().Get<CFrameElemCorners>(); }

void InstallCornerTypes() { SetCornerTypes(&Program().Get<CListCornerTypes>()); }

// The form of an id used for each comparison in this code: a missing attribute becomes the empty
// text, and a long id is cut to kIdCompareMax bytes. Two ids that differ only after that length
// therefore count as the same.
std::string CFrameElemCorners::IdOf(const XMLItem& node) {
  const char* id = node.GetAttr("id");
  std::string text = id != nullptr ? id : "";
  if (text.size() > kIdCompareMax) text.resize(kIdCompareMax);
  return text;
}

// Only the exact text "1" makes a corner local; a missing attribute or another value makes it a
// file corner.
bool CFrameElemCorners::IsLocal(const XMLItem& node) {
  const char* local = node.GetAttr("local");
  return local != nullptr && std::strcmp(local, "1") == 0;
}

std::string CFrameElemCorners::GetCornersXmlPath(const CFrameServices& services) {
  return GetUserSettingsPath(services.Config().Record(), kFileName);
}

// Scans the list in order and returns the first corner whose id has the same bytes, case included.
// The skip argument leaves out one object, which lets an edited corner be checked against the
// others. When nothing matches, index is 0 as well, so the returned pointer must be tested and not
// the index.
std::shared_ptr<CFrameElemCorners::COwnCorner> CFrameElemCorners::FindCorner(const char* id, bool required,
                                                                            const COwnCorner* skip,
                                                                            std::size_t* index) const {
  if (index != nullptr) *index = 0;
  std::string sought = id != nullptr ? id : "";
  if (sought.size() > kIdCompareMax) sought.resize(kIdCompareMax);
  for (std::size_t i = 0; i < corners.size(); ++i) {
    if (corners[i].get() == skip) continue;
    if (IdOf(corners[i]->node) == sought) {
      if (index != nullptr) *index = i;
      return corners[i];
    }
  }
  if (required) XMLException::Throw(XMLItem(), "Cannot find corner %s", sought.c_str());
  return nullptr;
}

// Merges the "corner" children of a node into the list. Each child has its own try block, so one
// bad corner is logged and skipped while the rest are still taken. Ids are looked up in the
// growing list, so a second corner with the same id in one text replaces the first, and corners
// without an id replace each other in the same way. With counts the caller reports the totals;
// without them replacements go to the log.
void CFrameElemCorners::ParseCorners(const XMLItem& node, CFrameImportCounts* counts) {
  for (Int32 i = 0; i < node.GetChildCount(); ++i) {
    const XMLItem child = node.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr || std::strcmp(name, "corner") != 0) continue;
    try {
      // The copy comes before any change to the list, so a corner that cannot be copied leaves the
      // listed one as it was.
      XMLItem copy = CopyNode(child);
      const std::string id = IdOf(copy);
      const std::shared_ptr<COwnCorner> listed = FindCorner(id.c_str(), false);
      if (listed != nullptr) {
        listed->node = copy;  // same object: every holder sees the new definition
        if (counts != nullptr)
          ++counts->replaced;
        else
          services_->LogF(nullptr, "NOTE: Replaced corner \"%s\" with newer one\n", id.c_str());
      } else {
        auto corner = std::make_shared<COwnCorner>();
        corner->node = copy;
        corners.push_back(std::move(corner));
        if (counts != nullptr) ++counts->added;
      }
    } catch (const std::exception& e) {
      services_->LogException(e, "Skipped corner:\n%s", NodeText(child).c_str());
      if (counts != nullptr) ++counts->skipped;
    }
  }
}

void CFrameElemCorners::Sort() { std::stable_sort(corners.begin(), corners.end(), IdLess); }

void CFrameElemCorners::Load() {
  // Set before the reading, so a load that fails still counts as done and a lookup does not start
  // it over each time.
  loaded_ = true;
  const std::string path = GetCornersXmlPath(*services_);
  corners.clear();
  shadowed_.clear();
  fileUnparsed_ = false;
  projectUnparsed_ = false;
  try {
    const XMLItem top = ElemTypesFile::Load(*services_, path, fileUnparsed_);
    if (!top.IsEmpty()) ParseCorners(top);
    // The file's definitions as loaded: a project corner replaces the listed node in place.
    std::vector<XMLItem> fromFile;
    // Taken between the two ParseCorners calls; after the second one the replaced file definitions
    // could no longer be found in the list.
    for (const auto& corner : corners) fromFile.push_back(corner->node);
    kl::CAcadChunkStore store;
    if (!ReadProject(store)) {
      // Keeps Save from writing over data that could not be read. The file's corners are already
      // in the list and remain usable.
      projectUnparsed_ = true;
      services_->Log(nullptr, "Reading the project's corners failed: the project data is damaged.");
    } else {
      const kl::CAcadChunk* header = nullptr;
      const void* data = store.GetChunk(kProjectTag, &header);
      if (data != nullptr && header != nullptr) {
        std::vector<std::string> texts;
        if (header->version != kProjectVersion) {
          // A newer writer's block: neither read nor written over by the next save.
          projectUnparsed_ = true;
          services_->LogF(nullptr, "The project's corners (\"FECT\") are of version %u, which this add-on does not read; they are left as they are.",
                          static_cast<unsigned>(header->version));
        } else if (kl::StringArrayFromBuffer(texts, data, header->length) == 0) {
          projectUnparsed_ = true;
          services_->LogF(nullptr, "The project's corners (\"FECT\", %u bytes) are not a text list; they are left as they are.",
                          static_cast<unsigned>(header->length));
        } else if (!texts.empty()) {
          XMLParseStatus status;
          // Only the first text of the array is read, which matches Save, where an array of
          // exactly one text is written.
          const XMLItem top = ElemTypesFile::ParseText(texts[0].data(), texts[0].size(), status);
          if (top.IsEmpty()) {
            projectUnparsed_ = true;
            services_->Log(nullptr, ElemTypesFile::ParseFailed(*services_, "FECT", status));
          } else {
            ParseCorners(top);
          }
        }
      }
    }
    // Compares by position, which works because ParseCorners replaces in place or appends and
    // never moves an entry. It must therefore run before Sort. A definition is kept when a local
    // corner has taken the place of a file corner; for example, a file corner "A" at index 0
    // replaced by a local "A" is still at index 0.
    for (std::size_t i = 0; i < fromFile.size() && i < corners.size(); ++i) {
      if (!(corners[i]->node == fromFile[i]) && IsLocal(corners[i]->node) && !IsLocal(fromFile[i])) {
        auto kept = std::make_shared<COwnCorner>();
        kept->node = fromFile[i];
        shadowed_.push_back(std::move(kept));
      }
    }
    Sort();
  } catch (const std::exception& e) {
    services_->LogException(e, "Loading corners failed: %s", path.c_str());
  }
}

// Null is parsed as an empty text. The list is cleared only after the text has parsed, so a bad
// text returns false and leaves the list untouched. With clear unset, the corners are merged into
// the present ones.
bool CFrameElemCorners::LoadFromText(const char* utf8, bool clear, CFrameImportCounts* counts, std::string* error) {
  XMLParseStatus status;
  const XMLItem top =
      ElemTypesFile::ParseText(utf8 != nullptr ? utf8 : "", utf8 != nullptr ? std::strlen(utf8) : 0, status);
  if (top.IsEmpty()) {
    if (error != nullptr) *error = ElemTypesFile::ParseFailed(*services_, "", status);
    return false;
  }
  if (clear) corners.clear();
  ParseCorners(top, counts);
  return true;
}

// When nothing could be imported, result is left as Import set it. Otherwise it receives the
// counts, and the list changes in memory only until Save.
bool CFrameElemCorners::ImportFile(const char* path, std::string& result) {
  const XMLItem top = ElemTypesFile::Import(*services_, path, result);
  if (top.IsEmpty()) return false;
  CFrameImportCounts counts;
  ParseCorners(top, &counts);
  result = services_->Format(kStrImportCounts, counts.added, counts.replaced, counts.skipped);
  return true;
}

// The two flags select file corners, local corners or both. Save uses one at a time for its two
// destinations, and the dialog runs use both for their snapshot. Shadowed corners are added only
// when the file alone is written, since in a snapshot they would replace the local corners of the
// same id when read back.
void CFrameElemCorners::WriteCorners(std::string& utf8, bool fileCorners, bool localCorners) const {
  CornerList written;
  for (const auto& corner : corners) {
    if (IsLocal(corner->node) ? localCorners : fileCorners) written.push_back(corner);
  }
  if (fileCorners && !localCorners) {
    // A file corner shadowed by the project's stays in the file unless the list has a
    // file corner of that id again.
    for (const auto& kept : shadowed_) {
      const std::string id = IdOf(kept->node);
      const bool again = std::any_of(corners.begin(), corners.end(), [&id](const std::shared_ptr<COwnCorner>& c) {
        return !IsLocal(c->node) && IdOf(c->node) == id;
      });
      if (!again) written.push_back(kept);
    }
    // The kept corners were appended at the end, so the order by id has to be made again.
    std::stable_sort(written.begin(), written.end(), IdLess);
  }
  utf8 += "<corners>\n";
  for (const auto& corner : written) {
    CText text(XMLItem::ToText(corner->node, true));
    if (text == nullptr) throw std::bad_alloc();
    utf8 += MbsToUtf8(text.get());
  }
  utf8 += "</corners>\n";
}

// Writes the file and the project independently: a failure in one is noted and the other is still
// tried. Each noted failure adds a line to message, and the result is true only when there is
// none. leftFails decides whether a file left alone because it did not parse counts as a failure
// or is merely logged.
bool CFrameElemCorners::Save(std::string* error, bool leftFails) {
  Sort();
  std::string message;
  const auto note = [this, &message](const std::string& text) {
    services_->Log(nullptr, text);
    message += message.empty() ? text : "\n" + text;
  };
  const std::string path = GetCornersXmlPath(*services_);
  if (fileUnparsed_) {
    const std::string left = "The file " + path + " does not parse; it was left as it is.";
    if (leftFails)
      note(left);
    else
      services_->Log(nullptr, left);
  } else {
    std::string text;
    WriteCorners(text, true, false);
    const std::string failed = ElemTypesFile::SaveBesideAndRename(*services_, path, text);
    if (!failed.empty()) note(failed);
  }
  // The project data is read again so that SetChunk changes its current state and not the one seen
  // by Load.
  kl::CAcadChunkStore store;
  if (projectUnparsed_ || !ReadProject(store)) {
    note("The project's corners could not be read; they were left as they are.");
  } else if (std::none_of(corners.begin(), corners.end(),
                          [](const std::shared_ptr<COwnCorner>& c) { return IsLocal(c->node); }) &&
             store.GetChunk(kProjectTag, nullptr) == nullptr) {
    // No project corners and no block of them: the project is left untouched.
  } else {
    // Reached also when no local corner is left but the project has a block; the empty list must
    // then be written, or deleted corners would return at the next load.
    std::string text;
    WriteCorners(text, false, true);
    const std::vector<std::string> texts{text};
    // The first call, without a buffer, only gives the size; the second fills the buffer.
    std::vector<unsigned char> buffer(kl::StringArrayToBuffer(texts, nullptr, 0));
    kl::StringArrayToBuffer(texts, buffer.data(), static_cast<UInt32>(buffer.size()));
    store.SetChunk(kProjectTag, static_cast<Int32>(buffer.size()), kProjectVersion, buffer.data());
    if (store.WriteToProject() != 0) note("Writing the project's corners failed.");
  }
  if (error != nullptr) *error = message;
  return message.empty();
}

// Adds a corner with an unused id to the list and returns the same object the list holds. A source
// corner is copied as a node, so later edits do not reach it, and its attributes, "local"
// included, come along.
std::shared_ptr<CFrameElemCorners::COwnCorner> CFrameElemCorners::NewCorner(const COwnCorner* copy) {
  auto corner = std::make_shared<COwnCorner>();
  std::string base;
  if (copy != nullptr) {
    corner->node = CopyNode(copy->node);
    base = IdOf(copy->node);
    const std::string suffix = services_->Str(kStrCopy);
    // The suffix is added only once. Copying "A1" gives "A1 - Copy"; copying that one keeps the
    // base and the loop below makes it "A1 - Copy1".
    if (base.find(suffix) == std::string::npos) base += suffix;
  } else {
    corner->node = XMLItem::Parse(kNewCornerText);
    base = services_->Str(kStrUntitled);
  }
  // Cut before the number is appended, so the cut cannot remove the number that makes the id
  // unique.
  if (base.size() > kCopyBaseMax) base.resize(kCopyBaseMax);
  std::string id = base;
  for (unsigned n = 1; FindCorner(id.c_str(), false) != nullptr; ++n) id = base + std::to_string(n);
  SetId(corner->node, id.c_str());
  corners.push_back(corner);
  return corner;
}

// Puts the edited node in place, checks it there and puts the previous node back if a check fails,
// so a refused edit leaves the corner unchanged. With edited null, the present node is checked.
// All failed checks are gathered in error, one per line.
bool CFrameElemCorners::SetCornerXml(COwnCorner& corner, const XMLItem* edited, std::string& error) {
  const XMLItem previous = corner.node;
  if (edited != nullptr) corner.node = *edited;
  const std::string id = IdOf(corner.node);
  error.clear();
  const auto add = [&error](const std::string& text) {
    if (!error.empty()) error += '\n';
    error += text;
  };
  // The corner itself is skipped, otherwise an edit that keeps its id would clash with its own
  // entry.
  if (FindCorner(id.c_str(), false, &corner) != nullptr) add(services_->Format(kStrIdUsed, id.c_str()));
  if (id.empty()) add(services_->Str(kStrEnterId));
  if (id.size() > kIdEditMax)
    add(services_->Format(kStrIdTooLong, static_cast<int>(id.size()), static_cast<int>(kIdEditMax)));
  if (!error.empty()) {
    corner.node = previous;
    return false;
  }
  return true;
}

// Runs a dialog that leaves the saving to this function: accepting saves the list, and cancelling
// rebuilds it from the snapshot. An empty dialog function counts as cancelled. The list is loaded
// first, so unsaved changes in memory are dropped.
bool RunElemCornerDlg(CFrameElemCorners& list, const std::function<bool(CFrameElemCorners&)>& dialog) {
  list.Load();
  std::string snapshot;
  list.WriteCorners(snapshot, true, true);
  if (dialog && dialog(list)) {
    list.Save();
    return true;
  }
  list.LoadFromText(snapshot.c_str(), true);
  return false;
}

bool RunElemCornerDlg(CFrameElemCorners& list,
                      const std::function<bool(CFrameElemCorners&, const ElemCornersSave&)>& dialog) {
  list.Load();
  std::string snapshot;
  list.WriteCorners(snapshot, true, true);
  // Here the dialog saves through this callback and gets the error text to show, so returning true
  // does not save again. A corner file left alone because it does not parse is no error here.
  const ElemCornersSave save = [&list](std::string& error) { return list.Save(&error, false); };
  if (dialog && dialog(list, save)) return true;
  list.LoadFromText(snapshot.c_str(), true);
  return false;
}
