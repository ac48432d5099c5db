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
#include "Plank/OpEnv.hpp"

namespace {

constexpr Int32 kStrSelectTargets = 52;  // "Please select target elements"

}  // namespace

GSErrCode RunBoardNailingCommand(bool remove) {
  CFrameNailingPresets::SSettings settings;
  ReadNailingSettingsBlock(Settings().Config(), settings);
  kl::GuidSet targetPlanks;
  try {
    // The selection is read, and the dialog runs, before the command: an environment
    // of its own, closed before the command opens one.
    std::unique_ptr<CFrameOpEnv> reading;
    CFrameOpEnv::CreateIfNone(reading, true);
    // The dialog shows what is selected: the targets' bodies are the command's.
    CFrameNailing job(CFrameOpEnv::Newest()->Context());
    job.withBodies = false;
    std::memcpy(&job.settings, &settings, sizeof settings);
    if (!job.CollectFromSelection()) {
      if (!ShowBoardPageResult(Settings().GetStr(kStrSelectTargets))) Settings().AlertResF(kStrSelectTargets);
      return NoError;
    }
    if (!remove) {
      if (!RunNailingPrefsDlg(job, settings, &targetPlanks)) return NoError;
      settings.reserved0 = 0;
      WriteNailingSettingsBlock(Settings().Config(), settings);
    }
  } catch (const kl::CAcadException& e) {
    Settings().AlertException(e, "Nailings");
    return kl::ErrorCodeOr(e, kFrameError);
  } catch (const std::exception& e) {
    Settings().AlertException(e, "Nailings");
    return kFrameError;
  }
  return RunNailingCommand(Settings().Services(), settings,
                           remove ? EFrameNailingMode::RemoveOnly : EFrameNailingMode::Nail, false, nullptr,
                           targetPlanks.empty() ? nullptr : &targetPlanks);
}
