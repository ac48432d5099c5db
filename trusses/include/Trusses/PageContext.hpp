// ITrussPageContext: what the truss commands need of the truss page, so that they run
// and are tested without it: the page's current settings, its message line (a message
// with the keep flag outlives the next selection change), the truss type popup, the
// level reference, the last active placement line and the shape polygon picked on
// the page, and an alert in front of the page.
#pragma once
#include <string>

#include "HostAPI/Records.hpp"
#include "Trusses/TrussSettings.hpp"

class CklgeoPoly;

class ITrussPageContext {
 public:
  virtual ~ITrussPageContext() = default;

  // The settings of the page's items as they stand (not the stored block).
  virtual CFrameTrussSettings TrussSettings() = 0;
  virtual void SetMessage(const std::string& text, bool keep) = 0;
  // Shows the type in the type popup (1 to 5).
  virtual void ShowTrussType(Int32 type) = 0;
  // The absolute level of the level input's reference.
  virtual double RefLevel() = 0;
  virtual API_Guid LastLine() const = 0;
  virtual void SetLastLine(const API_Guid& line) = 0;
  // The shape polygon picked on the page (empty when none was).
  virtual const CklgeoPoly& ShapePolygon() const = 0;
  virtual void SetShapePolygon(const CklgeoPoly& polygon) = 0;
  virtual void Alert(const std::string& text) = 0;
};
