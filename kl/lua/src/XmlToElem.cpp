// The converter's walk over a fragment: binding, the story, layer, element type,
// element-field and "prop" tags, and Finish, which puts the element on the
// collected layer. Library-part parameters are in XmlToElemObjParam.cpp.
//
// Compare mode reads the element only; a difference found is kept as the result
// and later tags are no longer compared against it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlHost/UiServices.hpp"
#include "KlLua/ElemParams.hpp"
#include "KlLua/XmlToElem.hpp"
#include "SpText/Tokens.hpp"
#include "SpXml/XMLException.hpp"
#include "SpXml/XMLItem.hpp"

namespace kl {
namespace {

constexpr std::size_t kMessageMax = 512;
// Layers are made visible and unlocked before the element goes on them.
constexpr int kLayerFlags = kLayerMayShow | kLayerMayUnlock;
// Separates the alternatives of a floor or layer text when compare mode matches it against the
// current name.
constexpr char kPatternSeparator = '|';

// A nameless node matches no tag and so ends up as unknown.
bool IsTag(const char* name, const char* tag) { return name != nullptr && StrCmpNoCase(name, tag) == 0; }

// Takes digits alone: "12" passes, while "-1", "1.5", " 12" and an empty text do not.
bool IsDecimal(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  for (const char* p = text; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

}  // namespace

// Needed before each fragment, since Finish unbinds the element and the handler but leaves the
// mode and the result as they were. Compare mode has to be switched on after this call, which
// turns it off.
void CAcadXmlToElem::Init(HostElementRecord* element, IParamHandlerBase* params) {
  element_ = element;
  params_ = params;
  layerText_.clear();
  compareMode_ = false;
  compareResult_ = 0;
}

// Callers rely on this not returning. The missing-parameter message takes two texts, object and
// parameter, and the others take one; a null becomes "" because %s must not get a null pointer.
void CAcadXmlToElem::ThrowXml(const XMLItem& node, Int32 code, const char* arg1, const char* arg2) {
  char format[kMessageMax];
  GetString(code, format, sizeof format);
  char text[kMessageMax];
  if (code == kMissingParam)
    std::snprintf(text, sizeof text, format, arg1 != nullptr ? arg1 : "", arg2 != nullptr ? arg2 : "");
  else
    std::snprintf(text, sizeof text, format, arg1 != nullptr ? arg1 : "");
  // The finished text goes through "%s", so a percent sign from the fragment is not read as a
  // format.
  XMLException::Throw(node, "%s", text);
}

double CAcadXmlToElem::ParseNumberX(const XMLItem& node, const char* text) {
  double value = 0.0;
  if (!ParseNumber(text, &value)) ThrowXml(node, kBadNumber, text);
  return value;
}

// Returns true when each child that was not skipped was handled. An unhandled child does not stop
// the loop, but with strict set ParseTag throws at it. The skip list ends with a null, may itself
// be null and is matched by exact case, while "script" is passed over in any case.
bool CAcadXmlToElem::ParseChildren(const XMLItem& node, bool strict, const char* const* skip) {
  bool all = true;
  for (Int32 i = 0, n = node.GetChildCount(); i < n; ++i) {
    const XMLItem child = node.GetChild(i);
    const char* name = child.GetName();
    if (IsTag(name, "script")) continue;
    bool skipped = false;
    for (const char* const* s = skip; s != nullptr && *s != nullptr && !skipped; ++s)
      skipped = name != nullptr && std::strcmp(name, *s) == 0;
    if (skipped) continue;
    if (!ParseTag(child, strict)) all = false;
  }
  return all;
}

bool CAcadXmlToElem::ParseTag(const XMLItem& node, bool strict) {
  const char* name = node.GetName();
  const char* raw = node.GetTextByPath(nullptr);
  // The handlers below can count on a text that is not null.
  const char* text = raw != nullptr ? raw : "";
  bool handled = false;
  if (IsTag(name, "floor")) {
    handled = ParseFloor(node, text);
  } else if (IsTag(name, "layer")) {
    handled = ParseLayer(node, text);
  } else if (IsTag(name, "elemtype")) {
    // In compare mode the difference is current minus wanted: type 6 against a wanted 4 notes 2.
    const Int32 value = std::atoi(text);
    if (element_ != nullptr) {
      if (!compareMode_)
        element_->header.typeID = value;
      else
        NoteDifference(element_->header.typeID - value);
    }
    handled = true;
  } else if (IsTag(name, "objparam")) {
    handled = ParseObjParam(node, strict);
  } else if (IsTag(name, "elemparam")) {
    handled = ParseElemParam(node, text);
  } else if (IsTag(name, "prop")) {
    // The tag is only checked for its name and accepted; its value is not used here.
    if (node.GetAttr("name") == nullptr) ThrowXml(node, kMissingAttr, "name");
    handled = true;
  }
  // Unhandled covers more than an unknown name: a known tag whose handler returned false, such as
  // an elemparam with no element bound, raises the same message under strict.
  if (!handled && strict) ThrowXml(node, kUnknownTag, name);
  return handled;
}

bool CAcadXmlToElem::ParseFloor(const XMLItem& node, const char* text) {
  char pattern[kTextMax];
  if (!StringHook(text, pattern, sizeof pattern)) ThrowXml(node, kBadString, text);
  if (element_ == nullptr) return true;
  CAcadStoryInfo stories;
  if (!compareMode_) {
    Int16 index = 0;
    // A story that is not found leaves the element on its present floor without an error.
    if (stories.FindStoryByName(pattern, index, true)) element_->header.floorInd = index;
  } else if (compareResult_ == 0) {
    std::string storyName;
    const HostStoryRecord* story = stories.GetStory(element_->header.floorInd);
    // A floor without a story record is matched as an empty name.
    if (story != nullptr) GetStoryName(*story, storyName);
    NoteDifference(MatchAnyPattern(pattern, storyName.c_str(), kPatternSeparator));
  }
  return true;
}

bool CAcadXmlToElem::ParseLayer(const XMLItem& node, const char* text) {
  char wanted[kTextMax];
  if (!StringHook(text, wanted, sizeof wanted)) ThrowXml(node, kBadString, text);
  // An empty text asks for nothing, so it does not clear the layer named by an earlier tag.
  if (wanted[0] == '\0') return true;
  if (!compareMode_) {
    // Only remembered here; Finish finds or creates the layer. The last non-empty layer tag
    // therefore wins, and a fragment that fails midway has touched no layer.
    layerText_ = wanted;
    return true;
  }
  if (element_ == nullptr || compareResult_ != 0) return true;
  // Type and index tell HostAttributeGet which attribute to read.
  HostAttributeRecord layer{};
  layer.header.typeID = HostAttrType::Layer;
  layer.header.index = element_->header.layer;
  if (HostAttributeGet(&layer) != NoError) {
    ResetAttribute(layer);
    return true;  // an unreadable layer is not a difference
  }
  // The name is copied before the record is reset, and strnlen stops at the array's end in case
  // the name fills it without a terminator.
  const std::string layerName(layer.header.name, strnlen(layer.header.name, sizeof layer.header.name));
  ResetAttribute(layer);
  // A layer given by its number matches that layer, as applying it would place it there.
  if (IsDecimal(wanted) && std::atol(wanted) == element_->header.layer) return true;
  // A number that is not the layer's index is still tried as a name: "12" matches a layer called
  // "12" whose index is 5.
  NoteDifference(MatchAnyPattern(wanted, layerName.c_str(), kPatternSeparator));
  return true;
}

bool CAcadXmlToElem::ParseElemParam(const XMLItem& node, const char* text) {
  const char* fieldName = node.GetAttr("name");
  if (fieldName == nullptr) ThrowXml(node, kMissingAttr, "name");
  // Returning false makes a strict parse raise, unlike the floor and layer tags, which accept a
  // missing element.
  if (element_ == nullptr) return false;
  SElemParamRequest request;
  request.mode = compareMode_ ? SElemParamRequest::kCompare : SElemParamRequest::kSet;
  request.name = fieldName;
  // Hands the field access this converter along with the unconverted text and its node.
  request.converter = this;
  request.text = text;
  request.node = node;
  if (!ElemParamAccess(*element_, request)) return false;
  if (compareMode_) NoteDifference(request.compareResult);
  return true;
}

Int32 CAcadXmlToElem::Finish() {
  // The state is copied and cleared before the layer work, so the converter is unbound even when
  // that work throws. In compare mode layerText is empty, because ParseLayer stores it in apply
  // mode only, and the result is simply returned.
  HostElementRecord* element = element_;
  const std::string layerText = layerText_;
  const Int32 result = compareResult_;
  element_ = nullptr;
  params_ = nullptr;
  layerText_.clear();
  if (!layerText.empty() && element != nullptr) {
    // Index 0 means that no layer answers to the text; the name is then passed along so that the
    // layer can be made.
    Int32 index = FindAttrIndex(HostAttrType::Layer, layerText.c_str(), this);
    GSErrCode error = NoError;
    const bool usable = index != 0
                            ? EnsureLayerUsable(index, nullptr, kLayerMessagesEnglish, false, &error, kLayerFlags)
                            : EnsureLayerUsable(index, layerText.c_str(), kLayerMessagesEnglish, false, &error,
                                                kLayerFlags);
    if (!usable) {
      char format[kMessageMax];
      GetString(kLayerFailed, format, sizeof format);
      char text[kMessageMax];
      std::snprintf(text, sizeof text, format, layerText.c_str());
      // A refusal may come without an error code, and APIERR_GENERAL then keeps the exception from
      // carrying NoError.
      ThrowAcadException(error != NoError ? error : APIERR_GENERAL, "%s", text);
    }
    // Set only once the layer is usable. This changes the record in memory; writing it to the host
    // is left to the caller.
    element->header.layer = index;
  }
  return result;
}

}  // namespace kl
