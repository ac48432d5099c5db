// The shipped string lists and dialog resources of the five other languages hold
// every text of the English ones, under the language's own numbers: a list or a
// dialog numbered from the main base, the menu base or the foundation base has its
// counterpart at the same offset from that language's base (the add-on's identity
// list is one for all). A text with no translation of ours stands in English there,
// so that no lookup of a language falls on a missing text or an empty dialog.
//
// The foundation tools are the highest layer whose bases this needs, so the check
// lives beside their tests.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "Core/LangRecord.hpp"
#include "DG/DialogResource.hpp"
#include "FoundationDrawings/PermitEnv.hpp"
#include "IO/File.hpp"
#include "SpSystem/Resources.hpp"

namespace {

const struct Language {
  const char* suffix;
  const char* code;
} kLanguages[] = {{"de", "ger"}, {"fi", "fin"}, {"it", "ita"}, {"no", "nor"}, {"sv", "swe"}};

// The language's number of an English list or dialog; 0 for one no base covers.
Int32 Counterpart(Int32 english, const char* code) {
  const Int32 permitEnglish = PermitLangRecordFor(kStrBaseEnglish).strBase;
  const Int32 menuEnglish = MenuBaseOfLanguage("eng");
  if (english == kIdentityList) return english;
  if (english >= kStrBaseEnglish && english < permitEnglish)
    return StrBaseOfLanguage(code) + (english - kStrBaseEnglish);
  if (english >= permitEnglish && english < permitEnglish + 100)
    return PermitLangRecordFor(StrBaseOfLanguage(code)).strBase + (english - permitEnglish);
  if (english >= menuEnglish && english < kIdentityList) return MenuBaseOfLanguage(code) + (english - menuEnglish);
  return 0;
}

std::string Read(const std::string& name) {
  const std::string path = std::string(SPARVIK_SOURCE_DIR) + "/resources/" + name;
  std::string text;
  EXPECT_EQ(IO::File(IO::Location(path)).ReadAll(&text), NoError) << path;
  return text;
}

SpSystem::StringListTable Strings(const std::string& suffix) {
  const std::string name = "strings." + suffix + ".txt";
  SpSystem::StringListParseResult r = SpSystem::ParseStringLists(Read(name), name);
  EXPECT_TRUE(r.ok) << r.error;
  return r.lists;
}

std::map<Int32, DG::DialogResource> Dialogs(const std::string& suffix) {
  const std::string name = "dialogs." + suffix + ".txt";
  DG::DialogResourceParseResult r = DG::ParseDialogResources(Read(name), name);
  EXPECT_TRUE(r.ok) << r.error;
  return r.dialogs;
}

// The printf conversions of a text, in order ("%%" is none).
std::vector<std::string> Conversions(const std::string& text) {
  static const std::regex conversion("%(%|[-+ #0]*[0-9*]*(\\.[0-9*]+)?(l|ll|h|z)?[a-zA-Z])");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it)
    if ((*it)[1] != "%") out.push_back(it->str());
  return out;
}

void Report(const std::vector<std::string>& faults, const char* what) {
  std::string text;
  for (size_t i = 0; i < faults.size() && i < 20; ++i) text += "\n  " + faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " " << what << text;
}

TEST(LanguageLists, EveryEnglishTextIsInEachLanguageWithTheSameConversions) {
  const SpSystem::StringListTable english = Strings("en");
  size_t checked = 0;
  std::vector<std::string> missing, unmatched;
  for (const Language& lang : kLanguages) {
    const SpSystem::StringListTable lists = Strings(lang.suffix);
    for (const auto& [id, texts] : english) {
      const Int32 own = Counterpart(id, lang.code);
      if (own == 0) {
        missing.push_back("English list " + std::to_string(id) + " has no counterpart under the language bases");
        continue;
      }
      if (own == id) continue;  // one list for all (the identity; the Swedish host's English menus)
      const auto list = lists.find(own);
      for (const auto& [index, text] : texts) {
        ++checked;
        const std::string where = std::string(lang.suffix) + " " + std::to_string(own) + "/" + std::to_string(index);
        const auto found = list == lists.end() ? SpSystem::StringList::const_iterator() : list->second.find(index);
        if (list == lists.end() || found == list->second.end()) {
          missing.push_back(where + " (English " + std::to_string(id) + ": \"" + text + "\")");
          continue;
        }
        if (Conversions(found->second) != Conversions(text))
          unmatched.push_back(where + ": \"" + found->second + "\" formats unlike \"" + text + "\"");
      }
    }
  }
  EXPECT_GT(checked, 1000u) << "the lists were read";
  Report(missing, "texts missing");
  Report(unmatched, "texts whose printf conversions differ from the English");
}

TEST(LanguageLists, EveryEnglishDialogAndItemIsInEachLanguage) {
  const std::map<Int32, DG::DialogResource> english = Dialogs("en");
  size_t checked = 0;
  std::vector<std::string> missing;
  for (const Language& lang : kLanguages) {
    const std::map<Int32, DG::DialogResource> dialogs = Dialogs(lang.suffix);
    for (const auto& [id, dialog] : english) {
      const Int32 own = Counterpart(id, lang.code);
      const std::string where = std::string(lang.suffix) + " dialog " + std::to_string(own);
      const auto found = dialogs.find(own);
      if (own == 0 || found == dialogs.end()) {
        missing.push_back(where + " (English " + std::to_string(id) + " \"" + dialog.title + "\")");
        continue;
      }
      for (const auto& [item, resource] : dialog.items) {
        ++checked;
        if (found->second.items.count(item) == 0) missing.push_back(where + " item " + std::to_string(item));
      }
    }
  }
  EXPECT_GT(checked, 1000u) << "the dialogs were read";
  Report(missing, "dialogs or items missing");
}

}  // namespace
