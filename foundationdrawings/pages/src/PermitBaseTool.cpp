// The foundation palette's plinth page (PermitBaseTool.hpp).
#include "FoundationPages/PermitBaseTool.hpp"

#include <cstring>
#include <optional>
#include <string>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Core/DialogHelp.hpp"
#include "Core/Program.hpp"
#include "FoundationDrawings/SlabMarking.hpp"
#include "GSRoot/CharConv.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/PolyElemReaders.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlUi/IconList.hpp"
#include "Plank/OpEnv.hpp"
#include "SpText/Tokens.hpp"

namespace {

// Fills the plinth page's controls from the settings file and makes plinth walls and slab markings
// from them. RefreshPage copies the stored block into the controls and ReadBlock copies it back,
// so both must list the seven values in the same order. Edits, selection changes and a picked
// interior area end in UpdatePreview, which takes its texts from GetInfoText. Create passes the
// page itself to the wall and slab makers as their source of label texts. It checks the selection
// first and makes everything inside one environment command.
constexpr const char* kBadSettings = "(Bad settings file)";
constexpr Int32 kTitleBytes = 255;
constexpr double kAddLimit = 999999.0;

// A node without a name matches nothing; the null test has to come first because strcmp must not
// be given a null pointer.
bool NamedExactly(const XMLItem& node, const char* name) {
  const char* own = node.GetName();
  return own != nullptr && std::strcmp(own, name) == 0;
}

// Texts of the settings file (the host's 8-bit code) shown on a page (UTF-8), and back.
std::string ToPage(const std::string& text) { return GS::FromUtf16(GS::ToUtf16(text, CC_Default), CC_UTF8); }
std::string FromPage(const std::string& text) { return GS::FromUtf16(GS::ToUtf16(text, CC_UTF8), CC_Default); }

// Entries go in at index 0 upwards, while the controls' values count from 1, so the callers
// subtract 1 to get back to their own vector.
void FillList(UC::UC257& control, const std::vector<std::string>& entries) {
  kl::CAcadIconListData data(kl::CAcadIconListData::kIconSlot1, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) data.SetItem(Int32(i), entries[i].c_str(), 0, 0);
  data.SetToControl(control);
}

// The comma-separated entries of the text.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  // Empty parts are kept, so that an entry's position still tells its meaning: "a,,b" gives three
  // entries, and a text without a comma gives one.
  for (;;) {
    const std::size_t comma = text.find(',', from);
    parts.push_back(ToPage(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
    if (comma == std::string::npos) return parts;
    from = comma + 1;
  }
}

bool WallOrSlab(const HostElementRecord& e) {
  return e.header.typeID == HostElemType::Wall || e.header.typeID == HostElemType::Slab;
}

}  // namespace

CPermitBaseAddValues& PermitBaseAddValues() { return Program().Get<CPermitBaseAddValues>(); }

CPermitBaseTool::CPermitBaseTool(CPermitToolPalette& palette, DG::TabControl& tab)
    : CPermitWallTool(palette, tab, "base", kPermitPlinthDialog, 0, "sppalfoundplinth"),
      mark1(*this, kMark1),
      mark2(*this, kMark2),
      add1(*this, kAdd1),
      add2(*this, kAdd2),
      preview(*this, kPreview),
      title(*this, kTitle, kTitleBytes),
      titles(*this, kTitles),
      modeTypes(*this, kModeTypes, 1),
      modeForce(*this, kModeForce, 1),
      modeValues(*this, kModeValues, 1),
      forceTypes(*this, kForceTypes),
      exteriorFirst(*this, kExteriorFirst, 2),
      exteriorLast(*this, kExteriorLast, 2),
      exteriorPicked(*this, kExteriorPicked, 2),
      pickInterior(*this, kPickInterior),
      values{{{*this, 30}, {*this, 32}, {*this, 34}, {*this, 36}, {*this, 38}, {*this, 40}, {*this, 42}}},
      valueCaptions{{{*this, 29}, {*this, 31}, {*this, 33}, {*this, 35}, {*this, 37}, {*this, 39}, {*this, 41},
                     {*this, 44}}},
      anchor(*this, kAnchor) {
  add1.SetRange(-kAddLimit, kAddLimit);
  add2.SetRange(-kAddLimit, kAddLimit);
  // Move level, bottom wood distance and plinth distance may be negative.
  for (std::size_t i = 0; i < values.size(); ++i) values[i].SetRange(i == 0 || i == 3 || i == 6 ? -100.0 : 0.0, 100.0);

  CPermitSettings& settings = PermitSettings();
  settings.LoadSettings();
  const XMLItem list = settings.GetNode("base/textlist");
  for (Int32 i = 0, n = list.GetChildCount(); i < n; ++i) {
    const XMLItem item = list.GetChild(i);
    if (!NamedExactly(item, "item") || item.GetTextCount() < 1 || item.GetText(0) == nullptr) continue;
    titles_.push_back(item.GetText(0));
  }
  std::vector<std::string> shown;
  for (const std::string& t : titles_) shown.push_back(ToPage(t));
  // Without titles the list shows the placeholder but titles_ stays empty, so choosing the
  // placeholder fails the range check in ItemEdited and never reaches the title field.
  FillList(titles, shown.empty() ? std::vector<std::string>{kBadSettings} : shown);
  if (!shown.empty()) title.SetText(shown[0]);

  std::vector<std::string> names;
  const XMLItem forces = settings.GetNode("base/forcetypes");
  for (Int32 i = 0, n = forces.GetChildCount(); i < n; ++i) {
    const XMLItem force = forces.GetChild(i);
    if (!NamedExactly(force, "forcetype")) continue;
    const char* name = force.GetChildByName("item").GetAttr("name");
    if (name == nullptr) continue;
    // Node and shown name are added together, after the checks that skip an entry. This keeps list
    // entry n matched to forceNodes_[n - 1], which Create relies on.
    forceNodes_.push_back(force);
    names.push_back(ToPage(name));
  }
  FillList(forceTypes, names.empty() ? std::vector<std::string>{kBadSettings} : names);
  forceTypes.SetValue(1);
  FillList(anchor, SplitCommas(settings.GetStr(PermitText::kAnchors)));

  Observe({&mark1, &mark2, &add1, &add2, &title, &titles, &modeTypes, &modeForce, &modeValues, &forceTypes,
           &exteriorFirst, &exteriorLast, &exteriorPicked, &pickInterior, &anchor});
  for (DG::LengthEdit& v : values) Observe(v);
  // The listener is registered last, once the controls that a selection change reads are filled.
  // The flag records that it was added, so the destructor removes only what was registered.
  if (kl::CAcadElemNotify* notify = kl::CAcadElemNotify::Get()) {
    notify->AddListener(this, 1);
    listening_ = true;
  }
}

// Closing the page stores its choices through ReadBlock, which still works here because the
// controls are destroyed only after this body. An exception is logged and stopped, since one
// leaving a destructor would end the program.
CPermitBaseTool::~CPermitBaseTool() {
  try {
    ReadBlock();
  } catch (const std::exception& e) {
    Services().LogException(e);
  }
  if (listening_)
    if (kl::CAcadElemNotify* notify = kl::CAcadElemNotify::Get()) notify->RemoveListener(this);
}

void CPermitBaseTool::RefreshPage() {
  CPermitWallTool::RefreshPage();
  const CPermitBaseBlock b = PermitReadBaseBlock(PermitSettings());
  (b.exterior == 1 ? exteriorLast : b.exterior == 2 ? exteriorPicked : exteriorFirst).Select();
  const CPermitSetValues& v = b.values;
  const double shown[7] = {v.zoff, v.woodThickness, v.woodHeight, v.woodOff, v.plinthThickness, v.plinthHeight,
                           v.plinthOff};
  for (std::size_t i = 0; i < values.size(); ++i) values[i].SetValue(shown[i]);
  // The block counts the anchor from 0 and the list from 1: a stored 2 shows the third entry, and
  // ReadBlock turns 3 back into 2.
  anchor.SetValue(v.anchor + 1);
  (b.mode == 1 ? modeForce : b.mode == 2 ? modeValues : modeTypes).Select();
  add1.SetValue(PermitBaseAddValues().add1);
  add2.SetValue(PermitBaseAddValues().add2);
  mark1.SetState(b.marking1 != 0);
  mark2.SetState(b.marking2 != 0);
  // This comes last because the preview and the enabled states are worked out from the controls
  // set above, not from the block.
  UpdatePreview(nullptr);
}

CPermitBaseBlock CPermitBaseTool::ReadBlock() {
  // Starting from the stored block keeps whatever the page does not set, including the mode or
  // exterior side if no button of that group is selected.
  CPermitBaseBlock b = PermitReadBaseBlock(PermitSettings());
  b.marking1 = mark1.IsChecked() ? 1 : 0;
  b.marking2 = mark2.IsChecked() ? 1 : 0;
  PermitBaseAddValues() = {add1.GetValue(), add2.GetValue()};
  if (modeTypes.IsSelected()) b.mode = 0;
  if (modeForce.IsSelected()) b.mode = 1;
  if (modeValues.IsSelected()) b.mode = 2;
  CPermitSetValues& v = b.values;
  double* fields[7] = {&v.zoff, &v.woodThickness, &v.woodHeight, &v.woodOff, &v.plinthThickness, &v.plinthHeight,
                       &v.plinthOff};
  for (std::size_t i = 0; i < values.size(); ++i) *fields[i] = values[i].GetValue();
  v.anchor = anchor.GetValue() - 1;
  if (exteriorFirst.IsSelected()) b.exterior = 0;
  if (exteriorLast.IsSelected()) b.exterior = 1;
  if (exteriorPicked.IsSelected()) b.exterior = 2;
  // The block is sanitised before it is written, so the stored block and the one returned to
  // Create are the same.
  PermitSanitiseBaseBlock(b);
  PermitWriteBaseBlock(PermitSettings(), b);
  return b;
}

// Reads the live controls rather than the stored block, so an edit shows in the preview before
// anything is saved. The title goes back to the settings file's code first. The result is 3 when
// there are texts and -1 when there are none.
Int32 CPermitBaseTool::GetInfoText(const HostElementRecord* element, std::vector<std::string>& texts) {
  kl::CAcadStoryInfo stories;
  stories.Load();
  CPermitLevelMarks marks;
  marks.mark1 = mark1.IsChecked();
  marks.add1 = add1.GetValue();
  marks.mark2 = mark2.IsChecked();
  marks.add2 = add2.GetValue();
  marks.title = FromPage(title.GetText());
  texts = PermitLevelTexts(marks, PermitElementLevel(element, stories));
  return texts.empty() ? -1 : 3;
}

void CPermitBaseTool::UpdatePreview(const HostElementRecord* element) {
  // The seven values, their captions and the anchor can be edited only while the typed-values mode
  // is selected.
  const bool given = modeValues.IsSelected();
  for (DG::LengthEdit& v : values) v.SetStatus(given);
  for (DG::LeftText& c : valueCaptions) c.SetStatus(given);
  anchor.SetStatus(given);
  // Declared outside the block below because element may point to it until GetInfoText has run.
  HostElementRecord found{};
  if (element == nullptr || !WallOrSlab(*element)) {
    element = nullptr;
    kl::CElemListHolder selection;
    if (selection.FillFromSelection(0, false, true, true, true) == NoError)
      for (std::size_t i = selection.Count(); i-- > 0;)
        if (selection.GetElem(i, found) == NoError && WallOrSlab(found)) {
          element = &found;
          break;
        }
  }
  std::vector<std::string> texts;
  GetInfoText(element, texts);
  std::string joined;
  for (const std::string& t : texts) joined += (joined.empty() ? "" : "\n") + ToPage(t);
  preview.SetText(joined);
  add1.SetStatus(mark1.IsChecked());
  add2.SetStatus(mark2.IsChecked());
}

void CPermitBaseTool::OnSelectionChanged(const HostElementRecord* element, const HostSelectionChangeRecord*) {
  GuardPanelCall(Services(), "plinth page selection", [&] { UpdatePreview(element); });
}

void CPermitBaseTool::ItemEdited(short id) {
  try {
    if (id == kTitles) {
      const Int32 v = titles.GetValue();
      // The list value counts from 1, so value 1 takes titles_[0]; values outside the titles leave
      // the text field as it is.
      if (v >= 1 && v <= Int32(titles_.size())) title.SetText(ToPage(titles_[std::size_t(v - 1)]));
      title.SetFocus();
    }
    // Choosing a forced type also switches the page to the forced mode; otherwise the choice would
    // have no effect in Create.
    if (id == kForceTypes) modeForce.Select();
    UpdatePreview(nullptr);
  } catch (const std::exception& e) {
    Services().LogException(e);
  }
}

void CPermitBaseTool::DoCommand(Int32 itemId) {
  if (itemId != kPickInterior) {
    CPermitWallTool::DoCommand(itemId);
    return;
  }
  try {
    PickInterior();
  } catch (const std::exception& e) {
    Services().AlertException(e);
  }
}

void CPermitBaseTool::PickInterior() {
  CPermitSettings& settings = PermitSettings();
  // The old area is dropped before the selection is read, so a pick that finds nothing leaves no
  // area behind, and Create then refuses walls whose exterior side depends on it.
  settings.interiorArea.clear();
  kl::CElemListHolder selection;
  PermitFillSelection(selection, 0);
  for (std::size_t i = 0; i < selection.Count(); ++i) {
    HostElementRecord e{};
    if (selection.GetElem(i, e) != NoError) continue;
    CklgeoPoly polygon;
    // Elements that yield no polygon are skipped; the others are merged into one area, and the
    // alert below appears only if none of them gave one.
    if (kl::FromElemMemo(polygon, &e, false, true)) settings.interiorArea.AddMerged(polygon);
  }
  if (settings.interiorArea.empty()) {
    settings.AlertResF(PermitText::kNoInteriorArea);
    return;
  }
  exteriorPicked.Select();
  UpdatePreview(nullptr);
}

void CPermitBaseTool::Create() {
  CPermitSettings& settings = PermitSettings();
  CFrameOpEnv env(Services());
  settings.LoadSettings();
  // This also stores the page's choices, so they are kept even when one of the checks below ends
  // the Create.
  const CPermitBaseBlock block = ReadBlock();
  settings.exteriorMode = block.exterior;
  kl::CElemListHolder selection;
  PermitFillSelection(selection, 0);
  if (selection.Count() == 0) {
    settings.AlertResF(PermitText::kSelectWallsOrSlabs);
    return;
  }
  bool hasWall = false;
  for (std::size_t i = 0; i < selection.Count(); ++i) hasWall = hasWall || selection.GetItem(i)->type == HostElemType::Wall;
  // Nothing is made without the interior area the detection needs; the story stays.
  if (hasWall && block.exterior == 2 && settings.interiorArea.empty()) {
    settings.AlertResF(PermitText::kPickInteriorFirst);
    return;
  }
  CPermitWallLines& lines = WallLines();
  // Cleared so that a run that makes no walls, such as one with slabs only, cannot pick up the
  // story of an earlier Create.
  lines.lastStory.reset();
  std::optional<Int16> story;
  const GSErrCode done = RunEnvCommand(env, false, [&] {
    CFrameCmdContext& ctx = env.Context();
    if (hasWall) {
      const XMLItem node = settings.Root().GetChildByPathX("base");
      // The lookup node follows the mode: the whole "base" section for 0, the chosen forced type
      // for 1. In mode 2 it stays empty and the typed values are passed instead.
      XMLItem lookup;
      if (block.mode == 0) lookup = node;
      if (block.mode == 1) {
        const Int32 entry = forceTypes.GetValue();
        // With the placeholder shown, entry 1 is greater than a count of 0, so this throws rather
        // than reading past the end of the nodes.
        if (entry < 1 || entry > Int32(forceNodes_.size()))
          throw std::out_of_range("Plinth page: no forced type " + std::to_string(entry));
        lookup = forceNodes_[std::size_t(entry - 1)];
      }
      lines.Build(ctx, selection, node, lookup, true, block.mode == 2 ? &block.values : nullptr, true, true);
      lines.CreateAll(ctx, this);
    }
    story = lines.lastStory;
    for (std::size_t i = 0; i < selection.Count(); ++i) {
      HostElementRecord e{};
      selection.GetElemX(i, e);
      if (e.header.typeID != HostElemType::Slab) continue;
      HostElementRecord marker{};
      CreateSlabMarking(ctx, settings, this, e, marker);
      // Slabs come after the walls, so with both selected the story of the last slab marking
      // replaces that of the last wall.
      story = marker.header.floorInd;
    }
  });
  if (done == NoError && story) ShowStory(*story);
}
