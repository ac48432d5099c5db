// Reading back what an element drawing made, for the drawing tests: the relations of
// a frame, a layer's frame, a text parameter of a placed object, and the drawing
// drawn again where it stands.
#pragma once
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Drawings/ElemElevation.hpp"
#include "Elements/ElemParent.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/TestHost.hpp"

namespace drawtest {

// The frame's relations of the type, in their stored order.
inline std::vector<CFrameRelation> RelationsOfType(const API_Guid& frame, Int32 type) {
  CFrameElemRelations r;
  r.OpenGuid(frame, false);
  std::vector<CFrameRelation> out;
  for (const auto& [key, relation] : r.relations.Relations())
    if (relation.type == type) out.push_back(relation);
  return out;
}

// The drawing frame of the layer; none without one.
inline API_Guid FrameOfLayer(const API_Guid& layer) {
  const std::vector<CFrameRelation> frames = RelationsOfType(layer, kRelLayerFrame);
  return frames.empty() ? API_Guid{} : frames.front().guid;
}

// A text parameter of the placed element; empty when it has none.
inline std::u16string TextParamOf(SpTest::TestHost& test, const API_Guid& guid, const char* name) {
  for (const SpHost::Param& p : test.Host().Db().Find(guid)->memo().params)
    if (p.Name() == name) return p.rec.value.uStr;
  return u"";
}

// Draws the element's drawing again where it stands on the drawing story, in one
// command; whether anything changed.
inline bool RedrawElevation(const API_Guid& layer, Int16 drawingStory) {
  bool changed = true;
  CFrameOpEnv env;
  const GSErrCode err = RunEnvCommand(
      env, false,
      [&] {
        CFrameElemParent element;
        if (!element.Open(env.Context(), layer)) throw std::runtime_error("the element does not open");
        element.OpenPlanks(false, false);
        CFrameProjSettings settings;
        settings.story = drawingStory;
        settings.drawingContext = true;
        CFramePlankMap map;
        CFrameProjEnv projEnv(env.Context());
        projEnv.printOrder.CollectStory(drawingStory);
        changed = UpdateElemElevation(*element.GetMasterElem(), &projEnv, settings,
                                      element.typeDef.node.GetChildByName("projections"), map);
      },
      true);
  EXPECT_EQ(err, NoError);
  return changed;
}

}  // namespace drawtest
