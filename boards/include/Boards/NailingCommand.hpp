// The nailing command: the selected boards nailed to the planks behind them (and
// the selection's nail markers, drawn lines and fills taken into account) by the
// given settings, as one undoable command. The element palette's board page and the
// nailing dialog call it with the settings the user confirmed.
//
// Guarantees:
//   - settings with a spacing or distance that is not finite or is negative stop
//     the command before any change, naming the field ("Nailing: bad %s");
//   - nailing stores the settings as the "FENA" block, then removes the nails of
//     earlier runs (deleteold) and nails, all inside one undoable step: either all
//     of it is in the model or none of it (a failure undoes the step and says why);
//   - remove only removes the nails earlier runs made on every collected board and
//     plank, whatever deleteold says, and nails nothing; the stored block stays;
//   - a selection without a board or plank shows "Please select target elements"
//     (string 52) and changes nothing.
#pragma once
#include "Boards/NailingPresets.hpp"
#include "Core/Services.hpp"
#include "GSRoot/Definitions.hpp"
#include "KlHost/GuidSet.hpp"

enum class EFrameNailingMode { Nail, RemoveOnly };

// What the command did: 0 done, 1 failed (the step was undone, the error said),
// 2 nothing to do (the message shown or, when silent, logged).
struct SFrameNailingStatus {
  int status = 0;
  const char* badField = nullptr;  // the setting that stopped the command, or null
};

// targetPlanks: the planks the user chose to nail to the planks they touch (null or
// empty: none; selected planks are nailed into, not nailed). The command's environment
// is made over the services.
GSErrCode RunNailingCommand(const CFrameServices& services, const CFrameNailingPresets::SSettings& settings,
                            EFrameNailingMode mode, bool silent, SFrameNailingStatus* status = nullptr,
                            const kl::GuidSet* targetPlanks = nullptr);
