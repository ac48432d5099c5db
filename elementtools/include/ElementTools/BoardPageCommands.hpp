// The boards page's commands, runnable without the palette: cut the boards the user
// picks, join the selected boards, explode them into planks, lock them or set their
// stacking height, and create the saw cuts of the selected elements. Each writes the
// text of the page's result line into `result` (left as it was when the command
// shows none, as a cancelled pick) and answers how many it worked on.
//
// Guarantees:
//   - every command that changes the model is one undoable command: all of it or
//     nothing; Join pairs boards through the broad phase and lets
//     JoinBoardMachinings decide (a board it refuses stays as it is);
//   - "Create saw cuts" fails whole when the old saw cuts cannot be deleted: old and
//     new saw cuts never stay together.
#pragma once
#include <string>

#include "Core/Services.hpp"

class CPlanePoly;

namespace boardcmd {

// "Cut": the boards the user picks cut with a line, or with "Cut with polygon"
// ("FEBO") by the polygon picked before (null: none picked, and the line asks for it).
void CutBoards(const CFrameServices& services, const CPlanePoly* polygon, std::string& result);
// "Join": the selected boards joined pairwise; the number of boards absorbed.
int JoinBoards(const CFrameServices& services, std::string& result);
// "Explode": each selected board's master made into planks; the number exploded.
int ExplodeBoards(const CFrameServices& services, std::string& result);
// The selected boards (a projection copy stands for its master) locked in their
// element (mode 0, `locked`) or given the stacking height (mode 1, `stacking`).
int ApplyBoardSetting(const CFrameServices& services, int mode, bool locked, double stacking, std::string& result);
// "Create saw cuts": the saw cuts of the selected elements (and of the elements of
// the selected planks), the selected old saw cuts deleted in the same step.
int CreateSawCuts(const CFrameServices& services, std::string& result);

}  // namespace boardcmd
