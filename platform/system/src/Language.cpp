// The host language: one of five three-letter codes, English after Reset.
// Resource languages: those five and Italian.
#include "SpSystem/Language.hpp"

#include <stdexcept>

#include "SystemState.hpp"

namespace SpSystem {

namespace {
struct LanguageInfo {
  const char* code;
  const char* fileSuffix;
  bool hostReports;  // the host program can run in this language
};
constexpr LanguageInfo kLanguages[] = {{"eng", "en", true},  {"fin", "fi", true}, {"swe", "sv", true},
                                       {"nor", "no", true},  {"ger", "de", true}, {"ita", "it", false}};
constexpr const char* kDefaultLanguage = "eng";

std::string& Current() {
  static std::string language = kDefaultLanguage;
  return language;
}
}  // namespace

bool IsKnownLanguage(const std::string& code) {
  for (const auto& l : kLanguages)
    if (code == l.code) return true;
  return false;
}

void SetHostLanguage(const std::string& code) {
  for (const auto& l : kLanguages) {
    if (code == l.code && l.hostReports) {
      Current() = code;
      return;
    }
  }
  throw std::invalid_argument("\"" + code + "\" is not a language of the host program (eng, fin, swe, nor, ger)");
}

const std::string& GetHostLanguage() { return Current(); }

std::string LanguageFileSuffix(const std::string& code) {
  for (const auto& l : kLanguages)
    if (code == l.code) return l.fileSuffix;
  throw std::invalid_argument("unknown host language \"" + code + "\"");
}

namespace Internal {
void ClearLanguage() { Current() = kDefaultLanguage; }
}  // namespace Internal

}  // namespace SpSystem
