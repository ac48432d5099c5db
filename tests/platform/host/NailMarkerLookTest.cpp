// The nail marker part draws a small cross centred on its position.
#include <gtest/gtest.h>

#include "MarkerLookCheck.hpp"
#include "NailMarkerLook.hpp"

namespace {

using namespace SpHost;

// Loads the nail marker part from its library file, places it at (1, 2) with size 0.05 by 0.05,
// and checks that its plan lines form a cross centred there.
TEST(NailMarkerLook, ACrossOfItsSizeCentredOnItsPosition) {
  Model model = Model::Fresh();
  const Int32 part = markerlook::LoadMarkerPart(model, "library/NailMarker.xml", kNailMarkerGuid);
  // The lookups below dereference the part, so a failed load has to stop the test here.
  ASSERT_NE(part, 0);
  bool hasNailNum = false;
  for (const Param& p : model.FindLibPart(part)->params) hasNailNum |= p.Name() == "iNailNum";
  EXPECT_TRUE(hasNailNum);
  Element e = MakeObject(part, {1, 2}, 0, 0.05, 0.05);
  e.memo().params = model.FindLibPart(part)->params;
  model.Add(e);
  markerlook::ExpectCross(markerlook::PlanPrimitives(model, e, HostPrimKind::Line), {1, 2}, 0.05, 0.05);
}

}  // namespace
