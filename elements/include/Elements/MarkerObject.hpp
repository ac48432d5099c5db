// A marker object placed by a command (the weight marker, the section marker): the
// library part the element catalogue's node names by "libname", made from the part's
// defaults, the node's "settings" applied, then created with its parameters.
#pragma once
#include "HostAPI/Records.hpp"
#include "KlHost/ParamHandler.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameServices;

class CFrameMarkerObject {
 public:
  // The node at `path` of the catalogue and the record from its part's defaults. A
  // missing node or "libname" throws the XML error, a part not loaded string 23 with
  // its name, a refused record `createFailed`.
  CFrameMarkerObject(const CFrameServices& services, const char* path, const char* createFailed);
  CFrameMarkerObject(const CFrameMarkerObject&) = delete;
  CFrameMarkerObject& operator=(const CFrameMarkerObject&) = delete;

  // The node's "settings" applied to the record and the parameters (after the
  // caller placed the record: settings may move it).
  void ApplySettings();
  // Creates the object with its parameters; its GUID. A refusal throws `createFailed`.
  API_Guid Create();

  XMLItem node;
  HostElementRecord record{};
  kl::CParamHandler params{true};

 private:
  const char* createFailed_;
};
