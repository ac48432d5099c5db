// The element commands of the add and edit page, runnable without the palette:
// create an element from the selected walls, slabs and roofs or along a line,
// create planks, update and regenerate, apply one setting to the selected elements,
// swap the viewing direction, outlines to fills and back, give IDs.
//
// A command takes what the page would give it from a CFrameElemCommandSite: the
// settings of new elements, the offset groups chosen for them, the marquee, the
// chosen type, and where its outcome is shown. The site's defaults are those of no
// page at all: the stored "FEAE" record, no offset group, no marquee, the outcome
// kept in Result().
//
// Guarantees:
//   - every command that changes the model is one undoable host command that either
//     completes or leaves the model as it was (RunEnvCommand: a failure part-way
//     rolls the whole step back); its outcome goes to the site's ShowResult;
//   - a command whose sources are missing shows the alert the page shows and changes
//     nothing.
#pragma once
#include <string>

#include "Core/Services.hpp"
#include "Elements/ElemBlocks.hpp"

class CFrameCustomLayerOffsets;
class CklgeoPoly;
namespace DG {
class Item;
}

// The tag and version of the settings of new elements in the main configuration file
// (an element's own settings are its data block's "FRES").
constexpr const char kNewElemSettingsTag[] = "FEAE";
constexpr Int32 kNewElemSettingsVersion = 0;

// The stored "FEAE" record (through the record converter), else the default record;
// a story index outside the project's stories becomes the current story's.
void LoadStoredElemSettings(const CFrameServices& services, CFrameElemSettings& record);
// The record stored as "FEAE".
void StoreElemSettings(const CFrameServices& services, const CFrameElemSettings& record);

// What a command takes from the place that runs it (see the file's comment).
class CFrameElemCommandSite {
 public:
  explicit CFrameElemCommandSite(const CFrameServices& services) : services_(services) {}
  virtual ~CFrameElemCommandSite() = default;

  // The texts, the log and the configuration the commands use.
  const CFrameServices& Services() const { return services_; }

  // The settings of new elements as they stand now, stored as "FEAE" (a command asks
  // again after each point the user gives: the page may have changed meanwhile).
  virtual CFrameElemSettings CurrentSettings();
  // Shows an outcome or a prompt on the result line.
  virtual void ShowResult(const std::string& text) { result_ = text; }
  // The offset group list of edges (openings: of openings) and the popup entry chosen
  // in it for new elements; null when the site has none.
  virtual CFrameCustomLayerOffsets* Offsets(bool openings, int& entry);
  // The marquee that limits the openings' offsets, or null.
  virtual const CklgeoPoly* Marquee() const { return nullptr; }
  // The type chosen for the retype of the selection ("": none).
  virtual std::string ChosenTypeId() const { return {}; }
  // The item "Give IDs..." writes its count into, or null.
  virtual DG::Item* IdsStatus() { return nullptr; }

  // The last text shown by the default ShowResult.
  const std::string& Result() const { return result_; }

 private:
  const CFrameServices& services_;
  std::string result_;
};

namespace elemcmd {

// Regeneration flags of "Create planks" and "Update".
enum RegenFlag : int { kRegenerate = 1, kAllowReposition = 2, kOnlySelectedLayer = 4 };

// "Create": when the selection holds elements, the site's door and window oversizes
// applied to them (ApplyOversizesToSelected); else one element of the chosen type
// from the selected walls, slabs and roofs (a slab or a roof among them: the user
// gives the planks' direction by two points first), its layers selected.
void CreateFromSelection(CFrameElemCommandSite& site);
// When the selection holds elements: the record's door and window oversizes applied
// to them and the elements updated, "Updated %d, no change %d"; else false.
bool ApplyOversizesToSelected(CFrameElemCommandSite& site, const CFrameElemSettings& record);
// "Place with line": one element along a line the user gives, over the walls along it.
void PlaceWithLine(CFrameElemCommandSite& site);
// "Create planks" (kind 2) and "Update" (kind 0) of the selected elements (Update
// with nothing selected: every element of the current floor), flags of RegenFlag.
void RegenerateSelection(CFrameElemCommandSite& site, int kind, int flags);
// One setting of the record (code 0..12) applied to the selected elements as one
// command; codes 10 and 12 run the offsets dialog first.
void ApplyToSelection(CFrameElemCommandSite& site, CFrameElemSettings& record, int code);
// "More settings...": the element settings dialog over the selected element's
// values, stored and applied to the selection (code 8).
void EditMoreSettings(CFrameElemCommandSite& site);
// "Swap": the viewing direction of the selected elements.
void SwapViewingDirection(CFrameElemCommandSite& site);
// "To fill": the selected elements' outlines and boards as fills, selected, the fill
// tool chosen; "Set from fill" takes the edited fills back.
void ElemToFill(CFrameElemCommandSite& site);
void SetFromFill(CFrameElemCommandSite& site);
// "Give IDs...": the renumber dialog over the selected elements (none: all).
void GiveIds(CFrameElemCommandSite& site);

}  // namespace elemcmd
