// The element stamp part writes its texts in its box, from the top, leaving empty
// ones out; a text's line feeds start new lines below the first.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ElementKinds.hpp"
#include "ElementStampLook.hpp"
#include "GSRoot/CharConv.hpp"
#include "SpHost/LibraryFiles.hpp"
#include "SpHost/PlanLook.hpp"
#include "SpSystem/Folders.hpp"

namespace {

using namespace SpHost;

constexpr double kPi = 3.14159265358979323846;

std::vector<const Primitive*> TextsOf(const std::vector<Primitive>& prims) {
  std::vector<const Primitive*> out;
  for (const Primitive& p : prims)
    if (p.rec.header.typeID == HostPrimKind::Text) out.push_back(&p);
  return out;
}

TEST(ElementStampLook, ItsTextsStandInItsBoxFromTheTopEmptyOnesLeftOut) {
  Model model = Model::Fresh();
  const LibraryLoad load = LoadLibraryFile(model, SpSystem::DataFilePath("library/views/ElementStamp.xml"));
  ASSERT_TRUE(load.errors.empty()) << load.errors[0];
  const Int32 part = model.FindLibPartByGuid(GS::Guid::Parse(kElementStampGuid));
  ASSERT_NE(part, 0);
  Element e = MakeObject(part, {1, 2}, 0, 3, 0.4);
  e.memo().params = model.FindLibPart(part)->params;
  for (Param& p : e.memo().params.Edit()) {
    if (p.Name() == "iLine1") std::u16string(u"W1 EW-195").copy(p.rec.value.uStr, 9);
    if (p.Name() == "iLine3") std::u16string(u"658 kg").copy(p.rec.value.uStr, 6);
  }
  model.Add(e);
  const std::vector<Primitive> prims = ElementPrimitives(model, e, 100.0);
  const std::vector<const Primitive*> texts = TextsOf(prims);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->text16, u"W1 EW-195");
  EXPECT_EQ(texts[1]->text16, u"658 kg");
  EXPECT_GT(texts[0]->rec.text.loc.y, texts[1]->rec.text.loc.y) << "from the top";
  for (const Primitive* t : texts) {
    EXPECT_GT(t->rec.text.loc.x, 1);
    EXPECT_LT(t->rec.text.loc.x, 4);
    EXPECT_GT(t->rec.text.loc.y, 2);
    EXPECT_LT(t->rec.text.loc.y, 2.4);
  }
}

TEST(TextLook, EachLineFeedStartsALineOneAndAHalfLettersBelow) {
  Model model = Model::Fresh();
  const struct {
    double angle;
    double dx, dy;  // the step from one line to the next, per letter height
  } cases[] = {{0, 0, -1.5}, {kPi / 2, 1.5, 0}};
  for (const auto& c : cases) {
    Element e = MakeText({1, 2}, "first\nsecond\n", 2.0, c.angle);  // 2 mm on paper at 1:100: 0.2 m
    const std::vector<Primitive> prims = ElementPrimitives(model, e, 100.0);
    const std::vector<const Primitive*> texts = TextsOf(prims);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->text16, u"first");
    EXPECT_EQ(texts[1]->text16, u"second");
    EXPECT_EQ(texts[2]->text16, u"");
    EXPECT_NEAR(texts[1]->rec.text.loc.x - texts[0]->rec.text.loc.x, c.dx * 0.2, 1e-9);
    EXPECT_NEAR(texts[1]->rec.text.loc.y - texts[0]->rec.text.loc.y, c.dy * 0.2, 1e-9);
  }
  // A text without line feeds is one primitive where it stands.
  const std::vector<Primitive> one = ElementPrimitives(model, MakeText({1, 2}, "one", 2.0), 100.0);
  ASSERT_EQ(TextsOf(one).size(), 1u);
  EXPECT_EQ(TextsOf(one)[0]->rec.text.loc.x, 1);
}

}  // namespace
