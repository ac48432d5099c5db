// The element layer dialog "Custom Element Layer Settings": the user's own layer and
// boarding types (template instances of kind layer or boarding) edited in memory.
// Opened only from the composite dialog's "Edit/New type...", which takes the snapshot
// that its own Cancel restores; this dialog changes the store's instances in place.
#pragma once
#include <string>

#include "ElemTypes/ElemTemplates.hpp"

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kElemLayerDlgRes = 53;

// One run of the layer dialog on the store, showing the type currentId first.
// currentId gets the id of the type shown when the dialog closed; true on OK.
// Nothing is written to disk: the composite dialog's run saves or restores.
bool RunElemLayerDlg(CFrameElemTemplates& templates, std::string& currentId);
