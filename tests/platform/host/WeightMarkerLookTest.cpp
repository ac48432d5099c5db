// The weight marker part draws a cross of its size centred on its position and its
// text beside the cross; an empty text draws none.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ElementKinds.hpp"
#include "SpHost/LibraryFiles.hpp"
#include "SpHost/PlanLook.hpp"
#include "SpSystem/Folders.hpp"
#include "WeightMarkerLook.hpp"

namespace {

using namespace SpHost;

TEST(WeightMarkerLook, ACrossCentredOnItsPositionAndItsText) {
  Model model = Model::Fresh();
  const LibraryLoad load = LoadLibraryFile(model, SpSystem::DataFilePath("library/WeightMarker.xml"));
  ASSERT_TRUE(load.errors.empty()) << load.errors[0];
  const Int32 part = model.FindLibPartByGuid(GS::Guid::Parse(kWeightMarkerGuid));
  ASSERT_NE(part, 0);
  for (const std::u16string text : {u"1087 kg", u""}) {
    Element e = MakeObject(part, {1, 2}, 0, 0.3, 0.3);
    e.memo.params = model.FindLibPart(part)->params;
    for (Param& p : e.memo.params.Edit())
      if (p.Name() == "iText") text.copy(p.rec.value.uStr, text.size());
    model.Add(e);
    std::vector<Primitive> lines, texts;
    for (const Primitive& p : ElementPrimitives(model, e, 100.0)) {
      if (p.rec.header.typeID == HostPrimKind::Line) lines.push_back(p);
      if (p.rec.header.typeID == HostPrimKind::Text) texts.push_back(p);
    }
    ASSERT_EQ(lines.size(), 2u);
    for (const Primitive& l : lines) {
      EXPECT_NEAR((l.rec.line.c1.x + l.rec.line.c2.x) / 2, 1, 1e-9);
      EXPECT_NEAR((l.rec.line.c1.y + l.rec.line.c2.y) / 2, 2, 1e-9);
      EXPECT_NEAR(std::abs(l.rec.line.c2.x - l.rec.line.c1.x), 0.3, 1e-9);
    }
    ASSERT_EQ(texts.size(), text.empty() ? 0u : 1u);
    if (!text.empty()) {
      EXPECT_EQ(texts[0].text16, text);
      EXPECT_NEAR(texts[0].rec.text.loc.x, 1.15, 1e-9) << "at the cross's upper right end";
      EXPECT_NEAR(texts[0].rec.text.loc.y, 2.15, 1e-9);
    }
  }
}

}  // namespace
