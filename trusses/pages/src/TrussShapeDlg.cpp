// The truss shape dialogs (TrussPages/TrussShapeDlg.hpp).
#include "TrussPages/TrussShapeDlg.hpp"

#include <cmath>
#include <cstring>
#include <filesystem>

#include "Core/ConfigStore.hpp"
#include "Core/LangRecord.hpp"
#include "Core/XmlBase.hpp"
#include "Core/Services.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "TrussPages/TrussDetailDlgs.hpp"
#include "Trusses/ShapeCompute.hpp"
#include "Trusses/TrussPresets.hpp"

namespace {

// Read and Store must use the same tag, or the remembered dimensions are not found again.
constexpr const char* kDefaultsTag = "TRDD";
// Magnitudes below this count as not filled in, so a dimension is not compared with an exact 0.
constexpr double kNotSet = 0.0001;
// Turns degrees into radians. The shape's angles are in degrees, the math functions take radians.
constexpr double kDeg = GS::Pi / 180.0;
constexpr double kLengthLimit = 999999.0;

// Item ids per field and type (gable, mono, clerestory, attic, scissor); 0: none.
constexpr short kFieldItems[CFrameTrussEditDlg::kFieldCount][5] = {
    {8, 8, 8, 8, 8},      {0, 0, 9, 0, 0},      {9, 9, 10, 9, 9},     {10, 10, 11, 10, 10}, {11, 11, 12, 11, 11},
    {12, 12, 13, 12, 12}, {13, 13, 14, 13, 13}, {14, 14, 15, 14, 14}, {15, 15, 16, 15, 15}, {16, 0, 17, 16, 16},
    {17, 0, 18, 17, 17},  {0, 0, 0, 0, 18},     {0, 0, 0, 0, 19},     {0, 0, 0, 0, 20},     {0, 0, 0, 0, 21},
    {18, 16, 19, 18, 22}, {19, 17, 20, 19, 23}, {20, 18, 21, 20, 24}, {21, 19, 22, 21, 25}, {0, 0, 23, 0, 0},
    {22, 20, 24, 22, 26}, {0, 0, 25, 0, 27},    {0, 0, 26, 0, 0},     {0, 0, 27, 0, 0}};
// Rows follow the Button enum and columns the types, as in the table above. A new enum value needs
// its row at the same position; with a 0 the button is not created and its pointer stays null.
constexpr short kButtonItems[CFrameTrussEditDlg::kButtonCount][5] = {
    {23, 0, 28, 0, 0}, {24, 21, 29, 23, 28}, {25, 22, 30, 24, 29}, {26, 23, 31, 25, 30}, {27, 24, 32, 26, 31},
    {0, 0, 33, 0, 0}};
constexpr short kMessageItems[5] = {38, 33, 48, 37, 47};
constexpr Int32 kResources[5] = {57, 86, 87, 88, 59};
constexpr const char* kAnchors[5] = {"spdlg_trussgable", "spdlg_trussmono", "spdlg_trussclerestory",
                                     "spdlg_trussattic", "spdlg_trussscissor"};

// Types count from 1 and columns from 0, so type 3 reads column 2. Anything outside 2 to 5 falls
// to the gable's column, matching the constructor's fallback for type_.
int Column(Int32 type) { return type >= 2 && type <= 5 ? int(type - 1) : 0; }

bool IsAngle(CFrameTrussEditDlg::Field f) {
  using D = CFrameTrussEditDlg;
  return f == D::kAngleA || f == D::kAngleB || f == D::kLowerA || f == D::kLowerB;
}
bool IsSlope(CFrameTrussEditDlg::Field f) {
  using D = CFrameTrussEditDlg;
  return f == D::kSlopeA || f == D::kSlopeB || f == D::kSlopeLowerA || f == D::kSlopeLowerB;
}

// The record's field of a dialog field (slopes have none).
double* FieldOf(CFrameTrussShape& s, CFrameTrussEditDlg::Field f) {
  using D = CFrameTrussEditDlg;
  // The four slopes reach the default and give null, because a slope is only another view of its
  // angle. Callers that dereference the result directly must not pass one.
  switch (f) {
    case D::kEaveLeft: return &s.eaveleft;
    case D::kEaveTop: return &s.eavetop;
    case D::kEaveRight: return &s.eaveright;
    case D::kSupportLeft: return &s.supportleft;
    case D::kSupportRight: return &s.supportright;
    case D::kSidepostLeft: return &s.sidepostleft;
    case D::kSidepostRight: return &s.sidepostright;
    case D::kAngleA: return &s.roofanglea;
    case D::kAngleB: return &s.roofangleb;
    case D::kLowerA: return &s.loweranglea;
    case D::kLowerB: return &s.lowerangleb;
    case D::kLowerChord: return &s.lowerchordthick;
    case D::kRafterY: return &s.rafterthicky;
    case D::kR1: return &s.eaver1;
    case D::kR2: return &s.eaver2;
    case D::kR3: return &s.eaver3;
    case D::kHeightH: return &s.heighth;
    case D::kHeightH2: return &s.heighth2;
    case D::kHeightH3: return &s.heighth3;
    case D::kWidthX1: return &s.widthx1;
    default: return nullptr;
  }
}
// The cast lets both overloads share one switch; the result is const again, so nothing is written
// through it.
const double* FieldOf(const CFrameTrussShape& s, CFrameTrussEditDlg::Field f) {
  return FieldOf(const_cast<CFrameTrussShape&>(s), f);
}

// Relies on the enum placing each slope right after its angle. FieldChanged goes the other way by
// subtracting 1.
CFrameTrussEditDlg::Field SlopeOf(CFrameTrussEditDlg::Field angle) {
  return CFrameTrussEditDlg::Field(int(angle) + 1);
}

}  // namespace

// --- the remembered dimensions ---------------------------------------------------------------

STrussDialogDefaults STrussDialogDefaults::Read(const CFrameServices& services) {
  STrussDialogDefaults d;
  const kl::CAcadChunk* header = nullptr;
  const void* data = services.Config().GetBlock(kDefaultsTag, &header, 1);
  // A missing block or one of another version leaves the initial values.
  if (data == nullptr || header == nullptr || header->version != 0) return d;
  // Copies the smaller of the two sizes. A shorter block fills the leading slots and leaves the
  // others as they were; a longer one cannot run past the array.
  std::memcpy(d.slot, data, header->length < kSize ? std::size_t(header->length) : kSize);
  // Stored bytes can form a NaN or an infinity, which would spread through the shape computation;
  // such a slot becomes 0.
  for (double& v : d.slot)
    if (!std::isfinite(v)) v = 0;
  return d;
}

void STrussDialogDefaults::Store(const CFrameServices& services) const {
  services.Config().SetBlock(kDefaultsTag, Int32(kSize), 0, slot, 1);
}

// --- the computation as the dialogs run it -------------------------------------------------------

bool TryComputeTrussShape(const CFrameTrussShape& shape, double z1, double z3, double span, CFrameTrussShape& result) {
  // The polygon serves only to judge the shape and is thrown away. A true result needs vertices
  // and a successful Finish. On false, the result may still hold whatever the computation wrote
  // before it stopped.
  CklgeoPoly poly;
  try {
    ComputeTrussShape(shape, z1, z3, span, &poly, &result);
  } catch (const kl::CAcadException&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
  return !poly.vertices.empty() && poly.Finish();
}

// Takes over computed values without losing typed ones. A computed 0 or non-finite value is
// skipped: a height of 2.5 survives a computed 0 and becomes 2.7 when 2.7 was computed. Recalc
// depends on this, as it merges even after a failed computation.
void MergeComputedShape(CFrameTrussShape& t, const CFrameTrussShape& c) {
  auto take = [](double& to, double from) {
    if (from != 0 && from != to && std::isfinite(from)) to = from;
  };
  for (auto field : {&CFrameTrussShape::heighth, &CFrameTrussShape::heighth2, &CFrameTrussShape::heighth3,
                     &CFrameTrussShape::supportleft, &CFrameTrussShape::supportright, &CFrameTrussShape::roofanglea,
                     &CFrameTrussShape::roofangleb, &CFrameTrussShape::loweranglea, &CFrameTrussShape::lowerangleb})
    take(t.*field, c.*field);
  // Each optional group is merged only when the computed shape has it. The flag itself is not
  // copied.
  if (c.hasoffsets != 0)
    for (auto field : {&CFrameTrussShape::offsetbottom, &CFrameTrussShape::offsettop, &CFrameTrussShape::offseteaveleft,
                       &CFrameTrussShape::offseteaveright, &CFrameTrussShape::offseteavetop,
                       &CFrameTrussShape::offsetside, &CFrameTrussShape::offsetside2})
      take(t.*field, c.*field);
  if (c.hasatticspace != 0)
    for (auto field : {&CFrameTrussShape::atticheight, &CFrameTrussShape::atticbottom, &CFrameTrussShape::attictop,
                       &CFrameTrussShape::atticbottomoffset})
      take(t.*field, c.*field);
  if (c.hasbeamcuts != 0)
    for (auto field : {&CFrameTrussShape::beamcutleftheight, &CFrameTrussShape::beamcutrightheight,
                       &CFrameTrussShape::beamcutleftwidth, &CFrameTrussShape::beamcutrightwidth})
      take(t.*field, c.*field);
}

// The lower support stays and the higher one is set from the angle. At 45 degrees over a span of
// 10 the rise is 10, so supports 1 and 3 become 1 and 11. Equal supports do not tell which side is
// the high one, so they stay as they are.
void MonoSupportsFromAngle(CFrameTrussShape& s, double span) {
  const double rise = std::tan(s.roofanglea * kDeg) * span;
  if (!std::isfinite(rise)) return;
  if (s.supportright > s.supportleft)
    s.supportright = s.supportleft + rise;
  else if (s.supportleft > s.supportright)
    s.supportleft = s.supportright + rise;
}

// --- the shipped presets ------------------------------------------------------------------------

bool SeedTrussPresetFile(const CFrameServices& services, const char* fileName) {
  const std::string target = GetUserSettingsPath(services.Config().Record(), fileName);
  std::error_code ec;
  // A file the user already has is not replaced, which keeps presets added through the dialog.
  if (std::filesystem::exists(std::filesystem::u8path(target), ec)) return false;
  std::string shipped;
  // When the search finds the target itself there is nothing to copy.
  if (!services.Config().FindDataFile(fileName, shipped, false) || shipped == target) return false;
  // Written beside the target and renamed over it: a half-written file never stands.
  const std::filesystem::path to = std::filesystem::u8path(target);
  const std::filesystem::path beside = std::filesystem::u8path(target + ".tmp");
  std::filesystem::copy_file(std::filesystem::u8path(shipped), beside,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return false;
  std::filesystem::rename(beside, to, ec);
  if (ec) {
    // After a failed rename the temporary copy is removed, so no stray file remains beside the
    // target.
    std::filesystem::remove(beside, ec);
    return false;
  }
  return true;
}

// --- the dialog ------------------------------------------------------------------------------------

short CFrameTrussEditDlg::ItemOf(Int32 type, Field f) { return kFieldItems[f][Column(type)]; }
short CFrameTrussEditDlg::ItemOf(Int32 type, Button b) { return kButtonItems[b][Column(type)]; }
short CFrameTrussEditDlg::MessageItem(Int32 type) { return kMessageItems[Column(type)]; }
Int32 CFrameTrussEditDlg::ResourceOffset(Int32 type) { return kResources[Column(type)]; }

// The resource is chosen from the type argument because the base class is built before type_
// exists. An unknown type gets the gable's resource and, through type_, the gable's behaviour.
CFrameTrussEditDlg::CFrameTrussEditDlg(const CFrameServices& services, const CFrameTrussShape& input,
                                       CFrameTrussShape& result, Int32 type, bool roofOnlyLock, double span, double z1,
                                       double z3)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + ResourceOffset(type)),
      services_(services),
      help_(services, *this, kAnchors[Column(type)]),
      type_(type >= 1 && type <= 5 ? type : kTrussGable),
      shape_(input),
      result_(&result),
      span_(span),
      z1_(z1),
      z3_(z3),
      roofOnlyLock_(roofOnlyLock),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      add_(*this, kAdd),
      remove_(*this, kRemove),
      presetPopup_(*this, kPresetPopup),
      presetName_(*this, kPresetName) {
  Attach(static_cast<DG::PanelObserver&>(*this));
  for (DG::Button* b : {&ok_, &cancel_, &add_, &remove_}) b->Attach(static_cast<DG::ButtonItemObserver&>(*this));
  presetPopup_.Attach(static_cast<DG::UserControlObserver&>(*this));
  for (int f = 0; f < kFieldCount; ++f) {
    // Fields without an item in this type keep a null control. Value then gives 0 and Show does
    // nothing, so the code below need not ask which fields exist.
    const short id = ItemOf(type_, Field(f));
    if (id == 0) continue;
    // Angles and lengths get their own edit classes. A slope is a plain number, since it is a
    // percentage and has no unit to convert.
    DG::RealEdit* edit = IsAngle(Field(f)) ? static_cast<DG::RealEdit*>(new DG::AngleEdit(*this, id))
                         : IsSlope(Field(f)) ? new DG::RealEdit(*this, id)
                                             : static_cast<DG::RealEdit*>(new DG::LengthEdit(*this, id));
    fields_[std::size_t(f)].reset(edit);
    if (IsAngle(Field(f)))
      edit->SetRange(0.0, 360.0);
    else
      edit->SetRange(-kLengthLimit, kLengthLimit);
    edit->Attach(static_cast<DG::RealEditObserver&>(*this));
  }
  for (int b = 0; b < kButtonCount; ++b) {
    const short id = ItemOf(type_, Button(b));
    if (id == 0) continue;
    buttons_[std::size_t(b)] = std::make_unique<DG::Button>(*this, id);
    buttons_[std::size_t(b)]->Attach(static_cast<DG::ButtonItemObserver&>(*this));
  }
  message_ = std::make_unique<DG::LeftText>(*this, MessageItem(type_));

  // The remembered dimensions where the record holds none.
  defaults_ = STrussDialogDefaults::Read(services_);
  // The slot numbers have to match those in SaveDefaults; slot 4, for instance, is eaver1 in both.
  // eaver3 is handled further down, for the clerestory alone.
  const std::pair<double CFrameTrussShape::*, int> remembered[] = {
      {&CFrameTrussShape::sidepostleft, 0}, {&CFrameTrussShape::sidepostright, 1},
      {&CFrameTrussShape::eaver1, 4},       {&CFrameTrussShape::eaver2, 5},
      {&CFrameTrussShape::lowerchordthick, 2}, {&CFrameTrussShape::rafterthicky, 3}};
  for (const auto& [field, slot] : remembered)
    if (std::fabs(shape_.*field) < kNotSet) shape_.*field = defaults_.slot[slot];

  // While this is set RealEditChanged ignores changes, so filling the fields is not taken for
  // typing and does not alter the record.
  filling_ = true;
  // Starts as a copy of the record, so there are values to show even if the computation fails
  // early.
  CFrameTrussShape preview = shape_;
  if (!TryComputeTrussShape(shape_, z1_, z3_, span_, preview)) SetMessage(services_.Str(kStrInvalid));
  for (Field f : {kEaveLeft, kEaveRight, kSupportLeft, kSupportRight, kSidepostLeft, kSidepostRight, kAngleA,
                  kLowerChord, kRafterY, kR1, kR2, kHeightH})
    Show(f, *FieldOf(preview, f));
  // Slopes are percentages: 100 times the tangent, so 45 degrees shows as 100 and 30 degrees as
  // about 57.7.
  Show(kSlopeA, 100 * std::tan(preview.roofanglea * kDeg));
  if (const STrussPresetFile* file = TrussPresetFile(type_)) {
    // Seeding comes before opening, so that a first use already finds the shipped presets in the
    // user's file.
    SeedTrussPresetFile(services_, file->fileName);
    presets_.Open(file->fileName, file->rootElement, &presetPopup_);
  }
  help_.OnOpened(*this);
  // The second angle is shown as the record holds it, not as computed.
  if (type_ == kTrussGable || type_ == kTrussRoomInAttic) {
    Show(kAngleB, shape_.roofangleb);
    Show(kSlopeB, 100 * std::tan(shape_.roofangleb * kDeg));
  } else if (type_ == kTrussClerestory) {
    if (std::fabs(shape_.eaver3) < kNotSet) shape_.eaver3 = defaults_.slot[6];
    // This second computation starts from the untouched input, without the other remembered
    // dimensions; only eaver3 is filled in. The clerestory's own fields are shown from it.
    CFrameTrussShape second = input;
    if (std::fabs(second.eaver3) < kNotSet) second.eaver3 = defaults_.slot[6];
    CFrameTrussShape computed = second;
    if (!TryComputeTrussShape(second, z1_, z3_, span_, computed)) SetMessage(services_.Str(kStrInvalid));
    Show(kAngleB, computed.roofangleb);
    Show(kSlopeB, 100 * std::tan(computed.roofangleb * kDeg));
    for (Field f : {kR3, kHeightH2, kHeightH3, kWidthX1, kEaveTop}) Show(f, *FieldOf(computed, f));
  } else if (type_ == kTrussScissor) {
    for (Field f : {kAngleB, kLowerA, kLowerB}) {
      Show(f, *FieldOf(shape_, f));
      Show(SlopeOf(f), 100 * std::tan(*FieldOf(shape_, f) * kDeg));
    }
    // Recalc gets no target, so the scissor's computed values are displayed without entering the
    // record. ShowValues guards its own filling and puts the flag back as it finds it.
    filling_ = false;
    Recalc(nullptr);
  }
  filling_ = false;
}

// The observers are detached while the controls and this object are still whole, so no event
// reaches a half-destroyed dialog.
CFrameTrussEditDlg::~CFrameTrussEditDlg() {
  for (auto& f : fields_)
    if (f) f->Detach(static_cast<DG::RealEditObserver&>(*this));
  for (auto& b : buttons_)
    if (b) b->Detach(static_cast<DG::ButtonItemObserver&>(*this));
  for (DG::Button* b : {&ok_, &cancel_, &add_, &remove_}) b->Detach(static_cast<DG::ButtonItemObserver&>(*this));
  presetPopup_.Detach(static_cast<DG::UserControlObserver&>(*this));
  Detach(static_cast<DG::PanelObserver&>(*this));
}

double CFrameTrussEditDlg::Value(Field f) const {
  const DG::RealEdit* e = FieldItem(f);
  return e != nullptr ? e->GetValue() : 0.0;
}

// A non-finite number is not shown; the field keeps what it had.
void CFrameTrussEditDlg::Show(Field f, double v) {
  if (DG::RealEdit* e = FieldItem(f); e != nullptr && std::isfinite(v)) e->SetValue(v);
}

void CFrameTrussEditDlg::SetMessage(const std::string& text) {
  if (message_) message_->SetText(text);
}

// Shows a computed shape but changes only what differs, so untouched fields are not rewritten. The
// previous filling_ is restored rather than cleared, because this also runs inside a field change
// that still needs the guard.
void CFrameTrussEditDlg::ShowValues(const CFrameTrussShape& r) {
  const bool wasFilling = filling_;
  filling_ = true;
  auto rule = [&](Field f) {
    // The field passed in must be one the record has: a slope would give null here. Zero counts as
    // not computed and leaves the shown value alone.
    const double v = *FieldOf(r, f);
    if (v == 0 || !std::isfinite(v) || FieldItem(f) == nullptr || v == Value(f)) return;
    Show(f, v);
    if (IsAngle(f)) Show(SlopeOf(f), 100 * std::tan(v * kDeg));
  };
  if (type_ == kTrussGable || type_ == kTrussRoomInAttic) rule(kAngleB);
  if (type_ == kTrussClerestory)
    for (Field f : {kAngleB, kEaveTop, kR3, kHeightH2, kHeightH3, kWidthX1}) rule(f);
  if (type_ == kTrussScissor) {
    // Unlike the other angles, this one is shown even when it is 0; its slope then keeps the old
    // number.
    Show(kAngleB, r.roofangleb);
    if (r.roofangleb != 0) Show(kSlopeB, 100 * std::tan(r.roofangleb * kDeg));
    for (Field f : {kLowerA, kLowerB, kHeightH2}) rule(f);
  }
  for (Field f : {kEaveLeft, kEaveRight, kSupportLeft, kSupportRight, kSidepostLeft, kSidepostRight, kAngleA,
                  kLowerChord, kRafterY, kR1, kR2, kHeightH})
    rule(f);
  filling_ = wasFilling;
}

// With a target the computed values are merged into it, and with null they are only displayed. The
// detail dialogs use null so that the record keeps exactly what was entered there.
void CFrameTrussEditDlg::Recalc(CFrameTrussShape* target) {
  CFrameTrussShape result;
  if (TryComputeTrussShape(shape_, z1_, z3_, span_, result)) {
    SetMessage("");
    ShowValues(result);
  } else {
    SetMessage(services_.Str(kStrInvalid));
  }
  if (target != nullptr) MergeComputedShape(*target, result);
}

// Displays an edit made to the shape as it looks with offsets applied. The record is not touched:
// callers add the difference to it themselves. False means the first computation threw and nothing
// was shown.
bool CFrameTrussEditDlg::EditUnderOffsets(const std::function<void(CFrameTrussShape& r)>& apply) {
  CFrameTrussShape r;
  try {
    ComputeTrussShape(shape_, z1_, z3_, span_, nullptr, &r);
  } catch (const std::exception&) {
    return false;
  }
  // The computed dimensions already contain the offsets. Left in place, the offsets would be
  // applied a second time by the next computation.
  r.hasoffsets = 0;
  r.offsettop = r.offsetside = r.offsetside2 = r.offsetbottom = 0;
  r.offseteaveleft = r.offseteaveright = r.offseteavetop = 0;
  apply(r);
  CFrameTrussShape shown;
  if (TryComputeTrussShape(r, z1_, z3_, span_, shown)) ShowValues(shown);
  return true;
}

void CFrameTrussEditDlg::StepHeights() {
  const STrussClerestoryHeights h = ComputeClerestoryHeights(shape_, span_, z1_, z3_);
  // All three heights are tested before the first is stored, so the record cannot end up with a
  // mix of old and new ones.
  if (!std::isfinite(h.meeting) || !std::isfinite(h.step) || !std::isfinite(h.topRise)) {
    SetMessage(services_.Str(kStrInvalid));
    return;
  }
  shape_.heighth = h.meeting;
  shape_.heighth2 = h.step;
  shape_.heighth3 = h.topRise;
  Show(kHeightH, h.meeting);
  Show(kHeightH2, h.step);
  Show(kHeightH3, h.topRise);
}

void CFrameTrussEditDlg::RealEditChanged(const DG::RealEditChangeEvent& ev) {
  if (filling_) return;
  GuardPanelCall(services_, "truss shape field", [&] {
    for (int f = 0; f < kFieldCount; ++f)
      if (Is(ev.GetSource(), Field(f))) {
        // FieldChanged writes to other fields, and those changes would come back here. The local
        // object clears the flag on leaving, also when an exception passes through.
        filling_ = true;
        struct Done {
          bool& flag;
          ~Done() { flag = false; }
        } done{filling_};
        FieldChanged(Field(f));
        return;
      }
  });
}

void CFrameTrussEditDlg::FieldChanged(Field f) {
  const double v = Value(f);
  if (!std::isfinite(v)) return;
  const bool mono = type_ == kTrussMono, clerestory = type_ == kTrussClerestory;
  // An angle and its slope: the partner follows unless the typed value is 0.
  if (IsAngle(f) || IsSlope(f)) {
    // From here on both kinds are handled through the angle, since only that is stored.
    const Field angle = IsAngle(f) ? f : Field(int(f) - 1);
    if (IsSlope(f)) {
      // A typed slope of 0 changes nothing, while a typed angle of 0 is stored and just leaves the
      // slope field as it was.
      if (v == 0) return;
      // A slope of 100 gives 45 degrees. The record then takes the angle back from its control, so
      // both agree.
      Show(angle, std::atan(v / 100) / kDeg);
    } else if (v != 0) {
      Show(SlopeOf(angle), 100 * std::tan(v * kDeg));
    }
    *FieldOf(shape_, angle) = Value(angle);
    // A mono truss has one roof plane: both angles are kept equal, and the higher support follows
    // the new angle.
    if (angle == kAngleA && mono) {
      shape_.roofangleb = shape_.roofanglea;
      MonoSupportsFromAngle(shape_, span_);
    }
    // For the clerestory a roof angle changes the three heights only; the full computation is not
    // run.
    if (clerestory && (angle == kAngleA || angle == kAngleB)) {
      StepHeights();
      return;
    }
    Recalc(&shape_);
    return;
  }
  switch (f) {
    case kEaveLeft:
    case kEaveRight:
      // With eave offsets the fields show lengths that differ from the record's own, so a typed
      // value cannot simply be stored.
      if (shape_.hasoffsets != 0 && (shape_.offseteaveleft != 0 || shape_.offseteaveright != 0)) {
        CFrameTrussShape r;
        try {
          ComputeTrussShape(shape_, z1_, z3_, span_, nullptr, &r);
        } catch (const std::exception&) {
          return;
        }
        // Only the difference from the computed length goes into the record. If the record holds
        // 0.50, the offsets make it 0.60 and the user types 0.70, the difference is 0.10 and the
        // record becomes 0.60. Both differences are taken before the display is refreshed.
        const double dl = Value(kEaveLeft) - r.eaveleft, dr = Value(kEaveRight) - r.eaveright;
        EditUnderOffsets([&](CFrameTrussShape& s) {
          s.eaveleft = Value(kEaveLeft);
          s.eaveright = Value(kEaveRight);
        });
        shape_.eaveleft += dl;
        shape_.eaveright += dr;
        return;
      }
      shape_.eaveleft = Value(kEaveLeft);
      shape_.eaveright = Value(kEaveRight);
      if (mono) Recalc(&shape_);
      return;
    case kSupportLeft:
    case kSupportRight: {
      const double l = Value(kSupportLeft), r = Value(kSupportRight);
      if (clerestory) {
        *FieldOf(shape_, f) = v;
        StepHeights();
        return;
      }
      if (mono && span_ > 0) {
        // The angle follows from the height difference over the span and comes out positive
        // whichever side is higher: supports 2 and 5 over a span of 3 give atan(1), 45 degrees.
        // Equal supports make both angles 0. Without a positive span this is skipped to avoid the
        // division.
        if (r > l) shape_.roofanglea = std::atan((r - l) / span_) / kDeg;
        else if (l > r) shape_.roofanglea = std::atan((l - r) / span_) / kDeg;
        else shape_.roofanglea = shape_.roofangleb = 0;
        if (r != l) shape_.roofangleb = shape_.roofanglea;
      }
      if (shape_.hasoffsets != 0 && shape_.offsettop != 0) {
        CFrameTrussShape c;
        try {
          ComputeTrussShape(shape_, z1_, z3_, span_, nullptr, &c);
        } catch (const std::exception&) {
          return;
        }
        // Same method as for the eaves: the fields show heights with the top offset in them, so
        // the record moves by the difference alone.
        const double dl = l - c.supportleft, dr = r - c.supportright;
        EditUnderOffsets([&](CFrameTrussShape& s) {
          s.supportleft = l;
          s.supportright = r;
        });
        shape_.supportleft += dl;
        shape_.supportright += dr;
        return;
      }
      shape_.supportleft = l;
      shape_.supportright = r;
      Recalc(&shape_);
      return;
    }
    case kHeightH: {
      // The clerestory's height is derived by StepHeights, so typing here does not enter the
      // record.
      if (clerestory) return;
      // With no height recorded there is nothing to measure the change from, and the supports
      // would jump by the whole typed value.
      if (std::fabs(shape_.heighth) < kNotSet) return;
      if (shape_.hasoffsets != 0 && shape_.offsettop != 0) {
        CFrameTrussShape c;
        try {
          ComputeTrussShape(shape_, z1_, z3_, span_, nullptr, &c);
        } catch (const std::exception&) {
          return;
        }
        const double d = v - c.heighth;
        // The display works on the computed supports and the lines after it on the record's own;
        // both move by the same difference.
        EditUnderOffsets([&](CFrameTrussShape& s) {
          s.supportleft += d;
          s.supportright += d;
        });
        shape_.heighth += d;
        shape_.supportleft += d;
        shape_.supportright += d;
        return;
      }
      // A new height lifts the whole roof and keeps its pitch: going from 3.0 to 3.4 raises
      // supports of 2.5 to 2.9.
      const double d = v - shape_.heighth;
      shape_.supportleft += d;
      shape_.supportright += d;
      shape_.heighth = v;
      Show(kSupportLeft, shape_.supportleft);
      Show(kSupportRight, shape_.supportright);
      Show(kHeightH, shape_.heighth);
      Recalc(&shape_);
      return;
    }
    case kHeightH2: {
      if (!clerestory) return;  // the scissor's lower apex is shown only
      const double d = v - shape_.heighth2;
      shape_.heighth2 = v;
      // The step grows by raising the support under the higher roof. If the left one is higher,
      // changing 0.8 to 1.0 adds 0.2 to the left support. StepHeights then derives all three
      // heights again from the new supports.
      if (IsLeftRoofHigherAtStep(shape_, span_, z1_, z3_)) {
        shape_.supportleft += d;
        Show(kSupportLeft, shape_.supportleft);
      } else {
        shape_.supportright += d;
        Show(kSupportRight, shape_.supportright);
      }
      StepHeights();
      return;
    }
    case kWidthX1:
      shape_.widthx1 = v;
      StepHeights();
      return;
    case kHeightH3:
    case kEaveTop: {
      // The top eave is measured along the higher roof, so that side's angle links its length and
      // height.
      const double angle = IsLeftRoofHigherAtStep(shape_, span_, z1_, z3_) ? shape_.roofanglea : shape_.roofangleb;
      const double t = std::tan(angle * kDeg);
      // A flat roof has no eave length for a height: refused, the record unchanged.
      if (!std::isfinite(t) || std::fabs(t) < 1e-9) {
        SetMessage(services_.Str(kStrInvalid));
        return;
      }
      if (f == kHeightH3) {
        // Height is tangent times length. With a tangent of 0.5, a typed height of 0.4 gives an
        // eave of 0.8, and a typed eave of 0.8 gives a height of 0.4.
        shape_.eavetop = v / t;
        shape_.heighth3 = t * shape_.eavetop;
      } else {
        shape_.heighth3 = t * v;
        shape_.eavetop = shape_.heighth3 / t;
      }
      Show(kEaveTop, shape_.eavetop);
      Show(kHeightH3, shape_.heighth3);
      return;
    }
    default:
      // The remaining dimensions, such as side posts, chord and radii, are stored without a new
      // computation; the next Recalc takes them in.
      if (double* field = FieldOf(shape_, f)) *field = v;
      return;
  }
}

// Takes the values from the fields, not the record. Slots 6 to 8 belong to single types and have
// to be set before this call, because Store writes the whole array at once.
void CFrameTrussEditDlg::SaveDefaults() {
  defaults_.slot[0] = Value(kSidepostLeft);
  defaults_.slot[1] = Value(kSidepostRight);
  defaults_.slot[2] = Value(kLowerChord);
  defaults_.slot[3] = Value(kRafterY);
  defaults_.slot[4] = Value(kR1);
  defaults_.slot[5] = Value(kR2);
  for (double& v : defaults_.slot)
    if (!std::isfinite(v)) v = 0;
  defaults_.Store(services_);
}

void CFrameTrussEditDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  // Remembers and returns values only on an accepted close; after a cancel the caller's result and
  // the stored dimensions stay as they were.
  if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
  GuardPanelCall(services_, "truss shape dialog closed", [&] {
    if (type_ == kTrussClerestory) defaults_.slot[6] = Value(kR3);
    if (type_ == kTrussScissor) {
      // These two slots are kept in radians, unlike the fields: 5 degrees is stored as about
      // 0.0873.
      defaults_.slot[7] = Value(kLowerA) * kDeg;
      defaults_.slot[8] = Value(kLowerB) * kDeg;
    }
    *result_ = shape_;
    SaveDefaults();
  });
}

void CFrameTrussEditDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  GuardPanelCall(services_, "truss shape dialog button", [&] {
    const DG::Item* source = ev.GetSource();
    if (source == &ok_) {
      *result_ = shape_;
      PostCloseRequest(DG::Accept);
    } else if (source == &cancel_) {
      PostCloseRequest(DG::Cancel);
    } else if (source == &add_) {
      XMLItem preset = presets_.AddPreset(presetName_);
      // An empty item means no preset was added, so nothing is written or saved.
      if (!preset.IsEmpty()) {
        WriteTrussPreset(shape_, preset);
        if (!presets_.Save()) SetMessage(services_.Format(14, presets_.Path().c_str()));
      }
    } else if (source == &remove_) {
      presets_.RemovePreset(presetName_);
    } else if (source == buttons_[kEndLeft].get()) {
      // The argument picks the end: 0 left, 1 right, 2 top.
      EndingDialog(0);
    } else if (source == buttons_[kEndRight].get()) {
      EndingDialog(1);
    } else if (source == buttons_[kEndTop].get()) {
      EndingDialog(2);
    } else if (source == buttons_[kOffsets].get()) {
      OffsetsDialog();
    } else if (source == buttons_[kAttic].get()) {
      GroupDialog(kAttic);
    } else if (source == buttons_[kBeamCuts].get()) {
      GroupDialog(kBeamCuts);
    }
  });
}

void CFrameTrussEditDlg::UserControlChanged(const DG::UserControlChangeEvent& ev) {
  if (ev.GetSource() != &presetPopup_) return;
  GuardPanelCall(services_, "truss shape preset", [&] {
    SetMessage("");
    const XMLItem preset = presets_.OnPopup(presetName_, message_.get());
    if (preset.IsEmpty()) return;
    ReadTrussPreset(shape_, preset);
    // Computed values are merged into the record first. The second display then also covers fields
    // the computation left at 0 but the preset filled.
    Recalc(&shape_);
    ShowValues(shape_);
  });
}

// --- the detail dialogs ------------------------------------------------------------------------------

void CFrameTrussEditDlg::GroupDialog(Button which) {
  if (which == kAttic) {
    // The four values go in and come back in the same order: top, bottom, height, bottom offset.
    // Both detail dialogs rely on position alone, so the lists on either side of the call must
    // change together.
    STrussGroup in{shape_.attictop, shape_.atticbottom, shape_.atticheight, shape_.atticbottomoffset}, out{};
    // Leaving the dialog returns before the flag is set, so a cancelled dialog does not switch the
    // group on.
    if (!RunTrussAtticDialog(services_, in, out)) return;
    shape_.hasatticspace = 1;
    shape_.attictop = out.v[0], shape_.atticbottom = out.v[1], shape_.atticheight = out.v[2];
    shape_.atticbottomoffset = out.v[3];
  } else {
    STrussGroup in{shape_.beamcutleftheight, shape_.beamcutrightheight, shape_.beamcutleftwidth,
                   shape_.beamcutrightwidth},
        out{};
    if (!RunTrussBeamCutDialog(services_, in, out)) return;
    shape_.hasbeamcuts = 1;
    shape_.beamcutleftheight = out.v[0], shape_.beamcutrightheight = out.v[1];
    shape_.beamcutleftwidth = out.v[2], shape_.beamcutrightwidth = out.v[3];
  }
  // Refreshes the display and the message only; the record keeps the entered values unmerged.
  Recalc(nullptr);
}

void CFrameTrussEditDlg::OffsetsDialog() {
  STrussOffsets in{shape_.offsettop,      shape_.offsetside,      shape_.offsetside2,  shape_.offsetbottom,
                   shape_.offseteaveleft, shape_.offseteaveright, shape_.offseteavetop},
      out{};
  if (!RunTrussOffsetsDialog(services_, in, out, roofOnlyLock_, type_ == kTrussClerestory)) return;
  shape_.hasoffsets = 1;
  shape_.offsettop = out.top, shape_.offsetside = out.side, shape_.offsetside2 = out.side2;
  shape_.offsetbottom = out.bottom, shape_.offseteaveleft = out.eaveLeft, shape_.offseteaveright = out.eaveRight;
  shape_.offseteavetop = out.eaveTop;
  // Computed for display alone. Merging it would put dimensions that already include the offsets
  // into a record that still carries them.
  CFrameTrussShape result;
  if (!TryComputeTrussShape(shape_, z1_, z3_, span_, result)) SetMessage(services_.Str(kStrInvalid));
  ShowValues(result);
}

void CFrameTrussEditDlg::EndingDialog(int end) {
  // The remembered ending's type is the starting point, and a type already in the record can
  // replace it below.
  Int32 start = ReadTrussEndingBlock(services_).type;
  // References to the chosen end's flag and data, so the code after the dialog is the same for all
  // three ends.
  UInt8& has = end == 0 ? shape_.hasrafterendingleft : (end == 1 ? shape_.hasrafterendingright : shape_.hasrafterendingtop);
  CFrameTrussShape::SEnding& ending = end == 0 ? shape_.left : (end == 1 ? shape_.right : shape_.top);
  bool upper = false;
  if (end == 2) {
    // For the top end a recorded type 2 does not replace the remembered type; other recorded types
    // do.
    if (has != 0 && ending.type != 2) start = ending.type;
    upper = true;
  } else {
    if (has != 0) start = ending.type;
    // On a mono truss the end with the higher support counts as upper. With equal supports neither
    // end does.
    if (type_ == kTrussMono)
      upper = end == 0 ? shape_.supportleft > shape_.supportright : shape_.supportright > shape_.supportleft;
  }
  // An upper end starts at type 2 or above, so a starting type of 0 or 1 is raised to 2.
  if (upper && start < 2) start = 2;
  STrussEndingRequest request{false, start};
  // A switch inside the dialog asks for another round: the request is carried over and only its
  // switched flag is cleared. The output starts empty each time, so nothing from the round before
  // remains, and the record is written only after a round without a switch.
  for (;;) {
    CFrameTrussShape::SEnding out{};
    request.switched = false;
    if (!RunTrussEndingDialog(services_, ending, out, request, upper, GetClientPosition())) return;
    if (request.switched) continue;
    has = 1;
    ending = out;
    Recalc(nullptr);
    return;
  }
}

bool RunTrussShapeDialog(const CFrameServices& services, const CFrameTrussShape& shape, CFrameTrussShape& result,
                         Int32 type, bool roofOnlyLock, double span, double z1, double z3) {
  // The constructor copies the shape and the dialog writes the result only on acceptance, so both
  // arguments may be the same object. The result is held by pointer and has to stay alive until
  // Invoke returns.
  CFrameTrussEditDlg dialog(services, shape, result, type, roofOnlyLock, span, z1, z3);
  return dialog.Invoke();
}
