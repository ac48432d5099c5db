// The weatherboard page's commands, each one undoable host command of its own
// scope (all or nothing): create (and the control changes that re-apply settings to
// existing sets) and recreate. The page gathers the selection and its settings and
// hands them here; tests run the same commands without a palette.
#pragma once
#include <vector>

#include "Cladding/CoverSide.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

class CFrameServices;

// Codes of a create run: 0 the create button; 1 a type, distance or placement
// change; 2 and 3 the side-1 and side-2 material; 4 the update flag; 5 the storey.
constexpr int kCoverCodeCreate = 0;
constexpr int kCoverCodeSettings = 1;
constexpr int kCoverCodeMaterial1 = 2;
constexpr int kCoverCodeMaterial2 = 3;
constexpr int kCoverCodeUpdateFlag = 4;
constexpr int kCoverCodeStorey = 5;

// The elements a run works on: each selected wall's windows and doors, every other
// selected element itself; in GUID order without duplicates.
std::vector<API_Guid> CoverTargets(const std::vector<API_Guid>& selection);

// Creates (code 0) or re-applies (codes 1 to 5: only openings that already have
// weatherboards, nothing otherwise) the settings on the targets' openings, as one
// undoable command; the settings are stored as "FCAE" first. The host's answer. A
// failure is alerted, or with silent logged.
GSErrCode RunCoverCreate(const CFrameServices& services, const std::vector<API_Guid>& selection,
                         CFrameCoverToolSettings settings, int code, bool silent = false);
// Rebuilds the covered openings the selection names (every window and door of the
// floor plan without one) from their stored sets; `count` the openings.
GSErrCode RunCoverRecreate(const CFrameServices& services, const std::vector<API_Guid>& selection, int& count,
                           bool silent = false);
