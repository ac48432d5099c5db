// kl::CParamArrayRef: cell access to one array parameter of an open handler.
//
// Numbers are stored row by row with max(columns, 1) cells per row; texts are
// consecutive zero-terminated UTF-16 texts in the same order. Every cell access is
// checked against the data really present; an unbound accessor or a cell outside
// the data gives null, false, 0 or the empty text and never throws.
//
// Invariant for a bound text array: offsets() holds the start of each of the
// rows x max(columns, 1) texts; it is rebuilt after every change of the data.
#pragma once
#include <string>
#include <vector>

#include "GSRoot/CharConv.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

class CParamHandler;

class CParamArrayRef {
 public:
  static constexpr double kCellTolerance = 1e-4;  // SetNumIfChanged: values closer are equal

  // A bound reference follows its record when the handler takes a copy of its list
  // (a view's or a leased list's first write), and is unbound when the handler closes.
  CParamArrayRef() = default;
  CParamArrayRef(const CParamArrayRef& other);
  CParamArrayRef& operator=(const CParamArrayRef& other);
  ~CParamArrayRef();

  bool IsBound() const { return param_ != nullptr; }
  void Unbind();
  void Bind(HostAddParType* param, CParamHandler* handler);
  Int32 Rows() const { return param_ != nullptr ? param_->dim1 : 0; }
  Int32 Columns() const;

  double* NumCell(Int32 row, Int32 column, bool forWriting);
  double GetNum(Int32 row, Int32 column);
  bool SetNum(Int32 row, Int32 column, double value);
  bool SetNumIfChanged(Int32 row, Int32 column, double value);
  const GS::UniChar* GetStrW(Int32 row, Int32 column) const;
  bool SetStrW(Int32 row, Int32 column, const GS::UniChar* text);
  bool SetStrAnsi(Int32 row, Int32 column, const char* text);
  bool SetStrIfChanged(Int32 row, Int32 column, const GS::UniChar* text);
  bool Resize(Int32 rows);
  void ClearNums();
  bool BuildStrOffsets();
  const std::vector<Int64>& Offsets() const { return offsets_; }

  bool growOnRead = false;  // a read beyond the last row adds rows

 private:
  bool IsTextArray() const;
  // Before a write: a view's handler takes its private copy and the reference
  // follows its record there (the source list is never written).
  bool Detach();
  bool EditForIfChanged();
  bool StoreTexts(const std::vector<std::u16string>& texts);
  std::vector<std::u16string> ReadTexts() const;

  friend class CParamHandler;
  HostAddParType* param_ = nullptr;
  CParamHandler* handler_ = nullptr;
  Int32 index_ = -1;  // the record's position in the handler's list
  std::vector<Int64> offsets_;
};

}  // namespace kl
