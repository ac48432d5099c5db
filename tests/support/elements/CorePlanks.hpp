// Test helper of the element tests: planks listed on a three-layer element's core.
#pragma once

#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/LayerDriver.hpp"
#include "Plank/OpEnv.hpp"

namespace elemtest {

// Lists the planks on the core layer (index 1) of the element whose layers are
// given, saves the element and names its layers from id; one command.
inline GSErrCode ListOnCore(const std::vector<API_Guid>& layers, const std::vector<API_Guid>& planks,
                            const char* id) {
  return ElemFixture::Command([&] {
    CFrameElemParent element;
    ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
    CFrameElem& core = *element.FindLayerByGuid(layers[1]);
    CFrameElemPlanks& list = core.OpenPlanks(true, false);
    for (const API_Guid& p : planks) list.AddPlank(core, *GetPlankX(p, true));
    SaveChangedPlanks(GetOpEnvX().Context(), core);
    element.SetLayerIds(id);
    element.Save();
  });
}

}  // namespace elemtest
