// The groove tool: the settings block "TBGR" byte by byte, what the page shows
// after a refresh, the parameters handed to the grooving operation, the I-beam
// split levels and the command in one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpAppliers.hpp"
#include "Palettes/GrooveCommand.hpp"
#include "SpSystem/MessageBox.hpp"
#include "TimberFixture.hpp"

namespace {

// Copying with memcpy makes any offset valid, whatever its alignment, without casting the bytes to
// a double pointer. The caller has to keep offset + 8 within the block, as nothing here checks it.
double DoubleAt(const unsigned char* b, std::size_t offset) {
  double v;
  std::memcpy(&v, b + offset, sizeof v);
  return v;
}

// Almost every size has a value of its own, so two fields swapped in the block or in the
// parameters show up as a wrong number. separateRight stays unset, which makes Right() return the
// left, 0.003, while right still holds 0.009.
CFrameGroToolSettings Sample() {
  CFrameGroToolSettings s;
  s.byOversize = true;
  s.search = true;
  s.perpendicular = true;
  s.targetSurface = 3;
  s.grooveType = 2;
  s.top = 0.001;
  s.bottom = 0.002;
  s.left = 0.003;
  s.right = 0.009;  // not in force: "R:" is off
  s.width = 0.04;
  s.height = 0.05;
  s.moveZ = 0.06;
  s.moveY = 0.07;
  s.depth = 0.08;
  s.ends = 0.01;
  // The order is top, bottom, left, right and then the flag that puts the right in force. The top
  // part therefore has its own right, 0.4, while the bottom part has the flag off and its Right()
  // gives the left, 0.7, and not 0.8.
  s.parts[CFrameGroToolSettings::kTopPart] = {0.1, 0.2, 0.3, 0.4, true};
  s.parts[CFrameGroToolSettings::kBottomPart] = {0.5, 0.6, 0.7, 0.8, false};
  return s;
}

TEST(GrooveSettings, TheBlockByteByByte) {
  const CFrameGroToolSettings s = Sample();
  const auto b = s.ToBytes();
  ASSERT_EQ(b.size(), 272u);
  // The three switches that are on fill bytes 0 to 2, targetSurface 3 is byte 4 and grooveType 2
  // is byte 5. As the switches are all 1, their order among themselves does not show here.
  const unsigned char flags[8] = {1, 1, 1, 0, 3, 2, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], flags[i]) << "byte " << i;
  // From offset 8 the order is top, bottom, left, width, height, moveZ, moveY, depth, ends and
  // then the right, at 8 + 8 * 9 = 80. That last value is 0.003, so the block takes Right() and
  // the 0.009 that is not in force is not written.
  const double doubles[] = {0.001, 0.002, 0.003, 0.04, 0.05, 0.06, 0.07, 0.08, 0.01, 0.003};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(DoubleAt(b.data(), 8 + 8 * i), doubles[i]) << "offset " << 8 + 8 * i;
  // The ten doubles end at 88 and the parts begin at 152, so the 64 bytes between them must be
  // zero.
  for (std::size_t i = 88; i < 152; ++i) ASSERT_EQ(b[i], 0) << i;
  // A part takes 40 bytes: four doubles, the right among them at 24, and the flag at 32. The
  // bottom part has index 2, hence 152 + 2 * 40 = 232, and three parts end at 272, the size
  // asserted above.
  EXPECT_EQ(DoubleAt(b.data(), 152 + 24), 0.4) << "top part: its own right";
  EXPECT_EQ(b[152 + 32], 1);
  EXPECT_EQ(DoubleAt(b.data(), 152 + 80 + 24), 0.7) << "bottom part: right follows left";
  EXPECT_EQ(b[152 + 80 + 32], 0);

  CFrameGroToolSettings back;
  back.FromBytes(b.data(), b.size());
  EXPECT_TRUE(back.byOversize);
  EXPECT_EQ(back.Right(), 0.003);
  EXPECT_EQ(back.parts[0].Right(), 0.4);
  EXPECT_EQ(back.parts[2].bottom, 0.6);

  // A short block: what it has, the rest zero.
  back.FromBytes(b.data(), 16);
  // Sixteen bytes hold the flags and one double, the top. back was filled by the full read before,
  // so the zeros show that FromBytes clears what a short block does not reach.
  EXPECT_EQ(back.top, 0.001);
  EXPECT_EQ(back.bottom, 0);
  EXPECT_EQ(back.parts[0].top, 0);
}

// The op appliers are reset on both sides of a test and the message boxes are cleared after it,
// because both live outside the fixture object and would otherwise carry over into the next test.
struct GrooveTool : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    ResetOpAppliers();
  }
  void TearDown() override {
    SpSystem::ClearMessageBoxes();
    ResetOpAppliers();
    TimberFixture::TearDown();
  }
  // A 2 m timber plank along x from `pos` (rotated by `angle`) of the section,
  // with the profile rows (x, y) when given, its bottom at `level`.
  API_Guid PlaceSection(API_Coord pos, double angle, double width, double height, double level,
                        const std::vector<std::pair<double, double>>& profile = {}) {
    SpHost::Element e = SpHost::MakeObject(timber, pos, angle, width, height, 0);
    e.rec.object().level = level;
    // The library part's parameters have to be assigned before the loop. In the other order they
    // would overwrite the width, height and profile set for this element.
    e.memo().params = Host().Db().FindLibPart(timber)->params;
    for (SpHost::Param& p : e.memo().params.Edit()) {
      if (p.Name() == "iWidth") p.rec.value.real = width;
      if (p.Name() == "iHeight") p.rec.value.real = height;
      // An empty profile leaves the library part's own table alone. Otherwise each point becomes a
      // row of three numbers with 15 in the third column, so the twelve points of kIProfile make a
      // 12 by 3 array.
      if (p.Name() == "iMatProfileTbl" && !profile.empty()) {
        std::vector<double> rows;
        for (const auto& [x, y] : profile) rows.insert(rows.end(), {x, y, 15});
        p = SpHost::NumberArrayParam("iMatProfileTbl", HostParType::RealNum, Int32(profile.size()), 3, rows);
      }
    }
    return Test().Create(e);
  }
  std::size_t Count(Int32 type) {
    // The list is filled anew on each call, so two counts around an operation can be compared.
    // Equal counts alone would not notice one element added and another deleted.
    kl::CElemListHolder list;
    list.Fill(type, 0, true);
    return list.Count();
  }
  static CFramePlankFrame Frame(IFramePlankHandler& plank) {
    CFramePlankFrame f;
    plank.GetBottomLine3D(f);
    return f;
  }
};

// An HEA-like section 0.2 wide and 0.19 high: flanges 0.01 thick, web 0.007.
const std::vector<std::pair<double, double>> kIProfile = {
    {-0.1, 0},   {0.1, 0},     {0.1, 0.01},  {0.0035, 0.01},  {0.0035, 0.18},  {0.1, 0.18},
    {0.1, 0.19}, {-0.1, 0.19}, {-0.1, 0.18}, {-0.0035, 0.18}, {-0.0035, 0.01}, {-0.1, 0.01}};
// The same with 0.01 chamfers between the web and the flanges.
const std::vector<std::pair<double, double>> kChamferedProfile = {
    {-0.1, 0},       {0.1, 0},        {0.1, 0.01},     {0.0135, 0.01}, {0.0035, 0.02}, {0.0035, 0.17},
    {0.0135, 0.18},  {0.1, 0.18},     {0.1, 0.19},     {-0.1, 0.19},   {-0.1, 0.18},   {-0.0135, 0.18},
    {-0.0035, 0.17}, {-0.0035, 0.02}, {-0.0135, 0.01}, {-0.1, 0.01}};
const std::vector<std::pair<double, double>> kRectProfile = {{-0.1, 0}, {0.1, 0}, {0.1, 0.19}, {-0.1, 0.19}};

// The top part stays at its defaults. The bottom part uses its own right, 0.004, while the 0.5 of
// the middle part is not in force and 0.006 counts on both sides; taking the wrong one would be
// off by almost half a metre.
CFrameGroToolSettings IBeamSettings() {
  CFrameGroToolSettings s;
  s.parts[CFrameGroToolSettings::kBottomPart] = {0.001, 0.002, 0.003, 0.004, true};
  s.parts[CFrameGroToolSettings::kMiddlePart] = {0.005, 0, 0.006, 0.5, false};  // right follows left
  return s;
}

TEST_F(GrooveTool, ARefreshShowsAutomaticAndNormalWhateverWasStored) {
  CFrameGroToolSettings fresh = RefreshGroovePage(Settings().Config());
  EXPECT_FALSE(fresh.byOversize) << "all zero when absent";
  WriteGrooveToolSettings(Settings().Config(), Sample());
  // The reset of surface and groove type happens in the returned page only: the stored 3 and 2
  // come back as 0 and 0, while the sizes pass through.
  const CFrameGroToolSettings page = RefreshGroovePage(Settings().Config());
  EXPECT_EQ(page.targetSurface, 0);
  EXPECT_EQ(page.grooveType, 0);
  EXPECT_EQ(page.top, 0.001);
  EXPECT_EQ(page.Right(), 0.003);
  EXPECT_EQ(ReadGrooveToolSettings(Settings().Config()).grooveType, 2) << "the stored block keeps them";
}

TEST_F(GrooveTool, ForcedSizesOfZeroKeepTheMalePlanksOwnSize) {
  CFrameGroToolSettings s = Sample();
  s.byOversize = false;
  s.width = 0;
  s.height = 0;
  s.search = false;
  CFrameGrooveParams params;
  CFramePlankBodyOffsets groove, search;
  // With byOversize off, the side oversizes 0.001, 0.002 and 0.003 must not get through, but ends,
  // shifts and depth do. The single ends value of 0.01 goes to both the begin and the end
  // extension.
  GrooveParamsFromTool(s, params, groove, search);
  EXPECT_EQ(params.kind, 2);
  EXPECT_EQ(groove.widthOverride, 0);
  EXPECT_EQ(groove.heightOverride, 0);
  EXPECT_EQ(groove.top + groove.bottom + groove.left + groove.right, 0) << "no side oversizes";
  EXPECT_EQ(groove.beginExtension, 0.01);
  EXPECT_EQ(groove.endExtension, 0.01);
  EXPECT_EQ(groove.verticalShift, 0.06);
  EXPECT_EQ(groove.sideShift, 0.07);
  EXPECT_EQ(params.forcedDepth, 0.08);
  EXPECT_EQ(params.targetSide, 3);
  EXPECT_EQ(params.grooveType, 2);

  s.width = 0.1;
  GrooveParamsFromTool(s, params, groove, search);
  EXPECT_EQ(groove.widthOverride, 0.1);

  // By oversize: "R:" off gives the left oversize on the right.
  s.byOversize = true;
  // s.width is still 0.1 and groove still holds that override from the previous call, so the zero
  // below shows that the call sets the override back and does not merely skip it.
  GrooveParamsFromTool(s, params, groove, search);
  EXPECT_EQ(groove.widthOverride, 0);
  EXPECT_EQ(groove.left, 0.003);
  EXPECT_EQ(groove.right, 0.003);
  EXPECT_EQ(groove.top, 0.001);
  s.separateRight = true;
  GrooveParamsFromTool(s, params, groove, search);
  EXPECT_EQ(groove.right, 0.009);
}

TEST(IBeamSplit, LevelsOfFourLevelChamferedAndRectangularProfiles) {
  // HEA 200: flanges 0.01 thick, height 0.19.
  const std::vector<double> ibeam = {0, 0, 0.01, 0.01, 0.01, 0.01, 0.18, 0.18, 0.18, 0.18, 0.19, 0.19};
  // Equal heights collapse into one level each. Four remain and are returned as they are: bottom,
  // top of the lower flange, underside of the upper flange, top.
  EXPECT_EQ(IBeamSplitLevels(ibeam), (std::vector<double>{0, 0.01, 0.18, 0.19}));
  // Fillets between web and flanges add levels: the two nearest to half height bound the web.
  const std::vector<double> chamfered = {0, 0.01, 0.02, 0.03, 0.16, 0.17, 0.18, 0.19, 0.0002};
  // Half the height is 0.095, and the nearest levels around it are 0.03 and 0.16, so 0.01, 0.02,
  // 0.17 and 0.18 drop out. The 0.0002 at the end gives no level of its own beside 0, and it shows
  // that the input need not be sorted.
  EXPECT_EQ(IBeamSplitLevels(chamfered), (std::vector<double>{0, 0.03, 0.16, 0.19}));
  EXPECT_TRUE(IBeamSplitLevels({0, 0, 0.2, 0.2}).empty()) << "a rectangle stays whole";
  // Three levels leave one inner height, which cannot bound a web from below and above, so the
  // result is empty here too.
  EXPECT_TRUE(IBeamSplitLevels({0, 0.1, 0.2}).empty());
}

TEST_F(GrooveTool, TheCommandGroovesTheTargetByTheOperatorInOneStep) {
  const API_Guid target = Place(0, {0, 0});
  const API_Guid male = Test().Create(SpHost::MakeObject(timber, {1, -1}, M_PI / 2, 0.045, 0.095, 0));
  const std::size_t steps = Host().UndoDepth();
  CFrameGroToolSettings s;  // forced dimensions, the male plank's own size
  // The lambda builds its environment, handlers and list on each call, since it runs once directly
  // and is then handed to Sweep. The environment is declared first and so destroyed last, after
  // the list that points to the planks.
  const auto run = [&](std::string* status, bool silent) {
    CFrameOpEnv env;
    CFramePlankList list;
    IFramePlankHandler* female = GetPlankX(target, true);
    IFramePlankHandler* joist = GetPlankX(male, true);
    if (female == nullptr || joist == nullptr) return APIERR_GENERAL;  // a refused read
    list.Add(*female, kGroEntryTarget);
    list.Add(*joist, kGroEntryOperator);
    return GrooveToolDo(Settings().Services(), s, list, status, silent);
  };
  std::string status;
  ASSERT_EQ(run(&status, false), NoError);
  EXPECT_NE(status.find("Male joints"), std::string::npos) << status;
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  EXPECT_EQ(ReadGrooveToolSettings(Settings().Config()).ToBytes(), s.ToBytes());
  ASSERT_EQ(Host().Undo(), NoError);

  AllowUnansweredPrompts();
  SpTest::SweepOptions options;
  options.undoable = false;
  // At least one run has to fail, or the sweep would have said nothing about the error paths.
  // These runs pass a null status, so the command has to work without one.
  EXPECT_GT(Sweep([&] { return run(nullptr, true); }, options).failures, 0u);
}

TEST_F(GrooveTool, IBeamTargetsSplitIntoFlangesAndWebWithTheirOversizes) {
  struct Band {
    double xMin, xMax, yMin, yMax;
  };
  struct Case {
    const char* name;
    const std::vector<std::pair<double, double>>* profile;
    std::vector<Band> bands;  // from the lowest; none: the target stays whole
  };
  const Case cases[] = {
      {"I profile", &kIProfile, {{-0.1, 0.1, 0, 0.01}, {-0.0035, 0.0035, 0.01, 0.18}, {-0.1, 0.1, 0.18, 0.19}}},
      {"chamfered", &kChamferedProfile, {{-0.1, 0.1, 0, 0.02}, {-0.0035, 0.0035, 0.02, 0.17}, {-0.1, 0.1, 0.17, 0.19}}},
      {"rectangle", &kRectProfile, {}},
  };
  const CFrameGroToolSettings s = IBeamSettings();
  // The bands count from the lowest upwards and the part indexes from the top downwards, so band 0
  // has to look up kBottomPart.
  const int partOf[3] = {CFrameGroToolSettings::kBottomPart, CFrameGroToolSettings::kMiddlePart,
                         CFrameGroToolSettings::kTopPart};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const API_Guid beam = PlaceSection({0, 0}, 0, 0.2, 0.19, 0, *c.profile);
    const API_Guid female = PlaceSection({1, -1}, M_PI / 2, 0.045, 0.4, -0.1);
    CFrameOpEnv env;
    IFramePlankHandler* target = GetPlankX(beam, true);
    IFramePlankHandler* other = GetPlankX(female, true);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(other, nullptr);
    CFramePlankList in, out;
    // The split works on the entry with the operator flag and passes the entry with the target
    // flag on unchanged, so swapping the two flags here would split the wrong plank.
    in.Add(*target, kGroEntryOperator);  // the tool's target
    in.Add(*other, kGroEntryTarget);
    std::vector<IFramePlankHandler*> made;
    SplitIBeamTargets(in, out, s.parts, &made);
    ASSERT_EQ(made.size(), c.bands.size());
    ASSERT_EQ(out.Count(), std::max<std::size_t>(c.bands.size(), 1) + 1);
    EXPECT_EQ(out[out.Count() - 1].plank, other) << "other entries as they are";
    EXPECT_EQ(out[out.Count() - 1].flags, kGroEntryTarget);
    if (c.bands.empty()) {
      EXPECT_EQ(out[0].plank, target);
      continue;
    }
    const CFramePlankFrame f = Frame(*target);
    for (std::size_t b = 0; b < c.bands.size(); ++b) {
      SCOPED_TRACE(b);
      IFramePlankHandler& part = *out[b].plank;
      EXPECT_EQ(&part, made[b]);
      EXPECT_EQ(out[b].flags, kGroEntryOperator);
      EXPECT_TRUE(IsNullGuid(part.Guid())) << "a new handler, never the target's GUID";
      EXPECT_NE(part.flags & kElemFlagNeverSave, 0u);
      EXPECT_EQ(part.DeleteState(), kDeleteNone) << "never on the delete list";
      const CFrameIBeamOversizes& o = s.parts[partOf[b]];
      const Band& band = c.bands[b];
      const CFramePlankFrame p = Frame(part);
      EXPECT_NEAR(p.H, band.yMax - band.yMin + o.top + o.bottom, 1e-6);
      EXPECT_NEAR(p.W, band.xMax - band.xMin + o.left + o.Right(), 1e-6);
      EXPECT_NEAR(p.L, f.L, 1e-6);
      // The start point lies at the middle of the width and at the lower edge. Unequal sides move
      // the middle by half their difference, for the bottom part (0.003 - 0.004) / 2 = -0.0005
      // along Y, and its bottom oversize lowers the start by 0.002.
      const FrameVec at =
          f.S + f.Y * ((band.xMin + band.xMax) / 2 + (o.left - o.Right()) / 2) + f.Z * (band.yMin - o.bottom);
      EXPECT_NEAR(p.S.x, at.x, 1e-6);
      EXPECT_NEAR(p.S.y, at.y, 1e-6);
      EXPECT_NEAR(p.S.z, at.z, 1e-6);
      EXPECT_NEAR(p.X.x, f.X.x, 1e-6);
    }
    EXPECT_EQ(target->DeleteState(), kDeleteNone);
    EXPECT_FALSE(IsNullGuid(target->Guid()));
  }
}

TEST_F(GrooveTool, AHostBeamWithAnIProfileSplitsThroughAnUnsavedTemporaryPlank) {
  SpHost::Attribute a;
  std::strcpy(a.rec.header.name, "HEA");
  const auto item = [](Int32 kind, Int32 first, Int32 count) {
    HostImageItem it{};
    it.kind = kind;
    it.firstPoint = first;
    it.nPoints = count;
    it.pen = 1;
    return it;
  };
  // The line item covers two points far outside the section, and the hatch takes the profile
  // points from index 2 on. A split that counted the line in would get wrong levels and widths.
  a.imageItems = {item(HostImageItemKind::Line, 0, 2), item(HostImageItemKind::Hatch, 2, Int32(kIProfile.size()))};
  a.imagePoints = {{-9, -9}, {9, 9}};
  for (const auto& [x, y] : kIProfile) a.imagePoints.push_back({x, y});
  const Int32 profile = Host().MutableDb().AddAttribute(HostAttrType::Profile, a);
  SpHost::Element e = SpHost::MakeBeam({0, 0}, {2, 0}, 0.2, 0.19, 0.19);
  e.memo().beamSegments[0].seg.sectionKind = 1;
  e.memo().beamSegments[0].seg.profileAttr = profile;
  const API_Guid beam = Test().Create(e);
  const std::size_t beams = Count(HostElemType::Beam);

  CFrameOpEnv env;
  IFramePlankHandler* host = env.GetContainer().GetPlankByGuid(beam, false);
  ASSERT_NE(host, nullptr);
  ASSERT_EQ(host->kindMask, kElemKindHost);
  CFramePlankList in, out;
  in.Add(*host, kGroEntryOperator);
  std::vector<IFramePlankHandler*> made;
  SplitIBeamTargets(in, out, IBeamSettings().parts, &made);
  // made has one entry more than out, because the temporary plank serves the split but is not
  // itself an entry to groove by.
  ASSERT_EQ(made.size(), 4u) << "the temporary plank and three parts";
  ASSERT_EQ(out.Count(), 3u);
  for (IFramePlankHandler* h : made) {
    EXPECT_TRUE(IsNullGuid(h->Guid()));
    EXPECT_NE(h->flags & kElemFlagNeverSave, 0u);
    EXPECT_EQ(h->DeleteState(), kDeleteNone);
  }
  EXPECT_EQ(host->DeleteState(), kDeleteNone);
  // Closing by hand gives a result to check and makes the counts below come after anything the
  // environment might save.
  EXPECT_TRUE(env.Close());
  EXPECT_EQ(Count(HostElemType::Beam), beams);
  EXPECT_EQ(Count(HostElemType::Object), 0u) << "nothing saved";
}

TEST_F(GrooveTool, DoIBeamGroovesByThePartsInOneStepAndKeepsTheTarget) {
  const API_Guid beam = PlaceSection({0, 0}, 0, 0.2, 0.19, 0, kIProfile);
  const API_Guid female = PlaceSection({1, -1}, M_PI / 2, 0.045, 0.4, -0.1);
  const std::size_t objects = Count(HostElemType::Object);
  const std::size_t steps = Host().UndoDepth();
  const CFrameGroToolSettings s = IBeamSettings();
  const auto run = [&](std::string* status, bool silent) {
    CFrameOpEnv env;
    CFramePlankList list;
    IFramePlankHandler* target = GetPlankX(beam, true);
    IFramePlankHandler* other = GetPlankX(female, true);
    if (target == nullptr || other == nullptr) return APIERR_GENERAL;  // a refused read
    list.Add(*target, kGroEntryOperator);
    list.Add(*other, kGroEntryTarget);
    const GSErrCode err = GrooveToolDoIBeam(Settings().Services(), s, list, status, silent);
    // The parts are gone before the environment closes: only the two planks remain.
    for (std::size_t i = 0; i < env.GetContainer().Count(); ++i)
      EXPECT_FALSE(IsNullGuid(env.GetContainer().At(i)->Guid()));
    return err;
  };
  std::string status;
  ASSERT_EQ(run(&status, false), NoError);
  EXPECT_NE(status.find("Male joints"), std::string::npos) << status;
  EXPECT_EQ(Host().UndoDepth(), steps + 1) << "one undo step";
  {
    CFrameOpEnv env;
    // The environment of the run is gone, so the plank is read through a new one. The two flanges
    // and the web should have left one groove each.
    EXPECT_EQ(GetPlankX(female, true)->GetMcList().Count(), 3u) << "a groove per part";
  }
  EXPECT_EQ(Count(HostElemType::Object), objects) << "no part saved, nothing deleted";
  HostElementRecord rec{};
  // An equal object count would also come from deleting the target and saving one part, so the
  // target is looked up by its GUID as well.
  EXPECT_EQ(kl::GetElemByGuid(0, beam, rec), NoError) << "the target survives";
  EXPECT_EQ(ReadGrooveToolSettings(Settings().Config()).ToBytes(), s.ToBytes());
  ASSERT_EQ(Host().Undo(), NoError);

  AllowUnansweredPrompts();
  SpTest::SweepOptions options;
  options.undoable = false;
  EXPECT_GT(Sweep([&] { return run(nullptr, true); }, options).failures, 0u);
  // The same two checks follow the sweep, so a run that failed midway must not have left a part
  // behind or removed the target.
  EXPECT_EQ(Count(HostElemType::Object), objects);
  EXPECT_EQ(kl::GetElemByGuid(0, beam, rec), NoError);
}

}  // namespace
