// The foundation palette's "Dims" page, used as the user uses it: with elements
// selected only they are tied to the plinths, and a column no plinth face can tie is
// told with its message and selected again once the step stands; without plinths
// the page says so and makes nothing; a failing run shows its error and leaves nothing.
#include <cstring>
#include <fstream>

#include "FoundationDrawings/AutoDims.hpp"
#include "FoundationDrawings/DetMarker.hpp"
#include "FoundationPages/PermitAutoDimTool.hpp"
#include "PermitPageFixture.hpp"
#include "SpSystem/MessageBox.hpp"

namespace {

struct AutoDimPage : permittest::PermitPageFixture<CPermitAutoDimTool> {
  void SetUp() override {
    PermitPageFixture::SetUp();
    OpenPage(permittest::PlinthSettings(), CPermitToolPalette::kAutoDim);
  }
  // A detail marker of the type (4 a column, 5 a box from its corner), 0.2 square.
  API_Guid Marker(int type, API_Coord at) {
    MarkerSpec m;
    m.type = type;
    m.at = at;
    m.size = std::make_pair(0.2, 0.2);
    return PermitPageFixture::Marker(m);
  }
  // Clicks "Create", answering the message box when one is expected; the message
  // shown, empty when none.
  std::string Create(bool message = true) {
    const std::size_t shown = SpSystem::MessageBoxLog().size();
    if (message) SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
    DG::User::Click(*palette, DG::ItemRef::OnPage(palette->Tab().GetId(), 1, CPermitAutoDimTool::kCreate));
    return SpSystem::MessageBoxLog().size() > shown ? SpSystem::MessageBoxLog().back().text : std::string();
  }
};

// A plinth at 45 degrees has no face square to either frame line: a selected column
// is tied in neither direction and comes back selected with the message, while a
// selected box is tied by its own corners; what was made stays, in one step.
TEST_F(AutoDimPage, AColumnNoPlinthCanTieIsSelectedAgainWithTheMessage) {
  Wall({0, 0}, {4, 4}, 0.2);
  const API_Guid column = Marker(4, {6, 0});
  const API_Guid box = Marker(5, {8, 0});
  Host().UserSelect({column, box});
  const std::size_t steps = Host().UndoDepth();
  EXPECT_EQ(Create(), FoundationSettings().GetStr(PermitText::kUnhandled));
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  EXPECT_EQ(Live(HostElemType::Dimension).size(), 2u) << "the box along x and along y; no outside chains";
  ASSERT_EQ(Host().Db().selection.size(), 1u);
  EXPECT_EQ(GS::Guid(Host().Db().selection[0]), GS::Guid(column));

  // The same column inside a ring is tied both ways: no message, the selection kept.
  const API_Coord c[] = {{4, -3}, {4, 3}, {10, 3}, {10, -3}};
  for (int i = 0; i < 4; ++i) Wall(c[i], c[(i + 1) % 4], 0.2);
  Host().UserSelect({column});
  EXPECT_EQ(Create(false), "") << LogText();
  EXPECT_EQ(Live(HostElemType::Dimension).size(), 4u);
  ASSERT_EQ(Host().Db().selection.size(), 1u);
}

TEST_F(AutoDimPage, WithoutPlinthsThePageSaysSoAndMakesNothing) {
  Wall({0, 0}, {4, 0}, 0.3);
  Marker(4, {2, 2});
  EXPECT_EQ(Create(), FoundationSettings().GetStr(PermitText::kNoFoundation));
  EXPECT_TRUE(Live(HostElemType::Dimension).empty());
  EXPECT_TRUE(Host().Db().selection.empty());
}

// A run that fails fails whole: the exception is shown, the element it names is
// selected, and nothing of the run stays.
TEST_F(AutoDimPage, AFailingRunShowsItsErrorSelectsItsElementAndLeavesNothing) {
  std::string text = permittest::PlinthSettings();
  text.replace(text.find("<dimobjs/>"), std::strlen("<dimobjs/>"),
               R"(<dimobjs><item><findgroup><findsingle><elemtype>6</elemtype></findsingle></findgroup>
               <script>function OnGetObjBox(g) error("no box") end</script></item></dimobjs>)");
  std::ofstream(Path("failing.xml")) << text;
  ASSERT_TRUE(FoundationSettings().LoadSettingsFile(Path("failing.xml"), false));
  Ring();
  const Int32 part = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Well", GS::Guid::Generate(), 1, 1,
                                                           {SpHost::NumberParam("A", HostParType::Length, 1)}));
  const API_Guid well = Test().Create(SpHost::MakeObject(part, {2, 2}, 0, 1, 1));
  const std::size_t steps = Host().UndoDepth();
  const std::string shown = Create();
  EXPECT_EQ(shown.rfind("Sparvik exception kl::CAcadException: ", 0), 0u) << shown;
  EXPECT_NE(shown.find("Running settings script failed:"), std::string::npos) << shown;
  EXPECT_TRUE(Live(HostElemType::Dimension).empty());
  EXPECT_TRUE(Live(HostElemType::Text).empty());
  EXPECT_EQ(Host().UndoDepth(), steps);
  ASSERT_EQ(Host().Db().selection.size(), 1u);
  EXPECT_EQ(GS::Guid(Host().Db().selection[0]), GS::Guid(well));
}

}  // namespace
