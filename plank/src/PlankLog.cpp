// The log and the log column: factories, frames, properties, texts, end moves,
// comparisons, duplicates and projections. The log's machining table is in
// LogMcTable.cpp.
#include "Plank/PlankLog.hpp"

#include <cmath>
#include <cstring>

#include "Plank/OpEnv.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamArray.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"

namespace {

// Size differences are judged by this in both kinds' comparisons; other numbers use the finer
// tolerance below.
constexpr double kSizeTolerance = 0.0005;
constexpr double kNumberTolerance = 0.0001;
constexpr double kMoveTolerance = 0.0001;
// A column's wood never gets shorter than this, even when the iron takes up the whole height.
constexpr double kMinWoodLength = 0.001;
constexpr double kLogPriority = 10;
constexpr GSErrCode kErrProjectionType = GSErrCode(0x81060001);
constexpr std::size_t kTextBuffer = 1024;

// Changes a field of the element record and marks its bytes in the change mask, which has the
// record's layout. The field must lie inside Elem(), since its offset is counted from the record's
// start. The comparison is by bytes, so an equal value leaves the mask alone.
template <class T>
void TakeField(CFrameElemBase& h, T& field, const T& value) {
  if (std::memcmp(&field, &value, sizeof(T)) == 0) return;
  field = value;
  const auto offset = reinterpret_cast<const unsigned char*>(&field) - h.Elem().bytes;
  std::memset(h.Mask().bytes + offset, 0xFF, sizeof(T));
}

double NumOr(kl::CParamHandler& p, const char* name, double missing) {
  double value = missing;
  return p.GetNum(name, value) ? value : missing;
}

std::string TextX(kl::CParamHandler& p, const char* name) {
  char buffer[kTextBuffer] = "";
  p.GetStrX(name, buffer, sizeof buffer);
  return buffer;
}

char16_t Fold(char16_t c) {
  // Folds ASCII and Latin-1 capitals, whose small letters lie 32 higher: U+00C4 becomes U+00E4.
  // U+00D7 is the multiplication sign, not a letter, and is left out because adding 32 would turn
  // it into the division sign.
  if (c >= u'A' && c <= u'Z') return char16_t(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
  return c;
}

const char16_t* TextW(kl::CParamHandler& p, const char* name) {
  return reinterpret_cast<const char16_t*>(p.StrValueW(name));
}

// A missing parameter matches no value.
bool ParamIs(kl::CParamHandler& p, const char* name, const char16_t* value) {
  const char16_t* text = TextW(p, name);
  return text != nullptr && EqualNoCaseW(text, value);
}

// Zero counts as positive, so callers must rule out equality before asking for the sign.
int Sign(double d) { return d < 0 ? -1 : 1; }

// Exact comparison of two text parameters' UTF-16 units; 0 when either lacks it.
int CompareTexts(kl::CParamHandler& a, kl::CParamHandler& b, const char* name) {
  const char16_t* x = TextW(a, name);
  const char16_t* y = TextW(b, name);
  if (x == nullptr || y == nullptr) return 0;
  // Letter case counts here, unlike in ParamIs.
  const int c = std::u16string(x).compare(y);
  return c == 0 ? 0 : Sign(c);
}

// Element by element: numbers within 0.0001, texts exactly; 0 when either lacks it.
int CompareArrays(kl::CParamHandler& a, kl::CParamHandler& b, const char* name) {
  kl::CParamArrayRef x, y;
  // The sizes are compared before the contents, so the cell loop can use the same indices for both
  // arrays.
  if (!a.GetArrayParam(name, x) || !b.GetArrayParam(name, y)) return 0;
  if (x.Rows() != y.Rows()) return Sign(x.Rows() - y.Rows());
  if (x.Columns() != y.Columns()) return Sign(x.Columns() - y.Columns());
  const HostAddParType* rec = a.FindParam(name);
  // The first handler's parameter type decides how both arrays are read. String offsets must be
  // built before the texts are fetched.
  const bool texts = rec != nullptr && rec->typeID == HostParType::CString;
  if (texts) {
    x.BuildStrOffsets();
    y.BuildStrOffsets();
  }
  for (Int32 r = 0; r < x.Rows(); ++r)
    for (Int32 c = 0; c < x.Columns(); ++c) {
      if (texts) {
        const std::u16string s(reinterpret_cast<const char16_t*>(x.GetStrW(r, c)));
        const int d = s.compare(reinterpret_cast<const char16_t*>(y.GetStrW(r, c)));
        if (d != 0) return Sign(d);
      } else {
        const double d = x.GetNum(r, c) - y.GetNum(r, c);
        // The first cell that differs, going row by row, decides the order.
        if (std::fabs(d) >= kNumberTolerance) return Sign(d);
      }
    }
  return 0;
}

}  // namespace

bool EqualNoCaseW(const char16_t* a, const char16_t* b) {
  // Two null texts are equal, and a null text differs from an empty one.
  if (a == nullptr || b == nullptr) return a == b;
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (Fold(*a) != Fold(*b)) return false;
  // The loop stops at the shorter text's end, so "Log" and "Logs" are told apart here.
  return *a == *b;
}

// --- shared -------------------------------------------------------------------------------

kl::CAcadStoryInfo& CFrameLogHandlerBase::Stories() {
  // While an operation is running, its outermost environment supplies the stories, so nested
  // operations share one table. Otherwise the handler loads its own table on first use and keeps
  // it.
  if (CFrameOpEnv* env = CFrameOpEnv::Newest()) return env->GetOutermost().Stories();
  if (stories_ == nullptr) {
    stories_ = std::make_unique<kl::CAcadStoryInfo>();
    stories_->Load();
  }
  return *stories_;
}

// Record levels are relative to the home story, so the frames add this to get an absolute height.
double CFrameLogHandlerBase::StoryLevel() { return kl::GetStoryTypeX(Stories(), Elem().header.floorInd).level; }

bool CFrameLogHandlerBase::SetProp(int kind, double value) {
  // No other property can be set on logs and log columns; false tells the caller that nothing was
  // done.
  if (kind != kPropForceUpdateProj) return false;
  GetParams().SetNumIfChanged("iForceUpdateProj", value);
  return true;
}

void CFrameLogHandlerBase::DuplicateInto(CFrameLogHandlerBase& target, const API_Guid& source) {
  // The copy works on its own record with the identifier cleared, so that it does not pass for the
  // original element. The source is noted after opening and is the remaining link back.
  HostElementRecord record = Elem();
  record.header.guid = API_Guid{};
  target.OpenElemCopy(record, GetParams());
  target.copySource_ = source;
}

void CFrameLogHandlerBase::InitProjection(int type) {
  // The refusal comes before any change, so a refused element keeps its parameters and record as
  // they were.
  if (type == kProjTypePartOfElement) kl::ThrowAcadExceptionGuid(kErrProjectionType, Guid(), "%s", ProjectionRefusal());
  InitProjectionParams(type);
  HostObjectPart& o = Elem().object;
  // The projection is set unrotated, unreflected and without other stories. TakeField marks just
  // the fields that really change.
  TakeField(*this, o.angle, 0.0);
  TakeField(*this, o.showFloorsAbove, Int16(0));
  TakeField(*this, o.showFloorsBelow, Int16(0));
  TakeField(*this, o.showAllAbove, UInt8(0));
  TakeField(*this, o.showAllBelow, UInt8(0));
  TakeField(*this, o.reflected, UInt8(0));
}

// --- log ----------------------------------------------------------------------------------

CFramePlankHandlerLog::CFramePlankHandlerLog() { kindMask = kElemKindLog; }

bool CFramePlankHandlerLog::IsWindowTongue(const char* typeParam) {
  kl::CParamHandler& p = GetParams();
  // The choice may be stored in English or in Finnish, so both texts are tested.
  return ParamIs(p, typeParam, u"Window tongue") || ParamIs(p, typeParam, u"Ikkunareuna");
}

double CFramePlankHandlerLog::GetTongueAllowance(bool begin) {
  if (!IsWindowTongue(begin ? "aptyyppi" : "lptyyppi")) return 0;
  // The allowance is negative: it takes karap off the end. It is 0 for any other end type.
  return -GetParams().GetNumX("karap");
}

ELogHalving CFramePlankHandlerLog::GetHalving() {
  kl::CParamHandler& p = GetParams();
  // The English value names the half that is kept, while the Finnish one names the side that is
  // removed, so "Alapuoli pois" (lower side off) belongs with the upper half.
  if (ParamIs(p, "puolitus", u"Upper half log") || ParamIs(p, "puolitus", u"Alapuoli pois"))
    return ELogHalving::UpperKept;
  if (ParamIs(p, "puolitus", u"Lower half log") || ParamIs(p, "puolitus", u"Yl\u00e4puoli pois"))
    return ELogHalving::LowerKept;
  return ELogHalving::Whole;
}

CFrameLogHalving CFramePlankHandlerLog::GetHalvingShift() {
  kl::CParamHandler& p = GetParams();
  CFrameLogHalving h;
  h.height = NumOr(p, "zzyzx", 0);
  const double offset = NumOr(p, "puolitusoff", 0);
  switch (GetHalving()) {
    case ELogHalving::UpperKept:
      h.lift = h.height / 2 + offset;
      break;
    case ELogHalving::LowerKept:
      h.topChange = offset - h.height / 2;
      break;
    case ELogHalving::Whole:
      break;
  }
  return h;
}

void CFramePlankHandlerLog::GetBottomLine3D(CFramePlankFrame& frame) {
  const CFrameLogHalving h = GetHalvingShift();
  const double begin = GetBeginExtension(), end = GetEndExtension();
  kl::CParamHandler& p = GetParams();
  const HostObjectPart& o = Elem().object;
  // The log's length is in xRatio and its width in yRatio. The lift raises the bottom line and is
  // also taken off the height, so the top of an upper half stays in place.
  frame = CFramePlankFrame::FromPlacement(o.pos.x + NumOr(p, "iXoffObj", 0), o.pos.y + NumOr(p, "iYoffObj", 0),
                                          o.level + StoryLevel() + h.lift, o.xRatio, begin, end, o.angle, 0, 0,
                                          o.yRatio, h.height - h.lift + h.topChange);
}

bool CFramePlankHandlerLog::GetProp(int kind, double& value) {
  kl::CParamHandler& p = GetParams();
  // The value is cleared first, so a kind that just returns true answers 0. That differs from
  // false, which means the kind is not known here.
  value = 0;
  switch (kind) {
    case kPropPriority:
      value = kLogPriority;
      return true;
    case kPropProjOnly:
      value = NumOr(p, "iProjType", 0);
      return true;
    case kPropForceUpdateProj:
      value = NumOr(p, "iForceUpdateProj", 0);
      return true;
    case kPropProjDelRelated:
    case kPropHasBaseMaterial:
      // With no base material reported, GetPlankSizeText falls back to the log's measured size
      // when its material has none.
      return true;
    case kPropCnc:
      // The lowest bit of iFlags switches this off: flags of 6 give 1 and flags of 7 give 0.
      value = 1 - (static_cast<long>(NumOr(p, "iFlags", 0)) & 1);
      return true;
    case kPropBeginExtension:
      value = GetBeginExtension();
      return true;
    default:
      return false;
  }
}

void CFramePlankHandlerLog::GetTextProp(int kind, std::string& out) {
  kl::CParamHandler& p = GetParams();
  switch (kind) {
    case kTextPropQuality:
      out = TextX(p, "iQuality");
      return;
    case kTextPropMaterialId:
    case kTextPropSizeOrMaterial:
      // Both kinds answer with the log type, which is also the id used to look up the material.
      out = TextX(p, "hirsityyppi");
      return;
    default:
      out.clear();
  }
}

void CFramePlankHandlerLog::MoveBegEnd(CFramePlankBody*, double beginMove, double endMove) {
  kl::CParamHandler& p = GetParams();
  // Only the extra lengths change, and a positive move adds to them. The record's position stays,
  // because GetBottomLine3D works out both ends from it and the extensions.
  if (beginMove != 0) p.SetNum("alkuextra", p.GetNumX("alkuextra") + beginMove);
  if (endMove != 0) p.SetNum("loppuextra", p.GetNumX("loppuextra") + endMove);
}

void CFramePlankHandlerLog::ClearEndType(bool begin) {
  kl::CParamHandler& p = GetParams();
  const char* type = begin ? "aptyyppi" : "lptyyppi";
  const char* extra = begin ? "alkuextra" : "loppuextra";
  // The allowance must be added to the extra before the type is changed, since it reads as 0 once
  // the end is straight. An extra of 0.10 with karap 0.03 becomes 0.07.
  if (IsWindowTongue(type)) p.SetNum(extra, p.GetNumX(extra) + GetTongueAllowance(begin));
  p.SetStrIfChanged(type, "Straight");
}

int CFramePlankHandlerLog::CompareSameKind(IFramePlankHandler* otherHandler, int) {
  auto* other = dynamic_cast<CFramePlankHandlerLog*>(otherHandler);
  // A handler of another kind also gives 0, so the result means equality only between two logs.
  if (other == nullptr) return 0;
  // Both machining lists are written to the parameters first, because the array comparison below
  // reads them from there.
  SaveMcList();
  other->SaveMcList();
  // The checks go from sizes to texts to machining, and the first difference found is returned,
  // its sign giving the order.
  if (int c = ComparePlankSizes(*this, *other, kSizeTolerance)) return c;
  kl::CParamHandler& a = GetParams();
  kl::CParamHandler& b = other->GetParams();
  for (const char* name : {"hirsityyppi", "usage", "iQuality", "aptyyppi", "lptyyppi", "puolitus"})
    if (int c = CompareTexts(a, b, name)) return c;
  for (const char* name : {"machining", "machiningstr", "auk", "iMc", "iMcStr"})
    if (int c = CompareArrays(a, b, name)) return c;
  return 0;
}

// Without a target a new handler is made and the caller owns it. With a target that one is filled
// and the returned pointer is null.
std::unique_ptr<CFramePlankHandlerLog> CFramePlankHandlerLog::Duplicate(CFramePlankHandlerLog* target) {
  std::unique_ptr<CFramePlankHandlerLog> made;
  if (target == nullptr) {
    made = std::make_unique<CFramePlankHandlerLog>();
    target = made.get();
  }
  // A copy of a copy keeps pointing to the first source rather than to the copy in between.
  DuplicateInto(*target, IsNullGuid(CopySource()) ? Guid() : CopySource());
  return made;
}

bool CFramePlankHandlerLog::PrepareSave(bool doSave, bool checkDelete) {
  // Parameter A repeats the record's length and must be brought up to date before the base class
  // saves. If the parameters were not loaded, they are not loaded just for this.
  if (HasParams()) GetParams().SetNumIfChanged("A", Elem().object.xRatio);
  return IFramePlankHandler::PrepareSave(doSave, checkDelete);
}

void CFramePlankHandlerLog::InitProjectionParams(int type) {
  kl::CParamHandler& p = GetParams();
  p.SetNumIfChanged("iProjType", type);
  p.SetStrIfChanged("kaato", "Log side projection");
  // The three lowest bits are switched on and the others kept, so 8 becomes 15. Since bit 0 is
  // then set, GetProp answers 0 for kPropCnc.
  p.SetNumIfChanged("iFlags", double(static_cast<long>(NumOr(p, "iFlags", 0)) | 7));
  p.SetNumIfChanged("naytaMuu", 99999);
  p.SetNumIfChanged("XS", 0);
  p.SetNumIfChanged("YS", 0);
  p.SetNumIfChanged("kierto", 0);
}

// --- log column ---------------------------------------------------------------------------

CFramePlankHandlerLogCol::CFramePlankHandlerLogCol() { kindMask = kElemKindLog; }

// Gives the frame of the wood alone: the iron at the top and bottom is taken off the column's
// height, and the start is moved up past the bottom iron.
void CFramePlankHandlerLogCol::GetBottomLine3D(CFramePlankFrame& frame) {
  kl::CParamHandler& p = GetParams();
  const double iron = NumOr(p, "ironHeight", 0);
  double top = 0, bottom = 0;
  // With this bit set the iron can be at both ends, each a multiple of its height's size.
  // Otherwise the sign of the height chooses one end.
  if ((static_cast<long>(NumOr(p, "iFlags", 0)) & 1) != 0) {
    bottom = NumOr(p, "iIronBeg", 0) * std::fabs(iron);
    top = NumOr(p, "iIronEnd", 0) * std::fabs(iron);
  } else if (iron >= 0) {
    top = iron;
  } else {
    // A negative height puts the iron at the bottom; its length is the height's
    // size (taken signed, the wood would reach below the column's foot).
    bottom = -iron;
  }
  const char16_t* ironType = TextW(p, "irontypeid");
  // Without an iron type there is no iron, whatever the height says, and the wood takes the full
  // height.
  if (ironType == nullptr || *ironType == 0) top = bottom = 0;
  const double length = std::max(kMinWoodLength, NumOr(p, "zzyzx", 0) - bottom - top);
  // iTilt is measured from the vertical, but the frame wants the slope from the horizontal, so an
  // iTilt of 0 becomes a right angle.
  const double tilt = GS::Pi / 2 - NumOr(p, "iTilt", 0);
  const HostObjectPart& o = Elem().object;
  const double half = o.xRatio / 2, phi = o.angle;
  // The bottom line runs along the section's side, half its depth from the axis. For an upright
  // column with xRatio 0.2 and 0.2 of iron below, the start moves 0.1 sideways and 0.2 up, and a
  // height of 3.0 leaves 2.8 of wood.
  const double w = half * std::sin(tilt) + bottom * std::cos(tilt);
  frame = CFramePlankFrame::FromPlacement(o.pos.x + w * std::cos(phi), o.pos.y + w * std::sin(phi),
                                          o.level + StoryLevel() - half * std::cos(tilt) + bottom * std::sin(tilt),
                                          length, 0, 0, phi, tilt, 0, o.yRatio, o.xRatio);
}

bool CFramePlankHandlerLogCol::GetProp(int kind, double& value) {
  kl::CParamHandler& p = GetParams();
  value = 0;
  switch (kind) {
    case kPropPriority:
      value = kLogPriority;
      return true;
    case kPropProjOnly:
      value = NumOr(p, "iProjType", 0);
      return true;
    case kPropForceUpdateProj:
      value = NumOr(p, "iForceUpdateProj", 0);
      return true;
    case kPropProjDelRelated:
    case kPropBeginExtension:
      return true;
    case kPropCnc:
      // A column has no flag for this, so the answer is fixed.
      value = 1;
      return true;
    default:
      return false;
  }
}

void CFramePlankHandlerLogCol::GetTextProp(int kind, std::string& out) {
  // Any kind but the two material ones, quality included, gives an empty text.
  out.clear();
  if (kind == kTextPropMaterialId || kind == kTextPropSizeOrMaterial) out = TextX(GetParams(), "colcode");
}

void CFramePlankHandlerLogCol::GetMcTbl(CFrameMcList& list) { list.LoadFromParams(this, 0); }
void CFramePlankHandlerLogCol::PutMcTbl(CFrameMcList& list) { list.SaveToParams(this, 0); }

void CFramePlankHandlerLogCol::MoveBegEnd(CFramePlankBody* body, double beginMove, double endMove) {
  kl::CParamHandler& p = GetParams();
  // Moving the beginning shifts the foot back along the axis and adds the same amount to the
  // height, so the top stays where it was. For an upright column of 3.0 a move of 0.1 lowers the
  // level by 0.1 and makes the height 3.1.
  if (std::fabs(beginMove) > kMoveTolerance) {
    CFramePlankFrame frame;
    // A body that is passed in supplies its own frame; otherwise the axis is worked out from the
    // element.
    if (body != nullptr)
      frame = body->frame;
    else
      GetBottomLine3D(frame);
    HostObjectPart& o = Elem().object;
    API_Coord pos = o.pos;
    pos.x -= beginMove * frame.X.x;
    pos.y -= beginMove * frame.X.y;
    TakeField(*this, o.pos, pos);
    TakeField(*this, o.level, o.level - beginMove * frame.X.z);
    p.SetNum("zzyzx", NumOr(p, "zzyzx", 0) + beginMove);
  }
  // The end needs no change of position, since the column is placed by its foot.
  if (std::fabs(endMove) > kMoveTolerance) p.SetNum("zzyzx", NumOr(p, "zzyzx", 0) + endMove);
}

void CFramePlankHandlerLogCol::ClearEndType(bool begin) {
  kl::CParamHandler& p = GetParams();
  const char* const beginNames[] = {"iBegType", "iBegAngle", "iBegDepth", "iBegRotate"};
  const char* const endNames[] = {"iEndType", "iEndAngle", "iEndDepth", "iEndRotate"};
  // The angle, depth and rotation are cleared along with the type, so no values of the old end
  // stay behind.
  for (const char* name : begin ? beginNames : endNames) p.SetNumIfChanged(name, 0);
}

int CFramePlankHandlerLogCol::CompareSameKind(IFramePlankHandler* otherHandler, int) {
  auto* other = dynamic_cast<CFramePlankHandlerLogCol*>(otherHandler);
  if (other == nullptr) return 0;
  SaveMcList();
  other->SaveMcList();
  if (int c = ComparePlankSizes(*this, *other, kSizeTolerance)) return c;
  kl::CParamHandler& a = GetParams();
  kl::CParamHandler& b = other->GetParams();
  for (const char* name :
       {"iRustic", "iDimBot", "ironheight", "drilltop", "drillbottom", "iBegType", "iBegAngle", "iBegDepth",
        "iBegRotate", "iEndType", "iEndAngle", "iEndDepth", "iEndRotate", "iIronBeg", "iIronEnd"}) {
    // A missing number is read as 0 and so equals a stored 0, while a text or array that one side
    // lacks is passed over.
    const double d = NumOr(a, name, 0) - NumOr(b, name, 0);
    if (std::fabs(d) >= kNumberTolerance) return Sign(d);
  }
  for (const char* name : {"colcode", "irontypeid"})
    if (int c = CompareTexts(a, b, name)) return c;
  for (const char* name : {"iMachining", "iMachiningstr", "iMc", "iMcStr"})
    if (int c = CompareArrays(a, b, name)) return c;
  return 0;
}

std::unique_ptr<CFramePlankHandlerLogCol> CFramePlankHandlerLogCol::Duplicate(CFramePlankHandlerLogCol* target) {
  std::unique_ptr<CFramePlankHandlerLogCol> made;
  if (target == nullptr) {
    made = std::make_unique<CFramePlankHandlerLogCol>();
    target = made.get();
  }
  // The source is this element itself, even when it is a copy; the log passes on its first source
  // instead.
  DuplicateInto(*target, Guid());
  return made;
}

void CFramePlankHandlerLogCol::InitProjectionParams(int type) {
  kl::CParamHandler& p = GetParams();
  // GetProp reads this back for kPropProjOnly. Unlike the log, the column leaves iFlags alone,
  // where bit 0 tells how its iron is divided.
  p.SetNumIfChanged("iProjType", type);
  p.SetNumIfChanged("naytaMuu", 99999);
  p.SetStrIfChanged("iShow2dProj", "");
}
