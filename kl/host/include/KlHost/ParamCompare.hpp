// Comparing parameter values of two handlers, with tolerances, excluded names and
// an order-independent mode for tables whose row order does not matter.
//
// Results are 0 for equal and negative or positive otherwise, like strcmp.
#pragma once
#include <cstddef>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

class CParamHandler;

constexpr double kScalarCompareTolerance = 1e-4;  // numbers closer than this are equal
constexpr double kArrayCompareTolerance = 5e-4;   // array cells closer than this are equal

int CompareParamRecords(const char* name, CParamHandler& a, CParamHandler& b, const HostAddParType* recA = nullptr,
                        const HostAddParType* recB = nullptr);
int CompareParamByName(const char* name, CParamHandler& a, CParamHandler& b);
// columnMask: bit c set = column c ignored. Missing or non-array parameters compare equal.
int CompareArrayParam(const char* name, CParamHandler& a, CParamHandler& b, bool ignoreRowOrder, UInt32 columnMask);

// An array parameter's stored data as compared: its kind, its dimensions and its
// bytes (numbers row by row, or zero-terminated UTF-16 texts in cell order).
struct ArrayData {
  Int32 typeID = 0, dim1 = 0, dim2 = 0;
  const void* bytes = nullptr;
  std::size_t size = 0;
};
// Two arrays with their rows in order, as CompareArrayParam without ignoreRowOrder
// compares them: columns, rows, then cell by cell (numbers within
// kArrayCompareTolerance equal, 0 outside the data or for a kind without numbers;
// texts by their units); columnMask as there.
int CompareArrayData(const ArrayData& a, const ArrayData& b, UInt32 columnMask);
// What CompareArrayData reads of an array, appended to out as bytes: its
// dimensions, whether its cells are texts, and its cells but those of the columns
// in columnMask. Arrays whose bytes are equal compare 0; between two arrays whose
// cells are both texts or both not, CompareArrayData depends on nothing but their
// bytes (the first array's kind says how both arrays' cells are read).
void AppendArrayCompareBytes(const ArrayData& a, UInt32 columnMask, std::string& out);

// Types 14 and 15 (separators, titles) carry no value at all.
inline bool IsValueless(Int32 type) { return type == 14 || type == 15; }
// Types without numeric values: 0, 12 (text), 14 and 15.
inline bool HasNoNumbers(Int32 type) { return type >= 0 && type < 16 && ((0xD001u >> type) & 1u) != 0; }

}  // namespace kl
