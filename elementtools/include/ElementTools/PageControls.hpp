// Filling the element pages' controls from their resource texts: split buttons and
// icon popups.
#pragma once
#include <string>
#include <vector>

#include "DG/Button.hpp"
#include "GSRoot/Definitions.hpp"
#include "UC/UC.hpp"

// The parts of text between the separators (an empty text is one empty part).
std::vector<std::string> SplitText(const std::string& text, char sep);

// A split button's resource text: the button's text, then its menu entries ("-" a
// separator), separated by "|".
void FillSplitButton(DG::SplitButton& button, const std::string& text);

// An icon popup of text entries, showing entry `selected` (from 1; out of range: 1).
void FillIconList(UC::UC257& control, const std::vector<std::string>& entries, Int32 selected);
