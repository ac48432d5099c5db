// One truss object as the element tools see it: its two member polygons (the beam's,
// read and then dropped, and the other members', "iPolyOther") and its 3D display
// switches. The truss tools build on this class; the element tools only open a
// truss, rebuild its members from the beam outline and save it.
//
// A polygon parameter is a one-column array read as (x, y, flag) triples: a flag
// below 0 closes the contour, the next vertex starts a hole; a trailing incomplete
// triple is ignored and fewer than three vertices give no polygon.
#pragma once
#include "HostAPI/Records.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlgeoPoly/Poly.hpp"

// The truss library part's main GUID.
constexpr const char* kTrussPartGuid = "{46A09C3B-7574-4983-A84A-4511C3E8E76F}";

class CFrameTruss {
 public:
  // Whether the element is a truss object.
  static bool IsTruss(const HostElementRecord& element);
  // Opens the truss for editing; throws std::runtime_error "CFrameTruss::Open, bad
  // object type" for any other element, kl::CAcadException when it cannot be read.
  void Open(const API_Guid& guid);
  // The member polygons from the beam outline: the other members' polygon becomes
  // the outline (written at the next Save), the beam polygon is dropped.
  void SetPolygons(const CklgeoPoly& beamOutline);
  // Writes the parameters; throws kl::CAcadException when the host refuses.
  void Save();

  // The parameter, 0 when the part has none; a change only when it differs.
  double Param(const char* name);
  void SetParam(const char* name, double value);
  bool Changed() const { return changed_; }

  HostElementRecord elem{};
  CklgeoPoly beam;   // "iPolyBeam" as read when opened
  CklgeoPoly other;  // "iPolyOther"

 private:
  static bool ReadPolygon(kl::CParamHandler& params, const char* name, CklgeoPoly& out);
  static bool WritePolygon(kl::CParamHandler& params, const char* name, const CklgeoPoly& poly);

  kl::CParamHandler params_;
  bool changed_ = false;
};
