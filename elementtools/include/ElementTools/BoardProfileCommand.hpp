// The panel profile commands of the boards page: "To fill etc." (12), "Pick profile"
// (13), "Set shape (Alt+6)" (14) and a choice in the paneling popup (15), over the
// paneling the page holds; the model work is the board library's
// (Boards/PanelingCommands.hpp).
//
// Guarantees:
//   - the held paneling and the catalogue's panelings behind the popup outlive page
//     switches and go when the element palette closes (ForgetBoardProfile);
//   - every command that changes the model is one undoable command, all or nothing
//     (a drawn paneling with a bad panel leaves nothing drawn); the held paneling
//     changes only when its command succeeded;
//   - nothing thrown leaves RunBoardProfileCommand: a failure is alerted.
#pragma once
#include <string>
#include <vector>

#include "Core/Services.hpp"
#include "GSRoot/Definitions.hpp"
#include "SpXml/XMLItem.hpp"

// What the boards page holds of panel profiles.
struct CFrameBoardProfile {
  XMLItem current;                  // the held paneling; empty until one is taken
  std::vector<XMLItem> panelings;   // the catalogue's panelings, popup entries 2, 3, ...
};
CFrameBoardProfile& BoardProfile();
// Empties the held paneling and the list.
void ForgetBoardProfile();

// The entries of the paneling popup: main text 122 "Select...", then each paneling
// of "elem/panelings" by its display name ("name_" with the language code, "name",
// else its "id"), the list of BoardProfile() refilled to match; `marked` is the
// entry (from 1) whose paneling's id is `chosenId`, 0 for none. The catalogue is
// reloaded first when its file changed. A paneling without "id" throws XMLException
// ("XML-Attribute id missing."), the list then holding those before it.
std::vector<std::string> ListPanelings(const CFrameServices& services, const std::string& chosenId, Int32& marked);

// Runs the profile command of the boards page item (12, 13, 14, 15); other items do
// nothing. Results go to the page's result line.
void RunBoardProfileCommand(const CFrameServices& services, Int32 item);
// The same with a failure thrown to the caller, unreported.
void RunBoardProfileCommandX(const CFrameServices& services, Int32 item);
