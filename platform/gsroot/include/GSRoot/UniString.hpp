// GS::UniString: the host's string, stored as UTF-16 units. Built from UTF-8 by
// default or from 8-bit text of a host character code; ToCStr gives it back in
// any code. Indices and lengths count UTF-16 units. Comparison is by unit value,
// case-insensitive comparison by the simple case mapping of CharConv.hpp.
#pragma once
#include <string>
#include <string_view>

#include "GSRoot/CharConv.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/Index.hpp"

namespace GS {

enum class CaseSensitivity { CaseSensitive, CaseInsensitive };
constexpr CaseSensitivity CaseSensitive = CaseSensitivity::CaseSensitive;
constexpr CaseSensitivity CaseInsensitive = CaseSensitivity::CaseInsensitive;

class UniString {
 public:
  // 8-bit text handed out by ToCStr; owns its bytes.
  class CStr {
   public:
    explicit CStr(std::string s) : text_(std::move(s)) {}
    const char* Get() const { return text_.c_str(); }
    operator const char*() const { return text_.c_str(); }
    const std::string& Str() const { return text_; }
    UInt32 GetLength() const { return static_cast<UInt32>(text_.size()); }

   private:
    std::string text_;
  };

  UniString() = default;
  UniString(const char* utf8);                      // null gives the empty string
  UniString(const char* text, GSCharCode code);     // null gives the empty string
  UniString(const std::string& utf8);
  UniString(const std::string& text, GSCharCode code);
  UniString(const UniChar* text);                   // zero-terminated UTF-16
  UniString(const UniChar* text, UIndex length);
  UniString(std::u16string text) : units_(std::move(text)) {}

  // 8-bit text in the given code (UTF-8 by default).
  CStr ToCStr(GSCharCode code = CC_UTF8) const;
  std::string ToUtf8() const;
  const std::u16string& ToUtf16() const { return units_; }
  const UniChar* ToUStr() const { return units_.c_str(); }

  UIndex GetLength() const { return static_cast<UIndex>(units_.size()); }
  bool IsEmpty() const { return units_.empty(); }
  void Clear() { units_.clear(); }
  UniChar operator[](UIndex i) const { return units_.at(i); }
  UniChar& operator[](UIndex i) { return units_.at(i); }

  UniString& Append(const UniString& s) { units_ += s.units_; return *this; }
  UniString& Append(UniChar c) { units_ += c; return *this; }
  UniString& operator+=(const UniString& s) { return Append(s); }
  UniString& operator+=(UniChar c) { return Append(c); }
  UniString& operator+=(const char* utf8) { return Append(UniString(utf8)); }
  void Insert(UIndex at, const UniString& s);   // at past the end appends
  void Delete(UIndex from, UIndex count);       // clamped to the string
  void Truncate(UIndex length) { if (length < GetLength()) units_.resize(length); }

  // Substring from index, at most count units; clamped, never throws.
  UniString GetSubstring(UIndex from, UIndex count = MaxUIndex) const;
  UniString GetPrefix(UIndex count) const { return GetSubstring(0, count); }
  UniString GetSuffix(UIndex count) const;

  // Index of the first/last occurrence, or MaxUIndex.
  UIndex FindFirst(const UniString& what, UIndex from = 0, CaseSensitivity cs = CaseSensitive) const;
  UIndex FindFirst(UniChar c, UIndex from = 0) const;
  UIndex FindLast(const UniString& what, CaseSensitivity cs = CaseSensitive) const;
  UIndex FindLast(UniChar c) const;
  bool Contains(const UniString& what, CaseSensitivity cs = CaseSensitive) const {
    return FindFirst(what, 0, cs) != MaxUIndex;
  }
  bool BeginsWith(const UniString& what, CaseSensitivity cs = CaseSensitive) const;
  bool EndsWith(const UniString& what, CaseSensitivity cs = CaseSensitive) const;
  // Replaces every occurrence, left to right; returns the number replaced.
  UIndex ReplaceAll(const UniString& what, const UniString& with);
  void Trim();  // blanks, TABs, CRs and LFs at both ends

  UniString ToLowerCase() const;
  UniString ToUpperCase() const;
  void SetToLowerCase() { *this = ToLowerCase(); }
  void SetToUpperCase() { *this = ToUpperCase(); }

  // -1, 0 or 1.
  int Compare(const UniString& other, CaseSensitivity cs = CaseSensitive) const;
  bool IsEqual(const UniString& other, CaseSensitivity cs = CaseSensitive) const {
    return Compare(other, cs) == 0;
  }
  bool operator==(const UniString& o) const { return units_ == o.units_; }
  bool operator!=(const UniString& o) const { return units_ != o.units_; }
  bool operator<(const UniString& o) const { return units_ < o.units_; }

 private:
  std::u16string units_;
};

inline UniString operator+(UniString a, const UniString& b) { return a.Append(b); }

}  // namespace GS
