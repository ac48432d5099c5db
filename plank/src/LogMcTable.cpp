// A log's own machining table: the rows of "machining" (a code and nine values)
// with their texts in "machiningstr", read into the machining list beside the
// common storage iMc/iMcStr and written back packed, and the joints of "sal" that
// a log-house manufacturer's narrow straight grooves become.
#include <cmath>
#include <string>

#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/PlankLog.hpp"
#include "Core/XmlBase.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamArray.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"

namespace {

// The table's row codes: a groove has a code of its own, the other kinds it keeps
// are stored under their machining codes.
constexpr int kCodeGroove = 4;
constexpr int kTypeGroove = int(McCode::Groove);
constexpr int kCodeTenonOldBegin = int(McCode::AngledEndingTenonOldBegin);
constexpr int kCodeTenonOldEnd = int(McCode::AngledEndingTenonOldEnd);
constexpr int kCodeHiddenShoeBegin = int(McCode::HiddenShoeBegin);
constexpr int kCodeHiddenShoeEnd = int(McCode::HiddenShoeEnd);
constexpr int kCodeTenonSide = int(McCode::TenonSide);
constexpr int kCodeBalkJoint = int(McCode::BalkJoint);
constexpr double kRounded = 0.0225;  // the rounding of an old joint or a side joint
// A stored rounding above this counts as rounded: kRounded passes, 0 does not.
constexpr double kFlagTolerance = 0.001;
constexpr int kSalColumns = 6;
constexpr double kSalPositionTolerance = 0.001;
// A row of sal with side code 0 and a width below this may be reused for a new joint.
constexpr double kSalFreeWidth = 0.001;
constexpr int kSideFront = 2;
constexpr int kSideBack = 4;
constexpr int kSalFront = -6;
constexpr int kSalBack = 6;
constexpr double kDefaultHiddenShoe = 3;

// Positions on these faces are measured along the log and shift by the begin extension; 5 and 6
// are the ends and do not.
bool IsLongFace(int face) { return face >= 1 && face <= 4; }
// On these faces the second coordinate, par[2] and par[4] of a groove, moves by the halving lift;
// faces 1 and 3 stay as stored.
bool IsLiftedFace(int face) { return face == 2 || face == 4 || face == 5 || face == 6; }

// A null cell reads as an empty text, which the branches of GetMcTblInt treat as their default
// case.
std::u16string Text(kl::CParamArrayRef& texts, Int32 row) {
  const GS::UniChar* text = texts.GetStrW(row, 0);
  return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// The joint code of a stored side value: older data keeps +-0.006 for +-6.
int SalCode(double stored) {
  const double a = std::fabs(stored);
  if (a < 0.00001) return 0;
  const double v = a < 0.9 ? a * 1000 : a;
  // 0.006 times 1000 may land just under 6, and adding 0.1 before the floor still gives 6. The
  // sign is put back afterwards, so -0.006 becomes -6.
  const int code = static_cast<int>(std::floor(v + 0.1));
  return stored < 0 ? -code : code;
}

bool Near(double value, double target, double tolerance) { return std::fabs(value - target) < tolerance; }

// A narrow straight groove across a long side that the log-house manufacturer
// makes as a joint.
bool IsKevraJoint(const CFrameMcBase& g, double p1, double p3) {
  // p1 and p3 are the groove's lengthwise positions without the begin extension. The width bounds
  // lie 0.0005 outside 0.08 and 0.3, so those sizes themselves pass despite rounding noise. par[4]
  // has to exceed par[2]: a groove given the other way round has a negative span and stays a
  // groove.
  const double* par = g.par;
  return std::fabs(p3 - p1) < 0.0005 && par[4] - par[2] > 0.0495 && par[6] > 0.0795 && par[6] < 0.3005 &&
         std::fabs(par[7]) < 1 && std::fabs(par[9]) < 1 && (Near(par[5], 0.004, 0.0005) || Near(par[5], 0.03, 0.0005));
}

// Without the common storage PutMcTbl accepts these kinds by their code alone. Each has its own
// branch in WriteTableRow and in GetMcTblInt, so a kind added here needs both.
bool IsTableKind(int code) {
  return code == kTypeGroove || code == kCodeTenonOldBegin || code == kCodeTenonOldEnd ||
         code == kCodeHiddenShoeBegin || code == kCodeHiddenShoeEnd || code == kCodeTenonSide || code == kCodeBalkJoint;
}

// Both arrays have to be there; one alone counts as no common storage.
bool HasCommonStorage(kl::CParamHandler& p) {
  kl::CParamArrayRef numbers, texts;
  return p.GetArrayParam("iMc", numbers) && p.GetArrayParam("iMcStr", texts);
}

}  // namespace

namespace {

// Binds the table's arrays or throws naming the operation.
void BindTable(CFramePlankHandlerLog& log, const char* where, kl::CParamArrayRef& numbers, kl::CParamArrayRef& texts) {
  kl::CParamHandler& p = log.GetParams();
  try {
    p.GetArrayParamX("machining", numbers);
    p.GetArrayParamX("machiningstr", texts);
    // PutMcTbl builds the offsets again after each of its resizes, as these hold for the texts as
    // first bound.
    texts.BuildStrOffsets();
  } catch (const kl::CAcadException& e) {
    // The error code is kept and the log's guid added, so the caller can tell which log lacks the
    // table.
    kl::ThrowAcadExceptionGuid(e.errorCode, log.Guid(), "%s: %s", where, e.what());
  }
}

// Cells of one row of the table, read only where the array holds a value.
class CTableRow {
 public:
  CTableRow(CFramePlankHandlerLog& log, kl::CParamArrayRef& numbers, Int32 row)
      : log_(log), numbers_(numbers), row_(row) {}
  double operator[](Int32 column) const {
    // A column past the array's width counts as a missing value, so a table that is too narrow
    // stops the read instead of passing for zeros.
    const double* cell = column < numbers_.Columns() ? numbers_.NumCell(row_, column, false) : nullptr;
    if (cell == nullptr)
      kl::ThrowAcadExceptionGuid(APIERR_BADINDEX, log_.Guid(),
                                 "CFramePlankHandlerLog::GetMcTblInt: parameter machining has no value in row %d, "
                                 "column %d",
                                 int(row_), int(column));
    return *cell;
  }

 private:
  CFramePlankHandlerLog& log_;
  kl::CParamArrayRef& numbers_;
  Int32 row_;
};

}  // namespace

// The table keeps positions without the begin extension and the halving shifts. They are put in
// here and taken out again in WriteTableRow, so a change to one function's shifts or columns needs
// the opposite change in the other.
void CFramePlankHandlerLog::GetMcTblInt(CFrameMcList& list) {
  kl::CParamArrayRef numbers, texts;
  BindTable(*this, "CFramePlankHandlerLog::GetMcTblInt", numbers, texts);
  const double e = GetBeginExtension();
  const CFrameLogHalving h = GetHalvingShift();
  const double f = h.lift, o = h.topChange;
  if (HasCommonStorage(GetParams()))
    list.LoadFromParams(this, e);
  else
    list.Clear();
  for (Int32 row = 0; row < numbers.Rows(); ++row) {
    const CTableRow c(*this, numbers, row);
    const int code = McInt(c[0]);
    // Code 0 marks an empty row, among them the closing row that PutMcTbl leaves at the end.
    if (code == 0) continue;
    const std::u16string text = Text(texts, row);
    std::unique_ptr<CFrameMcBase> mc;
    if (code == kCodeGroove) {
      mc = CFrameMcBase::CreateByType(kTypeGroove);
      double* par = mc->par;
      for (int k = 1; k <= 7; ++k) par[k] = c[k];
      par[8] = McInt(c[8]);
      par[9] = c[9];
      // The angles are normalized before the shifts are added, and the face is then read from the
      // parameters written back.
      CFrameMcGroove::SParams s = CFrameMcGroove::SParams::Of(*mc);
      s.NormalizeAngles();
      s.WriteTo(*mc);
      const int face = McInt(par[8]);
      if (IsLiftedFace(face)) {
        par[2] -= f;
        par[4] -= f;
      }
      if (IsLongFace(face)) {
        par[1] += e;
        par[3] += e;
      }
    } else if (code == kCodeTenonOldBegin || code == kCodeTenonOldEnd) {
      mc = CFrameMcBase::CreateByType(code);
      double* par = mc->par;
      for (int k = 1; k <= 4; ++k) par[k] = c[k];
      // Columns and parameters do not line up here: columns 5, 6 and 9 hold par[6], par[7] and
      // par[11], while par[5] and par[8] come from the text.
      par[6] = c[5];
      par[7] = c[6];
      par[11] = c[9];
      par[3] -= f;
      par[2] += o;
      // The first letter chooses par[8] and the second the rounding: DR gives 2 and 0.0225, TS
      // gives 1 and 0. A text shorter than two letters reads as TS.
      const bool full = text.size() >= 2;
      par[8] = full && text[0] == u'D' ? 2 : 1;
      par[5] = full && text[1] == u'R' ? kRounded : 0;
    } else if (code == kCodeHiddenShoeBegin || code == kCodeHiddenShoeEnd) {
      mc = CFrameMcBase::CreateByType(code);
      double* par = mc->par;
      for (int k = 1; k <= 9; ++k) par[k] = c[k];
      par[11] = 1;
      par[12] = 0;
      // The first character is par[10] and the rest are the options, so 4abc gives 4 and abc.
      // Without a text par[10] becomes 3; a first character that is no digit gives 0 and is not
      // kept in the options.
      if (text.empty()) {
        par[10] = kDefaultHiddenShoe;
      } else {
        par[10] = text[0] >= u'0' && text[0] <= u'9' ? text[0] - u'0' : 0;
        mc->options = text.substr(1);
      }
    } else if (code == kCodeTenonSide) {
      mc = CFrameMcBase::CreateByType(code);
      double* par = mc->par;
      const bool full = text.size() >= 3;
      par[10] = full && text[0] == u'D' ? 2 : 1;
      int face = kSideFront;
      // B, 5 and 6 choose faces 4, 5 and 6; another letter, like a text shorter than three, means
      // the front, face 2.
      if (full) face = text[1] == u'B' ? kSideBack : text[1] == u'5' ? 5 : text[1] == u'6' ? 6 : kSideFront;
      par[9] = face;
      par[8] = full && text[2] == u'R' ? kRounded : 0;
      par[1] = c[1] + (face == kSideFront || face == kSideBack ? e : 0);
      par[2] = c[2] - f;
      // Columns 7 and 6 are folded into par[3] and par[4], the latter counted twice. With 0.05 in
      // column 3 and 0.01 in column 7, par[3] becomes 0.06. par[6] and par[7] are then 0 and
      // par[12] is odd, which tells WriteTableRow that the sums are already made.
      par[3] = c[3] + c[7];
      par[4] = c[4] + 2 * c[6];
      par[5] = c[5];
      par[6] = par[7] = 0;
      par[11] = c[8];
      par[12] = 1;
    } else if (code == kCodeBalkJoint) {
      mc = CFrameMcBase::CreateByType(code);
      double* par = mc->par;
      par[1] = c[1] + e;
      par[2] = c[2];
      par[3] = c[3] + o;
      par[4] = c[4] - f;
      par[5] = c[5];
    } else {
      // Other codes use the general row format, with parameter k in column k, and get no shifts.
      mc = CFrameMcBase::CreateFromParamRow(numbers, texts, row);
    }
    if (mc == nullptr) continue;
    // The mark ties the record to this table: PutMcTbl sends it back here even when the log has
    // the common storage.
    mc->notStored = 1;
    mc->tableRow = row;
    list.Add(std::move(mc), kMcStateRead);
  }
}

void CFramePlankHandlerLog::PutMcTbl(CFrameMcList& list) {
  const double e = GetBeginExtension();
  const CFrameLogHalving h = GetHalvingShift();
  const bool common = HasCommonStorage(GetParams());
  // Without the common storage every machining has to fit the table: a kind it
  // cannot hold would be lost, so the save fails before anything is written.
  if (!common)
    for (std::size_t i = 0; i < list.Count(); ++i) {
      const CFrameMcBase& mc = list.At(i);
      if (mc.notStored != 0 || IsTableKind(mc.TypeCode()) || dynamic_cast<const CFrameMcUnknown*>(&mc) != nullptr)
        continue;
      kl::ThrowAcadExceptionGuid(APIERR_BADPARS, Guid(),
                                 "CFramePlankHandlerLog::PutMcTbl: the log %s has no iMc and iMcStr to keep "
                                 "machining %d (%s)",
                                 GS::Guid(Guid()).ToString().c_str(), mc.TypeCode(),
                                 CFrameMcBase::TypeText(mc.TypeCode()).c_str());
    }
  if (common) {
    list.Sort();
    list.SaveToParams(this, e);
  }
  kl::CParamArrayRef numbers, texts;
  BindTable(*this, "CFramePlankHandlerLog::PutMcTbl", numbers, texts);
  std::vector<CFrameMcBase*> rows;
  // With the common storage the table takes the records marked notStored; without it the whole
  // list goes in.
  for (std::size_t i = 0; i < list.Count(); ++i)
    if (!common || list.At(i).notStored != 0) rows.push_back(&list.At(i));
  // Sized for the case that each machining takes a row, plus the closing one. Those that take none
  // leave a surplus, which the second resize cuts off.
  numbers.Resize(Int32(rows.size()) + 1);
  texts.Resize(Int32(rows.size()) + 1);
  texts.BuildStrOffsets();
  Int32 row = 0;
  for (CFrameMcBase* mc : rows) {
    bool written = false;
    WriteTableRow(*mc, numbers, texts, row, h, e, written);
    // A machining that took no row leaves its place to the next one, so the table stays packed.
    if (written) ++row;
  }
  numbers.Resize(row + 1);
  texts.Resize(row + 1);
  texts.BuildStrOffsets();
  // The closing row gets code 0, which the reader skips. An empty list leaves just this row.
  for (Int32 column = 0; column < numbers.Columns(); ++column) numbers.SetNumIfChanged(row, column, 0);
}

// Turns a record back into a row, undoing the shifts of GetMcTblInt. written comes back false when
// the row is still free: the groove went to sal, the tenon's face is not allowed or the kind has
// no table form.
void CFramePlankHandlerLog::WriteTableRow(CFrameMcBase& mc, kl::CParamArrayRef& numbers, kl::CParamArrayRef& texts,
                                          Int32 row, const CFrameLogHalving& h, double e, bool& written) {
  const double f = h.lift, o = h.topChange;
  const double* par = mc.par;
  auto put = [&](Int32 column, double value) {
    if (column >= numbers.Columns())
      kl::ThrowAcadExceptionGuid(APIERR_BADINDEX, Guid(),
                                 "CFramePlankHandlerLog::PutMcTbl: parameter machining has no column %d", int(column));
    numbers.SetNumIfChanged(row, column, value);
  };
  auto text = [&](const std::u16string& value) {
    texts.SetStrIfChanged(row, 0, reinterpret_cast<const GS::UniChar*>(value.c_str()));
  };
  const int code = mc.TypeCode();
  written = true;
  if (code == kCodeTenonOldBegin || code == kCodeTenonOldEnd) {
    put(0, code);
    put(1, par[1]);
    put(2, par[2] - o);
    put(3, par[3] + f);
    put(4, par[4]);
    put(5, par[6]);
    put(6, par[7]);
    put(9, par[11]);
    text(std::u16string(McInt(par[8]) == 2 ? u"D" : u"T") + (par[5] > kFlagTolerance ? u"R" : u"S"));
  } else if (code == kCodeHiddenShoeBegin || code == kCodeHiddenShoeEnd) {
    put(0, code);
    for (int k = 1; k <= 9; ++k) put(k, par[k]);
    const std::string digits = std::to_string(McInt(par[10]));
    text(std::u16string(digits.begin(), digits.end()) + mc.options);
  } else if (code == kTypeGroove) {
    const int face = McInt(par[8]);
    const double p1 = IsLongFace(face) ? par[1] - e : par[1];
    const double p3 = IsLongFace(face) ? par[3] - e : par[3];
    // A groove still in the read state stays a groove; in another state it may become a joint of
    // sal and then takes no row in this table.
    if (mc.stateCode != kMcStateRead && (face == kSideFront || face == kSideBack) &&
        IsKevraManufacturer(Blocks().Root()) && IsKevraJoint(mc, p1, p3)) {
      // sal keeps the joint's edge rather than its middle, so half the width comes off: a groove
      // at 1.0 with width 0.1 is stored at 0.95.
      ReplaceSal(face == kSideFront ? kSalFront : kSalBack, p1 - par[6] * 0.5, par[5], par[6]);
      written = false;
      return;
    }
    const double lift = IsLiftedFace(face) ? f : 0;
    put(0, kCodeGroove);
    put(1, p1);
    put(2, par[2] + lift);
    put(3, p3);
    put(4, par[4] + lift);
    put(5, par[5]);
    put(6, par[6]);
    put(7, par[7]);
    put(8, face);
    put(9, par[9]);
    text(mc.options);
  } else if (code == kCodeTenonSide) {
    const int face = McInt(par[9]);
    const char16_t faceLetter = face == kSideFront ? u'F' : face == kSideBack ? u'B' : face == 5 ? u'5' : u'6';
    // The letter chosen above falls back to 6 for an unexpected face, so the face has to be
    // checked before a cell is written.
    if (face != kSideFront && face != kSideBack && face != 5 && face != 6) {
      Settings().LogF(&Guid(), "CFramePlankHandlerLog::PutMcTbl: Tenon/Dove side must be front or back, is %d", face);
      written = false;
      return;
    }
    const bool rounded = par[8] > kFlagTolerance;
    double t = par[2] + f, u = par[5];
    // An unrounded side tenon that reaches the log's top or bottom within 0.001 is fitted to the
    // halved log. With height 0.2, topChange 0.01 and lift 0.02, a tenon from 0 to 0.2 first gets
    // length 0.21; then its start moves to 0.02 and its length to 0.19, so it ends at 0.21.
    // Records in the read state are left alone, so saving again does not fit them twice.
    if (mc.stateCode != kMcStateRead && !rounded && McInt(par[10]) == 1) {
      if (t + u > h.height - 0.001 && t + u < h.height + 0.001) u = o + h.height - t;
      if (t > -0.001 && t < 0.001) {
        u = u + t - f;
        t = f;
      }
    }
    // With an odd par[12], par[3] and par[4] are totals already; otherwise par[6] and par[7] are
    // added here. Columns 6 and 7 go out as 0 either way, so the reader does not add them a second
    // time.
    const bool odd = (McInt(par[12]) & 1) != 0;
    put(0, kCodeTenonSide);
    put(1, face == kSideFront || face == kSideBack ? par[1] - e : par[1]);
    put(2, t);
    put(3, odd ? par[3] : par[3] + par[6]);
    put(4, odd ? par[4] : par[4] + par[7]);
    put(5, u);
    put(6, 0);
    put(7, 0);
    put(8, par[11]);
    std::u16string letters;
    letters += McInt(par[10]) == 2 ? u'D' : u'T';
    letters += faceLetter;
    letters += rounded ? u'R' : u'S';
    text(letters);
  } else if (code == kCodeBalkJoint) {
    put(0, kCodeBalkJoint);
    put(1, par[1] - e);
    put(2, par[2]);
    put(3, par[3] - o);
    put(4, par[4] + f);
    put(5, par[5]);
    text(mc.options);
  } else if (dynamic_cast<CFrameMcUnknown*>(&mc) != nullptr || mc.notStored != 0) {
    // Kept whole in the row format it was read in.
    mc.WriteParamRow(numbers, texts, row);
    texts.BuildStrOffsets();
  } else {
    // PutMcTbl lets no such kind through: it takes marked records or, without the common storage,
    // refuses the rest beforehand. The branch guards this function on its own.
    Settings().LogF(&Guid(), "CFramePlankHandlerLog::PutMcTbl: Unknown machining (%d) - skipped", code);
    written = false;
  }
}

void CFramePlankHandlerLog::ReplaceSal(int sideCode, double position, double depth, double width) {
  kl::CParamArrayRef sal;
  try {
    GetParams().GetArrayParamX("sal", sal);
  } catch (const kl::CAcadException& e) {
    kl::ThrowAcadExceptionGuid(e.errorCode, Guid(), "CFramePlankHandlerLog/ReplaceSal: %s", e.what());
  }
  // The write below fills six columns, so a narrower array is refused before a row is chosen;
  // columns beyond the sixth are left alone.
  if (sal.Columns() < kSalColumns)
    kl::ThrowAcadExceptionGuid(APIERR_BADINDEX, Guid(),
                               "CFramePlankHandlerLog/ReplaceSal: parameter sal has %d columns, %d needed",
                               int(sal.Columns()), kSalColumns);
  // The joint already at the position first; a free row only when there is none.
  Int32 match = -1, free = -1, rows = 0;
  for (; rows < sal.Rows(); ++rows) {
    const double* at = sal.NumCell(rows, 0, false);
    const double* w = sal.NumCell(rows, 1, false);
    const double* side = sal.NumCell(rows, 3, false);
    if (at == nullptr || w == nullptr || side == nullptr) break;
    const int code = SalCode(*side);
    // Comparing codes lets a row stored with 0.006 match side 6; the write below then replaces the
    // old value with 6.
    if (code == sideCode && std::fabs(*at - position) < kSalPositionTolerance) {
      match = rows;
      break;
    }
    if (free < 0 && code == 0 && *w < kSalFreeWidth) free = rows;
  }
  // With neither a match nor a free row the joint goes after the last row, and the array grows by
  // one.
  Int32 row = match >= 0 ? match : free >= 0 ? free : sal.Rows();
  if (row >= sal.Rows() && !sal.Resize(row + 1))
    kl::ThrowAcadExceptionGuid(APIERR_MEMFULL, Guid(), "CFramePlankHandlerLog/ReplaceSal: sal cannot grow");
  // The order is that of the columns read above: position in 0, width in 1 and side in 3, with the
  // depth in 4.
  const double values[kSalColumns] = {position, width, 0, double(sideCode), depth, 0};
  for (Int32 column = 0; column < kSalColumns; ++column) sal.SetNumIfChanged(row, column, values[column]);
}
