// Preset lists: loading, the popup, add, remove, import and save-as.
#include "Core/XmlPresets.hpp"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Core/ConfigStore.hpp"
#include "Core/Services.hpp"
#include "Core/XmlBase.hpp"
#include "DG/Item.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/IconList.hpp"
#include "KlUi/Messages.hpp"
#include "SpText/FileText.hpp"
#include "UC/UC.hpp"

namespace {

// Text numbers for services_.Str and services_.Format. A text handed to Format has to accept the
// arguments in the order its caller passes them.
constexpr Int32 kStrSelect = 122;
constexpr Int32 kStrCommands = 308;
constexpr Int32 kStrEnterId = 180;
constexpr Int32 kStrExists = 310;
constexpr Int32 kStrNotFound = 311;
constexpr Int32 kStrRemove = 312;
constexpr Int32 kStrImport = 309;
constexpr Int32 kStrOpenFailed = 65;
constexpr Int32 kStrWriteFailed = 14;
constexpr Int32 kStrSaveAs = 50;
constexpr Int32 kStrOpenFile = 172;
constexpr Int32 kStrFilter = 174;
constexpr std::size_t kIdMax = 255;
constexpr std::size_t kPathMax = 1024;
constexpr Int32 kOkCancel = 1;
constexpr Int32 kAnswerOk = 1;

// The host's text comparison of ids: case ignored.
int CompareIds(const char* a, const char* b) { return strcasecmp(a != nullptr ? a : "", b != nullptr ? b : ""); }

const char* IdOf(const XMLItem& preset) { return preset.GetAttr("id"); }

// Empty parts are kept, so "a,,b" gives three parts and an empty text gives one empty part. At the
// last part comma is npos, and substr clips the oversized count to the end of the text.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    parts.push_back(text.substr(from, comma - from));
    if (comma == std::string::npos) return parts;
    from = comma + 1;
  }
}

}  // namespace

// Appends the file's presets to target or, with replaceById, overwrites the entry of the same id.
// On false, target and the counts are untouched. The counts are added to, not reset, and a
// readable file without presets still gives true, so Import checks the sum itself.
bool CFrameXmlPresets::LoadFile(const std::string& path, int& added, int& replaced, std::vector<XMLItem>& target,
                                bool replaceById) {
  char* text = ReadTextFile(true, path.c_str(), true);
  if (text == nullptr) return false;
  XMLParseStatus status;
  XMLItem top = XMLItem::Parse(text, nullptr, &status);
  std::free(text);
  if (status.error != kXmlOk || top.IsEmpty()) return false;
  if (top.GetName() == nullptr) top = top.GetChild(0);  // the nameless document root
  // Collected first and detached afterwards, because detaching while walking would shift the child
  // positions the loop counts on.
  std::vector<XMLItem> found;
  for (Int32 i = 0; i < top.GetChildCount(); ++i) {
    XMLItem child = top.GetChild(i);
    if (child.GetName() != nullptr && strcasecmp(child.GetName(), "preset") == 0 && IdOf(child) != nullptr)
      found.push_back(child);
  }
  for (XMLItem& preset : found) {
    preset.Detach();
    // With replaceById the search also meets presets this same file has just brought in. For a
    // target of Oak and Pine and a file of oak, Birch and birch, oak replaces Oak, Birch is added
    // and birch replaces it: added 1, replaced 2.
    auto same = std::find_if(target.begin(), target.end(),
                             [&](const XMLItem& p) { return CompareIds(IdOf(p), IdOf(preset)) == 0; });
    if (replaceById && same != target.end()) {
      *same = preset;
      ++replaced;
    } else {
      target.push_back(preset);
      ++added;
    }
  }
  return true;
}

void CFrameXmlPresets::Open(const char* fileName, const char* rootTag, UC::UC257* popup) {
  rootTag_ = rootTag != nullptr ? rootTag : "presets";
  popup_ = popup;
  presets_.clear();
  path_ = GetUserSettingsPath(services_.Config().Record(), fileName);
  int added = 0, replaced = 0;
  std::error_code ec;
  loadFailed_ = false;
  // A missing file is no failure: the list stays empty and a later Save can create the file.
  // Presets with equal ids are all kept, since nothing is replaced here.
  if (std::filesystem::exists(std::filesystem::u8path(path_), ec) && !LoadFile(path_, added, replaced, presets_, false)) {
    // Saving now would lose the user's presets: keep the file as it is.
    loadFailed_ = true;
    kl::MsgBox(kl::kMsgBoxIconError, services_.Format(kStrOpenFailed, path_.c_str()).c_str(), nullptr);
  }
  Sort();
  FillPopup();
}

// Stable, so presets whose ids differ only in case keep their order. Popup lines stand for
// positions in presets_, so FillPopup has to follow whenever the order changes.
void CFrameXmlPresets::Sort() {
  std::stable_sort(presets_.begin(), presets_.end(),
                   [](const XMLItem& a, const XMLItem& b) { return CompareIds(IdOf(a), IdOf(b)) < 0; });
}

void CFrameXmlPresets::FillPopup() {
  popupTexts_.clear();
  popupTexts_.push_back(services_.Str(kStrSelect));
  // LoadFile skips presets without an id and AddPreset sets one, which keeps a null pointer from
  // being turned into a string here.
  for (const XMLItem& p : presets_) popupTexts_.push_back(IdOf(p));
  popupTexts_.push_back(std::string());
  for (const std::string& command : SplitCommas(services_.Str(kStrCommands))) popupTexts_.push_back(command);
  if (popup_ == nullptr) return;
  kl::CAcadIconListData list(kl::CAcadIconListData::kIconSlot1, static_cast<Int32>(popupTexts_.size()));
  for (std::size_t i = 0; i < popupTexts_.size(); ++i) list.SetItem(static_cast<Int32>(i), popupTexts_[i].c_str(), 0, 0);
  list.SetToControl(*popup_);
  popup_->SetValue(1);
}

XMLItem CFrameXmlPresets::FindPreset(const char* id, int* index) const {
  for (std::size_t i = 0; i < presets_.size(); ++i)
    if (CompareIds(IdOf(presets_[i]), id) == 0) {
      if (index != nullptr) *index = static_cast<int>(i);
      return presets_[i];
    }
  return XMLItem();
}

// Returns the preset of the typed id, existing or new, or an empty item when the id is empty or
// the user declines. Only the list and the popup change here; the file is written at the next
// Save.
XMLItem CFrameXmlPresets::AddPreset(DG::Item& textItem) {
  const std::string id = textItem.GetText().substr(0, kIdMax);
  if (id.empty()) {
    kl::MsgBox(kl::kMsgBoxIconError, services_.Str(kStrEnterId).c_str(), nullptr);
    return XMLItem();
  }
  XMLItem existing = FindPreset(id.c_str());
  if (!existing.IsEmpty()) {
    if (kl::MsgBox(kOkCancel, services_.Format(kStrExists, id.c_str()).c_str(), nullptr) != kAnswerOk)
      return XMLItem();
    // SetAttr takes the value first and the name last. The id is written again because the match
    // ignores case: confirming OAK for Oak takes over the new spelling.
    existing.SetAttr(id.c_str(), nullptr, "id");
    Sort();
    FillPopup();
    return existing;
  }
  // Built through the document model, so any id keeps its characters.
  XMLItem preset = XMLItem::CreateRoot("preset");
  preset.AddAttr("id", id.c_str());
  presets_.push_back(preset);
  Sort();
  FillPopup();
  return preset;
}

void CFrameXmlPresets::RemovePreset(DG::Item& textItem) {
  const std::string id = textItem.GetText();
  int index = -1;
  if (FindPreset(id.c_str(), &index).IsEmpty()) {
    kl::MsgBox(kl::kMsgBoxIconInfo, services_.Format(kStrNotFound, id.c_str()).c_str(), nullptr);
    return;
  }
  if (kl::MsgBox(kOkCancel, services_.Format(kStrRemove, id.c_str()).c_str(), nullptr) != kAnswerOk) return;
  // Erasing keeps the remaining order, so no Sort is needed, but the lines behind the removed
  // preset move up and the popup must be refilled.
  presets_.erase(presets_.begin() + index);
  FillPopup();
  Save();
}

void CFrameXmlPresets::Message(DG::Item* messageItem, const std::string& text) {
  if (messageItem != nullptr)
    messageItem->SetText(text);
  else
    kl::MsgBox(kl::kMsgBoxIconError, text.c_str(), nullptr);
}

XMLItem CFrameXmlPresets::OnPopup(DG::Item& textItem, DG::Item* messageItem) {
  const Int32 value = popup_ != nullptr ? popup_->GetValue() : 1;
  if (value <= 1) return XMLItem();
  // popup_ is not null here, since without a popup the value is 1 and the method has already
  // returned.
  popup_->SetValue(1);
  const Int32 n = static_cast<Int32>(presets_.size());
  if (value <= n + 1) {
    const XMLItem& preset = presets_[static_cast<std::size_t>(value - 2)];
    textItem.SetText(IdOf(preset));
    return preset;
  }
  switch (value - n - 1) {
    case kLoadReplacing: Import(true, messageItem); break;
    case kAddFromFile: Import(false, messageItem); break;
    case kSaveAs: {
      char path[kPathMax] = "";
      if (FileDialog(true, path, sizeof path, services_.Str(kStrSaveAs).c_str(),
                     services_.Str(kStrFilter).c_str(), "xml", true) &&
          !SaveAs(path))
        Message(messageItem, services_.Format(kStrWriteFailed, path));
      break;
    }
    default: break;  // the separator
  }
  return XMLItem();
}

void CFrameXmlPresets::Import(bool replaceAll, DG::Item* messageItem) {
  char path[kPathMax] = "";
  if (!FileDialog(false, path, sizeof path, services_.Str(kStrOpenFile).c_str(),
                  services_.Str(kStrFilter).c_str(), "xml", true))
    return;
  // The trial run fills its own vector, so presets_ stays as it is until the user has confirmed
  // the counts. With replaceAll it starts empty and every preset of the file counts as added.
  std::vector<XMLItem> preview;
  if (!replaceAll)
    for (const XMLItem& p : presets_) preview.push_back(p);
  int added = 0, replaced = 0;
  if (!LoadFile(path, added, replaced, preview, !replaceAll) || added + replaced == 0) {
    Message(messageItem, services_.Format(kStrOpenFailed, path));
    return;
  }
  const std::string question = services_.Format(kStrImport, path, added, replaced, 0);
  if (kl::MsgBox(kOkCancel, question.c_str(), nullptr) != kAnswerOk) return;
  // "Load replacing all presets..." replaces them, as its name and preview say.
  if (replaceAll) presets_.clear();
  LoadFile(path, added, replaced, presets_, !replaceAll);
  // Sorting comes first so that the file and the popup get the same order.
  Sort();
  Save();
  FillPopup();
}

bool CFrameXmlPresets::Save() const {
  if (loadFailed_) return false;
  return SaveAs(path_);
}

// The text goes to a temporary file beside the target, which is then renamed over it, so a failed
// write leaves an existing file intact. After a failed load only path_ is refused; the list can
// still be saved elsewhere.
bool CFrameXmlPresets::SaveAs(const std::string& path) const {
  if (path.empty() || (loadFailed_ && path == path_)) return false;
  std::string text = "<" + rootTag_ + ">\n";
  for (const XMLItem& p : presets_) {
    char* xml = XMLItem::ToText(p, true);
    if (xml != nullptr) text += xml;
    std::free(xml);
    text += "\n";
  }
  text += "</" + rootTag_ + ">\n";
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  std::FILE* f = std::fopen(temp.c_str(), "w");
  if (f == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered output may fail only on closing, so this result counts too. It is taken separately so
  // that the file is closed even after a short write.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}
