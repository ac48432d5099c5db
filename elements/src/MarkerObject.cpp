// Marker objects from the catalogue (Elements/MarkerObject.hpp).
#include "Elements/MarkerObject.hpp"

#include <string>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Services.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlLua/XmlToElem.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// Builds a catalogue marker in a fixed order of calls. The constructor finds the node by its path,
// looks up the library part it names and fills record and params from that part's defaults.
// ApplySettings lays the node's settings over both, so it has to come before Create, which passes
// them to the host and returns the new element's GUID.
constexpr Int32 kStrLibPartMissing = 23;  // the part is not loaded

}  // namespace

CFrameMarkerObject::CFrameMarkerObject(const CFrameServices& services, const char* path, const char* createFailed)
    : createFailed_(createFailed) {
  node = ElemTypes().Root().GetChildByPath(path);
  if (node.IsEmpty()) XMLException::Throw(ElemTypes().Root(), "Path %s is missing.", path);
  const char* name = node.GetAttr("libname");
  if (name == nullptr) XMLException::Throw(node, "XML-Attribute %s missing.", "libname");
  Int32 part = 0;
  const GSErrCode found = kl::FindLibPart(name, part, nullptr, 0);
  // A lookup can report NoError and still give no positive index; APIERR_BADNAME then replaces it,
  // so the exception carries a real error.
  if (found != NoError || part <= 0) {
    const std::string text = services.Format(kStrLibPartMissing, name);
    kl::ThrowAcadException(found != NoError ? found : APIERR_BADNAME, "%s", text.c_str());
  }
  GSErrCode err = NoError;
  record = kl::NewObjectFromDefaults(part, &err);
  if (err != NoError) kl::ThrowAcadException(err, "%s", createFailed_);
  params.OpenLibPartX(part);
}

void CFrameMarkerObject::ApplySettings() {
  const XMLItem settings = node.GetChildByName("settings");
  if (settings.IsEmpty()) return;
  kl::CAcadXmlToElem converter;
  converter.Init(&record, &params);
  converter.ParseChildren(settings, false);
  converter.Finish();
}

API_Guid CFrameMarkerObject::Create() {
  HostElementMemo memo{};
  GSErrCode err = params.GetMemoCopy(&memo, nullptr, nullptr);
  if (err == NoError) err = HostElementCreate(&record, &memo);
  // The memo is disposed of before the error check, because the throw below would otherwise leak
  // it.
  kl::DisposeElemMemo(memo);
  if (err != NoError) kl::ThrowAcadException(err, "%s", createFailed_);
  return record.header.guid;
}
