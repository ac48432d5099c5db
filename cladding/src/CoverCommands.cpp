/*
 * Carries cover commands from a selection to the code that builds or changes plank sets. The
 * create path turns walls into their openings, stores the tool settings and collects faces before
 * planks are made, while the recreate path hands the selection on. Both work inside a callback
 * given to RunEnvCommand and return its error code.
 */
#include "Cladding/CoverCommands.hpp"

#include "Cladding/CoverHandler.hpp"
#include "Cladding/CoverTypes.hpp"
#include "Cladding/CoverUpdate.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"
#include "Plank/OpEnv.hpp"
#include "CoverRead.hpp"

// A wall stands for its openings, so one without openings adds nothing; anything not read as a
// wall passes through unchanged. A window picked together with its wall comes out once, in set
// order rather than selection order.
std::vector<API_Guid> CoverTargets(const std::vector<API_Guid>& selection) {
  kl::GuidSet set;
  for (const API_Guid& guid : selection) {
    HostElementRecord e{};
    if (coverread::ReadLiving(guid, e) && e.header.typeID == HostElemType::Wall) {
      for (const API_Guid& opening : coverread::WallOpenings(guid)) set.insert(opening);
    } else {
      set.insert(guid);
    }
  }
  return std::vector<API_Guid>(set.begin(), set.end());
}

GSErrCode RunCoverCreate(const CFrameServices& services, const std::vector<API_Guid>& selection,
                         CFrameCoverToolSettings settings, int code, bool silent) {
  const std::vector<API_Guid> targets = CoverTargets(selection);
  CFrameOpEnv env(services, true);
  return RunEnvCommand(env, true, [&] {
    WriteCoverToolSettings(services, settings);
    CFrameCoverHandler handler(env.Context(), GetCoverXml(services));
    handler.CollectFaces(targets, settings, code > kCoverCodeCreate);
    // Codes above create need stored sets to work on; without one the command ends with nothing
    // made.
    if (code > kCoverCodeCreate && !handler.AnyStoredSet()) return;
    // The codes are the modes: create, recreate, material 1, material 2, update flag, rewrite.
    handler.CreatePlanks(code, settings);
  }, silent);
}

GSErrCode RunCoverRecreate(const CFrameServices& services, const std::vector<API_Guid>& selection, int& count,
                           bool silent) {
  count = 0;
  CFrameOpEnv env(services, true);
  int made = 0;
  const GSErrCode err = RunEnvCommand(env, true, [&] {
    made = RecreateCovers(env.Context(), selection.empty() ? nullptr : &selection);
  }, silent);
  // A failed run reports 0, even if some sets were made before the error.
  if (err == NoError) count = made;
  return err;
}
