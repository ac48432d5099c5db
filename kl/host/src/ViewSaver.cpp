// The view saver (see KlHost/ViewSaver.hpp). The saved marquee handle is owned
// here and freed exactly once: when the selection is restored or forgotten, or
// when the saver ends.
#include "KlHost/ViewSaver.hpp"

#include <cmath>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/SelectionKeeper.hpp"

namespace kl {
namespace {

// Parks the floor plan's zoom and empties the selection for the length of a batch, then puts both
// back. Save and Restore nest through one counter each, so only the outermost pair touches the
// host: with two Saves the count runs 1, 2, 1, 0 and the second Restore acts. Restoring gives way
// to changes made in between, whether a moved view or a new selection.
GSErrCode ReadZoom(API_Box& box) { return HostDatabase_GetZoom(&box); }
GSErrCode SetZoom(const API_Box& box) { return HostDatabase_SetZoom(&box); }

bool OnFloorPlan() {
  HostDatabaseInfo db{};
  return HostDatabase_GetCurrent(&db) == NoError && db.typeID == HostDatabaseType::FloorPlan;
}

}  // namespace

// Covers a Save left without its Restore: the zoom goes back, but the selection is only released,
// not selected again.
CAcadViewSaver::~CAcadViewSaver() {
  if (zoomCount_ > 0) {
    zoomCount_ = 0;
    if (parked_ && ViewUnmoved()) SetZoom(savedZoom_);
  }
  BMKillHandle(&savedSelection_.marquee);
}

// An unreadable zoom counts as moved, so the callers then leave the view alone.
bool CAcadViewSaver::ViewUnmoved() const {
  API_Box now{};
  if (ReadZoom(now) != NoError) return false;
  return std::fabs(now.xMin - parkingZoom_.xMin) <= kUnmovedTolerance &&
         std::fabs(now.yMin - parkingZoom_.yMin) <= kUnmovedTolerance &&
         std::fabs(now.xMax - parkingZoom_.xMax) <= kUnmovedTolerance &&
         std::fabs(now.yMax - parkingZoom_.yMax) <= kUnmovedTolerance;
}

// The handle must be freed before the record is reset, which overwrites the pointer to it.
void CAcadViewSaver::ForgetSelection() {
  BMKillHandle(&savedSelection_.marquee);
  savedSelection_ = HostSelectionInfo{};
  savedElements_.clear();
}

void CAcadViewSaver::Save(bool zoom, bool selection) {
  if (zoom && ++zoomCount_ == 1) {
    parked_ = false;
    if (OnFloorPlan()) {
      parkingZoom_ = kParkingBox;
      // parked_ turns true only after both calls succeed, so savedZoom_ is never applied unless it
      // was really read.
      if (ReadZoom(savedZoom_) == NoError && SetZoom(parkingZoom_) == NoError) {
        HostDoCommand_Rebuild();
        HostDoCommand_Redraw();
        // Read back from the host because ViewUnmoved compares with this box, not with
        // kParkingBox.
        ReadZoom(parkingZoom_);
        parked_ = true;
      }
    }
  }
  if (selection && ++selectionCount_ == 1) {
    // Drops data still held from an earlier round whose Restore returned early.
    ForgetSelection();
    GSHandle neigs = nullptr;
    HostSelectionGet(&savedSelection_, &neigs, false, true, 0);
    if (savedSelection_.typeID == HostSelType::Elements && neigs != nullptr) {
      const std::size_t n = static_cast<std::size_t>(BMGetHandleSize(neigs)) / sizeof(API_Neig);
      for (std::size_t i = 0; i < n; ++i) savedElements_.insert(GS::Guid(reinterpret_cast<const API_Neig*>(*neigs)[i].guid));
    }
    BMKillHandle(&neigs);
    HostSelectionClear();
    HostSelectionInfo none{};
    ACAPI_Selection_SetMarquee(&none);
  }
}

void CAcadViewSaver::Restore(bool zoom, bool selection) {
  if (zoom && zoomCount_ > 0 && --zoomCount_ == 0) {
    if (parked_ && ViewUnmoved()) SetZoom(savedZoom_);
    parked_ = false;
  }
  // A surplus Restore stops at the zero test, before the decrement, so the count cannot go
  // negative.
  if (!selection || selectionCount_ <= 0 || --selectionCount_ > 0) return;

  HostSelectionInfo now{};
  GSHandle neigs = nullptr;
  const GSErrCode err = HostSelectionGet(&now, &neigs, false, true, 0);
  BMKillHandle(&neigs);
  BMKillHandle(&now.marquee);
  // An empty selection can show up as an error code or as an empty type.
  const bool nothingSelected = err == APIERR_NOSEL || (err == NoError && now.typeID == HostSelType::Empty);
  if (!nothingSelected) return;  // the batch selected something: keep it (and the saved data)

  if (savedSelection_.typeID >= HostSelType::MarqueePoly && savedSelection_.typeID <= HostSelType::MarqueeRotBox) {
    ACAPI_Selection_SetMarquee(&savedSelection_);
  } else {
    HostSelectionInfo none{};
    ACAPI_Selection_SetMarquee(&none);
  }
  if (savedSelection_.typeID == HostSelType::Elements) {
    CAcadElemSelect select(0, CAcadElemSelect::kShowHiddenLayers | CAcadElemSelect::kSilent);
    for (const GS::Guid& guid : savedElements_) select.AddElemByGuid(static_cast<API_Guid>(guid));
    select.Select();
  }
  ForgetSelection();
}

}  // namespace kl
