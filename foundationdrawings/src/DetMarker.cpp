// The detail marker (DetMarker.hpp).
#include "FoundationDrawings/DetMarker.hpp"

#include <string>

#include "ACAPI/HostCalls.hpp"
#include "Core/LangRecord.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlLua/XmlToElem.hpp"

namespace {
constexpr Int32 kStrLibPartMissing = 23;  // "Cannot find Sparvik library part (%s) ..."

// What every object the add-on places starts as: the part's index, upright, not
// mirrored, its sizes absolute and taken from the part's A and B.
void PlaceAsOwnObject(HostElementRecord& record, kl::CParamHandler& params, Int32 libInd) {
  record.header.typeID = HostElemType::Object;
  record.header.guid = API_Guid{};
  record.object.libInd = libInd;
  record.object.angle = 0.0;
  record.object.reflected = 0;
  record.object.fixedSize = 1;
  double a = 0.0, b = 0.0;
  if (params.GetNum("A", a)) record.object.xRatio = a;
  if (params.GetNum("B", b)) record.object.yRatio = b;
}
}  // namespace

// Used for the message about a missing part. The part itself is looked up by its fixed identifier,
// so the language does not affect the search.
std::string DetMarkerName() {
  return EnvOwn().LangRecord().strBase == kStrBaseFinnish ? "SparvikDetMerkki" : "SparvikDetMarker";
}

Int32 GetDetMarkerLibInd(const CFrameServices& services) {
  Int32 index = 0;
  const GSErrCode err = kl::FindLibPart(kDetMarkerUnId, index, nullptr, 0);
  // An index of 0 or less counts as missing even when the search reports no error; APIERR_BADNAME
  // then stands in, so the exception still carries an error code.
  if (err != NoError || index <= 0) {
    const std::string text = services.Format(kStrLibPartMissing, DetMarkerName().c_str());
    kl::ThrowAcadException(err != NoError ? err : APIERR_BADNAME, "%s", text.c_str());
  }
  return index;
}

// Builds the record in layers, each overriding the one before: the host's object defaults, the
// library part's own values, then the settings. The params stay open on the part for the caller to
// go on filling.
void CreateDetMarker(const CFrameServices& services, HostElementRecord& record, kl::CParamHandler& params,
                     const XMLItem& settings) {
  record = HostElementRecord{};
  record.header.typeID = HostElemType::Object;
  HostElementMemo memo{};
  const GSErrCode err = HostElementGetDefaults(&record, &memo);
  // Freed before the error test, so both outcomes release it. CreatePreparedMarker takes the memo
  // it needs from the params instead.
  kl::DisposeElemMemo(memo);
  if (err != NoError) kl::ThrowAcadException(err);
  const Int32 libInd = GetDetMarkerLibInd(services);
  if (!params.OpenLibPart(libInd))
    kl::ThrowAcadException(params.GetErrCode() != NoError ? params.GetErrCode() : APIERR_GENERAL, "%s",
                           params.GetErrContext());
  PlaceAsOwnObject(record, params, params.LibInd());
  if (settings.IsEmpty()) return;
  kl::CAcadXmlToElem converter;
  converter.Init(&record, &params);
  converter.ParseChildren(settings, false);
  converter.Finish();
}

// The last step: the memo is copied from the params here, so every parameter must be set before
// the call. The record's GUID after creation is returned.
API_Guid CreatePreparedMarker(HostElementRecord& record, kl::CParamHandler& params, const char* failed,
                              const API_Guid& about) {
  HostElementMemo memo{};
  GSErrCode err = params.GetMemoCopy(&memo, nullptr, nullptr);
  if (err == NoError) err = HostElementCreate(&record, &memo);
  kl::DisposeElemMemo(memo);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, about, "%s", failed);
  return record.header.guid;
}

std::u16string PermitCutUnits(const std::u16string& text, std::size_t units) {
  if (text.size() <= units) return text;
  // Reading text[end] is in range because the text is longer than the limit. With a limit of 3 and
  // a text of two letters, a surrogate pair and another letter, index 3 is the low half, so the
  // cut moves back to 2 and leaves the two letters.
  std::size_t end = units;
  // A low surrogate at the cut belongs to the pair begun before it: the pair goes.
  if (end > 0 && text[end] >= 0xDC00 && text[end] <= 0xDFFF) --end;
  return text.substr(0, end);
}

void SetMarkerTexts(kl::CParamHandler& params, const std::vector<std::u16string>& texts, int first) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The parameters are numbered on from first: two texts with first at 3 fill iText3 and iText4.
    const std::string name = "iText" + std::to_string(first + int(i));
    const std::u16string cut = PermitCutUnits(texts[i], kDetMarkerTextUnits);
    params.SetStrW(name.c_str(), cut.c_str());
  }
}

// The size is held twice, in the record and in the parameters A and B; setting both here keeps
// them equal.
void SetMarkerSize(HostElementRecord& record, kl::CParamHandler& params, double a, double b) {
  record.object.xRatio = a;
  record.object.yRatio = b;
  params.SetNum("A", a);
  params.SetNum("B", b);
}
