// What every plank kind shares: the update before a save with the materials file's
// observer, renumbering, the comparison modes and the grouping of equal planks, and
// the library-part check.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "KlHost/AcadException.hpp"
#include "KlLua/LuaHandler.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankFrame.hpp"
#include "TimberFixture.hpp"

namespace {

using coretest::TimberFixture;

// A plank whose machining table cannot be read.
class BrokenTable : public CFramePlankHandlerPlank {
 public:
  // Throws a standard exception, not one of the host's, in the middle of the update before a save.
  void GetMcTbl(CFrameMcList&) override { throw std::runtime_error("machining table unreadable"); }
};

// A plank that records the mode it is compared in.
class ModeProbe : public CFramePlankHandlerPlank {
 public:
  // Stays -1 until a comparison arrives, so an expected mode of 0 also proves that CompareSameKind
  // was reached.
  int mode = -1;
  int CompareSameKind(IFramePlankHandler*, int m) override {
    mode = m;
    return 0;
  }
};

// Adds the steps these tests repeat: loading a script into the observer and reading its counter,
// changing planks in a command of their own, and opening a handler of a chosen class on a placed
// element.
struct PlankHandler : TimberFixture {
  // Runs the script in the observer's own Lua state, so globals such as calls and gAnswer can be
  // set between saves. A failed ASSERT_TRUE leaves this helper but not the test that called it.
  static void RunObserver(const char* script) {
    char error[256] = "";
    ASSERT_TRUE(Blocks().Observer()->LoadString(false, "test", script, error, sizeof error, true)) << error;
  }
  static double ObserverCalls() {
    // No script counts down to -1, so the start value cannot be taken for a number of calls.
    double calls = -1;
    Blocks().Observer()->GetGlobalNumber("calls", calls);
    return calls;
  }
  // One command that widens the planks; whether it closed cleanly.
  static bool Widen(const std::vector<API_Guid>& planks, double width) {
    // The environment lives just for this call. Close is where the changed planks are saved, so
    // the observer has run or failed by the time the result is returned.
    CFrameOpEnv env;
    for (const API_Guid& g : planks) Timber(GetPlankX(g, true)).SetWidth(width);
    return env.Close();
  }
  // Gives the caller a handler of class T filled from the element's record. It belongs to no
  // environment unless the caller adds it to the container, so changes made through it stay in
  // memory.
  template <class T>
  std::unique_ptr<T> OpenAs(const API_Guid& guid) {
    auto h = std::make_unique<T>();
    const HostElementRecord rec = Record(guid);
    h->OpenElem(&rec);
    return h;
  }
};

TEST_F(PlankHandler, AFailedUpdateIsLoggedWithItsElementAndTheSaveGoesOn) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  // The container takes over the handler and returns a reference to it. The cast holds because the
  // object added was created as a BrokenTable.
  auto& plank = static_cast<BrokenTable&>(env.GetContainer().Add(OpenAs<BrokenTable>(g)));
  plank.SetWidth(0.06);
  // The save must report a change although the update threw halfway, since the new width still has
  // to be stored.
  EXPECT_EQ(plank.SaveElem(true, true), kSaveChanged);
  // The exception must not leave the mark set, or the element would go on looking as if its update
  // were still running.
  EXPECT_EQ(plank.flags & kElemFlagInUpdate, 0u) << "the update is over";
  const std::string log = LogText();
  EXPECT_NE(log.find("CFrameElemBase::UpdateBeforeSave: machining table unreadable"), std::string::npos) << log;
  EXPECT_NE(log.find(GS::Guid(g).ToString()), std::string::npos) << "the element is named: " << log;
}

// A plank saved with a square end cut inside its end is stored ending where the
// cut begins, without the cut.
TEST_F(PlankHandler, ASaveResolvesTheEndCuts) {
  const API_Guid g = Place();
  {
    CFrameOpEnv env;
    auto cut = CFrameMcBase::CreateByType(McCode::AngledEndingEnd);
    // The angles are in degrees, and 90 with 90 makes the cut square. The third value is its
    // distance from the end: a plank 2 long is left with 2 - 0.05 = 1.95.
    cut->par[1] = 90;
    cut->par[2] = 90;
    cut->par[3] = 0.05;
    GetPlankX(g, true)->GetMcList().Add(std::move(cut), kMcStateNew);
    ASSERT_TRUE(env.Close()) << LogText();
  }
  // The first environment is closed by now, so this one shows what was stored and not the handler
  // that was edited.
  CFrameOpEnv env;
  IFramePlankHandler* plank = GetPlankX(g, true);
  EXPECT_NEAR(plank->GetLength(), 1.95, 1e-9);
  EXPECT_EQ(plank->GetMcList().Count(), 0u);
}

// An operation reaches its partner plank even when the command has not opened it.
TEST_F(PlankHandler, AnOperationsPartnerPlankOpensInTheEnvironment) {
  const API_Guid g = Place();
  // Finding a partner depends on an open environment, because that is where the plank is opened
  // and kept. Without one the answer is null.
  EXPECT_EQ(FindOpPlank(g), nullptr) << "no environment";
  CFrameOpEnv env;
  IFramePlankHandler* partner = FindOpPlank(g);
  ASSERT_NE(partner, nullptr);
  // The partner is the container's own handler and not a second one on the same element, so both
  // sides of an operation work on the same data.
  EXPECT_EQ(partner, env.GetContainer().Find(g));
}

// An answer other than 0 makes the update read the plank again, without asking the
// observer a second time.
TEST_F(PlankHandler, TheObserverRunsOncePerSaveAndNeverForCopies) {
  const API_Guid g = Place();
  ASSERT_NE(Blocks().Observer(), nullptr);
  // Each script resets the counter and sets the answer for the next save. The expected count is 1
  // in both rows, since rereading the plank after an answer of 7 must not call the observer again.
  const struct {
    const char* script;
    double calls;
  } cases[] = {{"calls = 0 gAnswer = 0", 1}, {"calls = 0 gAnswer = 7", 1}};
  // Grows by 0.01 before each command, giving 0.06, 0.07 and later 0.08, so that every save has a
  // real change to write.
  double width = 0.05;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    RunObserver(c.script);
    EXPECT_TRUE(Widen({g}, width += 0.01));
    EXPECT_EQ(ObserverCalls(), c.calls);
  }
  {
    CFrameOpEnv env;
    // Marks the plank as a projection copy in a command of its own, so the mark is already stored
    // when the plank is widened again.
    GetPlankX(g, true)->SetProp(kPropProjOnly, 1);
    EXPECT_TRUE(env.Close());
  }
  // Clears whatever the marking command may have counted, leaving the last Widen as the one
  // measured.
  RunObserver("calls = 0");
  EXPECT_TRUE(Widen({g}, width += 0.01));
  EXPECT_EQ(ObserverCalls(), 0) << "a projection copy is not updated";
}

TEST_F(PlankHandler, AFailingObserverIsLoggedOncePerEnvironment) {
  const std::vector<API_Guid> planks = {Place(), Place(timber, {2, 0})};
  // Replaces the observer's function with one that raises an error. Both planks are saved in one
  // environment, so the failure happens in a command with two chances to log it.
  RunObserver("function OnPostClean() error('observer broke') end");
  // A failing observer does not stop the command: it still closes cleanly, and the trouble shows
  // in the log alone.
  EXPECT_TRUE(Widen(planks, 0.07));
  const std::string log = LogText();
  const std::string line = "Calling SparvikBlocks.xml/observer/OnPreSave() failed: ";
  const std::size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("observer broke", first), std::string::npos);
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "once for both planks";
  EXPECT_TRUE(Widen(planks, 0.08));
  // Reads the log afresh, as the copy above ends with the first command. Searching from just after
  // the first line finds the one the second environment added.
  EXPECT_NE(LogText().find(line, first + 1), std::string::npos) << "again in the next environment";
}

TEST_F(PlankHandler, ComparisonsRunInTheEnvironmentsGeometryMode) {
  auto probe = OpenAs<ModeProbe>(Place());
  // Comparing the probe with itself guarantees two handlers of the same kind, so Compare passes on
  // to CompareSameKind with the mode it has chosen.
  probe->Compare(*probe);
  EXPECT_EQ(probe->mode, 0) << "no environment: mode 0";
  LoadBlocks(R"(<sparvik><settings><cnclimits elemgeo="2"/></settings></sparvik>)");
  CFrameOpEnv env;
  probe->Compare(*probe);
  EXPECT_EQ(probe->mode, 2);
}

TEST_F(PlankHandler, RenumberingCarriesTheIdToProjectionCopies) {
  const API_Guid master = Place(), copy = Place(timber, {2, 0});
  CFrameOpEnv env;
  IFramePlankHandler* plank = GetPlankX(master, true);
  // The link is recorded on the master, and SetElemId follows it from there to reach the copy.
  plank->GetRelations().Add(kRelProjCopy, copy);
  CFrameRenumInfo info;
  plank->GetRenumInfo(info);
  EXPECT_EQ(info.header.guid, master);
  EXPECT_NEAR(info.length, 2, 1e-9);
  EXPECT_NEAR(info.box.xMax - info.box.xMin, 2, 1e-9);
  EXPECT_NEAR(info.box.zMax - info.box.zMin, 0.095, 1e-9) << "the body's box";
  EXPECT_TRUE(plank->SetElemId(info, "P7"));
  EXPECT_EQ(GetPlankX(copy, true)->GetId(), "P7");
  // The result tells whether an ID was changed. Master and copy both carry P7 already, so a second
  // call answers false.
  EXPECT_FALSE(plank->SetElemId(info, "P7")) << "nothing left to change";
  // With this set the master takes the new ID alone, so it becomes P8 while the copy stays at P7.
  info.keepRelated = true;
  EXPECT_TRUE(plank->SetElemId(info, "P8"));
  EXPECT_EQ(GetPlankX(copy, true)->GetId(), "P7") << "kept as it was";

  // A copy that cannot be opened keeps its old ID: told, not passed over.
  const API_Guid gone = GS::Guid::Parse("0A1B2C3D-0000-4000-8000-00000000C0DE");
  plank->GetRelations().Add(kRelDrawingCopy, gone);
  info.keepRelated = false;
  // Remembers the log's length so that the message is searched for in what this call adds.
  const std::size_t mark = LogText().size();
  // One copy that cannot be opened does not hold up the others: the master and the real copy still
  // get P9, and the call reports a change.
  EXPECT_TRUE(plank->SetElemId(info, "P9"));
  EXPECT_EQ(GetPlankX(copy, true)->GetId(), "P9");
  EXPECT_NE(LogText().find("ID not set on the projection copy " + GS::Guid(gone).ToString(), mark), std::string::npos)
      << LogText();
}

// A plank placed by the frame it is given.
class FramedAs : public CFramePlankHandlerPlank {
 public:
  CFramePlankFrame frame;
  // Hands out the test's frame in place of the one from the element, so a single opened plank can
  // take any position without being placed again.
  void GetBottomLine3D(CFramePlankFrame& f) override { f = frame; }
};

// Renumbering measures a plank's box and length from its corners, as its body does,
// also for a plank turned and tilted every way and for one that makes no body.
TEST_F(PlankHandler, RenumberingMeasuresThePlankAsItsBodyDoes) {
  auto plank = OpenAs<FramedAs>(Place());
  const struct {
    const char* name;
    // The level case can be worked out by hand: x runs from 1 to 4, y lies 0.0225 either side of
    // 2, and z runs from 0.5 to 0.595.
    CFramePlankFrame frame;
  } cases[] = {
      {"level", CFramePlankFrame::FromPlacement(1, 2, 0.5, 3, 0, 0, 0, 0, 0, 0.045, 0.095)},
      {"turned, tilted, rolled",
       CFramePlankFrame::FromPlacement(-4, 7, 2.7, 2.2, 0.1, 0.3, 0.7, -0.4, 1.1, 0.045, 0.195)},
      {"no width", CFramePlankFrame::FromPlacement(3, 1, 0, 2, 0, 0, 1.2, 0.3, 0, 0, 0.095)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plank->frame = c.frame;
    CFrameRenumInfo info;
    plank->GetRenumInfo(info);
    const CFramePlankBody body(plank.get());
    const API_Box3D box = body.GetBoundBox();
    // These comparisons allow no rounding difference at all, so renumbering has to reach its
    // numbers by the same arithmetic as the body. A separate formula could differ in the last
    // digit.
    EXPECT_EQ(info.length, body.frame.L);
    EXPECT_EQ(info.box.xMin, box.xMin);
    EXPECT_EQ(info.box.xMax, box.xMax);
    EXPECT_EQ(info.box.yMin, box.yMin);
    EXPECT_EQ(info.box.yMax, box.yMax);
    EXPECT_EQ(info.box.zMin, box.zMin);
    EXPECT_EQ(info.box.zMax, box.zMax);
  }
}

// A host element in renumbering keeps its ID in its own memo.
class WallItem : public IFrameRenumElem {
 public:
  explicit WallItem(const HostElementRecord& r) : rec(r) {}
  int Compare(IFrameRenumElem&) override { return 0; }
  void GetRenumInfo(CFrameRenumInfo&) override {}
  const HostElementRecord& GetElemRecord() override { return rec; }
  // Null tells the inherited SetElemId that no plank handler stands behind this item, so the ID
  // has to go to the host element itself.
  CFrameElemBase* GetElemBase() override { return nullptr; }
  // Held by value, because the record passed to the constructor in the test below is a temporary.
  HostElementRecord rec;
};

TEST_F(PlankHandler, RenumberingAHostElementWritesItsMemo) {
  WallItem wall(Record(Test().Create(SpHost::MakeWall({0, 0}, {4, 0}, 0.2, 2.5))));
  CFrameRenumInfo info;
  EXPECT_TRUE(wall.SetElemId(info, "W1"));
  EXPECT_FALSE(wall.SetElemId(info, "W1")) << "already so";
  HostElementMemo memo{};
  // Asks the host again instead of looking at the item, so the ID found is the one really written
  // to the element.
  ASSERT_EQ(HostElementGetMemo(&wall.rec.header.guid, &memo, HostMemoMask::ElemInfoString), NoError);
  std::string id;
  kl::GetElemIdText(wall.rec.header, memo, id);
  // The memo's memory belongs to the caller and is released once the text has been copied into id.
  kl::DisposeElemMemo(memo);
  EXPECT_EQ(id, "W1");
}

TEST_F(PlankHandler, GroupingComparesParametersAndObjectFieldsWithTheirTolerances) {
  // Both planks are placed alike, as the position counts in the comparison and a difference there
  // would hide the effect of the change under test.
  const API_Guid a = Place(), b = Place();
  HostElementMask ignorePen{};
  // Sets the bits of the pen field and leaves the rest of the mask zero, so the pen is the one
  // field left out of the comparison.
  std::memset(&ignorePen.object.pen, 0xFF, sizeof ignorePen.object.pen);
  const struct {
    const char* what;
    // Applied to the second plank only. The angle rows sit on either side of 0.1 degree, which is
    // about 0.001745 radians: 0.0015 passes and 0.002 does not.
    std::function<void(CFramePlankHandlerPlank&)> change;
    const HostElementMask* ignore;
    std::vector<std::string> skip;
    bool equal;
  } cases[] = {
      {"nothing", [](CFramePlankHandlerPlank&) {}, nullptr, {}, true},
      {"pen", [](CFramePlankHandlerPlank& h) { h.Elem().object.pen += 1; }, nullptr, {}, false},
      {"pen ignored", [](CFramePlankHandlerPlank& h) { h.Elem().object.pen += 1; }, &ignorePen, {}, true},
      {"angle within 0.1 degree", [](CFramePlankHandlerPlank& h) { h.Elem().object.angle += 0.0015; }, nullptr, {},
       true},
      {"angle beyond", [](CFramePlankHandlerPlank& h) { h.Elem().object.angle += 0.002; }, nullptr, {}, false},
      {"level within", [](CFramePlankHandlerPlank& h) { h.Elem().object.level += 0.00005; }, nullptr, {}, true},
      {"position", [](CFramePlankHandlerPlank& h) { h.Elem().object.pos.y += 0.001; }, nullptr, {}, false},
      {"quality", [](CFramePlankHandlerPlank& h) { h.GetParams().SetStr("iQuality", "T3"); }, nullptr, {}, false},
      {"quality skipped", [](CFramePlankHandlerPlank& h) { h.GetParams().SetStr("iQuality", "T3"); }, nullptr,
       {"iQual*"}, true},
      {"id", [](CFramePlankHandlerPlank& h) { h.SetId("B"); }, nullptr, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Opened anew for each row, so a change from one row does not carry over into the next.
    auto first = OpenAs<CFramePlankHandlerPlank>(a);
    auto second = OpenAs<CFramePlankHandlerPlank>(b);
    c.change(*second);
    EXPECT_EQ(ComparePlanksForGrouping(*first, *second, c.skip, c.ignore) == 0, c.equal);
    // Repeated with the planks exchanged, because a grouping would depend on their order if the
    // comparison were not symmetric.
    EXPECT_EQ(ComparePlanksForGrouping(*second, *first, c.skip, c.ignore) == 0, c.equal);
  }
}

TEST_F(PlankHandler, AMissingLibraryPartIsNamed) {
  EXPECT_EQ(CheckLibPartLoadedX(TimberPlankGuid()), timber);
  const GS::Guid missing = GS::Guid::Generate();
  // A plain try lets the test look at the error code and text as well as the type. FAIL records
  // the case where nothing was thrown.
  try {
    CheckLibPartLoadedX(missing);
    FAIL() << "the part is not loaded";
  } catch (const kl::CAcadException& e) {
    EXPECT_EQ(e.errorCode, kFrameError);
    const std::string text = "Cannot find Sparvik library part (" + missing.ToString() +
                             ") from loaded libraries. Please add Sparvik library to loaded libraries.";
    // A search from the back that may start at position 0 only is a test for the beginning of the
    // text, so what() may have more after it.
    EXPECT_EQ(std::string(e.what()).rfind(text, 0), 0u) << e.what();
  }
}

}  // namespace

#include "KlgeoSpace/PlanePoly.hpp"

namespace {

TEST_F(PlankHandler, BoundsInTwoPlaneSystems) {
  auto plank = OpenAs<CFramePlankHandlerPlank>(Place(0, {1, 1}));
  // The end parameter is counted from the placement point, so the plank runs from x = 1 to 1 + 2 =
  // 3.
  plank->GetParams().SetNum("iEndX", 2);
  CPlanePoly plan, elevation;
  plan.SetFrame(PlaneEq{0, 0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0});
  // An upright plane looking along y: its horizontal axis is world x and its vertical axis world
  // z. The normal is -y because x cross z gives -y.
  elevation.SetFrame(PlaneEq{0, -1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0});
  API_Box a{}, b{};
  plank->GetBounds2D(plan, elevation, a, b);
  // The width is halved because the plank lies evenly about its axis, from y 0.9775 to 1.0225. The
  // height is used whole, since it rises from the bottom line at 0.
  const double w = 0.045 / 2, h = 0.095;
  EXPECT_NEAR(a.xMin, 1, 1e-9);
  EXPECT_NEAR(a.xMax, 3, 1e-9);
  EXPECT_NEAR(a.yMin, 1 - w, 1e-9);
  EXPECT_NEAR(a.yMax, 1 + w, 1e-9);
  EXPECT_NEAR(b.xMin, 1, 1e-9);
  EXPECT_NEAR(b.yMin, 0, 1e-9);
  EXPECT_NEAR(b.yMax, h, 1e-9);
}

TEST_F(PlankHandler, ALogLineGivesAPlanksBottomLineInsideAnEnvironment) {
  const API_Guid g = Place(0, {1, 2});
  {
    CFrameOpEnv env;
    // With the begin at x = 1 this puts the end at 3, which the log line must show as X2.
    Timber(GetPlankX(g, true)).GetParams().SetNum("iEndX", 2);
    Settings().Log(&g, "inside");
  }
  // The block above has ended its environment, so the same call now describes the element by its
  // ID and position and no longer by its two end points.
  Settings().Log(&g, "outside");
  const std::string log = LogText();
  EXPECT_NE(log.find("inside (OBJ TYPE=Timber plank FLOOR=0 GUID=" + GS::Guid(g).ToString() +
                     " X1=1.000 Y1=2.000 X2=3.000 Y2=2.000)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("outside (OBJ TYPE=Timber plank FLOOR=0 GUID=" + GS::Guid(g).ToString() +
                     " ID= POSX=1.000 POSY=2.000)"),
            std::string::npos)
      << log;
}

}  // namespace
