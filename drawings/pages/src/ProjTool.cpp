// The plank palette's page "Create dimension drawings" (DrawingPages/ProjTool.hpp).
#include "DrawingPages/ProjTool.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/DialogHelpers.hpp"
#include "Core/Services.hpp"
#include "Drawings/PlankDrawing.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlUi/IconList.hpp"
#include "Palettes/ToolPalette.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpText/CharCodes.hpp"
#include "Filling.hpp"
#include "SlotModes.hpp"

namespace {

// Runs the page that creates dimension drawings and keeps its storey, layer and row width in a
// configuration block. Loading lays the stored block over defaults from the XML settings, and Save
// then lays the page's controls over the loaded values and stores them. Both an edited control and
// the command follow that order, load and then save, so a control without a usable value keeps the
// earlier setting. The command goes on to read the materials, resolve the layer and run the
// drawings.
constexpr char kTbprTag[] = "TBPR";
constexpr Int32 kTbprVersion = 1;
constexpr std::size_t kLayerNameBytes = 128;
// The storey is a four-byte integer at bytes 128 to 131, right behind the 128-byte layer name; the
// flag byte is at 134 and the row width, a double, begins at 136.
constexpr std::size_t kStoryOffset = 128;
constexpr std::size_t kNewDrawingFlag = 134;
constexpr double kDefaultMaxWidth = 80;
constexpr Int32 kLayerControl = 18;
constexpr Int32 kLastLayerIndex = 10000;
constexpr short kSlotDrawings = 1;  // item 8's entries: this page, the dimensioning tool
constexpr short kSlotDimTool = 2;

constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameProjTool::kDo, '3', DG::Key::Alt, 0, 0}, {0, 0, 0, 0, 0}};

// The layer name cut to the block's field on a character boundary, terminated.
std::string CutName(const std::string& name) {
  // At most 127 bytes are kept, leaving one for the ending zero. If a two-byte character fills
  // bytes 126 and 127 of a longer name, the cut at 127 would split it, so n steps back to 126 and
  // the whole character is dropped.
  std::size_t n = std::min(name.size(), kLayerNameBytes - 1);
  while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return name.substr(0, n);
}

// Gives the layer's index counted from 1, or 0 for an empty or unknown name. The search ends at
// the first index the host cannot name. Host names are converted to UTF-8 before the comparison,
// since the settings hold UTF-8.
Int32 LayerIndexOf(const std::string& name) {
  if (name.empty()) return 0;
  for (Int32 i = 1; i < kLastLayerIndex; ++i) {
    char text[256] = "";
    if (GetLayerName(i, text, sizeof text) != NoError) break;
    if (name == MbsToUtf8(text)) return i;
  }
  return 0;
}

Int16 CurrentStory() {
  kl::CAcadStoryInfo stories;
  stories.Load();
  return stories.info.actStory;
}

}  // namespace

// Returns true when a stored block was used. On false the settings are still complete: layer and
// width from the XML settings, or 80 and no layer without them, and the current storey.
bool LoadProjToolPrefs(const CFrameConfigStore& config, CFrameProjSettings& settings) {
  settings.tbpr.fill(0);
  const XMLItem projections = Blocks().Root().GetChildByPath("settings/misc/projections");
  double width = projections.IsEmpty() ? kDefaultMaxWidth : projections.GetAttrDouble("maxwidth", kDefaultMaxWidth);
  settings.SetMaxRowWidth(width);
  const char* layer = projections.IsEmpty() ? nullptr : projections.GetAttr("layer");
  settings.layerName = CutName(layer != nullptr ? layer : "");
  // CutName leaves at most 127 bytes, so the ending zero from the fill above stays in place.
  std::memcpy(settings.tbpr.data(), settings.layerName.c_str(), settings.layerName.size());
  const Int32 story = CurrentStory();
  std::memcpy(settings.tbpr.data() + kStoryOffset, &story, sizeof story);
  settings.story = Int16(story);
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(kTbprTag, &header, 1);
  if (data == nullptr || header == nullptr || header->length <= 0) return false;
  // Only as many bytes as the block has are replaced, so behind a shorter block the defaults
  // written above remain.
  std::memcpy(settings.tbpr.data(), data, std::min<std::size_t>(std::size_t(header->length), settings.tbpr.size()));
  settings.tbpr[kLayerNameBytes - 1] = 0;  // a stored name is read only as far as the field goes
  // Cleared whatever the block held, so this flag never carries over from a stored state.
  settings.tbpr[kNewDrawingFlag] = 0;
  settings.layerName = reinterpret_cast<const char*>(settings.tbpr.data());
  Int32 stored = 0;
  // Copied byte by byte because the array gives no alignment for an integer; the value is stored
  // with four bytes and narrowed to the storey's two.
  std::memcpy(&stored, settings.tbpr.data() + kStoryOffset, sizeof stored);
  settings.story = Int16(stored);
  return true;
}

void StoreProjToolPrefs(CFrameConfigStore& config, const CFrameProjSettings& settings) {
  // Starting from zeros keeps the bytes between the fields, the flag at 134 among them, at 0 in
  // the stored block.
  std::array<UInt8, CFrameProjSettings::kTbprSize> bytes{};
  const std::string name = CutName(settings.layerName);
  std::memcpy(bytes.data(), name.c_str(), name.size());
  const Int32 story = settings.story;
  std::memcpy(bytes.data() + kStoryOffset, &story, sizeof story);
  const double width = settings.MaxRowWidth();
  std::memcpy(bytes.data() + 136, &width, sizeof width);
  config.SetBlock(kTbprTag, Int32(bytes.size()), kTbprVersion, bytes.data(), 1);
}

CFrameProjTool::CFrameProjTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kProjToolPageRes), kKeys),
      services_(services),
      do_(*this, kDo),
      storyLabel_(*this, kStoryLabel),
      layerLabel_(*this, kLayerLabel),
      widthLabel_(*this, kWidthLabel),
      targets_(*this, kTargets),
      status_(*this, kStatus),
      story_(*this, kStory),
      layer_(*this, kLayer, kLayerControl),
      width_(*this, kWidth),
      mode_(*this, kMode) {
  Observe({&do_, &story_, &layer_, &width_, &mode_});
  width_.SetMin(0.0);
  width_.SetMax(1000.0);
  // The layer control is drawn and run by the host, so it has to be handed over before RefreshPage
  // sets its value.
  HostInteraction_SetUpUserControl(&layer_);
  slotmodes::FillModePopup(mode_, services_.Str(kStrModes), kSlotDrawings);
}

CFrameProjTool::~CFrameProjTool() = default;

void CFrameProjTool::ShowPageHelp() { ShowToolHelp("sppalplankdimdrw"); }

// Returns true even without a buffer to write to. A text longer than the buffer is cut and still
// terminated.
bool CFrameProjTool::GetNoSelectionText(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return true;
  std::snprintf(buffer, size, "%s", services_.Str(kStrNoSelection).c_str());
  return true;
}

void CFrameProjTool::RefreshPage() {
  Filling filling(filling_);
  std::unique_ptr<CFrameOpEnv> env;
  CFrameOpEnv::CreateIfNone(env, services_, true);
  CFrameProjSettings settings;
  LoadProjToolPrefs(services_.Config(), settings);
  story_.DeleteAllItems();
  stories_.clear();
  kl::CAcadStoryInfo stories;
  stories.Load();
  short chosen = 0, current = 0;
  // Runs from the top storey down and skips those without a record, so popup entries and storey
  // numbers do not line up. stories_ records the number behind each entry: for storeys 2, 1 and 0,
  // entry 1 is storey 2 and stories_[0] holds 2.
  for (Int16 index = stories.info.lastStory; index >= stories.info.firstStory; --index) {
    const HostStoryRecord* story = stories.GetStory(index);
    if (story == nullptr) continue;
    std::string name;
    kl::GetStoryName(*story, name);
    char text[160];
    // The precision holds the name to 100 bytes, so number, blank and name fit the 160-byte
    // buffer.
    std::snprintf(text, sizeof text, "%3d %.100s", static_cast<int>(index), name.c_str());
    story_.AppendItem(text);
    stories_.push_back(index);
    const short entry = story_.GetItemCount();
    if (index == settings.story) chosen = entry;
    if (index == stories.info.actStory) current = entry;
  }
  // The stored storey is preferred, then the current one, then the top entry, so a storey deleted
  // since the last use still leaves a valid choice.
  if (story_.GetItemCount() > 0) story_.SelectItem(chosen != 0 ? chosen : current != 0 ? current : 1);
  const Int32 layer = LayerIndexOf(settings.layerName);
  // An unknown layer name gives index 0, for which the first layer is shown.
  layer_.SetValue(layer > 0 ? layer : 1);
  width_.SetValue(settings.MaxRowWidth());
  UpdateTargetsText(*this, &targets_, true, nullptr, nullptr, nullptr, false, nullptr);
}

void CFrameProjTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  try {
    UpdateTargetsText(*this, &targets_, true, nullptr, nullptr, nullptr, false, nullptr);
  } catch (const std::exception& e) {
    services_.LogException(e, "dimension drawings page: the selection changed");
  }
}

// Expects settings that are already loaded: a storey entry out of range or a layer the host cannot
// name leaves the loaded value as it is.
void CFrameProjTool::Save(CFrameProjSettings& settings) {
  const short entry = story_.GetSelectedItem();
  if (entry >= 1 && std::size_t(entry) <= stories_.size()) settings.story = stories_[std::size_t(entry - 1)];
  settings.SetMaxRowWidth(width_.GetValue());
  char name[256] = "";
  if (GetLayerName(layer_.GetValue(), name, sizeof name) == NoError) settings.layerName = CutName(MbsToUtf8(name).c_str());
  StoreProjToolPrefs(services_.Config(), settings);
}

void CFrameProjTool::ItemEdited(short id) {
  // RefreshPage sets the same controls, and without this check its half-filled state would be
  // stored as the user's choice.
  if (filling_) return;
  try {
    if (id == kStory || id == kWidth || id == kLayer) {
      CFrameProjSettings settings;
      LoadProjToolPrefs(services_.Config(), settings);
      Save(settings);
    } else if (id == kMode) {
      // Popup value 2, the dimensioning tool, asks for mode 1; any other value asks for mode 0.
      RequestDimPageMode(mode_.GetValue() == kSlotDimTool ? 1 : 0);
    }
  } catch (const std::exception& e) {
    services_.LogException(e, "dimension drawings page: a control changed");
  }
}

void CFrameProjTool::DoCommand(Int32 itemId) {
  if (itemId != kDo) return;
  status_.SetText("");
  try {
    // Read before the command starts, so releasing Ctrl while it runs makes no difference.
    const bool force = SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Ctrl);
    CFrameOpEnv env(services_, true);
    std::string message;
    const GSErrCode err = RunEnvCommand(env, true, [&] {
      CFrameCmdContext& ctx = env.Context();
      CFrameProjSettings settings(Blocks().Root());
      LoadProjToolPrefs(services_.Config(), settings);
      // Takes the controls as they stand at this moment, even if an edit has not been reported
      // yet. The layer is resolved further down, once its name is settled here.
      Save(settings);
      settings.ReadMaterials(Blocks().Root());
      settings.forceChanged = force;
      settings.layer = settings.ResolveLayer(ctx);
      bool updatedAll = false;
      const Int32 count = RunPlankDrawingCommand(ctx, settings, updatedAll);
      message = services_.Format(updatedAll ? kStrUpdatedAll : kStrSelected, count);
    });
    // The message is built inside the command but shown only if the command as a whole succeeded.
    if (err == NoError) status_.SetText(message);
  } catch (const std::exception& e) {
    services_.AlertException(e);
  }
}
