// The language record: which string lists the add-on and the support library read,
// and the fixed identifiers every palette is created under.
//
// The language is the host's unless the settings record's override (offset 308)
// names one; the record is refreshed before every string lookup, so a changed
// override takes effect at the next lookup.
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"

struct CFrameSettingsBlock;

// Main-list bases by language.
constexpr Int32 kStrBaseEnglish = 31200;
constexpr Int32 kStrBaseFinnish = 31000;
constexpr Int32 kStrBaseNorwegian = 31400;
constexpr Int32 kStrBaseSwedish = 31600;
constexpr Int32 kStrBaseGerman = 32300;
constexpr Int32 kStrBaseItalian = 30700;
// The add-on's name and description.
constexpr Int32 kIdentityList = 32599;
// The plank palette's identifier, in place of the record's constant.
constexpr const char* kPlankPaletteGuid = "{1E932B26-D519-4d9b-A565-D43387BEACB7}";

enum class PaletteId { Main = 0, Plank, Element, Truss, Weatherboard, Sixth, Fascia, Count };

struct CFrameLangRecord {
  Int32 strBase = 0;       // main list of the language
  Int32 msgBase = 0;       // menu base + 40
  char code[4] = {};       // "eng", "fin", ... (case as found)
  double defaultValue = 0;  // offered by a plank page when nothing else is set
  std::string paletteGuids[static_cast<int>(PaletteId::Count)];
  const char* defaultDataFolder = nullptr;
  const char* tempLayerName = nullptr;
};

// The main-list base for a language code (case ignored); English for any other.
Int32 StrBaseOfLanguage(const char* code);
// The menu list by language: Italian 32650, Finnish 32500, Norwegian 32600,
// German 32700, otherwise 32550.
Int32 MenuBaseOfLanguage(const char* code);

// The environment object through which the support library and the add-on find the
// language record; its contents are zero until the entry points fill them.
class CFrameEnvOwn {
 public:
  // Fills the record from the host language and the settings record's override.
  void InitLanguageRecord();
  // Applies the override again, recomputes the bases, sets the support library's
  // string base (message base + 1) and answers the record.
  CFrameLangRecord& LangRecord();
  // The settings record whose language override applies (the settings object binds
  // its own for its life); null: no override.
  void BindSettingsRecord(const CFrameSettingsBlock* record) { record_ = record; }

 private:
  void ApplyCode(const char* code);
  // The override's code, empty without one.
  const char* Override() const;
  CFrameLangRecord lang_;
  const CFrameSettingsBlock* record_ = nullptr;
};

CFrameEnvOwn& EnvOwn();
// The menu list of the current language (refreshes the record first).
Int32 GetMenuStrListBase();
