// The plank and selection requests of sp_request: plank information, sections,
// face planes, owners and masters, the selected planks, materials, language and folders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
#include "SpTest/FaultSweep.hpp"
#include "TimberFixture.hpp"

namespace {

using coretest::InCommand;
using coretest::Script;
using coretest::TimberFixture;

// --- reading -----------------------------------------------------------------------------

TEST_F(Script, PlankInformationHoldsItsInvariants) {
  // Away from the origin, so that an end or a face given relative to the plank instead of the
  // model would break the sums below.
  const API_Guid g = Place(0, {1, 2});
  CFrameOpEnv env;
  // First the axis is checked per coordinate: begin plus length times vecx must give the end. Then
  // c is a point inside the plank, half way along and half way up. For each side, d is the
  // distance from c to the side's origin along its normal, so d > 0 with a normal of length 1
  // means that the normal points outwards.
  EXPECT_RUNS(R"(
    local t = sp_request('plankinfo', ')" +
              Text(g) + R"(', nil, {quant = 1})
    ok = 0
    for k = 1, 3 do
      local a = ({'x','y','z'})[k]
      if math.abs(t.begc[a] + t.len * t.vecx[a] - t.endc[a]) < 1e-9 then ok = ok + 1 end
    end
    begoff = t.begoff
    kg = t.kgpermeter
    guid = t.guid
    ty = t.type
    del = t.del
    sides = #t.tblSides
    outward = 0
    local c = {}
    for _, a in ipairs({'x','y','z'}) do c[a] = t.begc[a] + t.len / 2 * t.vecx[a] + t.height / 2 * t.vecz[a] end
    for i = 1, 6 do
      local s = t.tblSides[i]
      local n = s.vecz
      local len = math.sqrt(n.x^2 + n.y^2 + n.z^2)
      local d = (s.origc.x - c.x) * n.x + (s.origc.y - c.y) * n.y + (s.origc.z - c.z) * n.z
      if math.abs(len - 1) < 1e-9 and d > 0 then outward = outward + 1 end
    end
  )");
  EXPECT_EQ(Num("ok"), 3);
  EXPECT_EQ(Num("begoff"), 0);
  EXPECT_EQ(Num("sides"), 6);
  EXPECT_EQ(Num("outward"), 6);
  EXPECT_EQ(Num("ty"), kElemKindPlank);
  EXPECT_EQ(Str("guid"), Text(g));
  EXPECT_GE(Num("kg"), 0);
  EXPECT_FALSE(lua->GetGlobalBool("del"));
}

TEST_F(Script, TheBeginPlaneIsTheAngledCutUnlessThePlainFaceIsAsked) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  IFramePlankHandler* plank = GetPlankX(g, true);
  // The side may be given as a name in capitals or small letters, as a number, or as a number in a
  // text; the scripts in this test use all of these.
  EXPECT_RUNS("ac_objectopen('" + Text(g) + "') p = sp_request('getbegendplane', 'BEG') pa0 = p.pa pb0 = p.pb");
  EXPECT_NEAR(Num("pa0"), -1, 1e-9) << "the square begin face points back along the axis";
  // Two angles of 90 would make a square cut. The 60 tilts the plane, so pa must move away from
  // the -1 of the plain face.
  auto cut = CFrameMcBase::CreateByType(McCode::AngledEndingBegin);
  cut->par[1] = 60;
  cut->par[2] = 90;
  // The cut counts at once, though it is new and not yet written: the next script already gets its
  // plane.
  plank->GetMcList().Add(std::move(cut), kMcStateNew);
  // The extra argument 1 asks for the plain face and passes over the cut, so pa is -1 again. Side
  // 6 is the end, which has no cut and points forward along the axis.
  EXPECT_RUNS("ac_objectopen('" + Text(g) +
              "') p = sp_request('getbegendplane', 'beg') pa1 = p.pa "
              "q = sp_request('getbegendplane', '5', 1) pa2 = q.pa e = sp_request('getbegendplane', 6).pa");
  EXPECT_GT(std::fabs(Num("pa1") + 1), 0.01) << "the cut's plane";
  EXPECT_NEAR(Num("pa2"), -1, 1e-9);
  EXPECT_NEAR(Num("e"), 1, 1e-9);
  // The numbers just outside the six sides, infinity, NaN and texts that name no side all end in
  // the same error.
  for (const char* bad : {"0", "7", "'nan'", "1/0", "'x'", "0/0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FAILS_WITH(std::string("sp_request('getbegendplane', ") + bad + ")", "sp_request/GetBegEndPlane: bad side");
  }
}

TEST_F(Script, SelectedPlanksAreListedWithKeysFromZero) {
  // The plank placed next stays unselected; without it a request that listed the whole model would
  // pass for one that reads the selection.
  const API_Guid a = Place(), b = Place(0, {0, 1});
  Place(0, {0, 2});
  Host().UserSelect({a, b});
  CFrameOpEnv env;
  // The two requests count differently: getselplanks starts its keys at 0 and holds guids,
  // getsellisting is an ordinary list from 1 whose entries are tables with ptr and type.
  EXPECT_RUNS(
      "t = sp_request('getselplanks') g0 = t[0] g1 = t[1] g2 = t[2]"
      " l = sp_request('getsellisting') n = #l id = l[1].ptr ty = l[1].type");
  EXPECT_EQ(Str("g0"), Text(a));
  EXPECT_EQ(Str("g1"), Text(b));
  // A missing entry reads as an empty text, so this shows that the third plank was not listed.
  EXPECT_EQ(Str("g2"), "");
  EXPECT_EQ(Num("n"), 2);
  EXPECT_EQ(Str("id")[0], '@');
  EXPECT_EQ(Num("ty"), kElemKindPlank);
  Host().UserSelect({});
  // With nothing selected getselplanks returns no value at all, not nil and not an empty table.
  // select('#') is used because it counts the returned values and can tell these apart.
  EXPECT_RUNS("n0 = select('#', sp_request('getselplanks')) all = #sp_request('getsellisting')");
  EXPECT_EQ(Num("n0"), 0);
  EXPECT_EQ(Num("all"), 3) << "without a selection every plank of the model";
}

TEST_F(Script, MaterialsLanguageAndFolders) {
  // matlist is keyed by the material's id, here with a dash, while its name field has a space in
  // that place. A material that does not exist gives a value that reads as empty and raises no
  // error.
  EXPECT_RUNS(
      "t = sp_request('matlist') n = t['C24-45x145'].name i = t['C24-45x145'].index "
      "s = sp_request('singlemat', 'C24-45x95').thickness none = sp_request('singlemat', 'nope') "
      "lang = sp_request('splang') a, d, u = sp_request('sppaths')");
  EXPECT_EQ(Str("n"), "C24 45x145");
  EXPECT_EQ(Num("i"), 1);
  EXPECT_NEAR(Num("s"), 0.045, 1e-12);
  EXPECT_EQ(Str("none"), "");
  EXPECT_FALSE(Str("lang").empty());
  for (const char* folder : {"a", "d", "u"}) {
    const std::string text = Str(folder);
    if (text.empty() && std::strcmp(folder, "d") == 0) continue;  // no data folder chosen
    ASSERT_FALSE(text.empty()) << folder;
    // Scripts can join a file name straight on to a folder, because the separator is already
    // there.
    EXPECT_EQ(text.back(), '/') << folder << ": " << text;
  }
}

// A plank across the target: from (1, -1) along Y, overlapping it at x = 1.
TEST_F(Script, CrossingPlanksGiveTheirSectionOnTheTargetFace) {
  // The third plank lies at y = 3, clear of the target, and serves for the case where the two do
  // not meet.
  const API_Guid target = Place();
  const API_Guid cross = Test().Create(SpHost::MakeObject(timber, {1, -1}, M_PI / 2, 0.045, 0.095));
  const API_Guid apart = Place(0, {0, 3});
  CFrameOpEnv env;
  // The target comes first, then its side, then the plank checked against it. plankinfox describes
  // the shared part and is nil for the plank that does not reach the target.
  EXPECT_RUNS("local t = sp_request('plankx', '" + Text(target) + "', 2, '" + Text(cross) +
              "')"
              " x1, x2, y1, y2 = t.poly.bx1, t.poly.bx2, t.poly.by1, t.poly.by2"
              " clip = t.polyclip ~= nil len = t.plankinfox.len w = t.plankinfox.width h = t.plankinfox.height"
              " local u = sp_request('plankx', '" +
              Text(target) + "', 2, '" + Text(apart) +
              "')"
              " noinfo = u.plankinfox == nil");
  EXPECT_NEAR(Num("x2") - Num("x1"), 0.045, 1e-6);
  // The crossing plank is 0.045 thick and centred on x = 1, so its section on the target runs from
  // 0.9775 to 1.0225.
  EXPECT_NEAR((Num("x2") + Num("x1")) / 2, 1.0, 1e-6);
  EXPECT_NEAR(Num("y2") - Num("y1"), 0.095, 1e-6);
  EXPECT_TRUE(lua->GetGlobalBool("clip"));
  EXPECT_NEAR(Num("len"), 0.045, 1e-6) << "the overlapping part of the target";
  EXPECT_NEAR(Num("w"), 0.045, 1e-6);
  EXPECT_NEAR(Num("h"), 0.095, 1e-6);
  EXPECT_TRUE(lua->GetGlobalBool("noinfo"));
  const std::string t = "'" + Text(target) + "'", c = "'" + Text(cross) + "'";
  // A side must be a whole number from 1 to 6: 0.5 is refused and not rounded. A check plank left
  // out altogether is reported by Lua's own argument check, as number 4 because the request's name
  // is counted as the first argument.
  const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"sp_request('plankx', '@77', 2, " + c + ")", "sp_request/plankx: cannot open target plank"},
      {"sp_request('plankx', " + t + ", 7, " + c + ")", "sp_request/plankx: bad side"},
      {"sp_request('plankx', " + t + ", 0/0, " + c + ")", "sp_request/plankx: bad side"},
      {"sp_request('plankx', " + t + ", 1/0, " + c + ")", "sp_request/plankx: bad side"},
      {"sp_request('plankx', " + t + ", 0.5, " + c + ")", "sp_request/plankx: bad side"},
      {"sp_request('plankx', " + t + ", 2, 'nothing')", "sp_request/plankx: cannot open check plank"},
      {"sp_request('plankx', " + t + ", 2)", "bad argument #4 to 'sp_request'"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.script);
    EXPECT_FAILS_WITH(k.script, k.error);
  }
}

// The owning element of relation 1003 is named when the relation is plain and the
// element is a library-part object; a master plank of relation 2000 always.
TEST_F(Script, OwnersAndMastersOfAPlankAreNamed) {
  const API_Guid plain = Place(), flagged = Place(0, {0, 1});
  const API_Guid owner = Test().Create(SpHost::MakeObject(chair, {5, 5}, 0, 0.5, 0.5));
  CFrameOpEnv env;
  // The plain plank gets both relations, the owner and a master, so one plankinfo call must name
  // both without mixing them up.
  GetPlankX(plain, true)->GetRelations().Add(kRelMemberOf, owner);
  GetPlankX(plain, true)->GetRelations().Add(kRelMaster, flagged);
  // The owner is the same as for the plain plank and differs in the last argument alone, so a
  // missing ownerelemguid below can come from nothing but that flag.
  GetPlankX(flagged, true)->GetRelations().Add(kRelMemberOf, owner, 1);
  EXPECT_RUNS("a = sp_request('plankinfo', '" + Text(plain) +
              "') og, oid, mg = a.ownerelemguid, a.ownerelemid,"
              " a.masterelemguid b = sp_request('plankinfo', '" +
              Text(flagged) + "') none = b.ownerelemguid == nil");
  EXPECT_EQ(Str("og"), Text(owner));
  EXPECT_EQ(Str("mg"), Text(flagged));
  EXPECT_TRUE(lua->GetGlobalBool("none")) << "a flagged relation counts as other";
}

// A plank seen in a plane along its side: its ends, outline box and turn.
TEST_F(Script, APlankIsPlacedInAGivenPlane) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  // The plane starts at the plank's begin. Its x runs along the plank, its y is the model's z and
  // its normal is the model's -y, which makes a right-handed system. Seen this way, the plank's
  // height 0.095 appears in y and its thickness 0.045 in depth.
  EXPECT_RUNS("local e = sp_request('plankinfo', '" + Text(g) +
              "', {begc = {x = 0, y = 0, z = 0}, vecx = {x = 1, y = 0, z = 0}, vecy = {x = 0, y = 0, z = 1},"
              " vecz = {x = 0, y = -1, z = 0}}).elemdata"
              " x1, x2, y2, bx1, bx2, by1, by2, bz1, bz2, rot, np, ref = e.x1, e.x2, e.y2, e.bx1, e.bx2, e.by1, e.by2,"
              " e.bz1, e.bz2, e.rotangle, #e.poly, e.ptr");
  EXPECT_NEAR(Num("x1"), 0, 1e-9);
  EXPECT_NEAR(Num("x2"), 2, 1e-9);
  EXPECT_NEAR(Num("y2"), 0, 1e-9);
  EXPECT_NEAR(Num("bx1"), 0, 1e-6);
  EXPECT_NEAR(Num("bx2"), 2, 1e-6);
  EXPECT_NEAR(Num("by1"), 0, 1e-6);
  EXPECT_NEAR(Num("by2"), 0.095, 1e-6);
  // The extent is compared and not the two limits, so the test does not fix where across the plane
  // the plank lies.
  EXPECT_NEAR(Num("bz2") - Num("bz1"), 0.045, 1e-6);
  // The turn is given in degrees, and either sense is accepted.
  EXPECT_NEAR(std::fabs(Num("rot")), 90, 1e-6);
  EXPECT_GE(Num("np"), 4);
  EXPECT_EQ(Str("ref"), MakePlankRef(*GetPlankX(g, true)));
}

TEST_F(Script, AFolderWithoutItsSeparatorGetsOne) {
  // The folder is set first without and then with its trailing slash. Both must come out the same,
  // so a separator is added when it is missing and never doubled.
  Settings().Block().SetText(Frs1::kDataFolder, "/srv/sparvik/data");
  EXPECT_RUNS("a, d, u = sp_request('sppaths')");
  EXPECT_EQ(Str("d"), "/srv/sparvik/data/");
  Settings().Block().SetText(Frs1::kDataFolder, "/srv/sparvik/data/");
  EXPECT_RUNS("a, d, u = sp_request('sppaths')");
  EXPECT_EQ(Str("d"), "/srv/sparvik/data/");
}

// A command started in a section works on the floor plan; the selection requests read
// the section's selection (a section element stands for the plank it shows) and give
// the floor plan back.
TEST_F(InCommand, SelectionRequestsReadTheViewTheCommandStartedIn) {
  const API_Guid a = Place();
  // A second plank outside the selection, so that a count of 1 below differs from the whole model.
  Place(0, {0, 1});
  // The user's selection holds the section's element, not the plank. The requests have to
  // translate it, and the script is expected to get the guid of the plank a.
  Host().UserSelect({coretest::EnterSectionShowing(Test(), a)});
  Int32 after = 0;
  CFrameOpEnv env;
  EXPECT_EQ(RunEnvCommand(env, true,
                          [&] {
                            EXPECT_RUNS(
                                "t = sp_request('getselplanks') g0 = t[0] l = sp_request('getsellisting') n = #l"
                                " g = l[1].guid w = ac_environment('getcurrwindow')");
                            // Read inside the command, after the requests: once RunEnvCommand has
                            // returned, the view is the section again and would no longer show
                            // what the requests left behind.
                            after = coretest::CurrentView();
                          }),
            NoError)
      << LogText();
  EXPECT_EQ(Str("g0"), Text(a));
  EXPECT_EQ(Num("n"), 1) << "the selected plank, not the whole model";
  EXPECT_EQ(Str("g"), Text(a));
  EXPECT_EQ(after, HostDatabaseType::FloorPlan) << "back where the command works";
  EXPECT_EQ(Num("w"), HostDatabaseType::Section) << "the script sees the view the user was in";
  EXPECT_EQ(coretest::CurrentView(), HostDatabaseType::Section);
}

// Whatever host call fails, the command is whole or nothing, and the view is the
// section again.
TEST_F(InCommand, ASelectionScriptFromASectionIsOneStepUnderEveryFault) {
  const API_Guid a = Place();
  Host().UserSelect({coretest::EnterSectionShowing(Test(), a)});
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  // The script edits the same plank twice, once through the guid from getselplanks and once
  // through the ptr from getsellisting. A fault between the two edits must not leave the new
  // thickness without the new height.
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(),
      [&] {
        return RunInCommand(
            "local t = sp_request('getselplanks') local l = sp_request('getsellisting')"
            " sp_request('editplank', {guid = t[0], thickness = 0.06})"
            " sp_request('editplank', {guid = l[1].ptr, height = 0.2})");
      },
      options);
  // A sweep in which no call failed would have tested nothing, so at least one failure is
  // required.
  EXPECT_GT(r.failures, 0u);
}

// A selection that cannot be read is an error, not an empty selection (which would
// list every plank of the model).
TEST_F(InCommand, AFailedSelectionReadIsNoEmptySelection) {
  const API_Guid a = Place();
  Place(0, {0, 1});
  Host().UserSelect({a});
  std::vector<int> trace;
  {
    // The trial run has an environment of its own, closed before the second run. Both runs then
    // start alike, and the call number found in the trace points to the same call in the second.
    CFrameOpEnv env;
    trace = SpTest::TraceCalls(Test(), [&] { EXPECT_RUNS("sp_request('getsellisting')"); });
  }
  CFrameOpEnv env;
  // From the recorded calls the position of the selection read is worked out, and just that call
  // is made to fail.
  Host().FailNthCall(SpTest::NthCallOf(trace, HostAPI::Slot::HostSelectionGet), APIERR_GENERAL);
  EXPECT_FAILS_WITH("l = sp_request('getsellisting')", "getsellisting: selection");
}

// --- generated IDs, board weights and weatherboard data in the plank information ----------

struct PlankInfoFields : Script {
  // The library part whose planks carry the ID template parameters. It is made in SetUp and passed
  // to Place by tests that need a template.
  Int32 idPart = 0;
  void SetUp() override {
    Script::SetUp();
    std::vector<SpHost::Param> params = coretest::TimberParams();
    // These parameters are added to those of an ordinary timber. They start empty, and a test
    // fills them in on its own plank.
    for (const char* n : {"iIDContent", "iShowIDSep", "iLengthFormat"}) params.push_back(SpHost::TextParam(n, u""));
    params.push_back(SpHost::NumberParam("iShowLen", HostParType::Integer, 0));
    idPart = AddPart(params);
    // Done after AddPart, so that the map of library part guids is built with the new part in it.
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  }
};

TEST_F(PlankInfoFields, AnIdTemplateGivesTheGeneratedId) {
  // The ID is split after its last separator, which stays with the element part: "A/B/C" with "/"
  // gives [elemid] "A/B/" and [id] "C", and [orgid] is the whole. With no separator the whole ID
  // is [id] and [elemid] is empty. Unknown names such as [other] and a bracket that is never
  // closed are copied as they stand, and an empty template gives no field at all.
  const struct {
    const char* id;
    const char* content;
    // The separator stored on the plank. An idsep in the options table goes before it: in the
    // third row the plank says "." and the split still happens at "/".
    const char* sepParam;
    const char* options;    // the plankinfo options table
    const char* generated;  // null: no "idgenerated"
  } cases[] = {
      {"W1.P7", "", ".", "{}", nullptr},
      {"W1.P7", "[elemid]-[id]/[matid] [length]x[width] [quality][:hotmasterid] [other]", ".", "{}",
       "W1.-P7/C24-45x95 2000x45 T3 [other]"},
      {"A/B/C", "[id]|[elemid]|[orgid]", ".", "{idsep = '/'}", "C|A/B/|A/B/C"},
      {"A/B/C", "[id]|[elemid]", "", "{}", "A/B/C|"},
      {"P1", "[id", "", "{}", "[id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const API_Guid g = Place(idPart);
    CFrameOpEnv env;
    IFramePlankHandler* plank = GetPlankX(g, true);
    ASSERT_NE(plank, nullptr);
    plank->SetId(c.id);
    kl::CParamHandler& params = plank->GetParams();
    params.SetStr("iIDContent", c.content);
    params.SetStr("iShowIDSep", c.sepParam);
    // The length format decides the unit in the text: the 2 long and 0.045 thick plank is written
    // as 2000x45.
    params.SetStr("iLengthFormat", "mm");
    params.SetStr("iMatId", "C24-45x95");
    params.SetStr("iQuality", "T3");
    // has is kept apart from gen, because gen falls back to an empty text and could not tell a
    // missing field from an empty one.
    EXPECT_RUNS("local t = sp_request('plankinfo', '" + Text(g) + "', nil, " + c.options +
                ") has = t.idgenerated ~= nil gen = t.idgenerated or ''");
    EXPECT_EQ(lua->GetGlobalBool("has"), c.generated != nullptr);
    if (c.generated != nullptr) {
      EXPECT_EQ(Str("gen"), c.generated);
    }
  }
}

// A board's weight is per litre; weatherboard data, when a plank has it, comes with
// its plane and axes.
TEST_F(PlankInfoFields, BoardsWeighPerLitreAndWeatherboardDataIsHandedOn) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  IFramePlankHandler* plank = GetPlankX(g, true);
  ASSERT_NE(plank, nullptr);
  const std::string ref = "'" + Text(g) + "'";
  const std::string weights = "local t = sp_request('plankinfo', " + ref +
                              ", nil, {quant = 1}) m = t.kgpermeter ~= nil l = t.kgperliter ~= nil"
                              " w = t.tblWeather ~= nil";
  EXPECT_RUNS(weights);
  EXPECT_TRUE(lua->GetGlobalBool("m"));
  EXPECT_FALSE(lua->GetGlobalBool("l"));
  EXPECT_FALSE(lua->GetGlobalBool("w")) << "no weatherboard data without its subsystem";
  // The kind is changed on the open plank, and the same script is run again with no other
  // difference. It is put back straight after the run, before the results are compared, so the
  // rest of the test works on a plank again.
  plank->kindMask = kElemKindBoard;
  EXPECT_RUNS(weights);
  plank->kindMask = kElemKindPlank;
  EXPECT_FALSE(lua->GetGlobalBool("m"));
  EXPECT_TRUE(lua->GetGlobalBool("l"));

  const API_Guid board = GS::Guid::Generate();
  // Stands in for the weatherboard subsystem and answers for this plank alone. It captures local
  // variables by reference, so it must be cleared before the test ends.
  LuaHooks().coverData = [&](IFramePlankHandler& p, CFrameCoverData& out) {
    if (&p != plank) return false;
    out.guid = board;
    // The plane is z = 3, written as 0x + 0y + 1z - 3 = 0. Its last term is handed to the script
    // as pd, and its normal (0, 0, 1) goes into the axes.
    out.a = 0, out.b = 0, out.c = 1, out.d = -3;
    out.dir[0] = 1;
    return true;
  };
  EXPECT_RUNS("local w = sp_request('plankinfo', " + ref +
              ").tblWeather wb = w.wbguid pd = w.pd"
              " x = string.format('%g %g %g', w.vecx.x, w.vecx.y, w.vecx.z)"
              " y = string.format('%g %g %g', w.vecy.x, w.vecy.y, w.vecy.z)");
  LuaHooks().coverData = nullptr;
  EXPECT_EQ(Str("wb"), Text(board));
  EXPECT_EQ(Num("pd"), -3);
  EXPECT_EQ(Str("y"), "1 0 0");
  // vecy is the given direction, and vecx is the normal crossed with it: (0, 0, 1) x (1, 0, 0) =
  // (0, 1, 0). With the factors exchanged the result would be (0, -1, 0).
  EXPECT_EQ(Str("x"), "0 1 0") << "the plane's normal across the direction";
}

}  // namespace
