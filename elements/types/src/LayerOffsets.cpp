// Layer offset groups: their files, the built-in groups, lookup, the item for a layer
// and the run of the offsets dialog.
#include "ElemTypes/LayerOffsets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <strings.h>

#include "Core/ConfigStore.hpp"
#include "Core/Services.hpp"
#include "Core/XmlBase.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/FileText.hpp"
#include "SpText/XmlEscapes.hpp"
#include "SpXml/XMLException.hpp"
#include "UserXmlFile.hpp"

namespace {

constexpr Int32 kStrImportCounts = 173;  // "Added %d, replaced %d, skipped %d. ..."
constexpr Int32 kStrNone = 76;           // "None"
constexpr Int32 kStrOwnOffsets = 181;    // "Own layer offsets..."
constexpr Int32 kStrUnknown = 169;       // "Unknown"
constexpr Int32 kStrNoneLeftRight = 184; // "None left+right"
constexpr Int32 kStrNoneBottomTop = 185; // "None bottom+top"
// Applies to ids and layer types on their way into the file only; ReadXml takes whatever length it
// finds.
constexpr std::size_t kTextMax = 255;

using ElemTypesFile::CText;
using ElemTypesFile::NodeText;

// A host text as UTF-8, cut to 255 characters (never inside one), entity-escaped.
std::string FileText(const std::string& text) { return CutXmlEscaped(MbsToUtf8(text.c_str()), kTextMax); }

// Below half the last written digit an offset is written as it reads: zero, "0"
// (never "-0.000000" for a small negative one).
constexpr double kWrittenZero = 5e-7;

// Appends one side as an element with its switch and its offset to six decimals. The offset is
// written even when the side is off, so a switched-off side keeps its number over a save and
// reload. An offset of -0.0000004 is below the threshold and gives "0", while 0.0000006 gives
// "0.000001".
void WriteSide(std::string& utf8, const char* name, const CFrameCustomLayerOffsets::SSide& side) {
  char line[128];
  if (std::fabs(side.off) < kWrittenZero)
    std::snprintf(line, sizeof line, "<%s is=\"%d\" off=\"0\"/>\n", name, side.is ? 1 : 0);
  else
    std::snprintf(line, sizeof line, "<%s is=\"%d\" off=\"%.06f\"/>\n", name, side.is ? 1 : 0, side.off);
  utf8 += line;
}

// Reads what WriteSide wrote. A missing side element throws, which ends the reading of the whole
// group; ParseGroups catches that and skips the group.
void ReadSide(const XMLItem& item, const char* name, CFrameCustomLayerOffsets::SSide& side) {
  const XMLItem child = item.GetChildByName(name);
  if (child.IsEmpty()) XMLException::Throw(item, "Path %s is missing.", name);
  // atoi turns text that is no number into 0, so such a side reads as off.
  side.is = std::atoi(child.GetAttrStrX("is")) != 0;
  side.off = child.GetAttrDoubleX("off");
}

// Named groups first, without letter case then by bytes; built-in groups last.
bool GroupLess(const std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& a,
               const std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& b) {
  if (a->builtIn != b->builtIn) return !a->builtIn;
  // Answering false both ways makes two built-in groups equal, and the stable sort in Sort then
  // leaves them in the order they were added.
  if (a->builtIn) return false;  // built-in groups keep their own order
  const int folded = strcasecmp(a->id.c_str(), b->id.c_str());
  // Ids that differ only in letter case still need a fixed order: "Wall" comes before "wall"
  // because 'W' is the smaller byte.
  if (folded != 0) return folded < 0;
  return std::strcmp(a->id.c_str(), b->id.c_str()) < 0;
}

// The text without its trailing decimal digits.
std::string_view StripDigits(std::string_view text) {
  while (!text.empty() && text.back() >= '0' && text.back() <= '9') text.remove_suffix(1);
  // The result is a view into the caller's text and lives no longer than it. Text made of digits
  // alone ends up empty.
  return text;
}

// Judges the direction of a layer list by its two ends: "int" somewhere in the first name or "ext"
// somewhere in the last is enough. With neither, the list counts as running the other way.
bool InsideOut(const std::string& first, const std::string& last) {
  return first.find("int") != std::string::npos || last.find("ext") != std::string::npos;
}

}  // namespace

// A side counts only when it is switched on and its offset is more than 0.0001 in either
// direction, so negative offsets count too.
bool CFrameCustomLayerOffsets::SOffsetItem::HasOffset() const {
  for (const SSide* side : {&left, &right, &bottom, &top}) {
    if (side->is && std::fabs(side->off) > 1e-4) return true;
  }
  return false;
}

// Replaces the id and the items but leaves the built-in flag alone. A throw from ReadSide leaves
// the group half filled, so read into a fresh object, as ParseGroups does, rather than into a
// listed group.
void CFrameCustomLayerOffsets::COffsetGroup::ReadXml(const XMLItem& node) {
  id = node.GetAttrStrX("id");
  items.clear();
  for (Int32 i = 0; i < node.GetChildCount(); ++i) {
    const XMLItem child = node.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr || std::strcmp(name, "offitem") != 0) continue;
    SOffsetItem item;
    item.layerType = child.GetAttrStrX("layertype");
    item.layerIndex = std::atoi(child.GetAttrStrX("layerind"));
    ReadSide(child, "left", item.left);
    ReadSide(child, "right", item.right);
    ReadSide(child, "bottom", item.bottom);
    ReadSide(child, "top", item.top);
    items.push_back(std::move(item));
  }
}

// The built-in flag and an item's dist and node are not written, so they do not survive a round
// trip through the text.
void CFrameCustomLayerOffsets::COffsetGroup::WriteXml(std::string& utf8) const {
  utf8 += "<offsetgroup id=\"" + FileText(id) + "\">\n";
  for (const SOffsetItem& item : items) {
    utf8 += "<offitem layertype=\"" + FileText(item.layerType) + "\" layerind=\"" + std::to_string(item.layerIndex) +
            "\">\n";
    WriteSide(utf8, "left", item.left);
    WriteSide(utf8, "right", item.right);
    WriteSide(utf8, "bottom", item.bottom);
    WriteSide(utf8, "top", item.top);
    utf8 += "</offitem>\n";
  }
  utf8 += "</offsetgroup>\n";
}

// Fills the items from a node that lists layers with distances instead of sides; the group's id
// stays as it was. A null childName accepts every child that has a name.
void CFrameCustomLayerOffsets::COffsetGroup::ReadLayerDistances(const XMLItem& node, const char* childName) {
  items.clear();
  for (Int32 i = 0; i < node.GetChildCount(); ++i) {
    const XMLItem child = node.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr || (childName != nullptr && std::strcmp(name, childName) != 0)) continue;
    SOffsetItem item;
    item.layerType = child.GetAttrStr("type");
    item.layerIndex = child.GetAttrInt("index", 0);
    item.dist = child.GetAttrDouble("dist", 0.0);
    // Keeps the source element with the item, so a distance can be traced back to the node it came
    // from.
    item.node = child;
    items.push_back(std::move(item));
  }
}

// Finds the group's item for layer n in three steps: the same type, then the same type without
// trailing digits, then the same distance from the core. The result is an index into the group's
// items; 0 also stands for an empty group or an n out of range, so check for an empty group before
// using it.
std::size_t CFrameCustomLayerOffsets::COffsetGroup::FindItemForLayer(const std::vector<std::string>& layerTypes,
                                                                     std::size_t n, std::size_t master,
                                                                     const COffsetGroup& group) {
  if (group.items.empty() || n >= layerTypes.size()) return 0;
  const std::string& type = layerTypes[n];
  std::size_t core = 0;
  for (std::size_t i = 0; i < group.items.size(); ++i) {
    if (group.items[i].layerType == type) return i;
    // With several core items the last one counts; with none, the first item serves as the core.
    if (group.items[i].layerType == "core") core = i;
  }
  const std::string_view stem = StripDigits(type);
  for (std::size_t i = 0; i < group.items.size(); ++i) {
    // The first item with the same stem wins: "int3" in a group of "core", "int" and "int2" gets
    // index 1.
    if (StripDigits(group.items[i].layerType) == stem) return i;
  }
  const bool groupInsideOut = InsideOut(group.items.front().layerType, group.items.back().layerType);
  const bool elemInsideOut = InsideOut(layerTypes.front(), layerTypes.back());
  // Signed, because a layer before the master gives a negative step, which unsigned arithmetic
  // would turn into a huge number.
  const long long step = static_cast<long long>(n) - static_cast<long long>(master);
  // The step is mirrored when group and element run in opposite directions. Take a group "ext",
  // "core", "int" and layers "int", "core", "board", "ext" with master 1: "board" is n = 2, so the
  // step is 1, the directions differ, and 1 - 1 = 0 picks "ext", on the same side of the core.
  const long long at = static_cast<long long>(core) + (groupInsideOut == elemInsideOut ? step : -step);
  if (at < 0) return 0;
  // A layer further out than the group reaches takes the group's last item: position 5 in a group
  // of three gives 2.
  return std::min(static_cast<std::size_t>(at), group.items.size() - 1);
}

std::string CFrameCustomLayerOffsets::FilePath() const {
  return GetUserSettingsPath(services_->Config().Record(), opening ? kOpeningFile : kEdgeFile);
}

// Compares ids exactly, letter case included, and returns the first match. A null id is sought as
// the empty one. Without a match the result is null, or an exception when the group is required.
std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup> CFrameCustomLayerOffsets::FindGroup(const char* id,
                                                                                           bool required) const {
  const std::string sought = id != nullptr ? id : "";
  for (const auto& group : groups) {
    if (group->id == sought) return group;
  }
  if (required) XMLException::Throw(XMLItem(), "Cannot find offset group %s", sought.c_str());
  return nullptr;
}

// Merges the groups of a node into the list: a known id is replaced, a new one goes to the end.
// Each group has its own try block, so a bad one is logged and skipped while the rest are still
// read. The list is not sorted here.
void CFrameCustomLayerOffsets::ParseGroups(const XMLItem& node, CFrameImportCounts* counts) {
  for (Int32 i = 0; i < node.GetChildCount(); ++i) {
    const XMLItem child = node.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr || std::strcmp(name, "offsetgroup") != 0) continue;
    try {
      // Read into a local first, so a throw leaves the listed group of that id untouched.
      COffsetGroup read;
      read.ReadXml(child);
      const std::shared_ptr<COffsetGroup> listed = FindGroup(read.id.c_str(), false);
      if (listed != nullptr) {
        if (counts != nullptr)
          ++counts->replaced;
        else
          services_->LogF(nullptr, "NOTE: Replaced offset group \"%s\" with newer one\n", read.id.c_str());
        *listed = std::move(read);  // same object and place; takes the read group's built-in flag
      } else {
        groups.push_back(std::make_shared<COffsetGroup>(std::move(read)));
        if (counts != nullptr) ++counts->added;
      }
    } catch (const std::exception& e) {
      services_->LogException(e, "Skipped offset group:\n%s", NodeText(child).c_str());
      if (counts != nullptr) ++counts->skipped;
    }
  }
}

// Appends without looking for existing ones, so call it only on a list that has just been emptied
// of built-in groups. Their ids are texts from the string catalogue.
void CFrameCustomLayerOffsets::AddBuiltinGroups() {
  const auto add = [this](Int32 text, bool leftRight, bool bottomTop) {
    auto group = std::make_shared<COffsetGroup>();
    group->id = services_->Str(text);
    group->builtIn = true;
    SOffsetItem item;
    // As a group's only item this one serves every layer: whatever the type, FindItemForLayer ends
    // at index 0.
    item.layerType = "core";
    item.left.is = item.right.is = leftRight;
    item.bottom.is = item.top.is = bottomTop;
    group->items.push_back(item);
    groups.push_back(std::move(group));
  };
  if (opening) {
    add(kStrNone, true, true);
  } else {
    add(kStrNoneLeftRight, true, false);
    add(kStrNoneBottomTop, false, true);
  }
}

void CFrameCustomLayerOffsets::Sort() { std::stable_sort(groups.begin(), groups.end(), GroupLess); }

void CFrameCustomLayerOffsets::Load() {
  const std::string path = FilePath();
  groups.clear();
  fileUnparsed_ = false;
  try {
    const XMLItem top = ElemTypesFile::Load(*services_, path, fileUnparsed_);
    if (!top.IsEmpty()) ParseGroups(top);
    Sort();
  } catch (const std::exception& e) {
    services_->LogException(e, "Loading offsets failed: %s", path.c_str());
  }
  // Stands after the try block so that the built-in groups are there even when the file could not
  // be read, and after the sort because they belong last.
  AddBuiltinGroups();
}

// Built-in groups are left out because AddBuiltinGroups makes them anew on each load.
void CFrameCustomLayerOffsets::WriteXml(std::string& utf8) const {
  utf8 += "<offitems>\n";
  for (const auto& group : groups) {
    if (!group->id.empty() && !group->builtIn) group->WriteXml(utf8);
  }
  utf8 += "</offitems>\n";
}

bool CFrameCustomLayerOffsets::LoadFromText(const char* utf8, bool clear, CFrameImportCounts* counts,
                                            std::string* error) {
  XMLParseStatus status;
  const XMLItem top =
      ElemTypesFile::ParseText(utf8 != nullptr ? utf8 : "", utf8 != nullptr ? std::strlen(utf8) : 0, status);
  // Returns before anything is cleared, so text that does not parse leaves the list as it was.
  if (top.IsEmpty()) {
    if (error != nullptr) *error = ElemTypesFile::ParseFailed(*services_, "", status);
    return false;
  }
  if (clear) groups.clear();
  ParseGroups(top, counts);
  // Text from WriteXml never holds the built-in groups, so a cleared list needs them added again.
  // Without clearing they are still in the list.
  if (clear) AddBuiltinGroups();
  return true;
}

// Merges into the list in memory only; sorting and saving are left to the caller.
bool CFrameCustomLayerOffsets::ImportFile(const char* path, std::string& result) {
  const XMLItem top = ElemTypesFile::Import(*services_, path, result);
  if (top.IsEmpty()) return false;
  CFrameImportCounts counts;
  ParseGroups(top, &counts);
  result = services_->Format(kStrImportCounts, counts.added, counts.replaced, counts.skipped);
  return true;
}

bool CFrameCustomLayerOffsets::Save(std::string* error) {
  const std::string path = FilePath();
  std::string message;
  // The groups in memory do not include what such a file holds, so writing them would destroy its
  // contents.
  if (fileUnparsed_) {
    message = "The file " + path + " does not parse; it was left as it is.";
  } else {
    std::string text;
    WriteXml(text);
    message = ElemTypesFile::SaveBesideAndRename(*services_, path, text);
  }
  if (!message.empty()) services_->Log(nullptr, message);
  // Set on success too, to an empty text, so an older message does not linger.
  if (error != nullptr) *error = message;
  return message.empty();
}

void CFrameCustomLayerOffsets::PopupEntries(std::vector<std::string>& entries) const {
  entries.clear();
  entries.push_back(services_->Str(kStrOwnOffsets));
  for (const auto& group : groups) entries.push_back(group->id);
  entries.push_back(services_->Str(kStrUnknown));
}

// Entries count from 1 in the order PopupEntries builds them. With three groups, the own offsets
// are 1, the groups 2 to 4 and "Unknown" 5; a null or unlisted id gives that last one.
int CFrameCustomLayerOffsets::PopupEntryOf(const char* id) const {
  int entry = static_cast<int>(groups.size()) + 2;
  if (id == nullptr) return entry;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i]->id == id) entry = static_cast<int>(i) + 2;
  }
  return entry;
}

bool RunLayerOffsetsDlg(CFrameCustomLayerOffsets& list,
                        std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& selected,
                        const std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& working,
                        const std::function<bool(CFrameCustomLayerOffsets&,
                                                 std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>&)>& dialog) {
  // The dialog edits the list in place, so its state is kept as text to go back to on cancel.
  std::string snapshot;
  list.WriteXml(snapshot);
  std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup> chosen = working != nullptr ? working : selected;
  const bool ok = dialog && dialog(list, chosen);
  selected = chosen;
  const auto unnamed = std::find_if(list.groups.begin(), list.groups.end(),
                                    [](const auto& group) { return group->id.empty(); });
  // The dialog may leave a group without an id; it is dropped before the list is sorted or saved.
  if (unnamed != list.groups.end()) list.groups.erase(unnamed);
  if (ok) {
    list.selected = chosen;
    list.Sort();
    list.Save();
    return true;
  }
  // Builds new group objects from the snapshot. Pointers taken earlier, the selected one included,
  // then refer to groups no longer in the list; look them up again by id.
  list.LoadFromText(snapshot.c_str(), true);
  return false;
}

bool SaveLayerOffsetsAsKept(const CFrameCustomLayerOffsets& list, std::string& error) {
  // Nothing is written over a file that did not parse, and the dialog gets no error for it.
  if (list.FileUnparsed()) return true;
  // The copy has its own vector but shares the group objects, so sorting it is harmless to the
  // dialog while changing a group in it would not be.
  CFrameCustomLayerOffsets kept(list);  // the same groups, sorted apart from the dialog's list
  kept.Sort();
  return kept.Save(&error);
}

// Differs from the other overload in who saves: the dialog is handed a save function and can stay
// open when writing fails, so nothing is written after it closes.
bool RunLayerOffsetsDlg(CFrameCustomLayerOffsets& list,
                        std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& selected,
                        const std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& working,
                        const LayerOffsetsDialog& dialog) {
  std::string snapshot;
  list.WriteXml(snapshot);
  std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup> chosen = working != nullptr ? working : selected;
  // Written from a sorted copy of the list (WriteXml leaves unnamed groups out), so a
  // failed write leaves the dialog's list exactly as the user sees it.
  const LayerOffsetsSave save = [&list](std::string& error) { return SaveLayerOffsetsAsKept(list, error); };
  const bool ok = dialog && dialog(list, chosen, save);
  selected = chosen;
  const auto unnamed = std::find_if(list.groups.begin(), list.groups.end(),
                                    [](const auto& group) { return group->id.empty(); });
  if (unnamed != list.groups.end()) list.groups.erase(unnamed);
  if (ok) {
    list.selected = chosen;
    // Sorted only now, so the rows do not move while the dialog is open.
    list.Sort();
    return true;
  }
  list.LoadFromText(snapshot.c_str(), true);
  return false;
}
