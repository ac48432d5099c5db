// The projection page's operations: the items to project taken from the selection,
// "Create projection" (with or without a dimension line), "Attach plank", "Attach
// only proj" and "Detach plank", and the sorting of the selection they share.
//
// Guarantees:
//   - every operation that changes the model is one undoable command, all of it or
//     nothing: what it throws, and a close that cannot write everything, fail the
//     host's step and come out after it;
//   - "Create projection" projects the items into each drawing the selected
//     projections stand in, one group of fills per drawing; only the first drawing
//     gets the dimension line; an item the view plane misses is counted, never
//     drawn; a cut the host cannot make fails the whole command;
//   - "Attach plank" with nothing to attach answers "nothing done" and changes
//     nothing: an element's source elements are replaced only by the walls, slabs
//     and roofs the user listed as items, never by an empty set;
//   - "Detach plank" takes the planks out of their elements (relations both ways,
//     the copies in the element's drawings), the planks themselves stay.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Core/Services.hpp"
#include "ElementTools/ElemProjSettings.hpp"
#include "ElementTools/ProjDimPrefsDlg.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"
#include "Plank/CmdContext.hpp"
#include "SpXml/XMLItem.hpp"

class CklgeoPoly;
class IFramePlankHandler;

// The selection sorted for the projection page: element layers, plain planks and
// boards, projection copies and their masters.
class CFrameAttachElemSources : public kl::CElemListHolderNoDup {
 public:
  // The planks are opened in the command's scope.
  explicit CFrameAttachElemSources(const CFrameCmdContext& ctx) : ctx_(ctx) {}
  bool Filter(const HostElementRecord& element, GSErrCode& error) override;

  kl::GuidSet layers;       // element layer objects, or owners of planks (owner mode)
  kl::GuidSet plain;        // planks and boards that are not projection copies
  kl::GuidSet projections;  // projection copies (relation 2000)
  kl::GuidSet masters;      // their masters
  bool hasPlain = false, hasProjection = false, hasLayer = false;
  bool acceptOthers = false;  // what elements that are not sorted answer
  bool ownerMode = false;     // planks and boards give their owner layer instead

 private:
  const CFrameCmdContext& ctx_;
};

// The selection as the items to project: a projection copy stands for its master,
// each element once, in selection order. Throws kl::CAcadException when the
// selection cannot be read.
std::vector<API_Guid> CollectProjItems(const CFrameServices& services);

// Whether any item is not a library-part object (then "Attach plank" sets the
// elements' host source elements).
bool HasHostSourceItems(const std::vector<API_Guid>& items);

// The projection dimension dialog on "FEPD": true on OK with the record changed and
// the chosen dimension preset node. Filled by the dialog's library at start; an
// empty entry means the dialog is not available.
using ProjDimDialog = std::function<bool(SFrameProjDimPrefs& record, XMLItem& preset)>;
ProjDimDialog& ProjDimDialogEntry();

enum class EProjRun {
  kDone,            // count: the pieces projected
  kNoItems,         // no items to project: "Nothing done"
  kNoProjection,    // no projection selected: the alert
  kCancelled,       // a dialog or the dimension line's clicks were cancelled
  kNoDialog,        // the projection dimension dialog is not available
};

struct CFrameProjRunResult {
  EProjRun status = EProjRun::kDone;
  int count = 0;    // pieces projected (kDone)
  int missed = 0;   // items the view planes missed
  int groups = 0;   // drawings projected into
  API_Guid dimension{};  // the dimension line made, null for none
};

// "Create projection": the items into the drawings of the selected projections
// (see the head comment). The marquee (when given) limits a dimension line's clip.
CFrameProjRunResult CreateElemProjection(const CFrameServices& services, const std::vector<API_Guid>& items,
                                         const CFrameProjToolSettings& settings, bool withDimLine,
                                         const CklgeoPoly* marquee);

struct CFrameAttachResult {
  bool nothingDone = false;  // nothing to attach or detach: "Nothing done"
  int count = 0;             // element layers worked on
};

// "Attach plank" (attach, mode 0), "Attach only proj" (mode 1), "... with current
// source settings" (mode 2), "Detach plank" (attach false): the selection and the
// page's items.
CFrameAttachResult AttachDetach(const CFrameServices& services, bool attach, int mode,
                                const std::vector<API_Guid>& items);
