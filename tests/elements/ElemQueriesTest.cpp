// Element-wide queries and setters: the layer kind, the element's z range and
// thickness, its item count and the setters that apply one value to every layer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

using elemtest::ElemFixture;

// Runs the element queries on real elements: a test builds the layers with MakeElement, then opens
// the whole element from one layer's guid inside a command and checks it there. The opened element
// lives only as long as that command, so a change reaches a later one only through Save. Several
// tests therefore write in one command and read in the next, often opening from a different layer
// to show that the answer does not depend on the layer picked. Elements that were never opened are
// queried as well, for their zero answers.
struct ElemQueries : ElemFixture {
  // Opens the element of `from` (planks too with `flags`) in a command and hands it to
  // the work; the command's answer.
  static GSErrCode WithElement(const API_Guid& from, const std::function<void(CFrameElemParent&)>& work,
                               Int32 flags = 0) {
    return Command([&] {
      CFrameElemParent element;
      // A failed assertion returns from this lambda only: the work is skipped and the test is
      // marked failed, but the command itself may still answer NoError.
      ASSERT_TRUE(element.Open(GetOpEnvX().Context(), from, true, nullptr, flags));
      work(element);
    });
  }
};

TEST_F(ElemQueries, EachSetterAnswersWhetherAnyLayerChangedAndTheValueIsSaved) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  struct Case {
    const char* name;
    std::function<bool(CFrameElemParent&)> set;
    // Reads one layer only; that the other layers hold the value is shown by the setter answering
    // false after the reopening.
    std::function<bool(CFrameElemParent&)> read;  // the master's value after reopening
  };
  const std::vector<Case> cases = {
      {"manual plank id", [](CFrameElemParent& e) { return e.SetManualPlankId(true); },
       [](CFrameElemParent& e) { return e.HasManualPlankId(); }},
      {"renumbering option", [](CFrameElemParent& e) { return e.SetRenumOption(true); },
       [](CFrameElemParent& e) { return e.IsRenumEmptyOnly(); }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(WithElement(layers[0],
                          [&](CFrameElemParent& e) {
                            // The option has to start out false, otherwise setting it to true
                            // would change nothing and the next check would fail.
                            EXPECT_FALSE(c.read(e)) << c.name;
                            EXPECT_TRUE(c.set(e)) << c.name;
                            EXPECT_FALSE(c.set(e)) << c.name << ": the same value again changes nothing";
                            e.Save();
                          }),
              NoError);
    // The value was set through the first layer's guid and is read back through the third's, in a
    // new command, so it must have come from the save.
    EXPECT_EQ(WithElement(layers[2],
                          [&](CFrameElemParent& e) {
                            EXPECT_TRUE(c.read(e)) << c.name;
                            EXPECT_FALSE(c.set(e)) << c.name << ": every layer holds it after the save";
                          }),
              NoError);
  }
}

TEST_F(ElemQueries, TheHostLayerNameIsTakenOnlyForAnExistingLayerOtherThanInLetterCase) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  Int32 index = 0;
  // The setter takes only names of existing layers, so both are created before any element is
  // opened. The index is required by the call but not used here.
  ASSERT_EQ(kl::GetOrCreateLayer("Planks", index), NoError);
  ASSERT_EQ(kl::GetOrCreateLayer("Boards", index), NoError);
  ASSERT_EQ(WithElement(layers[0],
                        [](CFrameElemParent& e) {
                          EXPECT_FALSE(e.SetHostLayerName("No such layer"));
                          // A refused name leaves the stored one as it was, here still empty.
                          EXPECT_STREQ(e.layers[1]->Data().settings.hostLayerName, "");
                          EXPECT_TRUE(e.SetHostLayerName("Planks"));
                          EXPECT_FALSE(e.SetHostLayerName("PLANKS")) << "the same name in other letters";
                          // A name of 200 letters is refused as well, and the next command still
                          // finds "Planks" in every layer.
                          EXPECT_FALSE(e.SetHostLayerName(std::string(200, 'P').c_str()));
                          e.Save();
                        }),
            NoError);
  EXPECT_EQ(WithElement(layers[1],
                        [](CFrameElemParent& e) {
                          for (auto& layer : e.layers) EXPECT_STREQ(layer->Data().settings.hostLayerName, "Planks");
                          // This change is checked in memory only: without a Save it ends with the
                          // command.
                          EXPECT_TRUE(e.SetHostLayerName("Boards"));
                          EXPECT_STREQ(e.layers[2]->Data().settings.hostLayerName, "Boards");
                        }),
            NoError);
}

TEST_F(ElemQueries, TheZRangeOfAStandingElementIsItsHeightAndAFlatOneHasNone) {
  struct Case {
    const char* name;
    // Standing at level 0.5 with a height of 2.7, the element reaches from 0.5 to 0.5 + 2.7 = 3.2.
    // With tilt 0 it lies flat, and bottom and top are both 0.5.
    double tilt, level, bottom, top;
    bool differ;
  };
  const Case cases[] = {
      {"standing", 1.5707963267948966, 0.5, 0.5, 3.2, true},
      {"flat", 0, 0.5, 0.5, 0.5, false},
  };
  for (const Case& c : cases) {
    const std::vector<API_Guid> layers = MakeElement("W2", {0, 0, c.level}, {1, 0, 0}, 4, 2.7, c.tilt);
    // Element coordinates turned so that the element y runs up the plane's y axis.
    ASSERT_EQ(WithElement(layers[0],
                          [](CFrameElemParent& e) {
                            // The turn is written to every layer and saved first, since the range
                            // is measured on an element opened afresh in the next command.
                            for (auto& layer : e.layers) layer->Params().SetNum("iRotY", 1.5707963267948966);
                            e.Save();
                          }),
              NoError);
    EXPECT_EQ(WithElement(layers[1],
                          [&](CFrameElemParent& e) {
                            double bottom = -1, top = -1;
                            // The answer tells whether bottom and top differ, not whether the
                            // query worked: the flat element answers false and still gets its
                            // level in both values.
                            EXPECT_EQ(e.GetZRange(bottom, top), c.differ) << c.name;
                            EXPECT_NEAR(bottom, c.bottom, 1e-9) << c.name;
                            EXPECT_NEAR(top, c.top, 1e-9) << c.name;
                          }),
              NoError);
  }
  // An element that was never opened also answers false, but sets both outputs to 0. Starting them
  // at -1 proves that they are written.
  CFrameElemParent none;
  double bottom = -1, top = -1;
  EXPECT_FALSE(none.GetZRange(bottom, top));
  EXPECT_EQ(bottom, 0);
  EXPECT_EQ(top, 0);
}

TEST_F(ElemQueries, TheThicknessSpansEveryLayersFacesFromAnyLayerAndAnyTurn) {
  struct Case {
    const char* type;
    Vec3D x;
    double tilt, thickness;
  };
  // The second row turns the W3 in plan, with (0.6, 0.8, 0) as a unit vector, and leans it by 1.2,
  // yet expects the same 0.17 as the upright one. The thickness is thus measured across the
  // element and not along a world axis.
  const Case cases[] = {
      {"W3", {1, 0, 0}, 1.5707963267948966, 0.17},
      {"W3", {0.6, 0.8, 0}, 1.2, 0.17},
      {"W2", {0, -1, 0}, 0, 0.158},
      {"L-CORE", {1, 0, 0}, 1.5707963267948966, 0.145},
  };
  for (const Case& c : cases) {
    const std::vector<API_Guid> layers = MakeElement(c.type, {2, 1, 0}, c.x, 3, 2, c.tilt);
    // Each layer in turn serves as the one the element is opened from, so the result cannot hang
    // on starting at an outer face.
    for (const API_Guid& from : layers)
      EXPECT_EQ(WithElement(from, [&](CFrameElemParent& e) { EXPECT_NEAR(e.GetThickness(), c.thickness, 1e-9) << c.type; }),
                NoError);
  }
  CFrameElemParent none;
  EXPECT_EQ(none.GetThickness(), 0);
}

TEST_F(ElemQueries, CountItemsCountsTheOpenedPlanksAndTheBoards) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  const API_Guid a = Place(0, {1, 0.5}), b = Place(0, {2, 0.5}), board = Place(0, {3, 0.5});
  ASSERT_EQ(WithElement(layers[0],
                        [&](CFrameElemParent& e) {
                          e.layers[1]->Relations().Add(kRelLayerPlank, a);
                          e.layers[1]->Relations().Add(kRelLayerPlank, b);
                          // Plank a now belongs to two layers and is counted once for each of
                          // them.
                          e.layers[2]->Relations().Add(kRelLayerPlank, a);
                          e.layers[0]->Relations().Add(kRelLayerBoard, board);
                          e.Save();
                        }),
            NoError);
  // Without kElemOpenPlanks the three plank relations add nothing and only the board is counted.
  EXPECT_EQ(WithElement(layers[0], [](CFrameElemParent& e) { EXPECT_EQ(e.CountItems(), 1u) << "planks not opened"; }),
            NoError);
  // With the planks opened the count is two in layer 1, one in layer 2 and the board in layer 0: 2
  // + 1 + 1 = 4.
  EXPECT_EQ(WithElement(
                layers[0], [](CFrameElemParent& e) { EXPECT_EQ(e.CountItems(), 4u); }, kElemOpenPlanks),
            NoError);
}

TEST_F(ElemQueries, TheLayerKindComesFromTheDefinitionElseTheTypesFirstLayer) {
  // The catalogue has to be written before MakeElement, which builds the layers from these types.
  // The entries of MIXED hold no board of their own, so paneled or plain can only be learned from
  // the type they refer to.
  WriteCatalogue(R"(<sparvik><elem><elemtypes>
<elemtype id="B-PANEL"><layers><boarding thickness="0.012"><board panelingref="P1"/></boarding></layers></elemtype>
<elemtype id="B-PLAIN"><layers><boarding thickness="0.012"><board width="1.2"/></boarding></layers></elemtype>
<elemtype id="B-NOBOARD"><layers><boarding thickness="0.012"/></layers></elemtype>
<elemtype id="FRAME"><layers><layer thickness="0.145"/></layers></elemtype>
<elemtype id="MIXED"><layers>
  <boarding ref="B-PANEL" type="outer" thickness="0.012"/>
  <layer ref="FRAME" type="core" thickness="0.145"/>
  <boarding ref="B-PLAIN" type="inner" thickness="0.012"/>
</layers></elemtype>
</elemtypes></elem></sparvik>)");
  struct Case {
    const char* type;
    // 2 is a boarding whose board has a panelingref, 1 a boarding without one, even with no board
    // at all, and 0 a plain layer.
    std::vector<int> kinds;  // per layer in order
  };
  const std::vector<Case> cases = {
      {"B-PANEL", {2}}, {"B-PLAIN", {1}}, {"B-NOBOARD", {1}}, {"FRAME", {0}},
      // The referenced type's node decides: its board is paneled or not.
      {"MIXED", {2, 0, 1}},
  };
  for (const Case& c : cases) {
    const std::vector<API_Guid> layers = MakeElement(c.type);
    EXPECT_EQ(WithElement(layers[0],
                          [&](CFrameElemParent& e) {
                            // Has to stop the work on a mismatch, because the loop below indexes
                            // the layers by the expected count.
                            ASSERT_EQ(e.layers.size(), c.kinds.size()) << c.type;
                            for (std::size_t i = 0; i < c.kinds.size(); ++i) {
                              // Fresh for each layer, so a node left from the previous one cannot
                              // pass for this one's.
                              XMLItem used;
                              EXPECT_EQ(e.layers[i]->GetLayerKind(&used), c.kinds[i]) << c.type << " " << i;
                              EXPECT_FALSE(used.IsEmpty()) << c.type << " " << i;
                            }
                          }),
              NoError);
  }
  // A layer opened alone keeps no definition: its type's first layer decides.
  const std::vector<API_Guid> mixed = MakeElement("MIXED");
  EXPECT_EQ(Command([&] {
              CFrameElem layer;
              layer.Open(GetOpEnvX().Context(), mixed[2]);
              // Makes sure the fallback is what gets tested: with a definition present, the kind
              // could come from there instead.
              ASSERT_TRUE(layer.layerDef.node.IsEmpty());
              EXPECT_EQ(layer.GetLayerKind(), 1) << "B-PLAIN's own boarding";
            }),
            NoError);
  CFrameElem unbound;
  XMLItem used;
  // 0 is also the kind of a plain layer, so only the empty node shows that nothing was found.
  EXPECT_EQ(unbound.GetLayerKind(&used), 0);
  EXPECT_TRUE(used.IsEmpty());
}

}  // namespace
