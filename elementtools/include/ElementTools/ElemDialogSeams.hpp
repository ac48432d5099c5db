// The element dialogs the element pages open, as replaceable entries: the library
// that holds a dialog fills its entry when it is installed, and tests put scripted
// doubles in. An empty entry answers as a cancelled dialog.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ElemTypes/ElemTemplates.hpp"
#include "ElemTypes/LayerOffsets.hpp"

struct CFrameElemSettings;

struct CFrameElemDialogs {
  // "Own element types...": the element composite dialog over the store; the chosen
  // id goes back in `selected` (empty: none). True on OK.
  std::function<bool(CFrameElemTemplates& store, std::string& selected)> composite;
  // "Own layer offsets...": the layer offsets dialog over a list; the chosen group in
  // `selected`; it writes the list through `save` on OK (the run around it saves
  // nothing more). True on OK.
  LayerOffsetsDialog layerOffsets;
  // "More settings...": the element settings dialog on the 832-byte record. True on OK
  // with the record changed.
  std::function<bool(CFrameElemSettings& record)> prefs;
  // "Weight..." and "Mark center of gravity for selection": true when the command
  // ran, with the page's result line in `result`.
  std::function<bool(std::string& result)> weight;
  std::function<bool(std::string& result)> markCenter;
};

CFrameElemDialogs& ElemDialogs();

// The element settings dialog on the record (the entry above); false when cancelled
// or when no dialog is installed.
bool RunElemPrefsDlg(CFrameElemSettings& record);
