// The weight of a selection and what the weight dialog edits: the weight of every
// element layer, plank, board, object and opening of a host selection with its
// centre of gravity (CalcSelectionWeight), the dialog's rows of layer weight
// settings (CFrameLayerWeightItem) and their application to an element's layers,
// and the weight marker placed at a centre of gravity.
//
// Guarantees:
//   - within one result every element is weighed once: an element's layers, planks
//     and boards, a projection copy whose master is selected too, each counted by
//     GUID; an element is opened once per context however many of its layers,
//     planks or boards the selection holds (`elementOpens` counts the opens);
//   - texts from the model (IDs, unit texts, type names) are arguments of the
//     report's formats, never formats themselves;
//   - the report's numbers and the marker's text do not depend on the process
//     locale (CFrameCLocaleScope around the calculation);
//   - nothing here writes the model but CreateWeightMarker, which the caller runs
//     inside its undoable command.
#pragma once
#include <locale.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Elements/ElemWeight.hpp"
#include "GSRoot/Guid.hpp"

class CFrameElem;
class CFrameElemParent;
class CFrameElemParentList;

// Number formatting in the C locale on this thread while the scope lives: the
// weight report's "%.3f" reads "12.500" whatever language the user's system has.
class CFrameCLocaleScope {
 public:
  CFrameCLocaleScope();
  ~CFrameCLocaleScope();
  CFrameCLocaleScope(const CFrameCLocaleScope&) = delete;
  CFrameCLocaleScope& operator=(const CFrameCLocaleScope&) = delete;

 private:
  locale_t previous_;
};

// One row of the weight dialog: a layer kind of the selected elements, or one
// settings record (a layer type, the plain selection's "FEWE").
struct CFrameLayerWeightItem {
  std::string title;      // the text the list shows
  std::string typeId;     // the element type whose definition gives the row's defaults
  std::string layerName;  // "core" marks the core layer
  std::string key;        // what a layer must match to take the row (ApplyWeightRows)
  CFrameElemWeightSettings settings;
  // The fields the user changed: bytes 1, weights 1.0; all zero when nothing changed.
  CFrameElemWeightSettings mask;

  CFrameLayerWeightItem() { ClearMask(); }
  void ClearMask();
  bool Changed() const;
};
// The name the element type editor and the older callers know the row by.
using SFrameElemWeightRow = CFrameLayerWeightItem;

// The row of one layer: title "%s (%s, %d)" (layer type id, layer name, index from
// the master layer), key "%s %s %f %d" (type id, name, "iThickness", that index)
// and the layer's weight settings.
void FillLayerWeightItem(CFrameElem& layer, CFrameLayerWeightItem& item);
// The rows of every layer of the elements, in order, one per key.
std::vector<CFrameLayerWeightItem> CollectLayerWeightItems(CFrameElemParentList& elements);
// Each layer whose key a changed row has takes the row's changed fields into its
// stored weight settings; `counter` goes up per layer that changed. True when one did.
bool ApplyWeightRows(CFrameElemParent& element, const std::vector<CFrameLayerWeightItem>& rows, int& counter);
// The report of "Weight...": the rows' settings put into the matching layers, the
// elements weighed and the report formatted into `out`, the layers' settings put
// back. The elements are not saved.
void LayerWeightsReport(const CFrameCmdContext& ctx, CFrameElemParentList& elements,
                        const std::vector<CFrameLayerWeightItem>& rows, std::string& out);

// What a selection's weight is computed from, and the elements opened for it (kept
// across runs of the same context, so the dialog's report opens each once).
struct SFrameSelectionWeight {
  CFrameElemWeightSettings settings;
  std::vector<API_Guid> selection;
  int elementOpens = 0;  // the elements opened so far

  SFrameSelectionWeight();
  ~SFrameSelectionWeight();
  // The element of a layer GUID, opened once with its related layers; null when it
  // does not open.
  CFrameElemParent* ElementOf(const CFrameCmdContext& ctx, const API_Guid& layer);

 private:
  std::vector<std::unique_ptr<CFrameElemParent>> elements_;
  std::map<GS::Guid, CFrameElemParent*> byLayer_;
};

// Adds the weight of every element layer, plank, board, weighed object and opening
// of the context's selection to the result, inside the command whose context is given.
void CalcSelectionWeight(const CFrameCmdContext& ctx, SFrameSelectionWeight& context, CFrameElemWeight& result);
// The result's report (CFrameElemWeight::FormatReport) appended to `out`, its
// numbers in the C locale.
void FormatWeightReport(const CFrameServices& services, const CFrameElemWeight& result, std::string& out);
// Adds the weight of one door or window by its outline in its wall.
void AddOpeningWeight(const CFrameCmdContext& ctx, SFrameSelectionWeight& context, const HostElementRecord& opening,
                      const std::string& id, const std::string& partId, CFrameElemWeight& result);

// The marker's text: the node's "text" (default "#weightkg# kg") with "#weightkg#"
// replaced by the weight in whole kilograms and "#weightlb#" by it in whole pounds.
std::string FormatWeightText(const XMLItem& markerNode, double kg);
// Places the weight marker of "elem/settings/weightmarker" at the centre with the
// weight, on the outermost environment's story; its GUID. Throws XMLException for a
// missing node ("Path %s is missing.") or "libname" ("XML-Attribute %s missing."),
// kl::CAcadException for a part not loaded (main text 23) and a refused creation
// ("Creating weight marker failed - please check object tool defaults").
API_Guid CreateWeightMarker(const CFrameCmdContext& ctx, const Vec3D& centre, double kg);
