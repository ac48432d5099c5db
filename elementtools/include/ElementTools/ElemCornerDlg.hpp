// The corner dialog "Custom Corner Types": the user's corner types, each one "corner"
// element shown as XML text, created, duplicated, deleted, loaded, added, saved,
// connected to another corner and learned from picked pieces.
#pragma once
#include "ElemTypes/CornerTypes.hpp"
#include "Elements/ElemCornerLearn.hpp"

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kElemCornerDlgRes = 56;

// The corner page's "Custom corners...": one run of the corner dialog over the list
// (reloaded first); OK saves it (a failed write keeps the dialog open), Cancel puts
// back the list as it was when the dialog opened. True on OK.
bool RunElemCornerDialog(CFrameElemCorners& list, const SFrameCornerPick& pick);
