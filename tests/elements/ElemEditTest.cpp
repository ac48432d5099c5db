// The user's edits of element layer objects: a parameter edit or a hotspot drag of
// a layer's box or outline reshapes the layer in the add-on's follow-up, one step
// after the user's; a record that cannot be worked out is logged and the others
// are applied.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Lifecycle.hpp"
#include "ElemFixture.hpp"
#include "Elements/ElemChanges.hpp"
#include "SpHost/Host.hpp"

namespace {

using elemtest::ElemFixture;

// Model extent in the three values the tests compare: x range and top height. The zero defaults
// are what ModelExtent returns when its command fails before the assignment.
struct Extent {
  double xMin = 0, xMax = 0, zMax = 0;
};

// Fixture in which the host's edit notifications reach the elements' follow-up. A user edit made
// through Edit therefore returns with the follow-up step already in the undo list.
struct ElemEdit : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    LogsNotify().AddListener(&Settings(), 1);
    ASSERT_EQ(LogsNotify().Install(), NoError);
    Settings().ReloadTypes();
    InstallElements(Settings().Services());
  }
  void TearDown() override {
    // The elements' step is taken out before the base tear-down, so the change handler no longer
    // calls it while the fixture is being dismantled.
    Settings().ChangeHandler().SetStep(CFrameChangeStep::Elements, nullptr);
    ElemFixture::TearDown();
  }
  // The layer's outline along the model's x, as the add-on reads it.
  static Extent ModelExtent(const API_Guid& guid) {
    Extent e;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function has to return one.
    EXPECT_EQ(Command([&] {
                CFrameElem layer;
                layer.Open(GetOpEnvX().Context(), guid);
                const CFrameElemGeo& g = layer.ModelGeo();
                const KlgeoBox box = g.Bounds();
                const Vec3D a = g.ToModel(box.xMin, box.yMin), b = g.ToModel(box.xMax, box.yMax);
                // A mirrored layer's own x axis runs against the model's, so either corner may be
                // the left one; min and max put them in order.
                e = {std::min(a.x, b.x), std::max(a.x, b.x), std::max(a.z, b.z)};
              }),
              NoError);
    return e;
  }
  // Puts one edit with the same parameters on every given layer into a single user step, so the
  // undo depth grows by one before a follow-up adds its own.
  GSErrCode Edit(const std::vector<API_Guid>& guids, std::vector<SpHost::Param> params) {
    SpHost::EditStep edit;
    edit.kind = SpHost::EditStep::Edit;
    edit.guids = guids;
    edit.params = std::move(params);
    return Host().UserEdit("Stretch", {edit});
  }
  // Takes the table flattened, four numbers to a row: 16 numbers make 4 rows. In the tables used
  // here a row starts with x and y, and its third number is 1 on the earlier rows and -1 on the
  // last.
  static SpHost::Param Table(const std::vector<double>& rows) {
    return SpHost::NumberArrayParam("iPolygon", HostParType::RealNum, Int32(rows.size() / 4), 4, rows);
  }
  // Reads the stored value from the host's database rather than through the add-on. The result -1
  // means that no parameter has this name; the element itself must exist, as the lookup is
  // dereferenced.
  double Num(const API_Guid& g, const char* name) {
    for (const SpHost::Param& p : Host().Db().Find(g)->memo().params)
      if (p.Name() == name) return p.rec.value.real;
    return -1;
  }
};

TEST_F(ElemEdit, ADragOfALayersBoxEdgeReshapesItsOutlineInOneFollowUpStep) {
  struct Case {
    const char* name;
    bool mirrored;
    std::vector<SpHost::Param> params;
    Extent expected;
    bool followUp;
  };
  // The layer starts as 4 by 2.7. Mirroring at x = 2 turns x into 4 - x: the layer still covers
  // 0..4, but its own left edge now lies at model x = 4, so moving it by 0.3 gives 3.7.
  const std::vector<Case> cases = {
      {"iXMin +0.3", false, {SpHost::NumberParam("iXMin", HostParType::Length, 0.3)}, {0.3, 4, 2.7}, true},
      {"iXMax -0.5", false, {SpHost::NumberParam("iXMax", HostParType::Length, 3.5)}, {0, 3.5, 2.7}, true},
      {"mirrored: iXMin +0.3 moves the right edge",
       true,
       {SpHost::NumberParam("iXMin", HostParType::Length, 0.3)},
       {0, 3.7, 2.7},
       true},
      {"iPolygon", false, {Table({0, 0, 1, 0, 5, 0, 1, 0, 5, 2, 1, 0, 0, 2, -1, 0})}, {0, 5, 2}, true},
      {"unchanged", false, {SpHost::NumberParam("iManualPlankId", HostParType::Integer, 1)}, {0, 4, 2.7}, false},
  };
  for (const Case& c : cases) {
    const API_Guid layer = MakeElement("L-CORE").front();
    if (c.mirrored) {
      ASSERT_EQ(Host().UserMirror({layer}, {2, 0}, {0, 1}), NoError) << c.name;
    }
    // Counted after the mirroring, so that step is not taken for part of the edit.
    const std::size_t steps = Host().UndoDepth();
    ASSERT_EQ(Edit({layer}, c.params), NoError) << c.name;
    const std::vector<std::string> names = Host().UndoNames();
    EXPECT_EQ(Host().UndoDepth(), steps + (c.followUp ? 2 : 1)) << c.name;
    if (c.followUp) {
      EXPECT_EQ(names.back(), "Sparvik") << c.name;
    }
    const Extent e = ModelExtent(layer);
    EXPECT_NEAR(e.xMin, c.expected.xMin, 1e-9) << c.name;
    EXPECT_NEAR(e.xMax, c.expected.xMax, 1e-9) << c.name;
    EXPECT_NEAR(e.zMax, c.expected.zMax, 1e-9) << c.name;
    if (c.followUp) {
      // The model extent keeps the 0.3 while iXMin is back at 0, so a later edit does not count
      // the same shift again.
      EXPECT_NEAR(Num(layer, "iXMin"), 0, 1e-9) << c.name << ": the box written from the new outline";
    }
    EXPECT_DOUBLE_EQ(Num(layer, "iPrevXMax"), Num(layer, "iXMax")) << c.name;
  }
}

TEST_F(ElemEdit, ARecordThatCannotBeWorkedOutIsLoggedAndTheOthersAreApplied) {
  const API_Guid broken = MakeElement("L-CORE", {0, 0, 0}).front();
  const API_Guid fine = MakeElement("L-CORE", {0, 5, 0}).front();
  // The first layer's outline is given no area: it does not read.
  ASSERT_EQ(Host().UserEdit("Stretch", {[&] {
                                          SpHost::EditStep s;
                                          s.kind = SpHost::EditStep::Edit;
                                          s.guids = {broken};
                                          // Three rows at one point, together with a box edit that
                                          // would otherwise ask for a reshape.
                                          s.params = {Table({0, 0, 1, 0, 0, 0, 1, 0, 0, 0, -1, 0}),
                                                      SpHost::NumberParam("iXMin", HostParType::Length, 0.3)};
                                          return s;
                                        }(),
                                        [&] {
                                          SpHost::EditStep s;
                                          s.kind = SpHost::EditStep::Edit;
                                          s.guids = {fine};
                                          s.params = {SpHost::NumberParam("iXMin", HostParType::Length, 0.3)};
                                          return s;
                                        }()}),
            NoError);
  EXPECT_NE(LogText().find("Skipped SparvikElement-object notification processing"), std::string::npos) << LogText();
  // The unreadable layer comes first in the edit, so a follow-up that stopped there would leave
  // this one at 0.
  EXPECT_NEAR(ModelExtent(fine).xMin, 0.3, 1e-9);
}

struct ElemEditOlder : ElemEdit {
  // Set in the constructor, which runs before SetUp, so the flag is already in place when the
  // fixture is set up.
  ElemEditOlder() { olderPart = true; }
};

TEST_F(ElemEditOlder, AnOutlineEditOfAnOlderObjectSavesNothing) {
  const API_Guid layer = MakeElement("L-CORE").front();
  const std::size_t steps = Host().UndoDepth();
  // Five rows, the last repeating the first corner. The outline grows from 4 to 5 wide, yet one
  // step is expected where the same shape gave two for a current object.
  ASSERT_EQ(Edit({layer}, {Table({0, 0, 1, 0, 5, 0, 1, 0, 5, 2, 1, 0, 0, 2, 1, 0, 0, 0, -1, 0})}), NoError);
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
}

TEST_F(ElemEditOlder, AnOlderObjectsOutlineIsWrittenClosedByRepetition) {
  const API_Guid layer = MakeElement("L-CORE").front();
  for (const SpHost::Param& p : Host().Db().Find(layer)->memo().params)
    if (p.Name() == "iPolygon") {
      // Four corners and the repeated one. The check is fatal because the numbers read next, 16 to
      // 18, are the fifth row and lie past the end of a four-row table.
      ASSERT_EQ(p.rec.dim1, 5);
      EXPECT_EQ(p.numbers[16], 0);
      EXPECT_EQ(p.numbers[17], 0);
      EXPECT_EQ(p.numbers[18], -1);
    }
}

}  // namespace

namespace {

// The follow-up of a layer edit fails whole: worked out from the state before the
// edit (as the change handler keeps it), its save either lands or leaves the model
// as the user's edit left it.
TEST_F(ElemEdit, ALayerEditsFollowUpIsAllOrNothing) {
  const API_Guid layer = MakeElement("L-CORE").front();
  // Record and parameters are taken before the edit; afterwards the database holds only the
  // changed state.
  const HostElementRecord before = Record(layer);
  kl::CParamHandler beforeParams(true);
  ASSERT_TRUE(beforeParams.OpenElem(before, false, false));
  Settings().ChangeHandler().SetStep(CFrameChangeStep::Elements, nullptr);  // the follow-up is the sweep's
  ASSERT_EQ(Edit({layer}, {SpHost::NumberParam("iXMin", HostParType::Length, 0.3)}), NoError);
  AllowFaults();
  // Each run builds its change record anew, with its own memo copied from the kept parameters, so
  // a failed run hands nothing on to the next.
  Sweep([&] {
    CFrameChangeRecord change;
    change.flags = kChangeChanged | kChangeFromHost;
    change.elemType = HostElemType::Object;
    change.libIndex = before.object.libInd;
    change.previous = before;
    if (beforeParams.GetMemoCopy(&change.memo, nullptr, nullptr) != NoError) return false;
    bool saved = false;
    const GSErrCode err = Command([&] { saved = ApplyObjectEdit(GetOpEnvX().Context(), change, layer); });
    // A command can end without error although nothing was saved, so both results have to hold.
    return err == NoError && saved;
  });
}

}  // namespace
