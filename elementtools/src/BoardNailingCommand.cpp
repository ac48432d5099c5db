// The boards page's nailing commands (BoardNailingCommand.hpp).
#include "ElementTools/BoardNailingCommand.hpp"

#include <cstring>
#include <memory>

#include "Boards/Nailing.hpp"
#include "Boards/NailingCommand.hpp"
#include "Boards/NailingPresets.hpp"
#include "Core/FrameSettings.hpp"
#include "ElementTools/ElemBoardTool.hpp"
#include "ElementTools/NailingPrefsDlg.hpp"
#include "KlHost/AcadException.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/OpEnv.hpp"

namespace {

constexpr Int32 kStrSelectTargets = 52;  // "Please select target elements"

}  // namespace

GSErrCode RunBoardNailingCommand(const CFrameServices& services, bool remove) {
  CFrameNailingPresets::SSettings settings;
  ReadNailingSettingsBlock(services.Config(), settings);
  kl::GuidSet targetPlanks;
  try {
    // The selection is read, and the dialog runs, before the command: an environment
    // of its own, closed before the command opens one.
    CFrameOpEnv reading(services, true);
    // The dialog shows what is selected: the targets' bodies are the command's.
    CFrameNailing job(reading.Context());
    job.withBodies = false;
    std::memcpy(&job.settings, &settings, sizeof settings);
    if (!job.CollectFromSelection()) {
      if (!ShowBoardPageResult(services.Str(kStrSelectTargets)))
        kl::MsgBox(0, services.Format(kStrSelectTargets).c_str(), nullptr);
      return NoError;
    }
    if (!remove) {
      if (!RunNailingPrefsDlg(services, job, settings, &targetPlanks)) return NoError;
      settings.reserved0 = 0;
      WriteNailingSettingsBlock(services.Config(), settings);
    }
  } catch (const kl::CAcadException& e) {
    services.AlertException(e, "Nailings");
    return kl::ErrorCodeOr(e, kFrameError);
  } catch (const std::exception& e) {
    services.AlertException(e, "Nailings");
    return kFrameError;
  }
  return RunNailingCommand(services, settings, remove ? EFrameNailingMode::RemoveOnly : EFrameNailingMode::Nail, false,
                           nullptr, targetPlanks.empty() ? nullptr : &targetPlanks);
}
