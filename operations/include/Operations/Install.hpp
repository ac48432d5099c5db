// The operations' part of the add-on's start: every entry through which the plank
// model calls up into the operations gets its real function here.
#pragma once

// The reinforcing plank's end cut and groove (ReinforceRuns(), Plank/ReinforceRuns.hpp).
void InstallReinforceRuns();
// Every operation kind's real applier (the installers of Plank/OpKinds.def).
void InstallOpAppliers();
// The appliers of the cut, groove, tenon, side-cut and lap operations, the join
// executors and the reinforcing plank's runs.
void InstallOperations();
