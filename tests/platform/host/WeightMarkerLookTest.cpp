// The weight marker part draws a cross of its size centred on its position and its
// text beside the cross; an empty text draws none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MarkerLookCheck.hpp"
#include "WeightMarkerLook.hpp"

namespace {

using namespace SpHost;

TEST(WeightMarkerLook, ACrossCentredOnItsPositionAndItsText) {
  Model model = Model::Fresh();
  const Int32 part = markerlook::LoadMarkerPart(model, "library/WeightMarker.xml", kWeightMarkerGuid);
  ASSERT_NE(part, 0);
  for (const std::u16string text : {u"1087 kg", u""}) {
    Element e = MakeObject(part, {1, 2}, 0, 0.3, 0.3);
    e.memo().params = model.FindLibPart(part)->params;
    for (Param& p : e.memo().params.Edit())
      if (p.Name() == "iText") text.copy(p.rec.value.uStr, text.size());
    model.Add(e);
    markerlook::ExpectCross(markerlook::PlanPrimitives(model, e, HostPrimKind::Line), {1, 2}, 0.3, 0.3);
    const std::vector<Primitive> texts = markerlook::PlanPrimitives(model, e, HostPrimKind::Text);
    ASSERT_EQ(texts.size(), text.empty() ? 0u : 1u);
    if (!text.empty()) {
      EXPECT_EQ(texts[0].text16, text);
      EXPECT_NEAR(texts[0].rec.text.loc.x, 1.15, 1e-9) << "at the cross's upper right end";
      EXPECT_NEAR(texts[0].rec.text.loc.y, 2.15, 1e-9);
    }
  }
}

}  // namespace
