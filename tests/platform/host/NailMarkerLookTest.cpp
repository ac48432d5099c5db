// The nail marker part draws a small cross centred on its position.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ElementKinds.hpp"
#include "NailMarkerLook.hpp"
#include "SpHost/LibraryFiles.hpp"
#include "SpHost/PlanLook.hpp"
#include "SpSystem/Folders.hpp"

namespace {

using namespace SpHost;

TEST(NailMarkerLook, ACrossOfItsSizeCentredOnItsPosition) {
  Model model = Model::Fresh();
  const LibraryLoad load = LoadLibraryFile(model, SpSystem::DataFilePath("library/NailMarker.xml"));
  ASSERT_TRUE(load.errors.empty()) << load.errors[0];
  const Int32 part = model.FindLibPartByGuid(GS::Guid::Parse(kNailMarkerGuid));
  ASSERT_NE(part, 0);
  bool hasNailNum = false;
  for (const Param& p : model.FindLibPart(part)->params) hasNailNum |= p.Name() == "iNailNum";
  EXPECT_TRUE(hasNailNum);
  Element e = MakeObject(part, {1, 2}, 0, 0.05, 0.05);
  e.memo.params = model.FindLibPart(part)->params;
  model.Add(e);
  std::vector<Primitive> lines;
  for (const Primitive& p : ElementPrimitives(model, e, 100.0))
    if (p.rec.header.typeID == HostPrimKind::Line) lines.push_back(p);
  ASSERT_EQ(lines.size(), 2u);
  for (const Primitive& l : lines) {
    EXPECT_NEAR((l.rec.line.c1.x + l.rec.line.c2.x) / 2, 1, 1e-9);
    EXPECT_NEAR((l.rec.line.c1.y + l.rec.line.c2.y) / 2, 2, 1e-9);
    EXPECT_NEAR(std::abs(l.rec.line.c2.x - l.rec.line.c1.x), 0.05, 1e-9);
    EXPECT_NEAR(std::abs(l.rec.line.c2.y - l.rec.line.c1.y), 0.05, 1e-9);
  }
}

}  // namespace
