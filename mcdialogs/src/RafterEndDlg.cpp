// The rafter ending shapes tool (McDialogs/RafterEndDlg.hpp).
#include "McDialogs/RafterEndDlg.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/ConfigStore.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Services.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/OpEnv.hpp"
#include "McDialogs/SelectedPlanks.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

constexpr const char* kHelpAnchor = "spdlgrafter";
constexpr Int32 kRafterEndSettingsVersion = 0;
// The settings hold angles in radians and the edits show degrees. Dividing by this gives degrees,
// multiplying gives radians: 45 degrees are about 0.785.
constexpr double kDegree = GS::Pi / 180;
constexpr double kLengthMax = 100.0;
constexpr double kAngleMax = 180.0;
// Upper limit of c once UpdateValues has run with the edits enabled; until then kAngleMax applies.
constexpr double kCouplingAngleMax = 90.0;
constexpr double kDripAngleMin = 1.0;
constexpr double kDripAngleMax = 89.0;
// What the drip groove's edits show in place of stored zeros.
constexpr double kShownD = 0.1;
constexpr double kShownE = 45 * kDegree;
constexpr double kShownF = 0.015;
// An edit is rewritten only when the value moved by more than this.
constexpr double kLengthShown = 0.0001;
constexpr double kAngleShown = 0.01;  // degrees
// "Please select targets with ArchiCAD selection tool"
constexpr Int32 kStrSelectTargets = 3;
// The plank list of the selection: own plank kinds, a projection copy replaced by its master.
constexpr UInt32 kRafterEndListFlags = kListOwnKindsOnly | kListResolveCopies;

// The six flags take bytes 0 to 5, the shape four bytes from 8, and the seven numbers eight bytes
// each from 16, so the last one ends at 72.
constexpr std::size_t kAtShape = 8, kAtA = 16, kAtB = 24, kAtC = 32, kAtH = 40, kAtD = 48, kAtE = 56, kAtF = 64;

// A stored infinite value or NaN is replaced by the caller's default for that field.
double ReadDouble(const unsigned char* b, std::size_t at, double fallback) {
  double v = 0;
  std::memcpy(&v, b + at, sizeof v);
  return std::isfinite(v) ? v : fallback;
}
void WriteDouble(unsigned char* b, std::size_t at, double v) { std::memcpy(b + at, &v, sizeof v); }

void SetEnabled(DG::Item& item, bool on) {
  if (on)
    item.Enable();
  else
    item.Disable();
}

}  // namespace

// The order of the flags must match the list in RafterEndSettingsFromBytes, since each flag is
// known only by its position. Bytes 6, 7 and 12 to 15 stay zero.
std::array<unsigned char, kRafterEndSettingsSize> RafterEndSettingsBytes(const CFrameRafterEndSettings& s) {
  std::array<unsigned char, kRafterEndSettingsSize> b{};
  const bool flags[6] = {s.removeExisting, s.atBegin, s.atEnd, s.drip, s.dripBegin, s.dripEnd};
  for (std::size_t i = 0; i < 6; ++i) b[i] = flags[i] ? 1 : 0;
  const UInt32 shape = UInt32(s.shape);
  std::memcpy(b.data() + kAtShape, &shape, sizeof shape);
  WriteDouble(b.data(), kAtA, s.a);
  WriteDouble(b.data(), kAtB, s.b);
  WriteDouble(b.data(), kAtC, s.c);
  WriteDouble(b.data(), kAtH, s.h);
  WriteDouble(b.data(), kAtD, s.d);
  WriteDouble(b.data(), kAtE, s.e);
  WriteDouble(b.data(), kAtF, s.f);
  return b;
}

CFrameRafterEndSettings RafterEndSettingsFromBytes(const unsigned char* bytes, std::size_t length) {
  const CFrameRafterEndSettings defaults;
  // Starts from the bytes of the defaults, so fields beyond the end of a short block keep their
  // default. A block of 48 bytes supplies the flags, the shape and a, b, c and h, while d, e and f
  // are the defaults.
  std::array<unsigned char, kRafterEndSettingsSize> b = RafterEndSettingsBytes(defaults);
  if (bytes != nullptr) std::memcpy(b.data(), bytes, std::min(length, b.size()));
  CFrameRafterEndSettings s;
  bool* flags[6] = {&s.removeExisting, &s.atBegin, &s.atEnd, &s.drip, &s.dripBegin, &s.dripEnd};
  for (std::size_t i = 0; i < 6; ++i) *flags[i] = b[i] != 0;
  UInt32 shape = 0;
  std::memcpy(&shape, b.data() + kAtShape, sizeof shape);
  // Read as unsigned, so a negative number fails the test as well: -1 is read as 4294967295 and
  // gives the default shape.
  s.shape = shape <= 2 ? int(shape) : defaults.shape;
  s.a = ReadDouble(b.data(), kAtA, defaults.a);
  s.b = ReadDouble(b.data(), kAtB, defaults.b);
  s.c = ReadDouble(b.data(), kAtC, defaults.c);
  s.h = ReadDouble(b.data(), kAtH, defaults.h);
  s.d = ReadDouble(b.data(), kAtD, defaults.d);
  s.e = ReadDouble(b.data(), kAtE, defaults.e);
  s.f = ReadDouble(b.data(), kAtF, defaults.f);
  return s;
}

CFrameRafterEndSettings ReadRafterEndSettings(const CFrameConfigStore& config) {
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(kRafterEndSettingsTag, &header, 1);
  // The version must match exactly; the length is left to RafterEndSettingsFromBytes, which
  // accepts a shorter or longer block.
  if (data == nullptr || header == nullptr || header->version != kRafterEndSettingsVersion)
    return CFrameRafterEndSettings();
  return RafterEndSettingsFromBytes(static_cast<const unsigned char*>(data), header->length);
}

void WriteRafterEndSettings(CFrameConfigStore& config, const CFrameRafterEndSettings& s) {
  const auto bytes = RafterEndSettingsBytes(s);
  config.SetBlock(kRafterEndSettingsTag, Int32(bytes.size()), kRafterEndSettingsVersion, bytes.data(), 1);
}

// --- the dialog ------------------------------------------------------------------------

CFrameOpRafterDlg::CFrameOpRafterDlg(const CFrameServices& services, IFramePlankHandler& plank)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kRafterEndDlgRes),
      services_(services),
      help_(services, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      removeExisting_(*this, kRemoveExisting),
      atBegin_(*this, kAtBegin),
      atEnd_(*this, kAtEnd),
      shape0_(*this, kShape0, kShapeIcons[0]),
      shape1_(*this, kShape1, kShapeIcons[1]),
      shape2_(*this, kShape2, kShapeIcons[2]),
      a_(*this, kA),
      b_(*this, kB),
      c_(*this, kC),
      drip_(*this, kDrip),
      d_(*this, kD),
      f_(*this, kF),
      e_(*this, kE),
      dripBegin_(*this, kDripBegin),
      dripEnd_(*this, kDripEnd) {
  // The height and pitch used for the calculations come from the bottom line of this one plank.
  // The plank is needed only here; the dialog keeps the measure and no reference to it.
  CFramePlankFrame frame;
  plank.GetBottomLine3D(frame);
  measure_ = RafterMeasureOf(frame);
  // Read here because PanelOpened calculates with the record before it fills the items.
  record_ = ReadRafterEndSettings(services_.Config());
  Attach(static_cast<DG::PanelObserver&>(*this));
  ok_.Attach(*this);
  cancel_.Attach(*this);
  for (DG::CheckItem* c : {static_cast<DG::CheckItem*>(&shape0_), static_cast<DG::CheckItem*>(&shape1_),
                           static_cast<DG::CheckItem*>(&shape2_), static_cast<DG::CheckItem*>(&drip_)})
    c->Attach(*this);
  // Only a, b and c report changes, as they depend on one another. The drip edits d, e and f are
  // simply read by ReadDialog.
  for (DG::RealEdit* e : {static_cast<DG::RealEdit*>(&a_), static_cast<DG::RealEdit*>(&b_), static_cast<DG::RealEdit*>(&c_)}) e->Attach(*this);
  a_.SetRange(0, kLengthMax);
  b_.SetRange(0, kLengthMax);
  c_.SetRange(0, kAngleMax);
  d_.SetRange(0, kLengthMax);
  f_.SetRange(0, kLengthMax);
  e_.SetRange(kDripAngleMin, kDripAngleMax);
}

// Mirrors the attaching in the constructor; an item added there has to be added here too.
CFrameOpRafterDlg::~CFrameOpRafterDlg() {
  Detach(static_cast<DG::PanelObserver&>(*this));
  ok_.Detach(*this);
  cancel_.Detach(*this);
  for (DG::CheckItem* c : {static_cast<DG::CheckItem*>(&shape0_), static_cast<DG::CheckItem*>(&shape1_),
                           static_cast<DG::CheckItem*>(&shape2_), static_cast<DG::CheckItem*>(&drip_)})
    c->Detach(*this);
  for (DG::RealEdit* e : {static_cast<DG::RealEdit*>(&a_), static_cast<DG::RealEdit*>(&b_), static_cast<DG::RealEdit*>(&c_)}) e->Detach(*this);
}

void CFrameOpRafterDlg::PanelOpened(const DG::PanelOpenEvent&) {
  GuardPanelCall(services_, "ending shapes dialog opened", [&] {
    // Setting an item may report a change. Without this flag the handlers would call ReadDialog
    // while the items are half filled and overwrite the stored record with their values.
    filling_ = true;
    // Lets the record be adjusted to the measured height and pitch first, so that the edits below
    // show the adjusted values.
    UpdateValues(kRafterValueA);
    removeExisting_.SetState(record_.removeExisting);
    atBegin_.SetState(record_.atBegin);
    atEnd_.SetState(record_.atEnd);
    shape0_.SetState(record_.shape == 0);
    shape1_.SetState(record_.shape == 1);
    shape2_.SetState(record_.shape == 2);
    a_.SetValue(record_.a);
    b_.SetValue(record_.b);
    c_.SetValue(record_.c / kDegree);
    drip_.SetState(record_.drip);
    // A stored 0 is shown as a usable value: d as 0.1, e as 45 degrees and f as 0.015. ReadDialog
    // reads the edits, so these values replace the zeros in the record.
    d_.SetValue(record_.d != 0 ? record_.d : kShownD);
    e_.SetValue((record_.e != 0 ? record_.e : kShownE) / kDegree);
    f_.SetValue(record_.f != 0 ? record_.f : kShownF);
    dripBegin_.SetState(record_.dripBegin);
    dripEnd_.SetState(record_.dripEnd);
    // Needs the state of the drip box, which is set above.
    UpdateDripItems();
    filling_ = false;
  });
  help_.OnOpened(*this);
}

// Copies all items into record_ and stores it in the settings. It must not run before the items
// are filled, which is why the change handlers test filling_.
void CFrameOpRafterDlg::ReadDialog() {
  record_.removeExisting = removeExisting_.IsChecked();
  record_.atBegin = atBegin_.IsChecked();
  record_.atEnd = atEnd_.IsChecked();
  // If neither of the other two icons is pressed, the shape is 0.
  record_.shape = shape2_.IsChecked() ? 2 : shape1_.IsChecked() ? 1 : 0;
  record_.a = a_.GetValue();
  record_.b = b_.GetValue();
  record_.c = c_.GetValue() * kDegree;
  // Not an item of the dialog: the height of the measured plank is stored along with the values
  // that were calculated from it.
  record_.h = measure_.h;
  record_.drip = drip_.IsChecked();
  record_.d = d_.GetValue();
  record_.e = e_.GetValue() * kDegree;
  record_.f = f_.GetValue();
  record_.dripBegin = dripBegin_.IsChecked();
  record_.dripEnd = dripEnd_.IsChecked();
  WriteRafterEndSettings(services_.Config(), record_);
}

// Recalculates a, b and c after one of them changed and shows the result. The argument changed
// names the value the user set, and the record must already hold that value.
void CFrameOpRafterDlg::UpdateValues(int changed) {
  const CFrameRafterEditState state = UpdateRafterValues(record_, changed, measure_.h, measure_.pitch);
  SetEnabled(a_, state.enabled);
  SetEnabled(b_, state.enabled);
  SetEnabled(c_, state.enabled && state.cEnabled);
  // Disabled edits keep the numbers they show, and the limits stay as they were.
  if (!state.enabled) return;
  // The limits are set before the values, so that a new value is measured against the new limit.
  a_.SetMax(state.maxA);
  c_.SetRange(0, kCouplingAngleMax);
  // Small differences are left alone, so the number being typed is not rewritten by rounding. It
  // also ends the chain in which SetValue reports a change that leads back here.
  if (std::fabs(a_.GetValue() - record_.a) > kLengthShown) a_.SetValue(record_.a);
  if (std::fabs(b_.GetValue() - record_.b) > kLengthShown) b_.SetValue(record_.b);
  // Compared in degrees, as the edit shows it: 30.005 against a calculated 30 differs by 0.005 and
  // is left, 30.02 is rewritten to 30.
  if (std::fabs(c_.GetValue() - record_.c / kDegree) > kAngleShown) c_.SetValue(record_.c / kDegree);
}

// The drip values and its two end boxes can be used only while the drip box is checked; their
// contents are kept when it is off.
void CFrameOpRafterDlg::UpdateDripItems() {
  const bool on = drip_.IsChecked();
  for (DG::Item* item : {static_cast<DG::Item*>(&d_), static_cast<DG::Item*>(&f_), static_cast<DG::Item*>(&e_),
                         static_cast<DG::Item*>(&dripBegin_), static_cast<DG::Item*>(&dripEnd_)})
    SetEnabled(*item, on);
}

void CFrameOpRafterDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
  GuardPanelCall(services_, "ending shapes dialog closed", [&] {
    // Has to come before ReadDialog, so that the edit in use is left before its value is taken.
    ClearFocus();
    ReadDialog();
  });
}

void CFrameOpRafterDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  GuardPanelCall(services_, "ending shapes dialog button", [&] {
    if (ev.GetSource() == &ok_) PostCloseRequest(DG::Accept);
    if (ev.GetSource() == &cancel_) PostCloseRequest(DG::Cancel);
  });
}

void CFrameOpRafterDlg::CheckItemChanged(const DG::CheckItemChangeEvent& ev) {
  if (filling_) return;
  GuardPanelCall(services_, "ending shapes dialog check", [&] {
    // A click on any of the three icons is handled in the same way. The remaining source with an
    // effect is the drip box, tested after the loop.
    DG::IconPushCheck* shapes[3] = {&shape0_, &shape1_, &shape2_};
    for (DG::IconPushCheck* clicked : shapes) {
      if (ev.GetSource() != clicked) continue;
      // The three icons are one radio group: the clicked one stays pressed.
      for (DG::IconPushCheck* other : shapes) other->SetState(other == clicked);
      // Runs after the icons are set, because ReadDialog takes the shape from them; the
      // recalculation then uses the new shape and starts from a.
      ReadDialog();
      UpdateValues(kRafterValueA);
      return;
    }
    if (ev.GetSource() == &drip_) UpdateDripItems();
  });
}

void CFrameOpRafterDlg::RealEditChanged(const DG::RealEditChangeEvent& ev) {
  if (filling_) return;
  GuardPanelCall(services_, "ending shapes dialog edit", [&] {
    // Any source other than b and c counts as a, which fits the three edits attached in the
    // constructor.
    const int changed = ev.GetSource() == &b_ ? kRafterValueB : ev.GetSource() == &c_ ? kRafterValueC : kRafterValueA;
    // The calculation works on record_, so the typed value has to be there first.
    ReadDialog();
    UpdateValues(changed);
  });
}

// --- the command -----------------------------------------------------------------------

bool RunRafterEndDlg(const CFrameServices& services) {
  CFrameOpEnv env(services);
  CFramePlankList planks(env.GetContainer());
  AddSelectedPlanks(planks, kRafterEndListFlags);
  // Besides telling the user, this makes sure that planks[0] below exists.
  if (planks.Count() == 0) {
    kl::MsgBox(0, services.Format(kStrSelectTargets).c_str(), nullptr);
    return false;
  }
  // The first plank supplies the height and pitch shown in the dialog, while the settings are
  // applied to each plank of the list.
  CFrameOpRafterDlg dialog(services, *planks[0].plank);
  if (!dialog.Invoke()) return false;
  const CFrameRafterEndSettings record = dialog.Record();
  // The planks are changed within one command, and the result is true only if that command ends
  // with NoError.
  return RunEnvCommand(env, true, [&] {
           for (const CFramePlankList::Entry& e : planks.Entries()) ApplyRafterEnds(record, *e.plank);
         }) == NoError;
}
