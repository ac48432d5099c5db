// Materials: the materials data file "SparvikBlocks.xml" with the user's change file
// merged over it, held by the settings object from start to release.
//
// Guarantees:
//   - a failed load keeps the materials of the previous one in use;
//   - materials are counted references: a holder keeps its material across reloads;
//   - the first of two materials whose ids differ only in case is the one found;
//     the second is logged as a duplicate;
//   - the observer script is the installation's own program data and runs with Lua's
//     standard libraries; a broken one is logged with its file, never swallowed.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Core/XmlBase.hpp"

namespace DG {
class PopUp;
}

class CLuaHandler;
class CFrameElemBase;
class CFramePlankHandlerPlank;

constexpr const char* kBlocksFileName = "SparvikBlocks.xml";

struct CFrameMaterial {
  enum Kind { kKindOther = 0, kKindLog = 1, kKindColumn = 2 };
  enum Shape { kShapeRect = 1, kShapePlane = 2, kShapeRound = 3 };

  // Reads a "material" element; a missing id, shape, thickness or height throws
  // XMLException "XML-Attribute %s missing.".
  explicit CFrameMaterial(const XMLItem& node);
  // One material's record for a script: id, name, shape, thickness, height, m3factor.
  void PushToLua(CLuaHandler& lua) const;
  // Writes the material into the plank: id, shape, sizes, lengths and profiles;
  // parameters the plank's library part lacks are skipped. The plank model does
  // it (PlankSteps().applyMaterial); without it this throws std::logic_error.
  void ApplyToPlank(CFramePlankHandlerPlank& plank) const;

  XMLItem node;
  std::string id;    // at most 31 characters
  std::string name;  // at most 127 characters; the id when absent
  int kind = kKindLog;
  int shape = kShapeRect;
  double thickness = 0, height = 0, overlap = 0, maxLength = 0, volumeFactor = 0, fixedLength = 0;
  bool inList = true;
};
using CFrameMaterialRef = std::shared_ptr<const CFrameMaterial>;

class CFrameBlocksXml : public CFrameXmlBase {
 public:
  explicit CFrameBlocksXml(const CFrameServices& services);
  ~CFrameBlocksXml();

  void Load(bool logErrors);
  // Reloads when the file was loaded and changed on disk; true when it was.
  bool ReloadIfChanged(bool logErrors = true);
  CFrameMaterialRef FindMaterial(const char* id) const;
  // The popup's item texts ("name (id)" or the id) and the selected item (0-based).
  std::vector<std::string> MaterialPopupItems(const char* selectedId, int* selected) const;
  // The popup filled with those items, the selected id's item selected (else the first).
  void FillMaterialPopup(DG::PopUp& popup, const char* selectedId) const;
  // The table "gtblFrameMat": as the global of that name, or left on the stack.
  void PushMaterialsToLua(CLuaHandler& lua, bool publish) const;
  // A setting below "settings": the material's own (matId given, source 2), else the
  // file's (source 1), else empty (source 0; with required, XMLException
  // "XML-setting %s is missing").
  XMLItem GetSetting(const char* path, bool required, const char* matId, int* source) const;

  const std::vector<CFrameMaterialRef>& Materials() const { return materials_; }
  const std::vector<CFrameMaterialRef>& ListMaterials() const { return listMaterials_; }
  CLuaHandler* Observer() const { return observer_.get(); }
  // The observer's "OnPostClean" for an element about to be saved (reason 1 new,
  // 2 existing): its answer, 0 when there is no observer, for projection copies,
  // outside an environment and while the observer runs. A failing call answers 0
  // and is logged once per environment. The plank model makes the call
  // (PlankSteps().callObserver, through RunObserver); without it this throws
  // std::logic_error.
  int CallObserver(CFrameElemBase& element, int reason);
  // Whether an observer is loaded and not running now.
  bool ObserverIdle() const { return observer_ != nullptr && !observerRunning_; }
  // Runs the observer's "OnPostClean" (signature "si>i") for the plank reference
  // and reason, the observer marked running meanwhile: true with its answer, false
  // with the script's error text (also when there is no idle observer).
  bool RunObserver(const char* plankRef, int reason, Int32& answer, std::string& error);

 private:
  void LoadObserver();
  bool observerRunning_ = false;

  std::vector<CFrameMaterialRef> materials_;
  std::vector<CFrameMaterialRef> listMaterials_;
  std::unique_ptr<CLuaHandler> observer_;
};

CFrameBlocksXml& Blocks();
void ResetBlocksForTest();
