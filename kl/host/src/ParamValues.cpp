// kl::CParamHandler: reading and writing values, edit mode and copying one parameter.
//
// Array cells are addressed with max(columns, 1) columns, so a one-column array
// stored with a second dimension of 0 reads and writes its rows, not cell 0 again.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/UniString.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamCompare.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/ResStrings.hpp"

namespace kl {
namespace {

constexpr std::size_t kTextUnits = sizeof(HostAddParType::value.uStr) / sizeof(char16_t);
constexpr std::size_t kCompareTextSize = 4096;

bool IsArray(const HostAddParType& r) { return r.typeMod == HostParType::ArrayKind; }
bool IsText(const HostAddParType& r) { return r.typeID == HostParType::CString; }
Int32 Columns(const HostAddParType& r) { return r.dim2 > 0 ? r.dim2 : 1; }

// The cell (r, c) of a numeric array, or null when it lies outside the data.
double* Cell(HostAddParType& rec, Int32 r, Int32 c) {
  if (rec.value.array == nullptr || r < 0 || c < 0) return nullptr;
  // Cells lie row by row: with 3 columns, r = 2 and c = 1 give cell 7, offset 56, and the data
  // must hold at least 64 bytes. The check uses the real handle size, not dim1. A column past the
  // last would land in the next row, so callers check c first.
  const GSSize offset = (GSSize(r) * Columns(rec) + c) * GSSize(sizeof(double));
  if (offset + GSSize(sizeof(double)) > BMGetHandleSize(rec.value.array)) return nullptr;
  return reinterpret_cast<double*>(*rec.value.array + offset);
}

void SetText(HostAddParType& rec, const std::u16string& text) {
  // Longer text is cut to leave one unit for the terminating zero.
  const std::size_t n = std::min(text.size(), kTextUnits - 1);
  std::memcpy(rec.value.uStr, text.data(), n * sizeof(char16_t));
  rec.value.uStr[n] = 0;
}

}  // namespace

// Must not return: GetNumX reads the record right after its check and relies on the exception when
// there is none.
void CParamHandler::ThrowMissing(const char* name) {
  char part[256];
  GetLibPartName(part, sizeof part);
  ThrowAcadExceptionGuid(APIERR_NOMORE, guid_, "Library part [%s] does not have parameter [%s]", part,
                         name != nullptr ? name : "");
}

// Row 0 asks for a plain value, rows from 1 for an array cell; a request that does not fit the
// record's kind fails. Columns also count from 1, and 0 means the first. On failure value is 0.0.
bool CParamHandler::GetNum(const char* name, double& value, Int32 row, Int32 column) {
  value = 0.0;
  HostAddParType* rec = FindParam(name);
  if (rec == nullptr) return false;
  if (row == 0) {
    if (IsArray(*rec)) return false;
    value = rec->value.real;
    return true;
  }
  if (!IsArray(*rec) || row < 0) return false;
  const Int32 r = row - 1, c = column > 0 ? column - 1 : 0;
  if (r >= rec->dim1 || c >= Columns(*rec)) return false;
  const double* cell = Cell(*rec, r, c);
  if (cell == nullptr) return false;
  value = *cell;
  return true;
}

double CParamHandler::GetNumX(const char* name) {
  HostAddParType* rec = FindParam(name);
  if (rec == nullptr || IsArray(*rec)) ThrowMissing(name);
  return rec->value.real;
}

// Returns a pointer into the record itself, not a copy, so it must not be kept across calls that
// change or replace the list.
const GS::UniChar* CParamHandler::StrValueW(const char* name) {
  HostAddParType* rec = FindParam(name);
  if (rec == nullptr || !IsText(*rec) || IsArray(*rec)) return nullptr;
  if (rec->value.uStr[kTextUnits - 1] != 0) {
    // The value is read as a terminated text (a view's source stays as it is).
    if (!OwnList()) return nullptr;
    // Taking ownership may have replaced the list, so the earlier record pointer is no longer
    // used.
    rec = FindParam(name);
    rec->value.uStr[kTextUnits - 1] = 0;
  }
  return rec->value.uStr;
}

bool CParamHandler::GetStr(const char* name, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  HostAddParType* rec = FindParam(name);
  if (rec == nullptr || !IsText(*rec) || IsArray(*rec)) return false;
  UniToAnsi(buffer, ParamText(*rec).c_str(), size);
  return true;
}

char* CParamHandler::GetStrX(const char* name, char* buffer, std::size_t size) {
  if (!GetStr(name, buffer, size)) ThrowMissing(name);
  return buffer;
}

char* CParamHandler::GetLibPartName(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return buffer;
  HostLibPartRecord part{};
  part.index = libInd_;
  GSErrCode err = HostLibPartGet(&part);
  if (err != NoError) {
    // A failed lookup still gives printable text, which lets ThrowMissing build its message
    // without checking for an error.
    std::snprintf(buffer, size, "? (%s)", AcadErrName(err));
    return buffer;
  }
  std::size_t n = 0;
  while (n < sizeof part.docu_UName / sizeof(char16_t) && part.docu_UName[n] != 0) ++n;
  UniToAnsi(buffer, std::u16string(part.docu_UName, n).c_str(), size);
  return buffer;
}

GSErrCode CParamHandler::GetMemoCopy(HostElementMemo* memo, double* a, double* b) {
  auto scalar = [&](const char* name) {
    double v = 0.0;
    return GetNum(name, v, 0, 0) ? v : 0.0;
  };
  // Both values are filled before the memo is checked, so a caller wanting only these may pass a
  // null memo and ignore APIERR_BADPARS. A missing or array parameter gives 0.0.
  if (a != nullptr) *a = scalar("A");
  if (b != nullptr) *b = scalar("B");
  if (memo == nullptr) return APIERR_BADPARS;
  // The memo is overwritten without releasing anything, so it must not own handles or strings on
  // entry.
  std::memset(memo, 0, sizeof *memo);
  if (!HasList()) return NoError;
  GSHandle copy = CopyList();
  if (copy == nullptr) return APIERR_MEMFULL;
  memo->params = copy;  // the caller owns the copy
  if (memo_.elemInfoString != nullptr) memo->elemInfoString = new GS::UniString(*memo_.elemInfoString);
  return NoError;
}

bool CParamHandler::NeedEdit() {
  if (edit_) return true;
  // Editing on demand switches edit mode on at the first write and leaves it on; without it the
  // request is refused and the error recorded.
  if (editOnDemand_) {
    edit_ = true;
    return true;
  }
  SetError(kErrEditRefused, "NeedEdit");
  return false;
}

bool CParamHandler::SetNum(const char* name, double value, Int32 row, Int32 column) {
  // Ownership comes before the lookup, because a record found earlier could belong to the list
  // that was replaced.
  if (!OwnList()) return false;
  HostAddParType* rec = FindParam(name);
  if (rec == nullptr || IsText(*rec)) return false;
  if (row == 0) {
    if (IsArray(*rec)) return false;
    rec->value.real = value;
    changed_ = true;
    return true;
  }
  if (!IsArray(*rec) || row < 0) return false;
  const Int32 r = row - 1, c = column > 0 ? column - 1 : 0, k = Columns(*rec);
  // Only rows can grow. Another column would shift every cell after the first row, since cells are
  // stored row by row.
  if (c >= k) return false;
  if (r >= rec->dim1) {
    if (!growArrays_ || HasNoNumbers(rec->typeID)) return false;
    // Sized for all rows up to the requested one: row 5 of a 2-column array needs 5 * 2 * 8 = 80
    // bytes. The clear flag makes skipped rows read as 0.
    const GSSize size = GSSize(row) * k * GSSize(sizeof(double));
    GSHandle grown = rec->value.array == nullptr ? BMAllocateHandle(size, ALLOCATE_CLEAR, 0)
                                                 : BMReallocHandle(rec->value.array, size, ALLOCATE_CLEAR, 0);
    // The record's handle and dim1 are updated only after the allocation succeeded, so they never
    // promise rows that were not obtained.
    if (grown == nullptr) {
      SetError(APIERR_MEMFULL, name);
      return false;
    }
    rec->value.array = grown;
    rec->dim1 = row;
    changed_ = true;
  }
  double* cell = Cell(*rec, r, c);
  if (cell == nullptr) return false;
  *cell = value;
  changed_ = true;
  return true;
}

// Returns true when the value is already close enough, without asking for edit mode or taking
// ownership of the list. The flag is only ever raised, so one flag can collect changes over
// several calls.
bool CParamHandler::SetNumIfChanged(const char* name, double value, bool* changedFlag) {
  double current = 0.0;
  HostAddParType* rec = FindParam(name);
  if (rec == nullptr || IsArray(*rec)) return false;
  current = rec->value.real;
  if (std::fabs(current - value) < kNumTolerance) return true;
  // Raised before edit mode is requested, so the caller learns of the difference even when the
  // write is refused.
  if (changedFlag != nullptr) *changedFlag = true;
  if (!NeedEdit()) return false;
  return SetNum(name, value, 0, 0);
}

bool CParamHandler::SetStr(const char* name, const char* text) {
  if (!OwnList()) return false;
  HostAddParType* rec = FindParam(name);
  if (rec == nullptr || !IsText(*rec) || IsArray(*rec)) return false;
  SetText(*rec, GS::ToUtf16(text != nullptr ? text : "", CC_Default));
  changed_ = true;
  return true;
}

bool CParamHandler::SetStrW(const char* name, const GS::UniChar* text) {
  if (!OwnList()) return false;
  HostAddParType* rec = FindParam(name);
  if (rec == nullptr || !IsText(*rec) || IsArray(*rec)) return false;
  SetText(*rec, text != nullptr ? std::u16string(text) : std::u16string());
  changed_ = true;
  return true;
}

// Works as SetNumIfChanged does, but compares the converted ANSI text; a null text counts as
// empty.
bool CParamHandler::SetStrIfChanged(const char* name, const char* text, bool* changedFlag) {
  HostAddParType* rec = FindParam(name);
  if (rec == nullptr || !IsText(*rec) || IsArray(*rec)) return false;
  char current[kCompareTextSize];
  UniToAnsi(current, ParamText(*rec).c_str(), sizeof current);
  if (std::strcmp(current, text != nullptr ? text : "") == 0) return true;
  if (changedFlag != nullptr) *changedFlag = true;
  return NeedEdit() && SetStr(name, text);
}

bool CParamHandler::Copy(const char* name, CParamHandler& other, bool onlyIfDifferent) {
  HostAddParType* to = FindParam(name);
  HostAddParType* from = other.FindParam(name);
  if (to == nullptr || from == nullptr) {
    // Only a parameter missing in the source is recorded as an error; one missing just here
    // returns false without one.
    if (from == nullptr) SetError(APIERR_NOMORE, name);
    return false;
  }
  if (onlyIfDifferent && CompareParamRecords(name, *this, other, to, from) == 0) return true;
  if (!NeedEdit()) return false;
  // Copied first where the list is not this handler's to write (a view, a lease,
  // lent): `other` may be a borrower that takes its own copy then, so both are found again.
  if (!OwnList()) return false;
  to = FindParam(name);
  from = &other == this ? to : other.FindParam(name);
  if (to == nullptr || from == nullptr) return false;
  if (IsArray(*to) != IsArray(*from) || to->typeID != from->typeID) {
    SetError(kErrCopyKinds, "Copy");
    return false;
  }
  // The array data is duplicated before the target is touched, so a failed allocation leaves the
  // target as it was.
  GSHandle data = nullptr;
  if (IsArray(*from) && from->value.array != nullptr) {
    const GSSize size = BMGetHandleSize(from->value.array);
    data = BMAllocateHandle(size, 0, 0);
    if (data == nullptr) {
      SetError(APIERR_MEMFULL, nullptr);
      return false;
    }
    if (size > 0) std::memcpy(*data, *from->value.array, std::size_t(size));
  }
  if (IsArray(*to)) BMKillHandle(&to->value.array);
  // The index belongs to the record's place in this list, so it survives the copy: a target with
  // index 4 keeps 4 even if the source has 9.
  const Int16 ownIndex = to->index;
  std::memcpy(to, from, sizeof *to);
  to->index = ownIndex;
  // The copied bytes include the source's handles. Both are replaced, since a handle shared by two
  // lists would be released twice.
  to->auxHandle = nullptr;
  if (IsArray(*to)) to->value.array = data;
  changed_ = true;
  return true;
}

}  // namespace kl
