// The foundation tools' environment: the language record of the foundation texts,
// dialogs and script descriptions, and the environment object that exists while the
// foundation palette is open.
//
// Guarantees:
//   - the language record follows the add-on's current language at every call; a
//     language base the table does not list takes the English row;
//   - at most one environment exists; Begin and End may each be called any number
//     of times (a second Begin or End does nothing);
//   - while the environment exists the settings object it was begun with hears the
//     host's project events (registered with flag 1: element events only while the
//     floor plan is current), and never after End.
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"
#include "KlHost/ElemNotify.hpp"

// Foundation bases: string list B (the 28 texts every language holds), palette
// dialog B and the page dialogs B + 1 .. B + 6.
constexpr Int32 kPermitBaseEnglish = 31900;
constexpr Int32 kPermitBaseFinnish = 31800;
constexpr Int32 kPermitBaseNorwegian = 32000;
constexpr Int32 kPermitBaseSwedish = 32100;
constexpr Int32 kPermitBaseGerman = 32200;
constexpr Int32 kPermitBaseItalian = 30900;
// Texts of every foundation list.
constexpr Int32 kPermitTextCount = 28;

struct CPermitLangRecord {
  Int32 strBase = kPermitBaseEnglish;  // foundation string list; the dialogs count from it
  char code[4] = {'e', 'n', 'g', 0};   // element descriptions with "lang" apply in this language
  Int32 msgBase = 0;                   // the add-on's message list of the language
};

// The row of the language table for the add-on's main-list base.
CPermitLangRecord PermitLangRecordFor(Int32 addOnStrBase);
// The record of the add-on's current language.
CPermitLangRecord PermitLangRecord();

class CPermitSettings;

class CPermitEnv {
 public:
  virtual ~CPermitEnv() = default;
  virtual CPermitLangRecord GetLangRecord() { return PermitLangRecord(); }
  // Where a settings file's path comes from when the configuration holds none: nowhere.
  virtual bool GetDefaultSettingsPath(std::string& path) { return false; }
  virtual kl::CAcadElemNotify* GetNotify() { return kl::CAcadElemNotify::Get(); }

  // Creates the environment when none exists; the settings hear project events.
  static void Begin(CPermitSettings& settings);
  // Deletes the environment and stops the settings hearing events; nothing without one.
  static void End();
  // The environment, or null while the palette is closed.
  static CPermitEnv* Get();

 private:
  CPermitSettings* settings_ = nullptr;
};
