// The converter's reading hooks: how texts and numbers of an element fragment
// are read. A subsystem derives from CAcadXmlToElem to read them its own way
// (numbers as expressions, texts through another conversion); element-field
// access asks these hooks for every number it takes from a text.
#pragma once
#include <cstddef>

#include "GSRoot/Definitions.hpp"

class XMLItem;

namespace kl {

class CAcadXmlToElem {
 public:
  // Message codes of GetString.
  enum Message : Int32 {
    kUnknownTag = 0,
    kBadNumber = 1,
    kBadString = 2,
    kLayerFailed = 3,
    kMissingAttr = 4,
    kMissingParam = 5,
  };

  CAcadXmlToElem() = default;
  virtual ~CAcadXmlToElem() = default;
  CAcadXmlToElem(const CAcadXmlToElem&) = delete;
  CAcadXmlToElem& operator=(const CAcadXmlToElem&) = delete;

  // Copies text into buffer (cut to size - 1, always terminated); true.
  virtual bool StringHook(const char* text, char* buffer, std::size_t size);
  // The number read for field id at node, after parsing; returns value here.
  virtual double NumberHook(const XMLItem& node, Int32 fieldId, double value);
  // Reads a number from text; false when it is not one. Here: atof, always true.
  virtual bool ParseNumber(const char* text, double* value);
  // The message text of code, cut to size - 1; unknown codes name themselves.
  virtual const char* GetString(Int32 code, char* buffer, std::size_t size);
};

}  // namespace kl
