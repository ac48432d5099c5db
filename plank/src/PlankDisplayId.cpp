// The ID a plank shows in drawings and lists (see Core/PlankHandler.hpp).
#include <cstdio>
#include <string>

#include "Plank/OpEnv.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/PlankHandler.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/StoryInfo.hpp"

namespace {

// A plank without parameters and a parameter that cannot be read both give empty text, so callers
// treat a missing value like a blank one.
std::string StrParam(IFramePlankHandler& plank, const char* name) {
  char text[256] = {};
  if (!plank.HasParams() || !plank.GetParams().GetStr(name, text, sizeof text)) return std::string();
  return text;
}

}  // namespace

std::string IFramePlankHandler::FormatLength(double value) {
  if (StrParam(*this, "iLengthFormat") == "mm") {
    char text[8] = {};
    std::snprintf(text, sizeof text, "%.0f", value * 1000);
    return text;
  }
  return FormatLengthText(value);
}

// True means the text was built from the plank's template, false that it is the plain ID, followed
// by the length when iShowLen is 1.
bool IFramePlankHandler::GetDisplayId(std::string& text, const char* separator) {
  text = GetId();
  const std::string full = text.substr(0, 255);
  // A null separator falls back to the plank's own parameter; an empty one leaves the ID unsplit.
  const std::string sep = separator != nullptr ? std::string(separator) : StrParam(*this, "iShowIDSep");
  std::string elemPart, plankId = full;
  if (!sep.empty()) {
    // The last separator splits the ID: with "-", "A-12-3" gives elemPart "A-12-" and plankId "3".
    const std::size_t at = full.rfind(sep);
    if (at != std::string::npos) {
      elemPart = full.substr(0, at + sep.size());
      plankId = full.substr(at + sep.size());
    }
  }
  const std::string templ = StrParam(*this, "iIDContent");
  if (templ.empty()) {
    double showLen = 0;
    if (HasParams() && GetParams().GetNum("iShowLen", showLen) && showLen == 1) {
      const std::string length = FormatLength(GetLength());
      text = text.empty() ? length : text + " " + length;
    }
    return false;
  }
  std::string instance;
  bool hotRead = false;
  std::string hotId;
  // Read at most once, and only when a token asks for it. The same call fills instance, so hot()
  // has to run before instance is used.
  const auto hot = [&]() -> const std::string& {
    if (!hotRead) {
      hotId = GetHotIdText(&instance);
      hotRead = true;
    }
    return hotId;
  };
  CFramePlankFrame frame;
  bool frameRead = false;
  // The frame is likewise fetched once, however many size tokens the template holds.
  const auto sizes = [&]() -> const CFramePlankFrame& {
    if (!frameRead) {
      GetBottomLine3D(frame);
      frameRead = true;
    }
    return frame;
  };
  std::string result;
  for (std::size_t i = 0; i < templ.size(); ++i) {
    // A '[' that is never closed is copied like ordinary text.
    const std::size_t close = templ[i] == '[' ? templ.find(']', i + 1) : std::string::npos;
    if (close == std::string::npos) {
      result += templ[i];
      continue;
    }
    const std::string token = templ.substr(i + 1, close - i - 1);
    if (token == "id") {
      result += plankId;
    } else if (token == "orgid") {
      result += full;
    } else if (token == "hotid") {
      result += hot();
    } else if (token == "hotmasterid") {
      hot();
      result += instance;
    } else if (token == ":hotmasterid") {
      hot();
      if (!instance.empty()) result += ":" + instance;
    } else if (token == "elemid") {
      result += elemPart;
    } else if (token == "matid") {
      std::string material;
      GetTextProp(kTextPropMaterialId, material);
      result += material;
    } else if (token == "width") {
      result += FormatLength(sizes().W);
    } else if (token == "height") {
      result += FormatLength(sizes().H);
    } else if (token == "length") {
      result += FormatLength(sizes().L);
    } else if (token == "level") {
      // The object's own level is added to the level of the storey it stands on.
      result += FormatLength(kl::GetStoryLevel(Elem().header.floorInd) + Elem().object.level);
    } else if (token == "quality") {
      result += StrParam(*this, "iQuality");
    } else if (token == "module") {
      result += StrParam(*this, "iElemModule");
    } else {
      // An unknown token stays visible with its brackets: "[abc]" comes out as "[abc]".
      result += templ.substr(i, close - i + 1);
    }
    // The loop's own step then moves past the closing bracket.
    i = close;
  }
  text = result;
  return true;
}
