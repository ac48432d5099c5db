// The plank palette's dimensioning tool (DrawingPages/DimTool.hpp).
#include "DrawingPages/DimTool.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/LangRecord.hpp"
#include "Core/PaletteSet.hpp"
#include "Core/Services.hpp"
#include "Core/XmlBase.hpp"
#include "Drawings/DimPoints.hpp"
#include "Drawings/ElemDrawChildren.hpp"
#include "Drawings/HostDimension.hpp"
#include "Drawings/ViewDims.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/IconList.hpp"
#include "KlUi/Messages.hpp"
#include "KlUi/UiHelpers.hpp"
#include "Palettes/ToolPalette.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpText/CharCodes.hpp"
#include "Trusses/Truss.hpp"
#include "Filling.hpp"
#include "SlotModes.hpp"

namespace {

// Turns the selected elements into one host dimension along a line the user draws, and runs the
// palette page that starts it. DoCommand checks layer and selection, then Create asks for the line
// and passes everything to CreateDimToolDimension. There DimToolCandidates collects plan points
// per element, and AddDimToolPoints reduces them to the low, middle and high points the check
// boxes ask for. Those boxes are shared state: they live in the page's controls, are kept in the
// configuration store, and can be overridden by the chosen preset. Refreshing raises a flag so
// that filling the controls is not taken for the user's edits.
constexpr Int32 kTbdtVersion = 1;
// Entries are 1-based like the popup's selection; ItemEdited turns entry 1 into page mode 0 and
// any other entry into mode 1.
constexpr short kSlotDrawings = 1;  // item 2's entries: the dimension drawings, this page
constexpr short kSlotDimTool = 2;
// Candidates this close along the line are one position; the one nearer the line wins.
constexpr double kSamePosition = 1e-4;
// A hotspot on a drawn copy's outline counts as inside it.
constexpr double kOutlineTolerance = 1e-6;
// The layer messages of the language's main list.
constexpr Int32 kLayerMessages = 2;

constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameDimTool::kCreate, '3', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

// Holds the palettes' busy counter and the interactive-input flag for a command.
struct BusyScope {
  // The old values are taken in the initialiser list, before the body overwrites them, so the
  // destructor puts back what was there rather than zero. DoCommand refuses to start while the
  // counter is nonzero, so a counter left at 1 by an early return or an exception would block
  // every later command of this page.
  BusyScope() : oldBusy(PaletteBusyCounter()), oldInput(InteractiveInputFlag()) {
    PaletteBusyCounter() = 1;
    InteractiveInputFlag() = 1;
  }
  ~BusyScope() {
    PaletteBusyCounter() = oldBusy;
    InteractiveInputFlag() = oldInput;
  }
  // A copy would restore the same old values a second time, possibly in the middle of another
  // command.
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  int oldBusy, oldInput;
};

// Signed distance of a point from the line, positive to the left of its direction. The direction
// must have length 1, or the result is scaled by its length. With begin (0,0) and direction (1,0),
// point (3,2) gives 3 * 0 + 2 * 1 = 2. Callers compare absolute values, so the side does not
// matter to them.
double Across(const API_Coord& begin, const API_Coord& dir, double x, double y) {
  return (x - begin.x) * -dir.y + (y - begin.y) * dir.x;
}

// The four corners of the plank's section at the end nearer the line.
void PlankCorners(IFramePlankHandler& plank, const API_Coord& begin, const API_Coord& dir,
                  std::vector<API_Coord>& out) {
  CFramePlankFrame frame;
  plank.GetBottomLine3D(frame);
  // Compares the two ends of the plank's bottom line by their distance from the measuring line;
  // when both are equally far, as with a plank parallel to it, the start is taken.
  const bool atBegin = std::fabs(Across(begin, dir, frame.S.x, frame.S.y)) <=
                       std::fabs(Across(begin, dir, frame.E.x, frame.E.y));
  const FrameVec& end = atBegin ? frame.S : frame.E;
  for (int n = 0; n < 4; ++n) {
    FrameVec c;
    frame.CornerPoint(end, n, c);
    // Height is dropped because the dimension is measured in plan. Corners standing above each
    // other then coincide, which does no harm, as only the extreme positions are used later.
    out.push_back(API_Coord{c.x, c.y});
  }
}

// Appends the element's hotspots in plan, all of them when no box is given. With a box, hotspots
// beyond it by more than the tolerance are left out: for xMax 2.0, x = 2.0000005 stays and x =
// 2.00001 goes.
void Hotspots(const HostElementRecord& element, const API_Box* inside, std::vector<API_Coord>& out) {
  std::vector<kl::ElemHotspot> spots;
  kl::GetElemHotspots(element, spots);
  for (const kl::ElemHotspot& h : spots) {
    const double x = h.coord.x, y = h.coord.y;
    if (inside != nullptr &&
        (x < inside->xMin - kOutlineTolerance || x > inside->xMax + kOutlineTolerance ||
         y < inside->yMin - kOutlineTolerance || y > inside->yMax + kOutlineTolerance))
      continue;
    out.push_back(API_Coord{x, y});
  }
}

}  // namespace

// --- "TBDT" and the presets ---------------------------------------------------------------

CFrameDimToolBoxes CFrameDimToolBoxes::Read(const CFrameConfigStore& config) {
  CFrameDimToolBoxes boxes;
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(kTag, &header, 1);
  // A missing or too short block gives the struct's own defaults; a longer one is accepted and
  // only its first three bytes are used.
  if (data == nullptr || header == nullptr || header->length < kSize) return boxes;
  const auto* bytes = static_cast<const unsigned char*>(data);
  boxes.min = bytes[0] != 0;
  boxes.middle = bytes[1] != 0;
  boxes.max = bytes[2] != 0;
  return boxes;
}

void CFrameDimToolBoxes::Write(CFrameConfigStore& config) const {
  // Zero-filled first, so the bytes after the three flags are stored as zero and not as stack
  // contents.
  unsigned char bytes[kSize] = {};
  bytes[0] = min ? 1 : 0;
  bytes[1] = middle ? 1 : 0;
  bytes[2] = max ? 1 : 0;
  config.SetBlock(kTag, kSize, kTbdtVersion, bytes, 1);
}

// Overrides only the boxes the preset mentions: a missing attribute leaves its box as it was, "1"
// ticks it, and any other text, such as "0" or "true", clears it.
void CFrameDimToolBoxes::Apply(const XMLItem& preset) {
  if (preset.IsEmpty()) return;
  const auto set = [&](const char* name, bool& box) {
    if (const char* value = preset.GetAttr(name)) box = std::strcmp(value, "1") == 0;
  };
  set("setmin", min);
  set("setmid", middle);
  set("setmax", max);
}

// The popup's entries and ChosenPreset both rely on this list's order and filtering: entry n of
// the popup is element n - 1 here. Filtering in only one of those places would make the popup
// choose the wrong preset.
std::vector<XMLItem> DimToolPresets(const XMLItem& root) {
  std::vector<XMLItem> presets;
  const XMLItem list = root.GetChildByPath("settings/dimpresets");
  if (list.IsEmpty()) return presets;
  for (Int32 i = 0; i < list.GetChildCount(); ++i) {
    XMLItem child = list.GetChild(i);
    if (child.GetName() != nullptr && child.GetAttr("name") != nullptr) presets.push_back(child);
  }
  return presets;
}

// --- measuring ----------------------------------------------------------------------------

std::vector<SFrameDimToolPick> DimToolCandidates(const CFrameCmdContext& ctx, const std::vector<API_Guid>& elements,
                                                 const API_Coord& begin, const API_Coord& direction, Int16 story) {
  // Across needs a unit direction, so (3,4) becomes (0.6,0.8). A line of no length falls back to
  // the x axis instead of dividing by zero.
  const double length = std::hypot(direction.x, direction.y);
  const API_Coord dir = length > 0 ? API_Coord{direction.x / length, direction.y / length} : API_Coord{1, 0};
  std::vector<SFrameDimToolPick> picks;
  for (const API_Guid& guid : elements) {
    HostElementRecord element{};
    const GSErrCode read = kl::GetElemByGuid(0, guid, element);
    // An element deleted since the list was made is passed over; any other read error ends the
    // whole measurement, since a dimension lacking some elements would look complete.
    if (read == APIERR_BADID || read == APIERR_DELETED) continue;
    if (read != NoError) kl::ThrowAcadExceptionGuid(read, guid, "A measured element cannot be read");
    SFrameDimToolPick pick;
    pick.elem = element.header;
    IFramePlankHandler* plank = ctx.GetPlank(guid, false);
    // The projection test comes before the ordinary plank branch, because a drawn copy has a plank
    // handler too and would otherwise be measured by its section corners. Its hotspots are limited
    // to the plan rectangle of its 3D bounds.
    if (plank != nullptr && plank->IsProjection(nullptr) != 0) {
      API_Box3D box{};
      plank->GetBounds3D(box);
      const API_Box outline{box.xMin, box.yMin, box.xMax, box.yMax};
      Hotspots(element, &outline, pick.points);
    } else if (plank != nullptr) {
      // Only this handler type can be asked about storeys; a plank with another handler is
      // measured whatever the storey. A plank not shown on the given storey contributes nothing.
      auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(plank);
      if (timber != nullptr && !timber->IsShownOnFloor(story)) continue;
      PlankCorners(*plank, begin, dir, pick.points);
    } else if (CFrameTruss::IsTruss(element)) {
      CFrameTruss truss;
      truss.Open(guid);
      std::vector<API_Coord3D> corners;
      truss.GetOutline(&corners);
      for (const API_Coord3D& c : corners) pick.points.push_back(API_Coord{c.x, c.y});
    } else {
      Hotspots(element, nullptr, pick.points);
    }
    // Elements that gave no points are dropped here, so each pick returned has at least one.
    if (!pick.points.empty()) picks.push_back(std::move(pick));
  }
  return picks;
}

// Adds up to three points per element: its lowest position along the line, its highest, and the
// middle between them. The picks must outlive the loop only, as the low and high pointers refer
// into their point lists.
void AddDimToolPoints(const std::vector<SFrameDimToolPick>& picks, const CFrameDimToolBoxes& boxes, bool staticDim,
                      CFrameDimPoints& line) {
  const API_Coord begin = line.Start(), dir = line.Direction();
  for (const SFrameDimToolPick& pick : picks) {
    const API_Coord* low = nullptr;
    const API_Coord* high = nullptr;
    double lowPos = 0, highPos = 0;
    for (const API_Coord& p : pick.points) {
      const double pos = line.PositionOf(p.x, p.y);
      const double across = std::fabs(Across(begin, dir, p.x, p.y));
      // Near-equal positions are settled by distance from the line. With positions 0, 0.00005 and
      // 2.4 lying 1.0, 0.3 and 0.5 away, the second replaces the first as low, because 0.00005 is
      // within 1e-4 and 0.3 is less than 1.0; the third becomes high.
      if (low == nullptr || pos < lowPos - kSamePosition ||
          (std::fabs(pos - lowPos) <= kSamePosition && across < std::fabs(Across(begin, dir, low->x, low->y)))) {
        low = &p;
        lowPos = pos;
      }
      if (high == nullptr || pos > highPos + kSamePosition ||
          (std::fabs(pos - highPos) <= kSamePosition && across < std::fabs(Across(begin, dir, high->x, high->y)))) {
        high = &p;
        highPos = pos;
      }
    }
    if (low == nullptr) continue;
    // For a static dimension no element is handed over, so its points are given by coordinates
    // alone.
    const HostElementHeader* elem = staticDim ? nullptr : &pick.elem;
    if (boxes.min) line.AddPoint(elem, low->x, low->y, false);
    // Halfway between the two chosen points, not a candidate itself: (0,0) and (2.4,0.2) give
    // (1.2,0.1).
    if (boxes.middle) line.AddPoint(elem, (low->x + high->x) / 2, (low->y + high->y) / 2, false);
    if (boxes.max) line.AddPoint(elem, high->x, high->y, false);
  }
}

// Returns the number of points on the line. A result below 2 means that no dimension was made;
// failures are thrown.
Int32 CreateDimToolDimension(CFrameCmdContext& ctx, const API_Coord& begin, const API_Coord& end,
                             const std::vector<API_Guid>& elements, const CFrameDimToolBoxes& boxes,
                             const XMLItem& preset, Int32& unattached) {
  unattached = 0;
  HostElementRecord record{};
  record.header.typeID = HostElemType::Dimension;
  if (const GSErrCode err = HostElementGetDefaults(&record, nullptr); err != NoError)
    kl::ThrowAcadException(err, "the dimension tool's defaults cannot be read");
  // Preset settings go over the host's defaults, in this record only. The type is set again
  // afterwards so that nothing in the settings can change it, while storey and layer are read from
  // the finished record further down.
  if (!preset.IsEmpty()) ApplyElemSettings(record, preset.GetChildByName("dimlinesettings"));
  record.header.typeID = HostElemType::Dimension;
  record.header.floorInd = ctx.Scope().Stories().info.actStory;

  CFrameDimPoints line;
  line.SetLine(begin, API_Coord{end.x - begin.x, end.y - begin.y});
  // Start and direction are read back from the line object, so candidates are chosen against the
  // same line their positions are measured on.
  const std::vector<SFrameDimToolPick> picks =
      DimToolCandidates(ctx, elements, line.Start(), line.Direction(), record.header.floorInd);
  AddDimToolPoints(picks, boxes, record.dimension.staticDim != 0, line);
  if (line.Count() < 2) return Int32(line.Count());

  SFrameHostDimArgs args;
  args.zoom = 1.0;
  args.definition = preset;
  const SFrameHostDimResult made = CreateHostDimension(record, line, args);
  // A failure reported without an error code is thrown as a general error, so the exception never
  // carries NoError.
  if (!made.created)
    kl::ThrowAcadException(made.error != NoError ? made.error : APIERR_GENERAL, "the dimension cannot be created");
  unattached = made.unattached;
  const XMLItem title = preset.IsEmpty() ? XMLItem() : preset.GetChildByName("text");
  if (!title.IsEmpty()) {
    const char* anchorText = title.GetAttr("anchor");
    // The preset counts anchors from 1, the code from 0: "3" becomes 2. A missing attribute,
    // unreadable text, "0" or "10" all end as 5.
    int anchor = anchorText != nullptr ? std::atoi(anchorText) - 1 : 5;
    if (anchor < 0 || anchor > 8) anchor = 5;
    CFrameTextElem text;
    const API_Coord at = DimTitlePoint(line, anchor, title.GetAttrDouble("marg", 0));
    text.Init(0, 0, record.header.layer, record.header.floorInd, title, at.x, at.y, 0, 0, anchor, true, true);
    text.content = GetXmlAttrLangOrEmpty(title, "content");
    // The text for the current language is preferred; the plain attribute is used only when that
    // is empty.
    if (text.content.empty()) text.content = title.GetAttrStrX("content");
    // Turns the title to run along the dimension line; for direction (0,1) the angle is a quarter
    // turn.
    text.record.text.angle = std::atan2(line.Direction().y, line.Direction().x);
    text.CreateElem(nullptr, false);
  }
  return Int32(line.Count());
}

// --- the page -----------------------------------------------------------------------------

CFrameDimTool::CFrameDimTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kDimToolPageRes), kKeys),
      services_(services),
      create_(*this, kCreate),
      targets_(*this, kTargets),
      status_(*this, kStatus),
      presetLabel_(*this, kPresetLabel),
      pointsGroup_(*this, kPointsGroup),
      min_(*this, kMin),
      middle_(*this, kMiddle),
      max_(*this, kMax),
      mode_(*this, kMode),
      preset_(*this, kPreset) {
  Observe({&create_, &min_, &middle_, &max_, &mode_, &preset_});
  slotmodes::FillModePopup(mode_, services_.Str(kStrModes), kSlotDimTool);
}

CFrameDimTool::~CFrameDimTool() = default;

void CFrameDimTool::ShowPageHelp() { ShowToolHelp("sppalplankdim"); }

CFrameDimToolBoxes CFrameDimTool::Boxes() const {
  CFrameDimToolBoxes boxes;
  boxes.min = min_.IsChecked();
  boxes.middle = middle_.IsChecked();
  boxes.max = max_.IsChecked();
  return boxes;
}

// The presets are read anew and the popup's entry is used as an index into them. No selection, or
// the placeholder shown when there are no presets, yields an empty item, which callers take as "no
// preset".
XMLItem CFrameDimTool::ChosenPreset() const {
  const std::vector<XMLItem> presets = DimToolPresets(Blocks().Root());
  const short entry = preset_.GetSelectedItem();
  if (entry < 1 || std::size_t(entry) > presets.size()) return XMLItem();
  return presets[std::size_t(entry - 1)];
}

void CFrameDimTool::RefreshPage() {
  // Must stand before the first control is changed: ItemEdited ignores events while the flag is
  // set, so filling neither stores the boxes nor applies a preset.
  Filling filling(filling_);
  const CFrameDimToolBoxes boxes = CFrameDimToolBoxes::Read(services_.Config());
  min_.SetState(boxes.min);
  middle_.SetState(boxes.middle);
  max_.SetState(boxes.max);
  preset_.DeleteAllItems();
  for (const XMLItem& preset : DimToolPresets(Blocks().Root()))
    preset_.AppendItem(GetXmlAttrLangOrEmpty(preset, "name"));
  if (preset_.GetItemCount() == 0) preset_.AppendItem(services_.Str(kStrEmpty));
  // The first preset is only shown as chosen, not applied; the boxes keep their stored state until
  // the user picks an entry.
  preset_.SelectItem(1);
  UpdateTargetsText(*this, &targets_, true, nullptr, nullptr, nullptr, false, nullptr);
}

void CFrameDimTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  try {
    // A selection change can arrive with or without an operation environment already present, so
    // one is made only when needed, and it lives until the targets text is updated.
    std::unique_ptr<CFrameOpEnv> env;
    CFrameOpEnv::CreateIfNone(env, services_, true);
    UpdateTargetsText(*this, &targets_, true, nullptr, nullptr, nullptr, false, nullptr);
  } catch (const std::exception& e) {
    services_.LogException(e, "dimensioning tool: the selection changed");
  }
}

void CFrameDimTool::StoreBoxes() { Boxes().Write(services_.Config()); }

void CFrameDimTool::ApplyPreset() {
  const XMLItem preset = ChosenPreset();
  if (preset.IsEmpty()) return;
  // Starts from the page's present boxes, so those the preset does not mention keep the user's
  // choice.
  CFrameDimToolBoxes boxes = Boxes();
  boxes.Apply(preset);
  min_.SetState(boxes.min);
  middle_.SetState(boxes.middle);
  max_.SetState(boxes.max);
  const XMLItem settings = preset.GetChildByName("dimlinesettings");
  if (settings.IsEmpty()) return;
  HostElementRecord defaults{};
  defaults.header.typeID = HostElemType::Dimension;
  if (const GSErrCode err = HostElementGetDefaults(&defaults, nullptr); err != NoError)
    kl::ThrowAcadException(err, "the dimension tool's defaults cannot be read");
  ApplyElemSettings(defaults, settings);
  // This changes the host's own dimension defaults, so the preset's line settings also apply to
  // dimensions the user draws later with the host's tool. A preset without such settings returned
  // earlier and leaves the defaults alone.
  if (const GSErrCode err = HostElementChangeDefaults(&defaults, nullptr, nullptr); err != NoError)
    kl::ThrowAcadException(err, "the dimension tool's defaults cannot be written");
}

void CFrameDimTool::ItemEdited(short id) {
  if (filling_) return;
  try {
    // The preset is applied before storing, because it may change the boxes; in the other order
    // the stored block would hold the old ones.
    if (id == kPreset) ApplyPreset();
    if (id == kMin || id == kMiddle || id == kMax || id == kPreset || id == kMode) StoreBoxes();
    if (id == kMode) RequestDimPageMode(mode_.GetValue() == kSlotDrawings ? 0 : 1);
  } catch (const std::exception& e) {
    services_.LogException(e, "dimensioning tool: a control changed");
  }
}

// Runs inside the undoable step started by DoCommand. Returns 0 with nothing made when the user
// gives up either point; otherwise the point count from CreateDimToolDimension.
Int32 CFrameDimTool::Create(CFrameCmdContext& ctx, Int32& unattached) {
  unattached = 0;
  // The line: its begin, then its end with a rubber line from the begin.
  HostGetPointRecord first{};
  // The prompt is a fixed buffer in the host's encoding, so the UTF-8 text is converted first and
  // cut to fit.
  std::snprintf(first.prompt, sizeof first.prompt, "%s", Utf8ToMbs(services_.Str(kStrBegin).c_str()).c_str());
  if (HostInteraction_GetPoint(&first) != NoError) return 0;
  HostGetLineRecord second{};
  std::snprintf(second.prompt, sizeof second.prompt, "%s", Utf8ToMbs(services_.Str(kStrEnd).c_str()).c_str());
  second.startCoord = first.pos;
  if (HostInteraction_GetLine(&second) != NoError) return 0;

  kl::CElemListHolderNoDup selection;
  const GSErrCode read = selection.FillFromSelection(0, false, false, false, true);
  // An empty selection is no error here: the list stays empty and no dimension results.
  if (read != NoError && read != APIERR_NOSEL) kl::ThrowAcadException(read, "the selection cannot be read");
  std::vector<API_Guid> elements;
  for (std::size_t i = 0; i < selection.Count(); ++i) elements.push_back(selection.GetItem(i)->guid);
  return CreateDimToolDimension(ctx, API_Coord{first.pos.x, first.pos.y}, API_Coord{second.pos.x, second.pos.y},
                                elements, Boxes(), ChosenPreset(), unattached);
}

void CFrameDimTool::DoCommand(Int32 itemId) {
  if (itemId != kCreate) return;
  status_.SetText("");
  // One palette command at a time: a second one does nothing while another runs.
  if (PaletteBusyCounter() != 0) return;
  try {
    // Declared inside the try, so the busy state, environment and wait cursor are already released
    // when the handler below shows its alert.
    BusyScope busy;
    CFrameOpEnv env(services_, true);
    kl::CAcadWaitCursor wait;
    StoreBoxes();
    HostElementRecord defaults{};
    defaults.header.typeID = HostElemType::Dimension;
    if (const GSErrCode err = HostElementGetDefaults(&defaults, nullptr); err != NoError)
      kl::ThrowAcadException(err, "the dimension tool's defaults cannot be read");
    Int32 layer = defaults.header.layer;
    GSErrCode layerErr = NoError;
    // Checked before any point is asked for. The user may have a hidden or locked layer opened; if
    // it stays unusable, the command ends without drawing anything.
    if (!EnsureLayerUsable(layer, nullptr, EnvOwn().LangRecord().strBase + kLayerMessages, true, &layerErr,
                           kLayerMayShow | kLayerMayUnlock))
      return;
    kl::CElemListHolderNoDup selection;
    const GSErrCode read = selection.FillFromSelection(0, false, false, false, true);
    if (read != NoError && read != APIERR_NOSEL) kl::ThrowAcadException(read, "the selection cannot be read");
    // Tested ahead of Create so the user is not made to draw a line with nothing to measure;
    // Create reads the selection again for the measuring itself.
    if (read == APIERR_NOSEL || selection.Count() == 0) {
      MsgBoxF("%s", services_.Str(kStrNoTargets).c_str());
      return;
    }
    Int32 points = 0, unattached = 0;
    const GSErrCode err = RunEnvCommand(env, true, [&] { points = Create(env.Context(), unattached); });
    // After a failed step the status line stays empty, as it was cleared at the start.
    if (err != NoError) return;
    std::string message = services_.Format(kStrWorkedOn, int(points));
    if (unattached > 0) message += " " + services_.Format(kStrStatic, int(unattached));
    status_.SetText(message);
  } catch (const std::exception& e) {
    services_.AlertException(e);
  }
}
