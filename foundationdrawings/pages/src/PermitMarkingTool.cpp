// The foundation palette's markings page (PermitMarkingTool.hpp).
#include "FoundationPages/PermitMarkingTool.hpp"

#include <cstdlib>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "DG/Geometry.hpp"
#include "FoundationDrawings/DetMarker.hpp"
#include "GSRoot/CharConv.hpp"
#include "KlHost/ElemList.hpp"
#include "KlUi/IconList.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/OpEnv.hpp"
#include "SpText/TextFormat.hpp"

namespace {

// Runs the palette page that places a marking on the plan from a preset the user picks. The
// constructor loads the presets into the type list; SelectPreset then switches on the fields and
// popups the preset uses and fills them, and edits pass through ItemEdited to UpdatePreview, which
// joins the lines of CollectLines. DoCommand leads to AddMarking, which takes those same lines,
// asks for one or two clicks and creates the marking. List values count from 1 while presets_ and
// choiceTexts_ count from 0, so the code converts wherever the two meet.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CPermitMarkingTool::kAdd, '1', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};
constexpr const char* kBadSettings = "(Bad xml-settings file)";
constexpr std::size_t kFieldUnits = 255;  // a data field's characters

// The interactive-input flag for the clicks of a marking, set back on every path.
struct InputScope {
  // The flag is a counter, so nested scopes keep it above zero until the outermost one ends.
  // CPermitToolPalette::SelectPage tests it and keeps its page while it is not zero.
  InputScope() { ++InteractiveInputFlag(); }
  ~InputScope() { --InteractiveInputFlag(); }
};

// The part of the comma-separated text before (first) or after its first comma.
std::string PartOf(const std::string& text, bool first) {
  // "Edit,Add" gives "Edit" and "Add". Without a comma the whole text is the first part and the
  // second is empty; further commas stay in the second part.
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return first ? text : std::string();
  return first ? text.substr(0, comma) : text.substr(comma + 1);
}

bool SelectedObjects() {
  kl::CElemListHolderNoDup selected;
  selected.FillFromSelection(HostElemType::Object, false, true, true, true);
  return selected.Count() > 0;
}

// A click: false when the user cancelled.
bool GetPoint(const std::string& prompt, API_Coord& at) {
  HostGetPointRecord point{};
  // The prompt passes through "%s", so a percent sign in the settings' text is not taken for a
  // format.
  StrPrintf(point.prompt, sizeof point.prompt, "%s", prompt.c_str());
  // After a cancelled click the caller's point keeps its old value.
  if (HostInteraction_GetPoint(&point) != NoError) return false;
  at = {point.pos.x, point.pos.y};
  return true;
}
bool GetLine(const std::string& prompt, const API_Coord& from, API_Coord& to) {
  HostGetLineRecord line{};
  StrPrintf(line.prompt, sizeof line.prompt, "%s", prompt.c_str());
  line.startCoord = {from.x, from.y, 0.0};
  if (HostInteraction_GetLine(&line) != NoError) return false;
  to = {line.pos.x, line.pos.y};
  return true;
}

}  // namespace

// The list is filled here but nothing is chosen yet: the palette calls RefreshPage after
// construction, and that makes the first choice.
CPermitMarkingTool::CPermitMarkingTool(CPermitToolPalette& palette, DG::TabControl& tab)
    : CPermitToolChild(palette, tab, kPermitMarkingsDialog, kKeys),
      add(*this, kAdd),
      typeList(*this, kTypeList),
      fields{{{*this, kField1, Int32(kFieldUnits)}, {*this, kField2, Int32(kFieldUnits)},
              {*this, kField3, Int32(kFieldUnits)}}},
      choices{{{*this, kChoice1}, {*this, kChoice2}, {*this, kChoice3}}},
      preview(*this, kPreview) {
  Observe({&add, &typeList, &fields[0], &fields[1], &fields[2], &choices[0], &choices[1], &choices[2]});
  if (kl::CAcadElemNotify* notify = kl::CAcadElemNotify::Get()) {
    notify->AddListener(this, 1);
    // Remembers that the registration took place, so the destructor withdraws nothing that was not
    // added.
    listening_ = true;
  }
  CPermitSettings& settings = PermitSettings();
  settings.LoadSettings();
  presets_ = PermitMarkingPresets(settings);
  kl::CAcadIconListData data(kl::CAcadIconListData::kIconSlot1, 0);
  // Without presets the notice is the one row of the list. Choosing it does no harm to the range
  // tests below, since an empty presets_ makes them refuse whatever value the list has.
  if (presets_.empty()) data.SetItem(0, kBadSettings, 0, 0);
  for (std::size_t i = 0; i < presets_.size(); ++i)
    data.SetItem(Int32(i), PermitPresetName(presets_[i]).c_str(), 0, 0);
  data.SetToControl(typeList);
}

// Without the removal the notifier would keep a pointer to a destroyed page.
CPermitMarkingTool::~CPermitMarkingTool() {
  if (listening_)
    if (kl::CAcadElemNotify* notify = kl::CAcadElemNotify::Get()) notify->RemoveListener(this);
}

void CPermitMarkingTool::ShowPageHelp() { ShowToolHelp("sppalfoundmark"); }

void CPermitMarkingTool::RefreshPage() {
  try {
    if (!UpdateAddButton()) SelectPreset(0);
  } catch (const std::exception& e) {
    Services().LogException(e, "Initilizing marker tool failed");
  }
}

void CPermitMarkingTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  GuardPanelCall(Services(), "markings page selection", [&] { UpdateAddButton(); });
}

// The label text holds two captions parted by a comma. The first is shown while objects are
// selected, with the button off, and the second while none are, with the button on.
bool CPermitMarkingTool::UpdateAddButton() {
  const std::string labels = PermitSettings().GetStr(PermitText::kAddLabels);
  const bool selected = SelectedObjects();
  add.SetText(PartOf(labels, selected));
  add.SetStatus(!selected);
  return selected;
}

// The index counts from 0. One out of range, such as the -1 that ItemEdited passes for a list
// value of 0, falls back to the first preset.
void CPermitMarkingTool::SelectPreset(int index) {
  if (presets_.empty()) {
    for (int t = 0; t < 3; ++t) {
      fields[std::size_t(t)].Disable();
      choices[std::size_t(t)].Disable();
    }
    return;
  }
  if (index < 0 || index >= int(presets_.size())) index = 0;
  typeList.SetValue(index + 1);
  const XMLItem& preset = presets_[std::size_t(index)];
  for (int t = 1; t <= 3; ++t) {
    DG::TextEdit& field = fields[std::size_t(t - 1)];
    UC::UC257& popup = choices[std::size_t(t - 1)];
    std::vector<std::string>& texts = choiceTexts_[std::size_t(t - 1)];
    const bool used = PermitFieldUsed(preset, t);
    field.SetStatus(used);
    popup.SetStatus(used);
    // Cleared for an unused field too, so that TakeChoice finds no text left from the preset shown
    // before.
    texts.clear();
    if (used) texts = PermitFieldChoices(preset, t);
    // A used field without choices keeps its text and stays open for typing; just its popup is
    // switched off.
    if (texts.empty()) {
      popup.Disable();
      continue;
    }
    // The choice is held in the default code page and the field takes UTF-8, so the text goes by
    // way of UTF-16.
    field.SetText(GS::FromUtf16(GS::ToUtf16(texts[0], CC_Default), CC_UTF8));
    kl::CAcadIconListData data(kl::CAcadIconListData::kIconSlot1, 0);
    for (std::size_t i = 0; i < texts.size(); ++i) data.SetItem(Int32(i), texts[i].c_str(), 0, 0);
    data.SetToControl(popup);
    popup.Enable();
  }
  UpdatePreview();
}

// Here t counts from 1 to 3. A popup value of 0, or one past the preset's texts, leaves the field
// as it is.
void CPermitMarkingTool::TakeChoice(int t) {
  const std::vector<std::string>& texts = choiceTexts_[std::size_t(t - 1)];
  const Int32 v = choices[std::size_t(t - 1)].GetValue();
  if (v < 1 || v > Int32(texts.size())) return;
  DG::TextEdit& field = fields[std::size_t(t - 1)];
  field.SetText(GS::FromUtf16(GS::ToUtf16(texts[std::size_t(v - 1)], CC_Default), CC_UTF8));
  field.SetFocus();
  UpdatePreview();
}

// The preview and AddMarking both take their lines from here, so what is shown agrees with what is
// created.
std::vector<std::u16string> CPermitMarkingTool::CollectLines() const {
  const Int32 v = typeList.GetValue();
  if (v < 1 || v > Int32(presets_.size())) return {};
  CPermitFields texts;
  for (std::size_t t = 0; t < 3; ++t)
    texts[t] = PermitCutUnits(GS::ToUtf16(fields[t].GetText(), CC_UTF8), kFieldUnits);
  return PermitCollectLines(presets_[std::size_t(v - 1)], texts);
}

void CPermitMarkingTool::UpdatePreview() {
  std::u16string joined;
  // The line break is added once joined holds text, so empty lines at the start vanish: an empty
  // line, "A" and "B" come out as two lines.
  for (const std::u16string& line : CollectLines()) joined += (joined.empty() ? u"" : u"\n") + line;
  preview.SetText(GS::FromUtf16(joined, CC_UTF8));
}

void CPermitMarkingTool::ItemEdited(short id) {
  try {
    if (id == kField1 || id == kField2 || id == kField3) UpdatePreview();
    if (id == kTypeList) SelectPreset(typeList.GetValue() - 1);
    // Counts on the three popup ids being consecutive: kChoice1 gives t = 1 and kChoice1 + 2 gives
    // t = 3.
    if (id >= kChoice1 && id <= kChoice3) TakeChoice(id - kChoice1 + 1);
  } catch (const std::exception& e) {
    Services().LogException(e);
  }
}

void CPermitMarkingTool::DoCommand(Int32 itemId) {
  if (itemId != kAdd) return;
  // Off while AddMarking waits for clicks, so a second press cannot start another marking inside
  // it.
  add.Disable();
  try {
    AddMarking();
  } catch (const std::exception& e) {
    Services().AlertException(e);
  }
  add.Enable();
}

void CPermitMarkingTool::AddMarking() {
  const Int32 v = typeList.GetValue();
  if (v < 1 || v > Int32(presets_.size())) return;
  if (SelectedObjects()) {
    kl::InfoBox("%s", PermitSettings().GetStr(PermitText::kEditingNotSupported).c_str());
    return;
  }
  // The preset and its lines are copied before the clicks, so edits made on the page meanwhile do
  // not change the marking under way.
  const XMLItem preset = presets_[std::size_t(v - 1)];
  const std::vector<std::u16string> lines = CollectLines();
  // Text that is no number gives 0, which has to pass IsSupported like the other types.
  const int type = std::atoi(preset.GetAttrStrX("type"));
  if (!PermitMarking::IsSupported(type)) {
    kl::InfoBox("%s", PermitSettings().GetStr(PermitText::kTypeNotSupported).c_str());
    return;
  }
  CPermitSettings& settings = PermitSettings();
  API_Coord p1{}, p2{};
  {
    // Both scopes end with this block, also through the returns of a cancelled click, so they are
    // undone before the marking is created.
    InputScope input;
    CFramePaletteInputScope inactive(*GetToolPalette());
    if (PermitMarking::NeedsLine(type)) {
      if (!GetPoint(settings.GetStr(PermitText::kClickBegin), p1)) return;
      if (!GetLine(settings.GetStr(PermitText::kClickEnd), p1, p2)) return;
    } else {
      if (!GetPoint(settings.GetStr(PermitText::kClickMiddle), p1)) return;
      p2 = p1;
    }
  }
  CFrameOpEnv env(Services());
  RunEnvCommand(env, false, [&] { CreateMarking(env.Context(), settings, preset, lines, p1, p2); });
}
