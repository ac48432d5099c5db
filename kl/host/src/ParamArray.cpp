// kl::CParamArrayRef and the handler's array binding.
#include "KlHost/ParamArray.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamCompare.hpp"
#include "KlHost/ParamHandler.hpp"

namespace kl {
namespace {
// Gives cell access to one array parameter of a handler, for numbers stored as a row-major block
// of doubles and for texts stored one after another with a null after each. A bound reference
// registers itself in the handler's arrayRefs_, so that it can be moved when the handler takes its
// own copy of the parameter list. Writes therefore call Detach first and use param_ only
// afterwards. Text cells have no fixed place, so offsets_ records where each begins and is rebuilt
// whenever the texts are stored. GetArrayParam is where the handler binds a reference.
const GS::UniChar kEmpty[1] = {0};
}  // namespace

// The handler lists references by address, so a copy has to enter its own; the entry of the source
// does not cover it.
CParamArrayRef::CParamArrayRef(const CParamArrayRef& other)
    : growOnRead(other.growOnRead), param_(other.param_), handler_(other.handler_), index_(other.index_),
      offsets_(other.offsets_) {
  if (handler_ != nullptr) handler_->arrayRefs_.push_back(this);
}

CParamArrayRef& CParamArrayRef::operator=(const CParamArrayRef& other) {
  // Without this test Unbind would clear the very fields that are about to be copied.
  if (&other == this) return *this;
  Unbind();
  growOnRead = other.growOnRead;
  param_ = other.param_;
  handler_ = other.handler_;
  index_ = other.index_;
  offsets_ = other.offsets_;
  if (handler_ != nullptr) handler_->arrayRefs_.push_back(this);
  return *this;
}

CParamArrayRef::~CParamArrayRef() { Unbind(); }

void CParamArrayRef::Unbind() {
  if (handler_ != nullptr) {
    auto& refs = handler_->arrayRefs_;
    // Leaving the list comes before handler_ is cleared; an entry left behind would point to a
    // reference that is gone or bound elsewhere.
    refs.erase(std::remove(refs.begin(), refs.end(), this), refs.end());
  }
  param_ = nullptr;
  handler_ = nullptr;
  index_ = -1;
  offsets_.clear();
}

void CParamArrayRef::Bind(HostAddParType* param, CParamHandler* handler) {
  Unbind();
  param_ = param;
  if (handler != nullptr && param != nullptr) {
    index_ = handler->IndexOf(param);
    // The handler is kept only if the record is in its list. Otherwise the reference still reads
    // the record, but SetNum and SetStrW refuse to write.
    if (index_ >= 0) {
      handler_ = handler;
      handler_->arrayRefs_.push_back(this);
    }
  }
  if (IsTextArray()) BuildStrOffsets();
}

Int32 CParamArrayRef::Columns() const {
  if (param_ == nullptr) return 0;
  // A dim2 of 0 marks a plain list, which is treated as one column.
  return param_->dim2 > 0 ? param_->dim2 : 1;
}

bool CParamArrayRef::Detach() {
  // A record without a handler has no list to copy and is changed in place.
  if (param_ == nullptr || handler_ == nullptr) return param_ != nullptr;
  // A copy the handler takes moves this reference to its record there.
  if (!handler_->OwnList()) return false;
  return param_ != nullptr;
}

bool CParamArrayRef::IsTextArray() const { return param_ != nullptr && param_->typeID == HostParType::CString; }

// Walks the data once and notes where each text starts: "AB", null, "C", null with two cells gives
// offsets 0 and 3. On false, offsets_ still holds the complete texts found so far, and the cells
// after them read as empty.
bool CParamArrayRef::BuildStrOffsets() {
  offsets_.clear();
  if (!IsTextArray()) return false;
  const std::size_t count = std::size_t(std::max(Rows(), 0)) * std::size_t(Columns());
  const std::size_t total =
      param_->value.array != nullptr ? std::size_t(BMGetHandleSize(param_->value.array)) / sizeof(char16_t) : 0;
  const auto* units = total > 0 ? reinterpret_cast<const char16_t*>(*param_->value.array) : nullptr;
  std::size_t at = 0;
  offsets_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (at >= total) return false;  // the data holds fewer texts than its cells
    offsets_.push_back(Int64(at));
    while (at < total && units[at] != 0) ++at;
    if (at >= total) {
      offsets_.pop_back();  // an unterminated last text is not a cell
      return false;
    }
    ++at;
  }
  return true;
}

// Needs offsets_ to match the stored data. Cells the data does not reach are padded with empty
// texts, so the result has rows times columns entries.
std::vector<std::u16string> CParamArrayRef::ReadTexts() const {
  std::vector<std::u16string> texts;
  for (std::size_t i = 0; i < offsets_.size(); ++i) texts.emplace_back(reinterpret_cast<const char16_t*>(
      *param_->value.array) + offsets_[i]);
  const std::size_t count = std::size_t(std::max(Rows(), 0)) * std::size_t(Columns());
  texts.resize(count);
  return texts;
}

// The caller sets dim1 first, since the offsets are rebuilt from the row count. The old block is
// freed only once the new one is filled, so a failed allocation leaves data and offsets as they
// were.
bool CParamArrayRef::StoreTexts(const std::vector<std::u16string>& texts) {
  std::size_t units = 0;
  for (const auto& t : texts) units += t.size() + 1;
  GSHandle data = BMAllocateHandle(GSSize(units * sizeof(char16_t)), ALLOCATE_CLEAR, 0);
  if (data == nullptr) return false;
  auto* out = reinterpret_cast<char16_t*>(*data);
  for (const auto& t : texts) {
    std::memcpy(out, t.data(), t.size() * sizeof(char16_t));
    // The skipped unit is the terminator, already zero from ALLOCATE_CLEAR. The texts "AB" and ""
    // take 3 + 1 = 4 units.
    out += t.size() + 1;
  }
  BMKillHandle(&param_->value.array);
  param_->value.array = data;
  BuildStrOffsets();
  return true;
}

// Returns the address of a cell, or null if there is none. The pointer is good only until the
// block is next resized or the handler's list is copied, so callers use it at once.
double* CParamArrayRef::NumCell(Int32 row, Int32 column, bool forWriting) {
  if (param_ == nullptr || HasNoNumbers(param_->typeID) || row < 0 || column < 0) return nullptr;
  const Int32 k = Columns();
  if (column >= k) return nullptr;
  // A plain read must not make the handler copy its list; a read that will grow the array changes
  // the record and so counts as a write here.
  if ((forWriting || (growOnRead && row >= Rows())) && !Detach()) return nullptr;
  if (row >= Rows()) {
    if (!growOnRead && !forWriting) return nullptr;
    // Grows just far enough for the asked row: row 4 with 3 columns needs 5 * 3 * 8 = 120 bytes.
    // The added cells are zero.
    const GSSize size = GSSize(row + 1) * k * GSSize(sizeof(double));
    GSHandle grown = param_->value.array == nullptr ? BMAllocateHandle(size, ALLOCATE_CLEAR, 0)
                                                    : BMReallocHandle(param_->value.array, size, ALLOCATE_CLEAR, 0);
    if (grown == nullptr) return nullptr;
    param_->value.array = grown;
    param_->dim1 = row + 1;
  }
  const GSSize offset = (GSSize(row) * k + column) * GSSize(sizeof(double));
  // dim1 may promise more rows than the block holds, so the block's real size decides. Row 2,
  // column 1 of 3 columns starts at byte 56 and needs 64.
  if (param_->value.array == nullptr || offset + GSSize(sizeof(double)) > BMGetHandleSize(param_->value.array))
    return nullptr;
  if (forWriting && handler_ != nullptr) handler_->SetChanged();
  return reinterpret_cast<double*>(*param_->value.array + offset);
}

// With growOnRead set, reading past the last row enlarges the array and returns the new cell's 0,
// which is why the method is not const.
double CParamArrayRef::GetNum(Int32 row, Int32 column) {
  const double* cell = NumCell(row, column, false);
  return cell != nullptr ? *cell : 0.0;
}

bool CParamArrayRef::SetNum(Int32 row, Int32 column, double value) {
  if (handler_ == nullptr || !handler_->IsEdit()) return false;
  double* cell = NumCell(row, column, true);
  if (cell == nullptr) return false;
  *cell = value;
  return true;
}

bool CParamArrayRef::EditForIfChanged() {
  if (handler_ == nullptr) return false;
  return handler_->IsEdit() || handler_->NeedEdit();
}

bool CParamArrayRef::SetNumIfChanged(Int32 row, Int32 column, double value) {
  // Compares through GetNum, where a missing cell counts as 0. The result tells whether the values
  // differed, and the cell is written only if the handler is or can be put into edit mode.
  if (std::fabs(GetNum(row, column) - value) < kCellTolerance) return false;
  if (EditForIfChanged()) {
    if (double* cell = NumCell(row, column, true)) *cell = value;
  }
  return true;
}

// The pointer leads into the stored block and becomes invalid when the texts are next stored; an
// absent cell gives a static empty text, never null.
const GS::UniChar* CParamArrayRef::GetStrW(Int32 row, Int32 column) const {
  if (!IsTextArray() || row < 0 || column < 0 || row >= Rows() || column >= Columns()) return kEmpty;
  const std::size_t i = std::size_t(row) * std::size_t(Columns()) + std::size_t(column);
  if (i >= offsets_.size() || param_->value.array == nullptr) return kEmpty;
  return reinterpret_cast<const char16_t*>(*param_->value.array) + offsets_[i];
}

bool CParamArrayRef::SetStrW(Int32 row, Int32 column, const GS::UniChar* text) {
  if (!IsTextArray() || handler_ == nullptr || !handler_->IsEdit() || row < 0 || column < 0 || column >= Columns())
    return false;
  if (!Detach()) return false;
  const std::u16string value(text != nullptr ? text : u"");
  std::vector<std::u16string> texts = ReadTexts();
  if (row >= Rows()) {
    // Unlike numbers, which grow on any write, texts gain rows only with growOnRead set.
    if (!growOnRead) return false;
    texts.resize(std::size_t(row + 1) * std::size_t(Columns()));
  }
  texts[std::size_t(row) * std::size_t(Columns()) + std::size_t(column)] = value;
  const Int32 oldRows = param_->dim1;
  if (row >= Rows()) param_->dim1 = row + 1;
  if (!StoreTexts(texts)) {
    param_->dim1 = oldRows;
    return false;
  }
  handler_->SetChanged();
  return true;
}

bool CParamArrayRef::SetStrAnsi(Int32 row, Int32 column, const char* text) {
  const std::u16string wide = GS::ToUtf16(text != nullptr ? text : "", CC_Default);
  return SetStrW(row, column, wide.c_str());
}

bool CParamArrayRef::SetStrIfChanged(Int32 row, Int32 column, const GS::UniChar* text) {
  if (std::u16string(GetStrW(row, column)) == std::u16string(text != nullptr ? text : u"")) return false;
  if (EditForIfChanged()) SetStrW(row, column, text);
  return true;
}

bool CParamArrayRef::Resize(Int32 rows) {
  if (param_ == nullptr || rows < 0) return false;
  const Int32 type = param_->typeID;
  if (type == 0 || IsValueless(type)) return false;
  if (rows == Rows()) return true;
  if (!Detach()) return false;
  if (IsTextArray()) {
    std::vector<std::u16string> texts = ReadTexts();
    texts.resize(std::size_t(rows) * std::size_t(Columns()));
    const Int32 oldRows = param_->dim1;
    param_->dim1 = rows;
    if (!StoreTexts(texts)) {
      param_->dim1 = oldRows;
      // The offsets must fit the restored row count again before anyone reads a text.
      BuildStrOffsets();
      return false;
    }
  } else {
    const GSSize size = GSSize(rows) * Columns() * GSSize(sizeof(double));
    GSHandle data = param_->value.array == nullptr ? BMAllocateHandle(size, ALLOCATE_CLEAR, 0)
                                                   : BMReallocHandle(param_->value.array, size, ALLOCATE_CLEAR, 0);
    if (data == nullptr) return false;
    param_->value.array = data;
    param_->dim1 = rows;
  }
  if (handler_ != nullptr) handler_->SetChanged();
  return true;
}

void CParamArrayRef::ClearNums() {
  // Detach stands last so that the list is not copied when there is nothing to clear.
  if (param_ == nullptr || HasNoNumbers(param_->typeID) || param_->value.array == nullptr || !Detach()) return;
  const GSSize want = GSSize(std::max(Rows(), 0)) * Columns() * GSSize(sizeof(double));
  std::memset(*param_->value.array, 0, std::size_t(std::min(want, BMGetHandleSize(param_->value.array))));
  if (handler_ != nullptr) handler_->SetChanged();
}

bool CParamHandler::GetArrayParam(const char* name, CParamArrayRef& ref) {
  HostAddParType* rec = FindParam(name);
  if (rec == nullptr) return false;
  // A parameter that exists but is no array leaves ref unbound, while an unknown name returned
  // earlier and left its old binding in place.
  ref.Unbind();
  if (rec->typeMod != HostParType::ArrayKind) return false;
  ref.Bind(rec, this);
  return true;
}

bool CParamHandler::GetArrayParamX(const char* name, CParamArrayRef& ref) {
  if (!GetArrayParam(name, ref)) ThrowMissing(name);
  return true;
}

}  // namespace kl
