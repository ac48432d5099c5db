// Parking the floor-plan view and the selection while a batch of changes runs.
//
// Each part (zoom, selection) is a nesting counter: only the outermost Save parks
// or saves and only the matching outermost Restore puts back. The zoom is put
// back only when the view still shows the parking box (the user did not move it);
// the selection only when nothing is selected at the end (the batch did not
// select something of its own). A Restore without a Save does nothing.
#pragma once
#include <set>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

class CAcadViewSaver {
 public:
  // The box the view is parked on, far from any model.
  static constexpr API_Box kParkingBox{-100000.0, -100000.0, -99999.0, -99999.0};
  // The view counts as unmoved while every side is this close to the parking box.
  static constexpr double kUnmovedTolerance = 0.1;

  CAcadViewSaver() = default;
  ~CAcadViewSaver();
  CAcadViewSaver(const CAcadViewSaver&) = delete;
  CAcadViewSaver& operator=(const CAcadViewSaver&) = delete;

  void Save(bool zoom, bool selection);
  void Restore(bool zoom, bool selection);

  Int32 ZoomCount() const { return zoomCount_; }
  Int32 SelectionCount() const { return selectionCount_; }

 private:
  void ForgetSelection();
  bool ViewUnmoved() const;

  API_Box savedZoom_{};
  API_Box parkingZoom_{};
  bool parked_ = false;  // the saved zoom was read and the view parked
  Int32 zoomCount_ = 0;
  HostSelectionInfo savedSelection_{};
  std::set<GS::Guid> savedElements_;
  Int32 selectionCount_ = 0;
};


}  // namespace kl
