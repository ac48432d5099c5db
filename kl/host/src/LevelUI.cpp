// Level input with reference levels (see KlHost/LevelUI.hpp).
#include "KlHost/LevelUI.hpp"

#include <stdexcept>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "DG/Edit.hpp"
#include "KlHost/ResStrings.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/IconList.hpp"
#include "UC/UC.hpp"

namespace kl {
namespace {

// Fills a popup with four reference levels, each shown as a name and a formatted height, and turns
// the chosen item back into a reference code or a level. Names and levels are read from the host
// again on each fill or query; what links the popup to the codes is the codes_ table, written
// while filling. The fill therefore has to come before any query by the chosen item, and Init
// keeps to that order. A project event repeats the fill and keeps the choice.
constexpr short kLengthKind = 0;          // FormatUnitValue: a length
constexpr std::size_t kLevelField = 64;   // characters of a formatted level
constexpr std::size_t kNameSize = 256;
constexpr Int32 kRefCount = 4;            // popup items, one per reference code

bool ReadRefLevels(HostPrefs& prefs) {
  prefs = HostPrefs{};
  Int32 kind = HostPrefsKind::RefLevels;
  return HostEnvironment_GetPrefs(&prefs, &kind) == NoError;
}

// At most 63 units go into a zeroed buffer of 64, so UniToAnsi finds a terminator even when the
// source field is filled to its last character.
std::string RefName(const char16_t* name, std::size_t chars) {
  GS::UniChar wide[64] = {};
  for (std::size_t i = 0; i < chars && i < 63; ++i) wide[i] = static_cast<GS::UniChar>(name[i]);
  char text[kNameSize];
  UniToAnsi(text, wide, sizeof text);
  return text;
}

double CurrentStoryLevel() {
  CAcadStoryInfo stories;
  stories.Load();
  return GetStoryTypeX(stories, stories.info.actStory).level;
}

}  // namespace

CAcadLevelUI::~CAcadLevelUI() {
  if (notifier_ != nullptr) notifier_->RemoveListener(this);
}

void CAcadLevelUI::Init(UC::UC257* popup, DG::RealEdit* edit, Int32 refCode, double level, bool relative,
                        CAcadElemNotify* notifier) {
  popup_ = popup;
  edit_ = edit;
  // Only the first notifier is taken, however often Init runs, so the one RemoveListener in the
  // destructor matches the one AddListener here.
  if (notifier != nullptr && notifier_ == nullptr) {
    notifier_ = notifier;
    notifier_->AddListener(this, kNotifyFlags);
  }
  FillRefPopup(refCode);
  // Code 0 asks for the popup's current item, so the popup must be filled by now. A level of 3.5
  // over a reference at 3.0 shows as 0.5.
  if (edit_ != nullptr) edit_->SetValue(relative ? level - GetRefLevel(0) : level);
}

void CAcadLevelUI::FillRefPopup(Int32 refCode) {
  if (popup_ == nullptr) return;
  HostPrefs prefs;
  const bool haveRefs = ReadRefLevels(prefs);
  std::string names[kRefCount];
  double levels[kRefCount] = {};
  char buffer[kNameSize] = "";
  GetRefName(buffer, sizeof buffer, 0);
  names[0] = buffer;
  levels[0] = GetZeroLevel();
  // Without the preferences the two items stay in the list with an empty name and level 0, so the
  // later item keeps its number.
  if (haveRefs) {
    names[1] = RefName(prefs.refLevels.refName1, 32);
    names[2] = RefName(prefs.refLevels.refName2, 32);
    levels[1] = prefs.refLevels.refLevel1;
    levels[2] = prefs.refLevels.refLevel2;
  }
  // Emptied so that the first item's name cannot show up again if the next call writes nothing.
  buffer[0] = '\0';
  GetRefName(buffer, sizeof buffer, 1);
  names[3] = buffer;
  try {
    levels[3] = CurrentStoryLevel();
  } catch (const std::out_of_range&) {
    levels[3] = 0.0;  // no current story record: the item still shows its name
  }

  CAcadIconListData list(CAcadIconListData::kIconSlot1, kRefCount);
  for (Int32 i = 0; i < kRefCount; ++i) {
    char level[kLevelField] = "";
    FormatUnitValue(levels[i], kLengthKind, level, sizeof level, kUnitsWorking);
    const std::string text = names[i] + " (" + level + ")";
    list.SetItem(i, text.c_str(), 0, 0);
    // Popup items count from 1 and the table from 0: item 3 is found at codes_[2], which holds
    // code 3.
    codes_[i] = static_cast<signed char>(i + 1);
  }
  list.SetToControl(*popup_);
  popup_->SetValue(refCode >= 1 && refCode <= kRefCount ? refCode : 1);
}

double CAcadLevelUI::GetRefLevel(Int32 refCode) {
  if (refCode == 0) {
    const Int32 item = popup_ != nullptr ? popup_->GetValue() : 0;
    refCode = codes_[item >= 1 && item <= static_cast<Int32>(kRefCodeCount) ? item - 1 : 0];
  }
  switch (refCode) {
    case kRefLevel1:
    case kRefLevel2: {
      HostPrefs prefs;
      if (!ReadRefLevels(prefs)) return 0.0;
      return refCode == kRefLevel1 ? prefs.refLevels.refLevel1 : prefs.refLevels.refLevel2;
    }
    case kCurrentStory: return CurrentStoryLevel();
    default: return GetZeroLevel();
  }
}

Int32 CAcadLevelUI::GetRefCode() const {
  const Int32 item = popup_ != nullptr ? popup_->GetValue() : 0;
  // A zero entry counts as not filled, and the first entry answers instead, as it does with no
  // popup or no chosen item.
  const bool inTable = item >= 1 && item <= static_cast<Int32>(kRefCodeCount) && codes_[item - 1] != 0;
  return inTable ? codes_[item - 1] : codes_[0];
}

void CAcadLevelUI::OnProjectEvent(Int32, Int32) {
  // The item number can be passed as a code because the fill makes the two equal. The edit's value
  // is left as it is.
  if (popup_ != nullptr) FillRefPopup(popup_->GetValue());
}

}  // namespace kl
