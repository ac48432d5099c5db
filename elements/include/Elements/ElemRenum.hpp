// Element renumbering: a layer's planks and an element's boards numbered from the
// element's own ID ("%s-001" with W12 gives W12-001, W12-002 ...; "%s#01" gives
// W12#01 ...), and whole elements numbered as one item each.
//
// Guarantees:
//   - the ID formats are texts around their single "%s": the start ID is their
//     concatenation with the element ID, never a printf format;
//   - the order is a strict weak order on keys quantised to their tolerances and the
//     run's own order as last tie: one model always gets the same IDs, its planks
//     listed in any order; forced plates order by rank, place and their place in
//     the plank list;
//   - a start ID the parser refuses throws before any ID is written;
//   - texts a renumbering script puts before and after a plank's number are cut to
//     kRenumScriptTextMax bytes on a character boundary; a failing script only
//     loses its texts, after one log line.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/RenumElems.hpp"
#include "Elements/Elem.hpp"

class CFrameElemParent;
class CFrameServices;
class CFrameElemLua;

// Texts a renumbering script gives a plank are kept to this many bytes.
constexpr std::size_t kRenumScriptTextMax = 15;
// Groups whose lowest x (or y) lie closer than this in the layer's plane count as
// level in that direction (metres).
constexpr double kRenumPlankPosTolerance = 1e-5;

// Whether the group name is one of the forced plates: "top_force", "2ndtop_force",
// "bottom_force" or "2ndbottom_force", exactly.
bool IsForcePlank(const std::string& group);
// Where a plank of the group is numbered with the forced plates kept apart
// ("topbotunid"): the other planks first (0), then the bottom plates, the top
// plates last.
constexpr int kForceRankBottom = 1;
constexpr int kForceRankTop = 2;
int ForcePlankRank(const std::string& group);

// The start ID of a format around its single "%s" ("%%" a percent sign) with the
// element ID put in; a format without "%s" is taken as it is.
std::string ComposeStartId(const char* format, const std::string& elemId);

// The renumbering run over one layer's planks.
class CFrameRenumElemPlanks : public CFrameRenumElems {
 public:
  explicit CFrameRenumElemPlanks(CFrameElem& layer);
  ~CFrameRenumElemPlanks() override;

  // With the forced plates kept apart: a forced plate after any other plank, the
  // bottom plates before the top plates, and never alike another; else the run's
  // own comparison.
  int Compare(IFrameRenumElem& a, IFrameRenumElem& b) override;
  // With the forced plates kept apart, their rank first: a forced plate's place
  // in the list stands for the rest (it is never alike another).
  bool ReadCompareBytes(SItem& item, std::string& bytes, bool& pure) override;
  // Sort mode "yx" (2) or "xy" (1): groups by their lowest y then x (or x then y)
  // in the layer's plane; "globxyz" (0) keeps the run's order. With the forced
  // plates kept apart they come last, the bottom plates first and the top plates
  // last, each rank by its places (the run's order with "globxyz"), then its list
  // order.
  void PrepareIds(std::vector<SItem*>& heads) override;
  // The plank's own data, then the renumbering script's texts before and after.
  void GetRenumData(SItem& item, Int32 flags) override;
  // The renumbering script may change any plank while an item's data is read.
  bool ReadsItemsAlone() const override { return script_ == nullptr; }

  // Runs the layer's "renumscript" (the type node's layers/layer/renumscript) in a
  // script host of the layer; a failure logs "renumscript skipped" and leaves the
  // run without a script. True when the script is ready.
  bool RunScript();
  bool ScriptRunning() const { return script_ != nullptr; }

  int sortMode = 2;
  bool topBottomUnid = false;

 private:
  // The plank record of an item; null when it is not one of the layer's planks.
  const CFrameElemPlanks::CPlank* Record(IFrameRenumElem& item) const;
  std::size_t IndexOf(IFrameRenumElem& item) const;

  CFrameElem& layer_;
  std::unordered_map<const IFrameRenumElem*, std::size_t> index_;  // lookup only, never walked
  std::unique_ptr<CFrameElemLua> script_;
};

// Renumbers the planks of a layer (its plank list opened): nothing when the
// layer's "iManualPlankId" is not 0; otherwise its "renumscript", then every plank
// whose relation is not flagged (bit 0 of its second byte) and that is not being
// deleted, from the plank ID format with the layer's ID; with keepRelated 0 the
// planks' projection copies follow. True when an ID changed. Throws
// kl::CAcadException APIERR_GENERAL "CFrameElemPlanks::Save(): %s" for a start ID
// the parser refuses.
bool RenumberLayerPlanks(CFrameElem& layer, int keepRelated);
// Renumbers the boards of every layer of the element that has boards and whose
// settings do not keep board IDs by hand, from the board ID format with the
// master's ID. Throws "CFrameElemParent::RenumBoards(): %s" for a refused start ID.
bool RenumberElementBoards(CFrameElemParent& element);
// Gives whole elements IDs from the start ID in one run (each element one item,
// never alike another, its first layer's ID written to every layer); the number of
// IDs given. False with the parser's message in error for a refused start ID.
bool RenumberWholeElements(const CFrameCmdContext& ctx, std::vector<CFrameElemParent*>& elements, const char* startId,
                           Int32 flags, std::string& error);
// Lends the element layers' IDs to the renumbering engine (RenumHooks().layerId).
void InstallElemRenumbering(const CFrameServices& services);
