// The host program's language, as the three-letter code the add-on reads:
// "eng", "fin", "swe", "nor" or "ger" (the host never reports Italian; the
// add-on reaches Italian only by its own override). English after Reset.
// Resource files exist for these and for "ita".
#pragma once
#include <string>

namespace SpSystem {

void SetHostLanguage(const std::string& code);  // throws std::invalid_argument for other codes
const std::string& GetHostLanguage();
// A language with resources: the host languages and "ita".
bool IsKnownLanguage(const std::string& code);
// The suffix of the language's resource file: "en", "fi", "sv", "no", "de", "it".
std::string LanguageFileSuffix(const std::string& code);

}  // namespace SpSystem
