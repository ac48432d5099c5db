// The nailing command (Boards/NailingCommand.hpp).
#include "Boards/NailingCommand.hpp"

#include <cstring>
#include <stdexcept>

#include "Boards/Nailing.hpp"
#include "Core/FrameSettings.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/OpEnv.hpp"

namespace {

constexpr Int32 kStrSelectTargets = 52;  // "Please select target elements"
// Boards lie on the planks they are nailed to: a plank within this counts as behind
// a board even when the settings allow less.
constexpr double kMinBoardToPlank = 0.001;

}  // namespace

// Checks the settings, then collects, removes and nails in one command environment. Bad settings
// or a failed command give status 1 and an error code; a selection without targets gives status 2
// but still returns NoError.
GSErrCode RunNailingCommand(const CFrameServices& services, const CFrameNailingPresets::SSettings& given,
                            EFrameNailingMode mode, bool silent, SFrameNailingStatus* status,
                            const kl::GuidSet* targetPlanks) {
  // Stands in when the caller passes no status, so the code below can write to out without
  // testing.
  SFrameNailingStatus local;
  SFrameNailingStatus& out = status != nullptr ? *status : local;
  out = {};
  CFrameNailingPresets::SSettings settings;
  // Changes go to a copy, so the caller's settings stay as given and can be stored that way.
  std::memcpy(&settings, &given, sizeof settings);
  settings.TerminateTexts();
  // Raised before the check, so a distance of 0 becomes 0.001 and is not judged as 0.
  if (settings.maxdistboardtoplank < kMinBoardToPlank) settings.maxdistboardtoplank = kMinBoardToPlank;
  if (const char* bad = settings.BadDistance()) {
    out.status = 1;
    out.badField = bad;
    const std::invalid_argument error(std::string("Nailing: bad ") + bad);
    if (silent)
      services.LogException(error, nullptr);
    else
      services.AlertException(error, nullptr);
    return kFrameError;
  }
  const bool removeOnly = mode == EFrameNailingMode::RemoveOnly;
  if (removeOnly) {
    // Forced on, because RemoveOldNails does nothing when deleteold is 0.
    settings.deleteold = 1;
    settings.doboards = 0;
    settings.doplanks = 0;
  }
  bool found = false;
  CFrameOpEnv env(services);
  const GSErrCode err = RunEnvCommand(
      env, true,
      [&] {
        CFrameNailing job(env.Context());
        std::memcpy(&job.settings, &settings, sizeof settings);
        found = job.CollectFromSelection();
        if (!found) return;
        // Must come before the removal, which in a normal run clears only explicit planks, and
        // before DoNailing, which nails only those.
        if (targetPlanks != nullptr) job.MarkTargetPlanks(*targetPlanks);
        // Stores the settings as given, not the adjusted copy: a distance of 0 is saved as 0. A
        // removal leaves the stored settings alone.
        if (!removeOnly) WriteNailingSettingsBlock(services.Config(), given);
        // When only removing, all collected planks are cleared, explicit or not.
        job.RemoveOldNails(removeOnly);
        if (!removeOnly) job.DoNailing();
      },
      silent);
  if (err != NoError) {
    out.status = 1;
    return err;
  }
  // Reached only if the command itself succeeded, so a failure is not also reported as an empty
  // selection.
  if (!found) {
    out.status = 2;
    if (silent)
      services.LogRes(nullptr, kStrSelectTargets);
    else
      kl::MsgBox(0, services.Str(kStrSelectTargets).c_str(), nullptr);
  }
  return NoError;
}
