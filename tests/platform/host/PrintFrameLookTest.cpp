// The drawing frames: their look (border, and a title block of constant paper size in
// the lower right corner with the frame's ID over the scale), and which frames of a
// story lie inside others.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GSRoot/CharConv.hpp"
#include "PrintFrameLook.hpp"
#include "SpHost/LibraryFiles.hpp"
#include "SpHost/PlanLook.hpp"
#include "SpHost/PrintFrames.hpp"
#include "SpSystem/Folders.hpp"

namespace {

using namespace SpHost;

// A model with both frame parts of the data folder.
Model FramesModel() {
  Model model = Model::Fresh();
  for (const char* file : {"library/views/PrintFrame.xml", "library/views/LogDrawingFrame.xml"}) {
    const LibraryLoad load = LoadLibraryFile(model, SpSystem::DataFilePath(file));
    EXPECT_TRUE(load.errors.empty()) << file << ": " << load.errors[0];
  }
  return model;
}

// A frame of the part at (x, y), a × b, with the element ID and name given (none when empty).
Element Frame(const Model& model, const char* partGuid, double x, double y, double a, double b,
              const std::u16string& id = u"", const std::u16string& name = u"") {
  const Int32 part = model.FindLibPartByGuid(GS::Guid::Parse(partGuid));
  EXPECT_NE(part, 0) << partGuid;
  Element e = MakeObject(part, {x, y}, 0, a, b);
  e.memo().params = model.FindLibPart(part)->params;
  for (Param& p : e.memo().params.Edit()) {
    if (p.Name() == "A") p.rec.value.real = a;
    if (p.Name() == "B") p.rec.value.real = b;
    if (p.Name() == "name") {
      std::fill(std::begin(p.rec.value.uStr), std::end(p.rec.value.uStr), u'\0');
      name.copy(p.rec.value.uStr, name.size());
    }
  }
  e.memo().hasIdText = !id.empty();
  e.memo().idText = id;
  return e;
}

std::vector<const Primitive*> Of(const std::vector<Primitive>& prims, Int32 kind) {
  std::vector<const Primitive*> out;
  for (const Primitive& p : prims)
    if (p.rec.header.typeID == kind) out.push_back(&p);
  return out;
}

TEST(PrintFrameLook, BorderAndATitleBlockOfOnePaperSizeAtEveryScale) {
  Model model = FramesModel();
  for (const char* guid : {kPrintFrameGuid, kLogDrawingFrameGuid}) {
    for (const double scale : {50.0, 100.0}) {
      SCOPED_TRACE(std::string(guid) + " at 1:" + std::to_string(scale));
      const Element e = Frame(model, guid, 2, 1, 12, 7, u"W1");
      const std::vector<Primitive> prims = ElementPrimitives(model, e, scale);
      const std::vector<const Primitive*> lines = Of(prims, HostPrimKind::Line);
      const std::vector<const Primitive*> texts = Of(prims, HostPrimKind::Text);
      ASSERT_EQ(lines.size(), 7u) << "four sides, the block's two and its divider";
      ASSERT_EQ(texts.size(), 2u);
      // Every line lies on or inside the border.
      for (const Primitive* l : lines)
        for (const API_Coord& c : {l->rec.line.c1, l->rec.line.c2}) {
          EXPECT_TRUE(c.x >= 2 - 1e-9 && c.x <= 14 + 1e-9 && c.y >= 1 - 1e-9 && c.y <= 8 + 1e-9)
              << c.x << ", " << c.y;
        }
      // The block's left side: its width on paper from the right edge, in the lower right.
      const double mm = scale / 1000;
      const Primitive& left = *lines[4];
      EXPECT_NEAR(left.rec.line.c1.x, 14 - kTitleBlockWidthMm * mm, 1e-9);
      EXPECT_NEAR(std::max(left.rec.line.c1.y, left.rec.line.c2.y), 1 + (kTitleIdRowMm + kTitleScaleRowMm) * mm,
                  1e-9);
      EXPECT_EQ(texts[0]->text16, u"W1");
      EXPECT_EQ(texts[0]->rec.text.size, kTitleIdLetterMm) << "letters sized on paper";
      EXPECT_EQ(GS::FromUtf16(texts[1]->text16, CC_UTF8), "1:" + std::to_string(int(scale)));
      for (const Primitive* t : texts) {
        EXPECT_GT(t->rec.text.loc.x, 14 - kTitleBlockWidthMm * mm);
        EXPECT_LT(t->rec.text.loc.y, 1 + (kTitleIdRowMm + kTitleScaleRowMm) * mm);
      }
    }
  }
}

TEST(PrintFrameLook, WithoutAnIdItsNameTitlesTheBlockAndASmallFrameKeepsItInside) {
  Model model = FramesModel();
  const std::vector<Primitive> named = ElementPrimitives(model, Frame(model, kPrintFrameGuid, 0, 0, 12, 7, u"", u"Roof"), 100);
  ASSERT_EQ(Of(named, HostPrimKind::Text).size(), 2u);
  EXPECT_EQ(Of(named, HostPrimKind::Text)[0]->text16, u"Roof");
  const std::vector<Primitive> bare = ElementPrimitives(model, Frame(model, kPrintFrameGuid, 0, 0, 12, 7), 100);
  ASSERT_EQ(Of(bare, HostPrimKind::Text).size(), 1u) << "only the scale";
  // A frame smaller than the block at 1:100 (3 m × 1 m): the block shrinks to it.
  const std::vector<Primitive> small = ElementPrimitives(model, Frame(model, kPrintFrameGuid, 0, 0, 1, 0.5), 100);
  for (const Primitive* l : Of(small, HostPrimKind::Line))
    for (const API_Coord& c : {l->rec.line.c1, l->rec.line.c2}) EXPECT_TRUE(c.x >= 0 && c.x <= 1 && c.y >= 0 && c.y <= 0.5);
}

TEST(PrintFrameLook, ScaleTexts) {
  const struct {
    double scale;
    const char* text;
  } cases[] = {{50, "1:50"}, {100, "1:100"}, {2.5, "1:2.5"}, {1, "1:1"}, {0.5, "2:1"}, {0.2, "5:1"}, {0, ""}};
  for (const auto& c : cases) EXPECT_EQ(ScaleText(c.scale), c.text) << c.scale;
}

// Frames A (the outer), B inside it, C touching A from the right, D sticking out of
// A by less than the tolerance, E by more, F on A's very box, placed after it; a log
// frame G inside C; a deleted frame and another story's are no frames of story 0.
TEST(PrintFrames, TopLevelFramesAreThoseInsideNoOther) {
  Model model = FramesModel();
  const struct {
    const char* name;
    const char* part;
    double x, y, a, b;
    Int16 story;
    bool top;
  } frames[] = {
      {"A", kPrintFrameGuid, 0, 0, 10, 6, 0, true},          {"B", kPrintFrameGuid, 1, 1, 4, 3, 0, false},
      {"C", kPrintFrameGuid, 10, 0, 5, 6, 0, true},          {"D", kPrintFrameGuid, 5, -0.0005, 5.0009, 2, 0, false},
      {"E", kPrintFrameGuid, 5, 4, 5.002, 2, 0, true},       {"F", kPrintFrameGuid, 0, 0, 10, 6, 0, false},
      {"G", kLogDrawingFrameGuid, 11, 1, 2, 2, 0, false},    {"H", kPrintFrameGuid, 0, 0, 10, 6, 1, true},
  };
  for (const auto& f : frames) {
    Element e = Frame(model, f.part, f.x, f.y, f.a, f.b, GS::ToUtf16(f.name, CC_UTF8));
    e.rec.header().floorInd = f.story;
    model.Add(e);
  }
  Element gone = Frame(model, kPrintFrameGuid, 20, 0, 1, 1, u"Gone");
  model.Add(gone);
  model.MarkDeleted(gone.rec.header().guid);
  // An object of another part is no frame.
  Element other = MakeObject(model.FindLibPartByGuid(GS::Guid::Parse(kPrintFrameGuid)) + 100, {0, 0}, 0, 1, 1);
  model.Add(other);

  std::string all, top;
  for (const PrintFrame& f : PrintFramesOf(model, 0)) all += f.id;
  for (const PrintFrame& f : TopLevelFrames(PrintFramesOf(model, 0))) top += f.id;
  EXPECT_EQ(all, "ABCDEFG");
  std::string expected;
  for (const auto& f : frames)
    if (f.story == 0 && f.top) expected += f.name;
  EXPECT_EQ(top, expected);
  const PrintFrame d = PrintFramesOf(model, 0)[3];
  EXPECT_NEAR(d.box.xMax, 10.0009, 1e-12);
  EXPECT_NEAR(d.box.yMin, -0.0005, 1e-12);
  EXPECT_EQ(PrintFramesOf(model, 0)[0].name, "") << "a frame without a name";
}

}  // namespace
