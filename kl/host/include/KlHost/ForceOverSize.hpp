// Oversize parameters of the windows and doors of a wall, set from element settings.
//
// Openings whose library part has none of the known oversize parameter sets are
// left unchanged and their part names collected, so that the caller can list them.
#pragma once
#include <set>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

class CParamHandler;
class CTextBuf;

struct ForceOverSizeSettings {
  bool doorsOn = false;
  double doorUpper = -1.0;
  double doorLower = -1.0;
  double doorSides = -1.0;
  bool windowsOn = false;
  double windowUpper = -1.0;
  double windowLower = -1.0;
  double windowSides = -1.0;
};

// A value not above this leaves its parameters unchanged.
constexpr double kOversizeUnset = -0.00001;

class CAcadForceOverSize {
 public:
  virtual ~CAcadForceOverSize() = default;
  // True: leave this opening alone.
  virtual bool Filter(const HostElementRecord& opening) { return false; }

  void ApplyToWall(const HostElementRecord& wall, const ForceOverSizeSettings& settings);
  // False when the part has no oversize parameters (its name is then collected).
  // With close, the handler is closed; a failed write throws kl::CAcadException.
  bool SetOversizeParams(const HostElementRecord& opening, CParamHandler& handler, double upper, double lower,
                         double sides, bool close);
  // Each name and a line feed; the number of names.
  int ListNames(CTextBuf& text) const;
  const std::set<std::string>& Names() const { return names_; }

 private:
  std::set<std::string> names_;
};

}  // namespace kl
