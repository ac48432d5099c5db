// The machining geometry requests of sp_request: end cuts, tenons, grooves, turning
// a groove and swapping its reference.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Script/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankRefs.hpp"
#include "Plank/PlankTimber.hpp"
#include "EnvTestSupport.hpp"
#include "GSRoot/Guid.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpBase.hpp"
#include "ScriptFixture.hpp"
#include "TimberFixture.hpp"

namespace {

using coretest::InCommand;
using coretest::Script;
using coretest::TimberFixture;

// A script's table of references is read in a fixed order: 1..n, then the other keys.
TEST_F(Script, ReferenceTablesAreReadInAFixedOrder) {
  // Five planks are set one unit apart in y, so g[i] and the script's r<i> name the same plank and
  // the expected order can be written as plain indexes.
  std::vector<API_Guid> g;
  for (int i = 0; i < 5; ++i) g.push_back(Place(0, {0, double(i)}));
  CFrameOpEnv env;
  std::string refs;
  for (int i = 0; i < 5; ++i) refs += "r" + std::to_string(i) + " = '" + MakePlankRef(*GetPlankX(g[i], true)) + "' ";
  // The table gives its keys in a mixed order on purpose. The list must hold r3 and r1 (keys 1 and
  // 2), then r2 (the number key 10), then r4 and r0 (alpha before zeta). The text under 2.5 names
  // no plank and adds no entry, which leaves five.
  EXPECT_RUNS(refs + "t = {r3, r1, zeta = r0, alpha = r4, [10] = r2, [2.5] = 'not a plank'}");
  lua_State* L = lua->State();
  lua_getglobal(L, "t");
  CFramePlankList list;
  // Index -1 is the top of the Lua stack, so the table has to stay there until the list has read
  // it; the pop comes after.
  list.AddLuaTable(L, -1, 0);
  lua_pop(L, 1);
  // A short list stops the test here, before the loop below would index past its end.
  ASSERT_EQ(list.Count(), 5u);
  const int expected[] = {3, 1, 2, 4, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i].plank->Guid(), g[expected[i]]) << i;
}

// Fixture with one plank that stays open in an environment for the whole test. Cuts put on it
// through AddMc are seen by the requests a script makes for the same guid, without being written
// to the model first.
struct CutInfo : Script {
  API_Guid g{};
  // Not owned. It is fetched after env is made and must not be used once env has been reset.
  IFramePlankHandler* plank = nullptr;
  std::unique_ptr<CFrameOpEnv> env;
  void SetUp() override {
    Script::SetUp();
    g = Place();
    env = std::make_unique<CFrameOpEnv>();
    plank = GetPlankX(g, true);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the environment was made after Script::SetUp, so it has to go
    // before Script::TearDown.
    env.reset();
    Script::TearDown();
  }
  // Each pair in pars is an index into the machining's par array and its value; entries not named
  // keep what CreateByType gave them. The order of calls matters to a test, because mcindex counts
  // the machinings from 1, and one added as kMcStateNew gets no number.
  void AddMc(int type, EFrameMcState state, std::initializer_list<std::pair<int, double>> pars) {
    auto mc = CFrameMcBase::CreateByType(type);
    for (const auto& p : pars) mc->par[p.first] = p.second;
    plank->GetMcList().Add(std::move(mc), state);
  }
  // Builds a request that leaves its answer in the global t. The extra fields must start with a
  // comma, since they follow the guid directly; an empty text asks with the guid alone.
  std::string Info(const std::string& fields) {
    return "t = sp_request('mc_getcutinfo', {guid = '" + Text(g) + "'" + fields + "})";
  }
};

// A square cut 0.05 inside the end: it cuts the whole section, and of the four
// sides the one seen with the smaller height (side 2, before side 4) is reported.
TEST_F(CutInfo, ASquareCutReportsItsNarrowSideTrace) {
  AddMc(302, kMcStateNew, {{1, 0.5}, {2, 0.05}, {5, 1}});  // newly added: not counted
  // As the machining before it is not counted, this cut has index 1 although it was added second.
  AddMc(201, kMcStateRead, {{1, 90}, {2, 90}, {3, 0.05}});
  EXPECT_RUNS(Info(", mcindex = 1") +
              " f, s, x1, x2, y1, y2, p06, p11, p12 = t.fullcut, t.side1, t.x1, t.x2, t.y1, t.y2, t.btl_p06, "
              "t.btl_p11, t.btl_p12");
  EXPECT_EQ(Num("f"), 1);
  EXPECT_EQ(Num("s"), 2);
  // The plank is 2 long, so a cut 0.05 inside the end lies at 2 - 0.05 = 1.95. Both ends of the
  // trace have the same x because the cut is square.
  EXPECT_NEAR(Num("x1"), 1.95, 1e-6);
  EXPECT_NEAR(Num("x2"), 1.95, 1e-6);
  EXPECT_LE(Num("y1"), Num("y2"));
  EXPECT_NEAR(Num("p12"), 0.095, 1e-6) << "across the side's height";
  EXPECT_NEAR(Num("p11"), 0.045, 1e-6);
  // The cut was given its angles as 90, but this field answers in radians.
  EXPECT_NEAR(Num("p06"), M_PI / 2, 1e-6);
  // Naming a side overrides the choice of the request. On side 1 the trace runs across the other
  // dimension of the section, so btl_p12 is now 0.045 where side 2 gave 0.095.
  EXPECT_RUNS(Info(", mcindex = 1, cutlineside = 1") + " s1, len1 = t.side1, t.btl_p12");
  EXPECT_EQ(Num("s1"), 1);
  EXPECT_NEAR(Num("len1"), 0.045, 1e-6);
}

TEST_F(CutInfo, BadTablesAndIndexesGiveTheRequestsErrors) {
  // Both machinings are in the read state here, so both are counted: 302 gets index 1 and is not a
  // cut, 201 gets index 2 and is one.
  AddMc(302, kMcStateRead, {{1, 0.5}, {2, 0.05}, {5, 1}});
  AddMc(201, kMcStateRead, {{1, 90}, {2, 90}, {3, 0.05}});
  // One argument is missing or spoiled in each row. A text as mcindex counts as missing, while
  // NaN, infinity, -2^40 and an index past the end are refused like a machining that is no cut.
  // Converting such numbers to int is undefined in C++, so they must be caught as doubles. The
  // tenon row shows that isBeg is asked for before the guid 'x' is found to name no plank.
  const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"sp_request('mc_getcutinfo')", "sp_request/mc_getcutinfo: missing tblParam"},
      {"sp_request('mc_getcutinfo', {mcindex = 1})", "sp_request/mc_getcutinfo: missing paramtable.guid"},
      {Info(""), "sp_request/mc_getcutinfo: missing paramtable.mcindex"},
      {Info(", mcindex = 'x'"), "sp_request/mc_getcutinfo: missing paramtable.mcindex"},
      {Info(", mcindex = 1"), "sp_request/mc_getcutinfo: given mc index is not a cut"},
      {Info(", mcindex = 0/0"), "sp_request/mc_getcutinfo: given mc index is not a cut"},
      {Info(", mcindex = 1/0"), "sp_request/mc_getcutinfo: given mc index is not a cut"},
      {Info(", mcindex = 3"), "sp_request/mc_getcutinfo: given mc index is not a cut"},
      {Info(", mcindex = -2^40"), "sp_request/mc_getcutinfo: given mc index is not a cut"},
      {Info(", mcindex = 2, cutlineside = 0/0"), "sp_request/mc_getcutinfo: bad cutlineside"},
      {Info(", mcindex = 2, cutlineside = 5"), "sp_request/mc_getcutinfo: bad cutlineside"},
      {"t = sp_request('mc_getcutinfo', {guid = '@4242', mcindex = 2})", "sp_request/mc_getcutinfo: cannot open plank"},
      {"sp_request('mc_gettenoninfo', {guid = 'x'})", "sp_request/mc_gettenoninfo: missing paramtable.isBeg"},
      {"sp_request('mc_findtextpos', 1, 0, 0.2)", "sp_request/mc_findtextpos: ac_objectopen not called/not plank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_FAILS_WITH(c.script, c.error);
  }
  // The same plank and index still answer after all the refusals, so the errors above come from
  // the arguments and not from the cut.
  EXPECT_RUNS(Info(", mcindex = 2") + " f = t.fullcut");
  EXPECT_EQ(Num("f"), 1);
  // mc_findtextpos takes no guid; it works on the plank that ac_objectopen made current, which is
  // why the same request without that call was an error above.
  EXPECT_RUNS("ac_objectopen('" + Text(g) + "') p = sp_request('mc_findtextpos', 1, 0.1, 0.2)");
  EXPECT_TRUE(std::isfinite(Num("p")));
  EXPECT_FAILS_WITH("ac_objectopen('" + Text(g) + "') p = sp_request('mc_findtextpos', 0/0, 0.1, 0.2)",
                    "sp_request/mc_findtextpos: bad side");
}

// A square tenon 0.1 inside either end: its base lies 0.1 from that end.
TEST_F(CutInfo, ATenonsBaseIsMeasuredFromItsOwnEnd) {
  for (int isBeg : {1, 0}) {
    SCOPED_TRACE(isBeg);
    EXPECT_RUNS("t = sp_request('mc_gettenoninfo', {guid = '" + Text(g) + "', isBeg = " + std::to_string(isBeg) +
                ", angleTopDeg = 90, angleSideDeg = 90, x = 0.1, y = 0, z = 0, side = 3, type = 1,"
                " rotAngleDeg = 0, tenonLen = 0.05, tenonWidth = 0.02, tenonHeight = 0.06})"
                " xb, bc, rot = t.xBot, t.hunBackCut, t.hunRotDeg");
    // Measured from the begin in both cases, the tenon at the far end would give 2 - 0.1 = 1.9
    // instead.
    EXPECT_NEAR(Num("xb"), 0.1, 1e-6);
    EXPECT_TRUE(std::isfinite(Num("bc")));
    EXPECT_TRUE(std::isfinite(Num("rot")));
  }
}

// Groove information through the script: the fields of a groove on the top.
std::string GroInfo(const API_Guid& g, const std::string& groove) {
  // Unlike CutInfo::Info, this adds the comma after the guid itself, so the groove text starts
  // with a field name.
  return "t = sp_request('mc_getgroinfo', {guid = '" + Script::Text(g) + "', " + groove + "})";
}

TEST_F(CutInfo, GrooveInformationOfAMiddleAndAnOpenGroove) {
  // The groove takes y from 0.01 to 0.01 + 0.02 = 0.03 on a top 0.045 wide, and x from 0.3 to 0.8
  // on a length of 2. It touches no edge, so all four "In" flags must be 1.
  const char* middle =
      "x1 = 0.3, y1 = 0.01, x2 = 0.8, y2 = 0.01, depth = 0.02, width = 0.02, groAngleRad = 0, "
      "groTiltAngleRad = 0, face = 1";
  EXPECT_RUNS(GroInfo(g, middle) +
              " b, r, l, e = t.begIn, t.refIn, t.leftIn, t.endIn bird = tostring(t.isBird) alt = tostring(t.birdAltGro)"
              " vb, ve = t.vBeg, t.vEnd lb = t.lenBot s1, s2 = t.projside1.side, t.projside2.side"
              " lx = t.vecLen.x ls = t.vecLenSurf.x dz = t.vecDown.z bl = t.projside1.linebot.len");
  for (const char* in : {"b", "r", "l", "e"}) EXPECT_EQ(Num(in), 1) << in;
  EXPECT_EQ(Str("bird"), "false");
  EXPECT_EQ(Str("alt"), "nil") << "no replacement groove without a bird's mouth";
  EXPECT_EQ(Num("vb") + Num("ve"), 0);
  // With square ends the bottom is as long as the line on the face: 0.8 - 0.3 = 0.5.
  EXPECT_NEAR(Num("lb"), 0.5, 1e-6);
  EXPECT_EQ(Num("s1"), 2);
  EXPECT_EQ(Num("s2"), 4);
  EXPECT_NEAR(std::fabs(Num("lx")), 1, 1e-6) << "along the plank";
  EXPECT_NEAR(Num("ls"), 1, 1e-6);
  EXPECT_NEAR(Num("dz"), -1, 1e-6) << "into the top face";
  EXPECT_EQ(Num("bl"), 0) << "inside the top's width it meets no side";
  // From the begin face the begin is open.
  EXPECT_RUNS(GroInfo(g,
                      "x1 = 0, y1 = 0.01, x2 = 0.8, y2 = 0.01, depth = 0.02, width = 0.02, groAngleRad = 0, "
                      "groTiltAngleRad = 0, face = 1") +
              " b, e = t.begIn, t.endIn");
  EXPECT_EQ(Num("b"), 0);
  EXPECT_EQ(Num("e"), 1);
}

// Along the front edge and tilted, one way the groove is a bird's mouth with a
// replacement groove on the same face.
TEST_F(CutInfo, GrooveInformationOfABirdsMouth) {
  // The angle is tried with both signs, about 30 degrees each way. The test demands that exactly
  // one of them gives a bird's mouth, without fixing which.
  int birds = 0;
  for (const char* angle : {"0.5236", "-0.5236"}) {
    SCOPED_TRACE(angle);
    // The "and" keeps the script running for the angle without a replacement groove, where
    // birdAltGro is nil and has no face to read.
    EXPECT_RUNS(GroInfo(g, "x1 = 0.5, y1 = 0, x2 = 1.5, y2 = 0, depth = 0.03, width = 0.02, groAngleRad = " +
                               std::string(angle) + ", groTiltAngleRad = 0, face = 1") +
                " bird = tostring(t.isBird) af = t.birdAltGro and t.birdAltGro.face");
    if (Str("bird") == "true") {
      ++birds;
      EXPECT_EQ(Num("af"), 1);
    }
  }
  EXPECT_EQ(birds, 1);
}

// The reference swap moves the line to the other wall, running the other way;
// twice it gives the table back.
TEST_F(CutInfo, SwappingAGroovesReferenceTwiceGivesItBack) {
  // The request changes the table in place and needs no real plank: the guid 'x' names none. The
  // line at y = 0.01 moves by the width 0.02 to y = 0.03, and x1 and x2 change places.
  EXPECT_RUNS(
      "t = {guid = 'x', x1 = 0.3, y1 = 0.01, x2 = 0.8, y2 = 0.01, depth = 0.02, width = 0.02,"
      " groAngleRad = 0, groTiltAngleRad = 0, face = 1} sp_request('mc_swapgroref', t)"
      " ax1, ay1, ax2, ay2, ad = t.x1, t.y1, t.x2, t.y2, t.depth");
  EXPECT_NEAR(Num("ax1"), 0.8, 1e-9);
  EXPECT_NEAR(Num("ay1"), 0.03, 1e-9);
  EXPECT_NEAR(Num("ax2"), 0.3, 1e-9);
  EXPECT_NEAR(Num("ay2"), 0.03, 1e-9);
  EXPECT_NEAR(Num("ad"), 0.02, 1e-9);
  for (const char* angles : {"groAngleRad = 0.3, groTiltAngleRad = 0", "groAngleRad = -0.2, groTiltAngleRad = 0.1"}) {
    SCOPED_TRACE(angles);
    // The copy o is taken before the first swap, because t itself is changed. After the second
    // swap d is the largest difference over the number fields of o; the guid is a text and is
    // passed over.
    EXPECT_RUNS(
        std::string("t = {guid = 'x', x1 = 0.3, y1 = 0.01, x2 = 0.8, y2 = 0.015, depth = 0.02, width = 0.02, ") +
        angles +
        ", face = 1} o = {} for k, v in pairs(t) do o[k] = v end"
        " sp_request('mc_swapgroref', t) moved = math.abs(t.y1 - o.y1) + math.abs(t.x1 - o.x1)"
        " sp_request('mc_swapgroref', t) d = 0 for k, v in pairs(o) do"
        " if type(v) == 'number' then d = math.max(d, math.abs(t[k] - v)) end end");
    // Without this a request that did nothing would pass the test, as the table would trivially
    // equal its copy.
    EXPECT_GT(Num("moved"), 0.01);
    EXPECT_LT(Num("d"), 1e-9);
  }
}

TEST_F(CutInfo, GrooveInformationErrors) {
  // Everything but the guid and the face, so that a row can leave out or spoil one of the two.
  const std::string rest =
      "x1 = 0.3, y1 = 0.01, x2 = 0.8, y2 = 0.01, depth = 0.02, width = 0.02, "
      "groAngleRad = 0, groTiltAngleRad = 0";
  // The rows also show the order of the checks: the guid is asked for first, then x1, y1 and the
  // rest, and the face after them. Faces 0 and 7 lie just outside the six sides of a plank; NaN
  // and 2^40 fit no int at all.
  const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"sp_request('mc_getgroinfo')", "sp_request/mc_getgroinfo: missing tblParam"},
      {"sp_request('mc_getgroinfo', {x1 = 0})", "sp_request/mc_getgroinfo: missing paramtable.guid"},
      {GroInfo(g, rest), "sp_request/mc_getgroinfo: missing paramtable.face"},
      {GroInfo(g, "x1 = 0.3"), "sp_request/mc_getgroinfo: missing paramtable.y1"},
      {GroInfo(g, rest + ", face = 7"), "sp_request/mc_getgroinfo: bad face"},
      {GroInfo(g, rest + ", face = 0"), "sp_request/mc_getgroinfo: bad face"},
      {GroInfo(g, rest + ", face = 0/0"), "sp_request/mc_getgroinfo: bad face"},
      {GroInfo(g, rest + ", face = 2^40"), "sp_request/mc_getgroinfo: bad face"},
      {"sp_request('mc_getgroinfo', {guid = '@4242', " + rest + ", face = 1})",
       "sp_request/mc_getgroinfo: cannot open plank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_FAILS_WITH(c.script, c.error);
  }
}

// A square groove turned: it runs from its old end across, as long as it was wide
// and as wide as it was long, as deep as before.
TEST_F(Script, AGrooveTurnsAndBadGroovesAreRefused) {
  // Put in front of each script to build g afresh, because a request that succeeds overwrites the
  // table it is given.
  const std::string groove =
      "g = {guid = 'x', x1 = 0.2, y1 = 0.01, x2 = 0.5, y2 = 0.01, depth = 0.02, width = 0.03, groAngleRad = 0,"
      " groTiltAngleRad = 0, face = 1} ";
  EXPECT_RUNS(groove +
              "sp_request('mc_rotgro', g) x1, y1, x2, y2, w, d, a, f = g.x1, g.y1, g.x2, g.y2, g.width,"
              " g.depth, g.groAngleRad, g.face");
  EXPECT_NEAR(Num("x1"), 0.5, 1e-9);
  EXPECT_NEAR(Num("y1"), 0.01, 1e-9);
  EXPECT_NEAR(Num("x2"), 0.5, 1e-9);
  // The turned groove may run to either side of its start, to y = 0.04 or y = -0.02, so the length
  // is compared without its sign. It is the old width 0.03, while the new width is the old length
  // 0.5 - 0.2 = 0.3.
  EXPECT_NEAR(std::fabs(Num("y2") - 0.01), 0.03, 1e-9);
  EXPECT_NEAR(Num("w"), 0.3, 1e-9);
  EXPECT_NEAR(Num("d"), 0.02, 1e-9);
  EXPECT_NEAR(Num("a"), 0, 1e-9);
  EXPECT_EQ(Num("f"), 1) << "the face stays";
  // Errors of mc_rotgro also carry the name mc_swapgroref, so a script cannot tell the two apart
  // by the prefix. Setting x2 to x1 leaves a groove of no length, which has no direction to turn
  // from.
  const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"sp_request('mc_rotgro')", "sp_request/mc_swapgroref: missing paramtable.(table)"},
      {"sp_request('mc_swapgroref')", "sp_request/mc_swapgroref: missing paramtable.(table)"},
      {groove + "g.depth = nil sp_request('mc_swapgroref', g)", "sp_request/mc_swapgroref: missing paramtable.depth"},
      {groove + "g.depth = 'deep' sp_request('mc_rotgro', g)", "sp_request/mc_swapgroref: missing paramtable.depth"},
      {groove + "g.face = 0/0 sp_request('mc_rotgro', g)", "sp_request/mc_swapgroref: bad face"},
      {groove + "g.x2 = g.x1 sp_request('mc_rotgro', g)",
       "sp_request/mc_swapgroref: Bad groove, please edit it manually"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_FAILS_WITH(c.script, c.error);
  }
  // A refused turn leaves the table as it was.
  EXPECT_NE(Run(groove + "g.x2 = g.x1 ok, e = pcall(sp_request, 'mc_rotgro', g) error(e)"), "");
  // pcall catches the error so that the script can go on and look at g. Exact comparison is right
  // here: numbers that were not touched carry no rounding.
  EXPECT_RUNS(groove + "g.x2 = g.x1 pcall(sp_request, 'mc_rotgro', g) same = g.x1 == 0.2 and g.depth == 0.02");
  EXPECT_TRUE(lua->GetGlobalBool("same"));
}

}  // namespace
