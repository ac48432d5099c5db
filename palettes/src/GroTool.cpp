// The "Grooves" page of the plank palette.
#include "Palettes/GroTool.hpp"

#include "Core/ConfigStore.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "PageItems.hpp"
#include "Palettes/ToolIGro.hpp"
#include "Palettes/ToolPalette.hpp"

namespace {

constexpr Int32 kStrSides = 93;         // "Top,Front,Bottom,Back,Begin,End"
constexpr Int32 kStrAutomatic = 133;    // "Automatic"
constexpr Int32 kStrGrooveTypes = 153;  // "Normal,Round,..."
constexpr UInt32 kGrooveTargets = 0xFFFF6001;
constexpr UInt32 kGrooveOperators = 0x76006;
constexpr double kOversizeLimit = 100.0;
constexpr double kSizeMax = 100.0;

constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameOperatorItems::kGetOperators, '1', DG::Key::Alt, 0, 0},
                                                   {CFrameOperatorItems::kGetMarquee, '2', DG::Key::Alt, 0, 0},
                                                   {CFrameGroTool::kDo, '3', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

}  // namespace

// The constructor only wires the page up; values arrive later. RefreshPage loads settings_ from
// the stored block and shows it, ReadItems copies the items back into settings_, and Store writes
// that to the configuration. The flag filling_ marks changes made by the code itself, so that
// ItemEdited does not take them for user input.
CFrameGroTool::CFrameGroTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kGroovePageRes), kKeys),
      services_(services),
      ops_(*this, services),
      do_(*this, kDo),
      doIBeam_(*this, kDoIBeam),
      status_(*this, kStatus),
      byOversize_(*this, kByOversize, 1),
      force_(*this, kForce, 1),
      top_(*this, kTop),
      bottom_(*this, kBottom),
      left_(*this, kLeft),
      right_(*this, kRight),
      ends_(*this, kEnds),
      width_(*this, kWidth),
      height_(*this, kHeight),
      moveZ_(*this, kMoveZ),
      moveY_(*this, kMoveY),
      depth_(*this, kDepth),
      separateRight_(*this, kSeparateRight),
      search_(*this, kSearch),
      perpendicular_(*this, kPerpendicular),
      surface_(*this, kSurface),
      grooveType_(*this, kGrooveType),
      separator_(*this, kSeparator),
      separator2_(*this, kSeparator2) {
  // The labels are reached through labels_ alone, which owns them for the life of the page.
  for (Item id : kLabels) labels_[id] = std::make_unique<DG::LeftText>(*this, id);
  ops_.ObserveBy(*this);
  Observe({&do_, &doIBeam_, &byOversize_, &force_, &separateRight_, &search_, &perpendicular_, &surface_,
           &grooveType_, &top_, &bottom_, &left_, &right_, &ends_, &width_, &height_, &moveZ_, &moveY_, &depth_});
  // Oversizes and moves are signed, so -0.002 is accepted here, while the width, height and depth
  // below start at 0.
  for (DG::LengthEdit* e : {&top_, &bottom_, &left_, &right_, &ends_, &moveZ_, &moveY_})
    e->SetRange(-kOversizeLimit, kOversizeLimit);
  for (DG::LengthEdit* e : {&width_, &height_, &depth_}) e->SetRange(0, kSizeMax);
}

// The destructor body runs before the members are destroyed, so Store can still read the dialog
// items here.
CFrameGroTool::~CFrameGroTool() {
  GuardPaletteCommand("grooves closed", [&] { Store(); });
}

void CFrameGroTool::ShowPageHelp() { services_.ShowHelp("sppalplankgro"); }

// The values are set under filling_, so that a change event of a length field or popup cannot
// store a half-filled page. UpdateItems has to come last, since it may clear filling_ itself.
void CFrameGroTool::RefreshPage() {
  filling_ = true;
  settings_ = RefreshGroovePage(services_.Config());
  // "Automatic" goes in front of the listed sides, so with six sides Top is entry 2 and End is
  // entry 7.
  std::vector<std::string> surfaces{services_.Str(kStrAutomatic)};
  for (const std::string& side : pageitems::SplitList(services_.Str(kStrSides))) surfaces.push_back(side);
  pageitems::FillPopup(surface_, surfaces);
  pageitems::FillPopup(grooveType_, pageitems::SplitList(services_.Str(kStrGrooveTypes)));
  surface_.SelectItem(1);
  grooveType_.SelectItem(1);
  if (settings_.byOversize)
    byOversize_.Select();
  else
    force_.Select();
  top_.SetValue(settings_.top);
  bottom_.SetValue(settings_.bottom);
  left_.SetValue(settings_.left);
  right_.SetValue(settings_.Right());
  ends_.SetValue(settings_.ends);
  width_.SetValue(settings_.width);
  height_.SetValue(settings_.height);
  moveZ_.SetValue(settings_.moveZ);
  moveY_.SetValue(settings_.moveY);
  depth_.SetValue(settings_.depth);
  separateRight_.SetState(settings_.separateRight);
  search_.SetState(settings_.search);
  perpendicular_.SetState(settings_.perpendicular);
  filling_ = false;
  UpdateItems();
}

// Works on settings_ in place, because the page has no items for the I-beam oversizes in parts:
// they keep their loaded values and Store writes them back unchanged.
const CFrameGroToolSettings& CFrameGroTool::ReadItems() {
  CFrameGroToolSettings& s = settings_;
  s.byOversize = byOversize_.IsSelected();
  s.search = search_.IsChecked();
  s.perpendicular = perpendicular_.IsChecked();
  s.separateRight = separateRight_.IsChecked();
  s.targetSurface = static_cast<unsigned char>(pageitems::ValueOf(surface_));
  s.grooveType = static_cast<unsigned char>(pageitems::ValueOf(grooveType_));
  s.top = top_.GetValue();
  s.bottom = bottom_.GetValue();
  s.left = left_.GetValue();
  // Without a separate right side the left value counts: left 0.002 and a leftover 0.005 in the
  // right field give right 0.002.
  s.right = s.separateRight ? right_.GetValue() : left_.GetValue();
  s.width = width_.GetValue();
  s.height = height_.GetValue();
  s.moveZ = moveZ_.GetValue();
  s.moveY = moveY_.GetValue();
  s.depth = depth_.GetValue();
  s.ends = ends_.GetValue();
  return s;
}

void CFrameGroTool::Store() { WriteGrooveToolSettings(services_.Config(), ReadItems()); }

void CFrameGroTool::UpdateItems() {
  const bool byOversize = byOversize_.IsSelected();
  for (Item id : kOversizeItems) pageitems::SetEnabled(GetItem(id), byOversize);
  // The right field needs both oversize mode and a separate right side; with forced dimensions it
  // is disabled even when the box is checked.
  const bool ownRight = byOversize && separateRight_.IsChecked();
  right_.SetStatus(ownRight);
  if (!separateRight_.IsChecked()) {
    // SetValue may report an edit; with filling_ up ItemEdited returns at once instead of calling
    // UpdateItems again.
    filling_ = true;
    right_.SetValue(left_.GetValue());
    filling_ = false;
  }
  for (Item id : kForceItems) pageitems::SetEnabled(GetItem(id), !byOversize);
  // The end oversize can be edited in both modes, so it is enabled after the two loops have had
  // their say.
  ends_.Enable();
  ops_.UpdateTexts(*this, true);
}

// Collects the planks, brings settings_ up to date and runs the plain or the I-beam command. A
// failed collection or a false result from the I-beam dialog ends it before a plank is changed.
void CFrameGroTool::DoGrooves(bool iBeam) {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services_, true);
  CFramePlankList list(env.GetContainer());
  if (!ops_.Collect(list, kGrooveTargets, kGrooveOperators)) return;
  ReadItems();
  if (iBeam && !CFrameToolIGro::Run(services_, settings_.parts)) return;
  std::string status;
  const GSErrCode err = iBeam ? GrooveToolDoIBeam(services_, settings_, list, &status)
                              : GrooveToolDo(services_, settings_, list, &status);
  // On an error the status line keeps its previous text.
  if (err == NoError) status_.SetText(status);
}

// The operator items get the first chance at the command; the groove buttons are tested only when
// ops_ did not handle it. The texts are refreshed in both cases.
void CFrameGroTool::DoCommand(Int32 itemId) {
  GuardPaletteCommand("grooves", [&] {
    if (!ops_.DoCommand(itemId)) {
      if (itemId == kDo) DoGrooves(false);
      if (itemId == kDoIBeam) DoGrooves(true);
    }
    ops_.UpdateTexts(*this, true);
  });
}

// Switches update the enabled state and store at once. Popups and length fields are ignored while
// filling_ is up, as the code is then setting them.
void CFrameGroTool::ItemEdited(short id) {
  switch (id) {
    case kSeparateRight:
    case kSearch:
    case kPerpendicular:
    case kByOversize:
    case kForce:
      UpdateItems();
      Store();
      return;
    case kSurface:
    case kGrooveType:
      if (!filling_) Store();
      return;
    default:
      break;
  }
  // A length field.
  if (filling_) return;
  if (id == kLeft && !separateRight_.IsChecked()) {
    filling_ = true;
    right_.SetValue(left_.GetValue());
    filling_ = false;
  }
  UpdateItems();
  Store();
}

void CFrameGroTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  GuardPaletteCommand("grooves", [&] { UpdateItems(); });
}
