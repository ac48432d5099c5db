// The layer list edits of a composite: adding before, after and without a selection,
// deleting, moving by drag, picking the referenced type, re-typing and following.
#include "CoreFixture.hpp"
#include "ElemTypes/CompositeLayers.hpp"
#include "SpXml/XMLException.hpp"

namespace {

using Instance = CFrameElemTemplates::CParsedInstance;

// Provides a store with three single layers and one composite of two rows, Gyp as extstud and
// Studs as core. The tests pass the composite to the CompositeLayers functions and compare the
// result through Rows. Rows are numbered from 1, while the vector behind them starts at 0.
struct Layers : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    ASSERT_TRUE(store.LoadInstancesFromText(
        "<templateinstances><layer based=\"t\" id=\"Gyp\" type=\"layer\"/><layer based=\"t\" id=\"x\" type=\"boarding\"/>"
        "<layer based=\"t\" id=\"Studs\" type=\"layer\"/><composite based=\"w\" id=\"W\" type=\"composite\"><layers>"
        "<layer ref=\"Gyp\" anchorname1=\"\" anchorname2=\"\" type=\"extstud\" studs=\"\" spacepre=\"\"/>"
        "<layer ref=\"Studs\" anchorname1=\"\" anchorname2=\"\" type=\"core\" studs=\"\" spacepre=\"\"/>"
        "</layers></composite></templateinstances>",
        true));
    // The composite must stay last in the text above, as it is taken from the back. The pointer is
    // shared with the store, so edits change the store's own instance.
    composite = store.instances.back();
    // The instances to choose from, in the order of the text and without the composite itself: Gyp
    // is 0, x is 1, Studs is 2.
    for (const auto& instance : store.instances)
      if (instance != composite) rowInstances.push_back(instance);
  }
  // Every row ends with a space, the last one too, so the expected texts must end with one as
  // well.
  std::string Rows() const {
    std::string text;
    for (const auto& layer : composite->layers) text += layer.ref + ":" + layer.type + " ";
    return text;
  }
  // After an insertion resize keeps the first two rows, which need not be the original ones, so
  // reference and type are both written again. Other fields, such as studs, are not restored.
  void Reset() { composite->layers.resize(2); composite->layers[0].type = "extstud"; composite->layers[0].ref = "Gyp";
                 composite->layers[1].type = "core"; composite->layers[1].ref = "Studs"; }
  CFrameElemTemplates store{Settings().Services()};
  std::shared_ptr<Instance> composite;
  CFrameElemTemplates::InstanceList rowInstances;
};

TEST_F(Layers, AddingBeforeAfterAndWithoutARowRenumbersTheTypes) {
  struct Case {
    int selected;
    bool before;
    int row;
    const char* rows;
  };
  // Selected row 0 means none, and "before" then makes no difference. The result is the new
  // layer's row: adding before row 2 puts it at 2 and moves Studs to 3.
  const Case cases[] = {
      // The new layer refers to the selected one's type; its own type is empty (unknown).
      {1, true, 1, "Gyp:UNKNOWN Gyp:extstud Studs:core "},  // before the first row: prepended
      {2, false, 3, "Gyp:extstud Studs:core Studs:UNKNOWN "},  // after the last row: appended
      {2, true, 2, "Gyp:extstud Studs:UNKNOWN Studs:core "},
      {0, true, 1, "Gyp:UNKNOWN Gyp:extstud Studs:core "},      // no row: always at the start
      {0, false, 1, "Gyp:UNKNOWN Gyp:extstud Studs:core "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selected) + (c.before ? " before" : " after"));
    Reset();
    EXPECT_EQ(CompositeLayers::Add(store, *composite, c.selected, c.before, rowInstances), c.row);
    EXPECT_EQ(Rows(), c.rows);
  }
  // An unknown reference adds nothing.
  Reset();
  // No instance has this id. The exception must leave the list as it was, which the size check
  // below confirms.
  composite->layers[0].ref = "Gone";
  EXPECT_THROW(CompositeLayers::Add(store, *composite, 1, false, rowInstances), XMLException);
  EXPECT_EQ(composite->layers.size(), 2u);
}

// Delete returns the row to select next. Removing row 2 of 2 gives 1, removing the last remaining
// row gives 0, and deleting from an empty list changes nothing and gives 0.
TEST_F(Layers, DeletingSelectsTheSameRowOrTheOneBefore) {
  EXPECT_EQ(CompositeLayers::Delete(*composite, 2), 1) << "the last row removed";
  EXPECT_EQ(CompositeLayers::Delete(*composite, 1), 0) << "the list is empty";
  std::string message;
  // Deleting down to an empty list is allowed while editing; it is validation that refuses the
  // result.
  EXPECT_FALSE(store.ValidateInstance(*composite, message));
  EXPECT_NE(message.find("At least one layer is needed"), std::string::npos) << message;
  EXPECT_EQ(CompositeLayers::Delete(*composite, 1), 0);
}

TEST_F(Layers, ADragFromColumnOneMovesTheLayerBetweenRows) {
  EXPECT_TRUE(CompositeLayers::MayDragFrom(1));
  EXPECT_FALSE(CompositeLayers::MayDragFrom(2));
  EXPECT_FALSE(CompositeLayers::MayDragFrom(3));
  EXPECT_FALSE(CompositeLayers::MayDragFrom(0));
  // There are only two rows. The refused move comes first, so the order checked at the end also
  // shows that it changed nothing.
  EXPECT_FALSE(CompositeLayers::Move(*composite, 1, 3)) << "a drop past the rows";
  EXPECT_TRUE(CompositeLayers::Move(*composite, 1, 2));
  EXPECT_EQ(Rows(), "Studs:core Gyp:extstud ");
}

TEST_F(Layers, PickingTypingAndFollowingTheSelectedLayer) {
  // Row 1 gets the instance "x", whose type attribute is "boarding"; both the reference and the
  // kind are taken over.
  CompositeLayers::Pick(*composite, 1, *rowInstances[1]);
  EXPECT_EQ(composite->layers[0].ref, "x");
  EXPECT_EQ(composite->layers[0].kind, 2) << "the kind the instance's type attribute names";
  // Type 4 is core, so there are now two. The last one, Studs, gets number 2 and the one before it
  // 3.
  CompositeLayers::SetType(*composite, 1, 4);
  EXPECT_EQ(Rows(), "x:core3 Studs:core2 ") << "numbered outwards from the last core";
  std::string message;
  store.ValidateInstance(*composite, message);
  EXPECT_NE(message.find("There must be exactly one core layer (now 2)"), std::string::npos) << message;
  // Back to type 2, extstud. Studs is the only core again and loses its number, which the follow
  // below depends on.
  CompositeLayers::SetType(*composite, 1, 2);

  // Entry 1 is "None", so row n is entry n + 1, and entry 3 is Studs in row 2. What is stored is
  // the followed layer's type, not its row.
  CompositeLayers::SetFollow(*composite, 1, 3);
  EXPECT_EQ(composite->layers[0].studs, "core");
  EXPECT_EQ(CompositeLayers::FollowEntryOf(*composite, 1), 3);
  EXPECT_EQ(CompositeLayers::FollowEntries(Settings().Services(), *composite),
            (std::vector<std::string>{"None", "x (extstud)", "Studs (core)"}));
  CompositeLayers::SetFollow(*composite, 1, 1);
  EXPECT_EQ(composite->layers[0].studs, "") << "\"None\" clears the follow";
  composite->layers[0].studs = "gone";
  EXPECT_EQ(CompositeLayers::FollowEntryOf(*composite, 1), 1) << "a followed type no layer has shows \"None\"";
  EXPECT_EQ(CompositeLayers::TypeNames(Settings().Services()).at(3), "Main framing");
}

}  // namespace
