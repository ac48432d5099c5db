// CFrameSettings: the services it holds, its faces of them that need more than
// one service, the settings record's switches and the drawing plane.
#include "Core/FrameSettings.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Core/PaletteSet.hpp"
#include "KlHost/AcadException.hpp"

namespace {

// A plane's normal counts as a unit vector within this much.
constexpr double kUnitNormalTolerance = 0.001;
// A normal with z below this points down and is turned round.
constexpr double kDownwardZ = -1e-4;

}  // namespace

CFrameSettings::CFrameSettings() {
  services_.BindOwner(this);
  // The language record reads the user's language override from this record.
  EnvOwn().BindSettingsRecord(&config_.Record());
}

CFrameSettings::~CFrameSettings() {
  services_.BindOwner(nullptr);
  EnvOwn().BindSettingsRecord(nullptr);
}

CFrameSettings& Settings() {
  static CFrameSettings settings;
  return settings;
}

void CFrameSettings::ResetForTest() {
  config_.Clear();
  kinds_.ClearIndices();
  log_.ResetCount();
  notifications_.Reset();
  plane_[0] = plane_[1] = plane_[3] = 0;
  plane_[2] = 1;
  planeSet_ = rebuildRequested_ = false;
  finalSaveDone_ = startPending_ = deferredDone_ = listening_ = false;
  eventCount_ = 0;
  std::fill(std::begin(events_), std::end(events_), 0);
  lastHelpMs_ = 0;
  helpAsked_ = false;
}

// --- element notifications -------------------------------------------------------

void CFrameSettings::OnElemNew(const HostElementRecord& element, const kl::ElemEventContext& context) {
  notifications_.OnElemNew(element, context);
}

void CFrameSettings::OnElemChanged(const HostElementRecord& element, const kl::ElemEventContext& context) {
  notifications_.OnElemChanged(element, context);
}

void CFrameSettings::OnElemDeleted(const HostElementRecord& element, const kl::ElemEventContext& context) {
  notifications_.OnElemDeleted(element, context);
}

void CFrameSettings::OnElemNotifyBegin(const kl::ElemEventContext& context) {
  notifications_.OnElemNotifyBegin(context);
}

void CFrameSettings::OnElemNotifyEnd(const kl::ElemEventContext& context) { notifications_.OnElemNotifyEnd(context); }

// --- configuration file ---------------------------------------------------------

void CFrameSettings::SaveCfg() {
  for (const PaletteOpenFlag& f : kPaletteOpenFlags) Block().Byte(f.offset) = ToggleToolPalette(f.type, 0) ? 0 : 1;
  config_.StoreRecord();
}

bool CFrameSettings::WriteCfgFile() {
  if (config_.Write()) return true;
  LogF(nullptr, "Writing file %s failed.", config_.Path().c_str());
  return false;
}

void CFrameSettings::SetUpdateAutomationOff(bool off) {
  Block().Byte(Frs1::kUpdateOff) = off ? 1 : 0;
  UpdateAllToolPaletteTitles();
}

void CFrameSettings::SetDrawingPlane(const double* plane) {
  if (plane == nullptr) {
    planeSet_ = false;
  } else {
    const double length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    if (std::fabs(length - 1.0) > kUnitNormalTolerance) {
      kl::CAcadException bad("Bad plane - cannot set");
      bad.errorCode = kFrameError;
      throw bad;
    }
    std::copy(plane, plane + 4, plane_);
    if (plane_[2] < kDownwardZ)
      for (double& v : plane_) v = -v;
    planeSet_ = true;
  }
  UpdateAllToolPaletteTitles();
}
