// CFrameXmlPresets: a dialog's named presets, kept as "preset" elements in a small
// XML file of the user settings folder, offered in an icon popup with add, remove,
// import and save-as.
//
// Guarantees:
//   - presets are free-standing elements sorted by "id" (compared as the host
//     compares texts, case ignored); an id is stored as given, whatever its characters;
//   - a preset file that exists but cannot be read is never written over: the user is
//     told once, and every later save of that file is refused;
//   - files are written beside their target and renamed over it.
#pragma once
#include <string>
#include <vector>

#include "SpXml/XMLItem.hpp"

class CFrameServices;
namespace DG {
class Item;
}
namespace UC {
class UC257;
}

class CFrameXmlPresets {
 public:
  // Popup values (1-based) after the presets.
  enum Command { kSeparator = 1, kLoadReplacing = 2, kAddFromFile = 3, kSaveAs = 4 };

  // The services give the user settings folder and the texts.
  explicit CFrameXmlPresets(const CFrameServices& services) : services_(services) {}

  void Open(const char* fileName, const char* rootTag, UC::UC257* popup);
  XMLItem FindPreset(const char* id, int* index = nullptr) const;
  // The preset of the text item's id, new or (after the user agrees) existing, for
  // the caller to fill and save; empty when the id is empty or the user declined.
  XMLItem AddPreset(DG::Item& textItem);
  void RemovePreset(DG::Item& textItem);
  // The chosen preset (its id into the text item), or empty; runs the commands.
  XMLItem OnPopup(DG::Item& textItem, DG::Item* messageItem);
  // Writes the preset file to its own path; false when it cannot be written.
  bool Save() const;
  bool SaveAs(const std::string& path) const;

  const std::vector<XMLItem>& Presets() const { return presets_; }
  const std::string& Path() const { return path_; }
  bool LoadFailed() const { return loadFailed_; }
  // The popup's item texts as last filled.
  const std::vector<std::string>& PopupTexts() const { return popupTexts_; }

 private:
  // Reads presets of path into target (replacing those of replaceTarget by id);
  // false when the file cannot be read or parsed.
  static bool LoadFile(const std::string& path, int& added, int& replaced, std::vector<XMLItem>& target,
                       bool replaceById);
  void Sort();
  void FillPopup();
  void Import(bool replaceAll, DG::Item* messageItem);
  static void Message(DG::Item* messageItem, const std::string& text);

  const CFrameServices& services_;
  std::string path_;
  std::string rootTag_;
  std::vector<XMLItem> presets_;
  UC::UC257* popup_ = nullptr;
  std::vector<std::string> popupTexts_;
  bool loadFailed_ = false;
};
