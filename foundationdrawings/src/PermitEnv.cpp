// The foundation language record and environment (PermitEnv.hpp).
#include "FoundationDrawings/PermitEnv.hpp"

#include <cstring>
#include <memory>

#include "Core/LangRecord.hpp"
#include "FoundationDrawings/PermitSettings.hpp"

namespace {

struct LangRow {
  Int32 addOnBase;
  Int32 permitBase;
  const char* code;
  Int32 msgBase;
};
// The first row is also the row of every base not listed.
constexpr LangRow kLangTable[] = {
    {kStrBaseEnglish, kPermitBaseEnglish, "eng", 32590},   {kStrBaseFinnish, kPermitBaseFinnish, "fin", 32540},
    {kStrBaseNorwegian, kPermitBaseNorwegian, "nor", 32640}, {kStrBaseSwedish, kPermitBaseSwedish, "swe", 32590},
    {kStrBaseGerman, kPermitBaseGerman, "ger", 32740},     {kStrBaseItalian, kPermitBaseItalian, "ita", 32690}};

// Null except between Begin and End, so whoever calls Get has to test the result.
std::unique_ptr<CPermitEnv> gEnv;

}  // namespace

CPermitLangRecord PermitLangRecordFor(Int32 addOnStrBase) {
  const LangRow* row = &kLangTable[0];
  for (const LangRow& r : kLangTable)
    if (r.addOnBase == addOnStrBase) row = &r;
  CPermitLangRecord record;
  record.strBase = row->permitBase;
  // Four bytes are the three letters and their terminating zero; a longer code in the table would
  // be copied without its end.
  std::memcpy(record.code, row->code, 4);
  record.msgBase = row->msgBase;
  return record;
}

// The table row follows the add-on's string base, but a message base set in the add-on's record
// takes precedence. Nothing is cached, so each call sees the current language.
CPermitLangRecord PermitLangRecord() {
  const CFrameLangRecord& addOn = EnvOwn().LangRecord();
  CPermitLangRecord record = PermitLangRecordFor(addOn.strBase);
  if (addOn.msgBase != 0) record.msgBase = addOn.msgBase;
  return record;
}

// A second call changes nothing, and the first settings object stays the registered one. Only its
// address is kept, so it must live until End.
void CPermitEnv::Begin(CPermitSettings& settings) {
  if (gEnv) return;
  gEnv = std::make_unique<CPermitEnv>();
  gEnv->settings_ = &settings;
  if (kl::CAcadElemNotify* notify = gEnv->GetNotify()) notify->AddListener(&settings, 1);
}

void CPermitEnv::End() {
  if (!gEnv) return;
  // The listener is removed first, since the pointer to it is lost with the environment.
  if (kl::CAcadElemNotify* notify = gEnv->GetNotify()) notify->RemoveListener(gEnv->settings_);
  gEnv.reset();
}

CPermitEnv* CPermitEnv::Get() { return gEnv.get(); }
