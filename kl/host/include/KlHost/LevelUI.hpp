// A level edit field bound to a popup of reference levels: project zero, the
// host's two reference levels and the current story. Levels shown relative to
// the chosen reference convert back with GetRefLevel. The object refills its
// popup on project events when it was registered with a notifier, and leaves
// the notifier when it ends.
#pragma once
#include <cstddef>

#include "GSRoot/Definitions.hpp"
#include "KlHost/ElemNotify.hpp"

namespace DG {
class RealEdit;
}
namespace UC {
class UC257;
}

namespace kl {

class CAcadLevelUI : public IAcadElemNotifyEvents {
 public:
  // Reference codes.
  enum RefCode : Int32 { kProjectZero = 1, kRefLevel1 = 2, kRefLevel2 = 3, kCurrentStory = 4 };
  static constexpr Int32 kNotifyFlags = 0x1001;
  static constexpr std::size_t kRefCodeCount = 16;

  CAcadLevelUI() = default;
  virtual ~CAcadLevelUI();
  CAcadLevelUI(const CAcadLevelUI&) = delete;
  CAcadLevelUI& operator=(const CAcadLevelUI&) = delete;

  // Binds the popup and the edit; shows level (minus the chosen reference's level
  // when relative). notifier may be null.
  void Init(UC::UC257* popup, DG::RealEdit* edit, Int32 refCode, double level, bool relative,
            CAcadElemNotify* notifier);
  // The level of a reference (0: the popup's choice). The current story's level
  // throws std::out_of_range when the current story has no record.
  double GetRefLevel(Int32 refCode);
  // The reference code of the popup's choice; a choice outside the table of
  // kRefCodeCount codes, or one without a code, counts as the first.
  Int32 GetRefCode() const;
  // Refills the popup with the reference selected (1 when out of range).
  void FillRefPopup(Int32 refCode);

  void OnProjectEvent(Int32 code, Int32 param) override;

  // The name of reference 0 (project zero) or 1 (current story) into buffer.
  virtual void GetRefName(char* buffer, std::size_t size, Int32 which) = 0;
  virtual double GetZeroLevel() = 0;

 private:
  UC::UC257* popup_ = nullptr;
  DG::RealEdit* edit_ = nullptr;
  signed char codes_[kRefCodeCount] = {};
  CAcadElemNotify* notifier_ = nullptr;
};

}  // namespace kl
