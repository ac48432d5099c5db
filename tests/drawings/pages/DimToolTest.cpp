// The plank palette's dimensioning tool (slot 9 in its other form) against the stand-in
// host: the boxes kept in "TBDT", the presets, and the dimension the command makes
// from the line the user clicks and the selected planks and trusses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "Core/ConfigStore.hpp"
#include "Core/PaletteSet.hpp"
#include "DG/User.hpp"
#include "DrawingPages/DimTool.hpp"
#include "DrawingPages/Install.hpp"
#include "DrawingPages/ProjTool.hpp"
#include "EnvTestSupport.hpp"
#include "KlHost/ElemNotify.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamHandler.hpp"
#include "ListingsFixture.hpp"
#include "Palettes/ToolPalette.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpTest/FaultSweep.hpp"
#include "Trusses/Truss.hpp"

namespace {

using listtest::ListingsFixture;
using I = CFrameDimTool;

// The listing fixture's materials with three presets: one sets every box, one only
// the middle, one (without "setmid") the ends; a nameless node is no preset.
constexpr const char* kBlocksWithPresets = R"(<sparvik><materials>
<material id="C24-45x195" name="C24 45x195" shape="rect" thickness="0.045" height="0.195" maxlen="6"/>
</materials><settings><misc><manufacturer name="sparvik"/></misc>
<dimpresets>
  <preset name="All" setmin="1" setmid="1" setmax="1"/>
  <preset name="Centres" setmin="0" setmid="0" setmax="0"/>
  <preset setmin="1"/>
  <preset name="Ends" setmin="1" setmax="1"><dimlinesettings><elemparam name="fontsize">3.5</elemparam></dimlinesettings>
    <text content="c/c"/></preset>
</dimpresets></settings></sparvik>)";

struct DimToolPage : ListingsFixture {
  CFrameToolPalette* palette = nullptr;
  CFrameDimTool* page = nullptr;

  void SetUp() override {
    ListingsFixture::SetUp();
    ASSERT_EQ(LogsNotify().Install(), NoError);
    UsePresets(kBlocksWithPresets);
    InstallPaletteSet(Settings().Services());
    InstallDrawingPages(Services());
    SpSystem::ClearMessageBoxes();
  }
  void TearDown() override {
    PaletteBusyCounter() = 0;
    if (GetPlankPalette() != nullptr) ToggleToolPalette(kPalPlank, 1);
    SetPlankDrawingPageFactory(nullptr);
    ListingsFixture::TearDown();
  }
  static void UsePresets(const char* blocks) {
    std::ofstream(GetUserSettingsPath(Settings().Block(), kBlocksFileName)) << blocks;
    Blocks().Load(true);
  }
  void Open() {
    Settings().Block().SetInt(Frs1::kDimPageMode, 1);
    if (GetPlankPalette() == nullptr) {
      ASSERT_TRUE(ToggleToolPalette(kPalPlank, 1));
    }
    palette = GetPlankPalette();
    ASSERT_NE(palette, nullptr);
    palette->SelectPage(9);
    page = dynamic_cast<CFrameDimTool*>(palette->CurrentPage());
    ASSERT_NE(page, nullptr);
  }
  static DG::ItemRef At(short id) { return DG::ItemRef::OnPage(12, 1, id); }
  std::vector<std::string> Presets() {
    auto& popup = dynamic_cast<DG::PopUp&>(*page->GetItem(I::kPreset));
    std::vector<std::string> out;
    for (short i = 1; i <= popup.GetItemCount(); ++i) out.push_back(popup.GetItemText(i));
    return out;
  }
  std::string Tbdt() {
    const kl::CAcadChunk* header = nullptr;
    const auto* block = static_cast<const unsigned char*>(Services().Config().GetBlock("TBDT", &header, 1));
    if (block == nullptr || header == nullptr) return "none";
    std::string s;
    for (UInt32 i = 0; i < header->length; ++i) s += char('0' + block[i]);
    return s;
  }
  void Boxes(bool min, bool middle, bool max) {
    DG::User::Check(*palette, At(I::kMin), min);
    DG::User::Check(*palette, At(I::kMiddle), middle);
    DG::User::Check(*palette, At(I::kMax), max);
  }
  // The user's line: begin, then end.
  static void Line(double x0, double y0, double x1, double y1) {
    SpSystem::QueueClick(x0, y0);
    SpSystem::QueueClick(x1, y1);
  }
  std::vector<const SpHost::Element*> Dimensions() {
    std::vector<const SpHost::Element*> out;
    for (const SpHost::Element& e : Host().Db().Elements())
      if (e.rec.header().typeID == HostElemType::Dimension && !e.deleted) out.push_back(&e);
    return out;
  }
  // The positions along x of a dimension's points, in order.
  static std::vector<double> Xs(const SpHost::Element& dim) {
    std::vector<double> xs;
    for (const HostDimPoint& p : dim.memo().drafting().dimPoints) xs.push_back(p.loc.x);
    std::sort(xs.begin(), xs.end());
    return xs;
  }
};

// Every change of a box, the preset popup and the command write "TBDT"; a page opened
// again shows what it holds, and a block shorter than 8 bytes is not read. The mode
// popups of the two pages switch the slot between them.
TEST_F(DimToolPage, BoxesAreKeptInTheirBlock) {
  Open();
  EXPECT_EQ(Tbdt(), "none");
  DG::User::Check(*palette, At(I::kMax), true);
  EXPECT_EQ(Tbdt(), "00100000");
  DG::User::SelectItem(*palette, At(I::kPreset), 2);  // "Centres"
  EXPECT_EQ(Tbdt(), "00000000");
  DG::User::SelectItem(*palette, At(I::kPreset), 1);  // "All"
  EXPECT_EQ(Tbdt(), "11100000");
  Services().Config().SetBlock("TBDT", 8, 1, "\0\1\0\0\0\0\0\0", 1);
  Host().UserSelect({});
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  DG::User::Click(*palette, At(I::kCreate));  // nothing selected: the block is written first
  EXPECT_EQ(Tbdt(), "11100000");
  palette->SelectPage(9);
  page = dynamic_cast<CFrameDimTool*>(palette->CurrentPage());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->Boxes().min && page->Boxes().middle && page->Boxes().max);

  Services().Config().SetBlock("TBDT", 3, 1, "\1\1\1", 1);
  palette->SelectPage(9);
  page = dynamic_cast<CFrameDimTool*>(palette->CurrentPage());
  EXPECT_FALSE(page->Boxes().Any()) << "a short block is not read";

  // The page-mode popup's first entry: the dimension drawings at the next idle.
  DG::User::SelectItem(*palette, At(I::kMode), 1);
  EXPECT_NE(dynamic_cast<CFrameDimTool*>(palette->CurrentPage()), nullptr) << "not while the page runs";
  DG::User::Idle(*palette);
  EXPECT_NE(dynamic_cast<CFrameProjTool*>(palette->CurrentPage()), nullptr);
  // And back: that page's popup (its item 8), second entry.
  DG::User::SelectItem(*palette, At(CFrameProjTool::kMode), 2);
  DG::User::Idle(*palette);
  EXPECT_NE(dynamic_cast<CFrameDimTool*>(palette->CurrentPage()), nullptr);
}

// The presets are the named nodes in document order; "1" checks, any other value
// clears, and an attribute that is absent leaves its box alone. Without named
// presets the popup shows "Empty", which changes nothing.
TEST_F(DimToolPage, PresetsSetTheBoxesTheyName) {
  Open();
  EXPECT_EQ(Presets(), (std::vector<std::string>{"All", "Centres", "Ends"}));
  const struct {
    const char* name;
    bool before[3];
    Int32 entry;
    bool after[3];
  } cases[] = {
      {"all on", {false, false, false}, 1, {true, true, true}},
      {"setmid 0 clears", {true, true, true}, 2, {false, false, false}},
      {"setmid absent keeps it on", {false, true, false}, 3, {true, true, true}},
      {"setmid absent keeps it off", {false, false, false}, 3, {true, false, true}},
  };
  for (const auto& c : cases) {
    // The popup hears a change only: another entry first.
    DG::User::SelectItem(*palette, At(I::kPreset), c.entry == 1 ? 2 : 1);
    Boxes(c.before[0], c.before[1], c.before[2]);
    DG::User::SelectItem(*palette, At(I::kPreset), c.entry);
    const CFrameDimToolBoxes b = page->Boxes();
    EXPECT_EQ((std::vector<bool>{b.min, b.middle, b.max}),
              (std::vector<bool>{c.after[0], c.after[1], c.after[2]}))
        << c.name;
  }
  HostElementRecord defaults{};
  defaults.header.typeID = HostElemType::Dimension;
  ASSERT_EQ(HostElementGetDefaults(&defaults, nullptr), NoError);
  EXPECT_DOUBLE_EQ(defaults.dimension.textSize, 3.5) << "the preset's settings go into the tool's defaults";

  UsePresets(R"(<sparvik><settings><dimpresets><preset setmin="0"/></dimpresets></settings></sparvik>)");
  palette->SelectPage(9);
  page = dynamic_cast<CFrameDimTool*>(palette->CurrentPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Presets(), std::vector<std::string>{"Empty"});
  EXPECT_TRUE(page->ChosenPreset().IsEmpty()) << "the entry is no preset";
}

// Two joists crossed by the line: Min and Max give four points (the corners of each
// section at the end nearer the line), the middle alone two; with every box off the
// line is still asked for and nothing is made.
TEST_F(DimToolPage, PointsOfTheSelectedPlanks) {
  const std::vector<API_Guid> joists = MakePlanks({{"J-1", "C24-45x195", {0, 0, 0}, {0, 3, 0}},
                                                   {"J-2", "C24-45x195", {0.6, 0, 0}, {0.6, 3, 0}}});
  Open();
  const struct {
    const char* name;
    bool boxes[3];
    std::vector<double> xs;
    const char* status;
  } cases[] = {
      // The stand-in's plank part has its hotspots on the axis: the corners stay free.
      {"min and max", {true, false, true}, {-0.0225, 0.0225, 0.5775, 0.6225}, "Worked on 4 element(s).  4 STATIC DIMS."},
      {"middle", {false, true, false}, {0, 0.6}, "Worked on 2 element(s)."},
      {"none", {false, false, false}, {}, "Worked on 0 element(s)."},
  };
  for (const auto& c : cases) {
    for (const SpHost::Element* d : Dimensions()) Host().UserDelete({d->rec.header().guid});
    Host().UserSelect({joists[0], joists[1]});
    Boxes(c.boxes[0], c.boxes[1], c.boxes[2]);
    const std::size_t asked = SpSystem::InputLog().size();
    Line(-1, 1, 2, 1);
    DG::User::Click(*palette, At(I::kCreate));
    EXPECT_EQ(SpSystem::InputLog().size(), asked + 2) << c.name << ": the line is asked for";
    const std::vector<const SpHost::Element*> dims = Dimensions();
    if (c.xs.empty()) {
      EXPECT_TRUE(dims.empty()) << c.name;
      EXPECT_EQ(page->StatusText(), c.status) << c.name;
      continue;
    }
    ASSERT_EQ(dims.size(), 1u) << c.name;
    const std::vector<double> xs = Xs(*dims[0]);
    ASSERT_EQ(xs.size(), c.xs.size()) << c.name;
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], 1e-9) << c.name;
    EXPECT_EQ(page->StatusText(), c.status) << c.name;
  }
}

// The dimension and its title are made whole or not at all, whatever the host refuses.
TEST_F(DimToolPage, TheDimensionAndItsTitleAreAllOrNothing) {
  const std::vector<API_Guid> joists = MakePlanks({{"J-1", "C24-45x195", {0, 0, 0}, {0, 3, 0}},
                                                   {"J-2", "C24-45x195", {0.6, 0, 0}, {0.6, 3, 0}}});
  const XMLItem ends = DimToolPresets(Blocks().Root())[2];  // its settings and its title "c/c"
  CFrameDimToolBoxes boxes;
  boxes.min = boxes.max = true;
  AllowUnansweredPrompts();  // each refusal is alerted
  const SpTest::SweepReport report = coretest::SweepEnvCommand(Test(), [&](CFrameOpEnv& env) {
    Int32 free = 0;
    if (CreateDimToolDimension(env.Context(), {-1, 1}, {2, 1}, joists, boxes, ends, free) != 4)
      throw std::runtime_error("not the four points");
  });
  EXPECT_GT(report.failures, 0u);
}

// Nothing selected: the alert and no input; a cancelled line: 0 points and nothing
// made; another palette command running: the button does nothing at all.
TEST_F(DimToolPage, RefusedWithoutTargetsCancelledOrBusy) {
  const API_Guid joist = MakePlank("J-1", "C24-45x195", 0, 3);
  Open();
  Boxes(true, false, true);
  Host().UserSelect({});
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  DG::User::Click(*palette, At(I::kCreate));
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Please select targets with ArchiCAD selection tool");
  EXPECT_TRUE(SpSystem::InputLog().empty());

  Host().UserSelect({joist});
  SpSystem::QueueClick(0, 1);
  SpSystem::QueueInputCancel();
  DG::User::Click(*palette, At(I::kCreate));
  EXPECT_EQ(page->StatusText(), "Worked on 0 element(s).");
  EXPECT_TRUE(Dimensions().empty());

  PaletteBusyCounter() = 1;
  const std::size_t asked = SpSystem::InputLog().size();
  DG::User::Click(*palette, At(I::kCreate));
  EXPECT_EQ(SpSystem::InputLog().size(), asked);
  EXPECT_EQ(page->StatusText(), "");
  PaletteBusyCounter() = 0;
}

// A truss is measured by its outline's corners; the points that find no hotspot of
// it to follow are counted as static (none when the dimension is static itself), and
// the preset's title goes with the line.
TEST_F(DimToolPage, TrussByItsCornersStaticPointsCounted) {
  Test().LoadLibrary(std::string(SPARVIK_SOURCE_DIR) + "/data/library/Truss.xml");
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  const Int32 part = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kTrussPartGuid));
  ASSERT_GT(part, 0);
  // A truss along x from (2, 0), 4 long, 0.045 thick.
  const API_Guid truss = Test().Create(SpHost::MakeObject(part, API_Coord{2, 0}, 0, 1.0, 0.045));
  ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
              kl::CParamHandler params;
              ASSERT_TRUE(params.OpenElem(HostElemType::Object, truss, true, false));
              params.SetGrowArrays(true);
              kl::CParamArrayRef array;
              ASSERT_TRUE(params.GetArrayParam("iPolyOther", array));
              const std::vector<double> outline{0, 0, 0, 4, 0, 0, 2, 1.5, 0, 0, 0, -1};
              ASSERT_TRUE(array.Resize(Int32(outline.size())));
              for (std::size_t i = 0; i < outline.size(); ++i) array.SetNum(Int32(i), 0, outline[i]);
              ASSERT_TRUE(params.Close());
            }),
            NoError);
  Open();
  DG::User::SelectItem(*palette, At(I::kPreset), 3);  // "Ends", titled "c/c"
  Host().UserSelect({truss});
  Line(0, -1, 8, -1);
  DG::User::Click(*palette, At(I::kCreate));
  const std::vector<const SpHost::Element*> dims = Dimensions();
  ASSERT_EQ(dims.size(), 1u) << page->StatusText();
  const std::vector<double> xs = Xs(*dims[0]);
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_NEAR(xs[0], 2, 1e-9);
  EXPECT_NEAR(xs[1], 6, 1e-9);
  EXPECT_EQ(page->StatusText(), "Worked on 2 element(s).  1 STATIC DIMS.");
  bool titled = false;
  for (const SpHost::Element& e : Host().Db().Elements())
    titled = titled || (e.rec.header().typeID == HostElemType::Text && e.memo().drafting().textContent == "c/c");
  EXPECT_TRUE(titled);

  // A static dimension follows no element: no point is counted as left free.
  HostElementRecord defaults{};
  defaults.header.typeID = HostElemType::Dimension;
  ASSERT_EQ(HostElementGetDefaults(&defaults, nullptr), NoError);
  defaults.dimension.staticDim = 1;
  ASSERT_EQ(HostElementChangeDefaults(&defaults, nullptr, nullptr), NoError);
  Line(0, -1, 8, -1);
  DG::User::Click(*palette, At(I::kCreate));
  EXPECT_EQ(page->StatusText(), "Worked on 2 element(s).");
}

}  // namespace
