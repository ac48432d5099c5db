/*
 * Turns a three-letter language code into the base numbers of the string and menu lists, and keeps
 * them in one shared record. InitLanguageRecord fills the whole record from the host's language
 * and then the user's override. LangRecord later renews only the code and the bases, so the
 * palette identifiers and default names depend on the first call. The override is read through a
 * bound settings record, and counts as empty while none is bound.
 */
#include "Core/LangRecord.hpp"

#include <strings.h>

#include <cstring>

#include "Core/SettingsBlock.hpp"
#include "KlHost/ResStrings.hpp"
#include "KlHost/UiServices.hpp"

namespace {

// The palettes' fixed identifiers, in the record's order.
constexpr const char* kPaletteGuids[] = {
    "{0A2BF3C3-2DC0-453a-9C6B-4731F065F10F}", "{65EE3FDB-9C3C-4696-B045-B52104D04BA7}",
    "{4BE3DDF6-1ECD-4731-9912-EBF7CC74EDD2}", "{4A374E1E-A75E-4684-A7F1-214FC027E3AA}",
    "{6664B394-A7DF-469c-A73C-8CA0C61705B0}", "{DF7CA683-7C2C-41c6-AE7B-D49A29646D34}",
    "{51405754-9DF7-40BE-9CB0-8F1E195E91BF}"};
constexpr double kDefaultValue = 15.0;
constexpr const char* kDefaultDataFolder = "c:\\sparvik\\data\\";
constexpr const char* kTempLayerName = "ZZSparvikTemp";
constexpr Int32 kMsgOffset = 40;  // the support library's lists above the menu list

bool Is(const char* code, const char* lang) { return strncasecmp(code, lang, 3) == 0; }

}  // namespace

Int32 StrBaseOfLanguage(const char* code) {
  if (Is(code, "fin")) return kStrBaseFinnish;
  if (Is(code, "nor")) return kStrBaseNorwegian;
  if (Is(code, "swe")) return kStrBaseSwedish;
  if (Is(code, "ger")) return kStrBaseGerman;
  if (Is(code, "ita")) return kStrBaseItalian;
  return kStrBaseEnglish;
}

Int32 MenuBaseOfLanguage(const char* code) {
  if (Is(code, "ita")) return 32650;
  if (Is(code, "fin")) return 32500;
  if (Is(code, "nor")) return 32600;
  if (Is(code, "ger")) return 32700;
  return 32550;
}

void CFrameEnvOwn::ApplyCode(const char* code) {
  std::memset(lang_.code, 0, sizeof lang_.code);
  // strncpy adds no ending zero after three copied letters; the memset above provides it.
  std::strncpy(lang_.code, code, 3);
}

void CFrameEnvOwn::InitLanguageRecord() {
  lang_ = CFrameLangRecord();
  const char* host = GetHostLanguage();
  ApplyCode(host != nullptr ? host : "eng");
  const char* override = Override();
  // Applied after the host's code, so the override wins.
  if (override[0] != '\0') ApplyCode(override);
  lang_.strBase = StrBaseOfLanguage(lang_.code);
  lang_.msgBase = MenuBaseOfLanguage(lang_.code) + kMsgOffset;
  lang_.defaultValue = kDefaultValue;
  // PaletteId::Count must not exceed the seven entries of kPaletteGuids.
  for (int i = 0; i < static_cast<int>(PaletteId::Count); ++i) lang_.paletteGuids[i] = kPaletteGuids[i];
  lang_.defaultDataFolder = kDefaultDataFolder;
  lang_.tempLayerName = kTempLayerName;
}

const char* CFrameEnvOwn::Override() const { return record_ != nullptr ? record_->Text(Frs1::kLanguage) : ""; }

CFrameLangRecord& CFrameEnvOwn::LangRecord() {
  const char* override = Override();
  if (override[0] != '\0') ApplyCode(override);
  lang_.strBase = StrBaseOfLanguage(lang_.code);
  lang_.msgBase = MenuBaseOfLanguage(lang_.code) + kMsgOffset;
  // For "fin" the message base is 32500 + 40 = 32540, and 32541 is passed on here.
  kl::SetResStringBase(lang_.msgBase + 1);
  return lang_;
}

CFrameEnvOwn& EnvOwn() {
  // The CFrameSettings constructor calls this, so env is complete before the static in Settings()
  // and outlives it; that destructor can still unbind its record.
  static CFrameEnvOwn env;
  return env;
}

Int32 GetMenuStrListBase() { return MenuBaseOfLanguage(EnvOwn().LangRecord().code); }
