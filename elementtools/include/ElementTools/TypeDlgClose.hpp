// The closing steps the type dialogs that keep a user file share (offsets, corners).
#pragma once
#include <functional>
#include <string>

#include "DG/StaticText.hpp"

// A user file that did not load is left as it is: the user is asked whether to close
// anyway. True when the dialog may close.
bool ConfirmCloseOverUnloadedFile(bool unparsed, const std::string& path);

// Runs the dialog's save, when it has one; a failure shows its message in the status
// line and keeps the dialog open (false).
bool SaveOnClose(const std::function<bool(std::string& error)>* save, DG::LeftText& status);
