// The element option symbols of rule expressions (Elements/FramingRules.hpp).
//
// A symbol options.<layer>.<option id>.<key> reads the number after "<key>=" at the
// start of a line of the settings text of an option that is switched on (state
// exactly "1") in the option XML of the layer. The evaluator hands names over in lower
// case, so layer types, option ids and keys compare without case; option ids are
// compared as attribute values and never become part of a path query.
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Elements/ElemParent.hpp"
#include "Elements/FramingRules.hpp"

namespace {

constexpr const char kOptionsPrefix[] = "options.";
constexpr std::size_t kOptionsPrefixLength = sizeof kOptionsPrefix - 1;
// The part after the prefix is read up to this many characters.
constexpr std::size_t kMaxSymbolRest = 255;

// The settings text of the option node: all of its texts in order.
std::string OptionText(const XMLItem& option) {
  std::string text;
  for (Int32 i = 0; i < option.GetTextCount(); ++i)
    if (const char* part = option.GetText(i)) text += part;
  return text;
}

// The number after "key=" at the start of a line (blanks before the key and around
// "=" allowed); false when no line sets the key to a finite number.
bool FindSetting(const std::string& text, const std::string& key, double& value) {
  std::size_t line = 0;
  while (line < text.size()) {
    std::size_t end = text.find('\n', line);
    if (end == std::string::npos) end = text.size();
    std::size_t p = line;
    while (p < end && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r')) ++p;
    if (end - p > key.size() && strncasecmp(text.c_str() + p, key.c_str(), key.size()) == 0) {
      std::size_t q = p + key.size();
      while (q < end && (text[q] == ' ' || text[q] == '\t')) ++q;
      if (q < end && text[q] == '=') {
        const std::string number = text.substr(q + 1, end - q - 1);
        char* stop = nullptr;
        const double v = std::strtod(number.c_str(), &stop);
        if (stop != number.c_str() && std::isfinite(v)) {
          value = v;
          return true;
        }
      }
    }
    line = end + 1;
  }
  return false;
}

// The option child of the option XML whose "id" equals the id, else the empty node.
XMLItem FindOption(const XMLItem& options, const std::string& id) {
  if (options.IsEmpty()) return XMLItem();
  for (Int32 i = 0; i < options.GetChildCount(); ++i) {
    XMLItem child = options.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr || std::strcmp(name, "option") != 0) continue;
    const char* own = child.GetAttr("id");
    if (own != nullptr && strcasecmp(own, id.c_str()) == 0) return child;
  }
  return XMLItem();
}

}  // namespace

CFrameElemParentEvalSymHandler::CFrameElemParentEvalSymHandler(kl::CEval& eval, CFrameElemParent* element,
                                                               CFrameElem* layer)
    : eval_(eval), element_(element), layer_(layer), chain_(eval, *this) {}

Int32 CFrameElemParentEvalSymHandler::LookupSymbol(const char* name, double& value) {
  if (name == nullptr || std::strncmp(name, kOptionsPrefix, kOptionsPrefixLength) != 0) return kl::kEvalSymUnknown;
  std::string rest(name + kOptionsPrefixLength);
  if (rest.size() > kMaxSymbolRest) rest.resize(kMaxSymbolRest);

  // The layer selector runs to the first "." (the whole rest without one).
  const std::size_t dot = rest.find('.');
  const std::string selector = rest.substr(0, dot);
  if (selector.empty()) {
    eval_.SetError("Excpect this. or layername.");
    return kl::kEvalSymFailed;
  }
  CFrameElem* layer = nullptr;
  if (selector == "this") {
    layer = layer_;
  } else if (element_ != nullptr) {
    for (const auto& candidate : element_->layers)
      if (strcasecmp(candidate->Data().settings.layerType, selector.c_str()) == 0) {
        layer = candidate.get();
        break;
      }
  }
  if (layer == nullptr) {
    eval_.SetError("Excpect this. or layername.");
    return kl::kEvalSymFailed;
  }

  const std::string remainder = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
  const std::size_t keyDot = remainder.find('.');
  const std::string optionId = remainder.substr(0, keyDot);
  if (optionId.empty()) {
    eval_.SetError("Excpected option_name");
    return kl::kEvalSymFailed;
  }
  const XMLItem option = FindOption(layer->Data().xml.Options(), optionId);
  const char* state = option.IsEmpty() ? nullptr : option.GetAttr("state");
  if (state == nullptr || std::strcmp(state, "1") != 0) return kl::kEvalSymUnknown;

  std::string key = keyDot == std::string::npos ? std::string() : remainder.substr(keyDot + 1);
  key = key.substr(0, key.find('.'));
  if (key.empty()) {
    eval_.SetError("Excpected option settings key");
    return kl::kEvalSymFailed;
  }
  if (!FindSetting(OptionText(option), key, value)) {
    eval_.SetError("Setting %s not set in the element settings - open \"Element settings's\" settings dialog",
                   key.c_str());
    return kl::kEvalSymFailed;
  }
  return kl::kEvalSymFound;
}
