// The layer offsets dialog.
#include "ElementTools/LayerOffsetsDlg.hpp"

#include "Elements/LayerOffsetsApply.hpp"

bool RunLayerOffsetsDialog(CFrameCustomLayerOffsets& list, CFrameElemParent* element,
                           std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& selected) {
  return RunLayerOffsetsDlgForElement(list, element, selected,
                                      [](CFrameCustomLayerOffsets&, auto&) { return false; });
}
