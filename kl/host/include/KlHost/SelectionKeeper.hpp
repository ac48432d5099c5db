// Selecting elements in the host's current window after checking their layers
// and stories, zooming the floor plan to them and showing them in 3D.
//
// A CAcadElemSelect is built on the stack, filled, checked and used once. Its
// element list holds each element at most once (by GUID), in the order added;
// the checks may shorten it (elements on hidden layers when the user answers No,
// elements off the lowest story when the user answers Yes). Host refusals are
// shown with ShowAcadError; a Cancel in any question ends with false and nothing
// selected.
#pragma once
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"

namespace kl {

class CAcadElemSelect {
 public:
  // Option flags.
  static constexpr Int32 kClearSelection = 0x001;     // empty the selection first (not with kKeepSelection)
  static constexpr Int32 kShowHiddenLayers = 0x002;   // make hidden layers visible without asking
  static constexpr Int32 kAskHiddenLayers = 0x004;    // ask about hidden layers (Yes / No / Cancel)
  static constexpr Int32 kZoom = 0x008;               // floor plan: zoom to the elements when needed
  static constexpr Int32 kKeepSelection = 0x010;      // run the checks, story change and zoom only
  static constexpr Int32 kRebuild3D = 0x020;          // rebuild the 3D window after selecting there
  static constexpr Int32 kLowestStory = 0x040;        // make the lowest story current without asking
  static constexpr Int32 kSilent = 0x100;             // never report layer problems; silent story change

  // Message indices of the selection string list.
  enum Message : Int32 {
    kMsgLayerHidden = 1,
    kMsgMultipleStories = 2,
    kMsgWrongWindow = 3,
    kMsgAskHiddenLayers = 4,
    kMsgContinueAnyway = 5,
    kMsgLayerNotShown = 6,
  };

  // Selection modes of DoSelect.
  enum Mode : Int32 { kFloorPlan = 0, k3DWindow = 1, kOtherWindow = 2 };

  CAcadElemSelect(Int32 messageList, Int32 flags) : flags_(flags), messageList_(messageList) {}
  virtual ~CAcadElemSelect() = default;
  CAcadElemSelect(const CAcadElemSelect&) = delete;
  CAcadElemSelect& operator=(const CAcadElemSelect&) = delete;

  // False when an element with the same GUID is listed already.
  bool AddElem(const HostElementRecord& element);
  // False when the host cannot read the element or it is listed already.
  bool AddElemByGuid(const API_Guid& guid);
  // Checks and selects in the current window; false when the window type cannot
  // be read, a check was cancelled or the host refused.
  bool Select();
  // Shows the listed elements in the 3D window and puts the earlier selection back.
  // False when the current database was neither the floor plan nor type 2, or when
  // it could not be read, switched to the floor plan or switched back, when the
  // earlier selection could not be read or put back whole, or the showing failed.
  bool ShowIn3D();
  bool CheckLayers(Int32 flags);
  bool CheckStories();
  bool DoSelect(Int32 mode);
  // The union of the elements' boxes (read on the floor plan), each extent at least
  // 1; false when no element had one or, with the host's error in `error`, when the
  // floor plan could not be made current or the view before given back.
  bool CalcBounds(API_Box3D& box, GSErrCode* error = nullptr);

  void Clear();
  const std::deque<HostElementRecord>& Elements() const { return elements_; }
  const std::set<Int32>& Stories() const { return stories_; }
  const std::set<Int32>& Layers() const { return layers_; }
  Int32 Flags() const { return flags_; }

 protected:
  // Receives a copy of each element before it is listed.
  virtual void OnAddElem(HostElementRecord) {}
  // 3D box of one element; 0 when the box is valid.
  virtual GSErrCode CalcElemBounds(const HostElementRecord& element, API_Box3D& box);

 private:
  // Message index of the list, formatted with one argument.
  std::string Message(Int32 index) const;
  void RemoveIf(bool (*drop)(const HostElementRecord&, const std::set<Int32>&), const std::set<Int32>& set);
  bool ZoomToElements();

  std::set<Int32> stories_;
  std::set<Int32> layers_;
  // A deque: records are several kilobytes each and a selection can hold a whole
  // row of trusses; growing a vector of them moved every record on each doubling.
  std::deque<HostElementRecord> elements_;
  GuidSet listed_;  // the GUIDs of elements_, so that adding stays linear in a large selection
  Int32 flags_;
  Int32 messageList_;
};

}  // namespace kl
