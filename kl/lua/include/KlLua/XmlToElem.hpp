// The XML-to-element converter: applies a small XML fragment (story, layer, element
// type, library-part parameters, element fields by name) to a host element record
// and its parameter handler, or, in compare mode, tells whether the element matches
// the fragment.
//
// Invariants: the converter owns neither the element nor the handler, and never
// saves anything; the caller saves the element and closes the handler afterwards.
// Compare mode only reads: neither the element record nor its parameters change,
// and the first difference found is the result (later ones never replace it).
//
// The four reading hooks decide how texts and numbers of a fragment are read. A
// subsystem derives from CAcadXmlToElem to read them its own way (numbers as
// expressions, texts through another conversion); element-field access asks these
// hooks for every number it takes from a text.
#pragma once
#include <cstddef>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

class XMLItem;

namespace kl {

class IParamHandlerBase;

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

  // Parameter values closer than this are equal (nothing is written).
  static constexpr double kValueTolerance = 0.00001;
  // Bytes of a parameter text after the string hook.
  static constexpr std::size_t kTextMax = 256;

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

  // Binds element and parameter handler (may be null); clears the layer text, the
  // compare mode and the result. Set compare mode after Init.
  void Init(HostElementRecord* element, IParamHandlerBase* params);
  void SetCompareMode(bool on) { compareMode_ = on; }
  Int32 CompareResult() const { return compareResult_; }

  // Every child except "script" and the names of skip (null-terminated list, exact
  // names) goes to ParseTag; true when every one of them was handled.
  bool ParseChildren(const XMLItem& node, bool strict, const char* const* skip = nullptr);
  // True when the tag was handled. Strict: an unhandled tag throws XMLException
  // (unknown tag). Host and parameter failures throw kl::CAcadException.
  bool ParseTag(const XMLItem& node, bool strict);
  // Applies the collected layer (apply mode), unbinds, returns the compare result.
  Int32 Finish();

  // The number of text, or XMLException (bad number) at node.
  double ParseNumberX(const XMLItem& node, const char* text);

 protected:
  bool ParseObjParam(const XMLItem& node, bool strict);
  // Fills the numeric array parameter name from the node's "row"/"col" children.
  void ParseArrayParam(const XMLItem& node, const char* name);
  // Compare mode: records a difference when none is recorded yet.
  void NoteDifference(Int32 difference) {
    if (compareResult_ == 0) compareResult_ = difference;
  }
  [[noreturn]] void ThrowXml(const XMLItem& node, Int32 code, const char* arg1, const char* arg2 = nullptr);

  HostElementRecord* Element() const { return element_; }
  IParamHandlerBase* Params() const { return params_; }

 private:
  bool ParseFloor(const XMLItem& node, const char* text);
  bool ParseLayer(const XMLItem& node, const char* text);
  bool ParseElemParam(const XMLItem& node, const char* text);
  bool ObjectField(const XMLItem& node, const char* name, const char* text, bool* handled);
  void SetNumber(const char* name, const HostAddParType& param, double value);
  void SetText(const char* name, const HostAddParType& param, const char* text);
  double NumericValue(const XMLItem& node, const HostAddParType& param, const char* text);

  std::string layerText_;
  HostElementRecord* element_ = nullptr;
  IParamHandlerBase* params_ = nullptr;
  bool compareMode_ = false;
  Int32 compareResult_ = 0;
};

}  // namespace kl
