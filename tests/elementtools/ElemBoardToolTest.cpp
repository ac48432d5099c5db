// The boards page of the element palette driven by the scripted user: "FEBO" and the
// saw move, the refusals of an empty selection and of a polygon cut before Pick,
// Join of touching boards (and a board it cannot take), Explode once per master, the
// lock, and saw cuts with only old ones selected or whose old ones cannot go.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "Boards/SawCut.hpp"
#include "Boards/SawCutCollector.hpp"
#include "BoardFixture.hpp"
#include "ElemPageFixture.hpp"
#include "ElementTools/BoardPageCommands.hpp"
#include "ElementTools/ElemBoardTool.hpp"
#include "ElementTools/Install.hpp"
#include "HostAPI/FunctionTable.hpp"
#include "KlHost/ElemAccess.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using elemtest::ElemPageFixture;
using elemtest::PagePalette;
using T = CFrameElemBoardTool;

CklgeoPoly Rect(double x1, double y1, double x2, double y2) {
  CklgeoPoly p;
  p.SetRect(x1, y1, x2, y2);
  return p;
}

// The palette opens on the first Page() call and not in SetUp, so a test can read settings or make
// boards before the page is built, or run with no palette at all.
struct BoardsPage : ElemPageFixture {
  void SetUp() override {
    ElemPageFixture::SetUp();
    // Runs after the base SetUp because it works on Test(), and before the test body because the
    // boards and the saw line are made from these library parts.
    boardtest::LoadBoardParts(Test(), {SP_BOARDS_LIBRARY_PART, SP_SAWCUT_LIBRARY_PART});
  }
  void TearDown() override {
    // The palette is closed while the base fixture is still up. A test that closes it itself must
    // set the pointer to null, or this line would use the closed palette again.
    if (palette != nullptr) palette->SendCloseRequest();
    ElemPageFixture::TearDown();
  }
  // A bare Page() statement is how the tests open the palette. Later calls return the current
  // page, and once palette is null again the next call builds a new page from the settings.
  T& Page() {
    if (palette == nullptr) palette = Open<T>();
    return palette->Current();
  }
  void Click(short id) { DG::User::Click(Page(), id); }
  // A board standing along x (tilt pi/2) or lying (0); `set` changes it before the save.
  static API_Guid MakeBoard(const CklgeoPoly& outline, double tilt = 1.5707963267948966,
                            const std::function<void(CFrameBoardPanel&)>& set = nullptr) {
    return boardtest::NewBoard(outline, tilt, set);
  }
  static bool Exists(const API_Guid& guid) {
    // Any error from the lookup counts as "does not exist", not just a missing element.
    HostElementRecord rec{};
    return kl::GetElemByGuid(0, guid, rec) == NoError;
  }
  static double XMax(const API_Guid& guid) {
    double x = 0;
    // The board is read inside a command and only the number is carried out. The cast to a
    // reference throws if the element is not a board panel, so a wrong guid does not pass as xMax
    // 0.
    Command([&] {
      auto& b = dynamic_cast<CFrameBoardPanel&>(*GetPlankX(guid, true));
      x = b.Outline().desc.xMax;
    });
    return x;
  }
  PagePalette<T>* palette = nullptr;
};

TEST_F(BoardsPage, SettingsAndTheSawMoveRoundTrip) {
  const std::string cfg = Test().Root() + "SparvikMain.cfg";
  // Read before the page opens, so the first checks see the defaults of settings that hold no FEBO
  // block.
  Settings().ReadCfg(cfg);
  Page();
  EXPECT_TRUE(static_cast<DG::RadioButton&>(*Page().GetItem(T::kCutLine)).IsSelected()) << "no FEBO: cut with line";
  EXPECT_TRUE(static_cast<DG::RadioButton&>(*Page().GetItem(T::kKeepBoth)).IsSelected());
  // Pick is off while cutting by line and comes on with the polygon mode chosen below.
  EXPECT_FALSE(Page().GetItem(T::kPick)->IsEnabled());
  DG::User::Click(Page(), T::kCutPolygon);
  DG::User::Click(Page(), T::kKeepRight);
  DG::User::SetValue(Page(), T::kSawMove, 0.003);
  EXPECT_TRUE(Page().GetItem(T::kPick)->IsEnabled()) << "Pick in polygon mode";
  const kl::CAcadChunk* header = nullptr;
  // The block is looked up while the page is still open, so the clicks must reach the settings at
  // once and not when the palette closes.
  const auto* febo = static_cast<const unsigned char*>(Settings().GetCfgBlock("FEBO", &header, 1));
  ASSERT_NE(febo, nullptr);
  ASSERT_EQ(header->length, 8u) << "the saw move is not in FEBO";
  // The two radio choices show as 1 and 2 in the first two bytes and the other six stay 0. The
  // 0.003 typed above is therefore read through GetElemSawMove instead.
  EXPECT_EQ(std::vector<int>(febo, febo + 8), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(GetElemSawMove(Settings().Block()), 0.003);

  EXPECT_TRUE(Settings().WriteCfgFile());
  palette->SendCloseRequest();
  palette = nullptr;
  // Zeroed in memory after the file is written, so the 0.003 expected below can come only from
  // reading the file again.
  SetElemSawMove(Settings().Block(), 0);
  Settings().ReadCfg(cfg);  // the add-on started again
  EXPECT_DOUBLE_EQ(static_cast<DG::RealEdit&>(*Page().GetItem(T::kSawMove)).GetValue(), 0.003);
  EXPECT_TRUE(static_cast<DG::RadioButton&>(*Page().GetItem(T::kCutPolygon)).IsSelected());
  EXPECT_TRUE(static_cast<DG::RadioButton&>(*Page().GetItem(T::kKeepRight)).IsSelected());
}

// The saw lines a machine script lists ("mc_sawcuts") lie where "Create saw cuts" put
// the cuts: at the saw move the page set in this run, 0 until it sets one.
TEST_F(BoardsPage, TheSawLineListingTakesTheSawMoveThePageSet) {
  // Installing the tools comes first, as BoardSawMove is to answer with the page's value through
  // the hook that the last line of this test clears.
  InstallElementTools(Settings().Services());
  SetElemSawMove(Settings().Block(), 0);
  EXPECT_DOUBLE_EQ(BoardSawMove(), 0.0);
  DG::User::SetValue(Page(), T::kSawMove, 0.003);
  EXPECT_DOUBLE_EQ(BoardSawMove(), 0.003);
  // A negative move must come through with its sign, neither clamped to 0 nor made positive.
  DG::User::SetValue(Page(), T::kSawMove, -0.002);
  EXPECT_DOUBLE_EQ(BoardSawMove(), -0.002);
  // The move and the hook are put back for later tests. The checks above are EXPECTs, so a failed
  // one does not skip these lines.
  SetElemSawMove(Settings().Block(), 0);
  SawCutHooks().sawMove = nullptr;
}

TEST_F(BoardsPage, RefusalsWriteTheirTexts) {
  Page();
  const std::string select = "Please select targets with ArchiCAD selection tool";
  // Nothing is selected in this test, so the three commands stop at the same refusal.
  for (short id : {T::kJoin, T::kExplode, T::kSawCuts}) {
    Click(id);
    EXPECT_EQ(Page().ResultText(), select) << id;
  }
  // The lock has no button of its own: changing the check runs the command, and so it refuses as
  // the buttons do.
  DG::User::Check(Page(), T::kLocked, true);
  EXPECT_EQ(Page().ResultText(), select);
  // There is still no selection here, yet the text asks for the polygon: in polygon mode the
  // missing polygon is reported ahead of the missing selection.
  Click(T::kCutPolygon);
  Click(T::kCut);
  EXPECT_EQ(Page().ResultText(),
            "Please pick the polygon from marquee or any polygon-shaped element before the operation");
  // Pick without a marquee is not a refusal. It reports a count of 0 and leaves the page without a
  // polygon, so Cut would still refuse.
  Click(T::kPick);
  EXPECT_EQ(Page().ResultText(), "Worked on 0 element(s).") << "no marquee";
  EXPECT_FALSE(Page().HasCutPolygon());
}

TEST_F(BoardsPage, JoinAbsorbsTouchingBoardsAndLeavesOneItCannotTake) {
  // a and c touch only through b, listed last: a second pass takes c.
  const API_Guid a = MakeBoard(Rect(0, 0, 1.2, 2.7)), c = MakeBoard(Rect(2.4, 0, 3.6, 2.7)),
                 b = MakeBoard(Rect(1.2, 0, 2.4, 2.7));
  // This board starts at x = 3.6, where c ends, so it touches the row in x. It differs from the
  // others in its tilt of 0.
  const API_Guid lying = MakeBoard(Rect(3.6, 0, 4.8, 2.7), 0.0);
  Page();
  Select({a, c, b, lying});
  DG::User::PressHotKey(*palette, '4', DG::Key::Alt);
  // The count is of boards absorbed, not of boards selected: four are selected, b and c go into a,
  // and a grows from 1.2 to 3.6.
  EXPECT_EQ(Page().ResultText(), "Worked on 2 element(s).") << LogText();
  EXPECT_NEAR(XMax(a), 3.6, 1e-9);
  EXPECT_FALSE(Exists(b));
  EXPECT_FALSE(Exists(c));
  EXPECT_TRUE(Exists(lying)) << "a board JoinBoardMachinings refuses stays";
}

// The page's commands need no page: with no palette open, the lock and Join run on
// the selection and answer the texts the page would show; with nothing selected
// Join refuses and leaves the model alone.
TEST_F(BoardsPage, TheCommandsRunWithoutThePage) {
  const API_Guid a = MakeBoard(Rect(0, 0, 1.2, 2.7)), b = MakeBoard(Rect(1.2, 0, 2.4, 2.7));
  ASSERT_EQ(palette, nullptr);
  std::string text = "as before";
  // Taken before the refused Join: an equal depth afterwards shows that the refusal left no undo
  // step behind.
  const std::size_t undo = Host().UndoDepth();
  EXPECT_EQ(boardcmd::JoinBoards(Settings().Services(), text), 0);
  EXPECT_EQ(text, "Please select targets with ArchiCAD selection tool");
  EXPECT_EQ(Host().UndoDepth(), undo);
  Select({a, b});
  // The return value is the same number the text reports. The second call takes the lock off
  // again, so Join meets both boards unlocked.
  EXPECT_EQ(boardcmd::ApplyBoardSetting(Settings().Services(), 0, true, 0, text), 2);
  EXPECT_EQ(text, "Worked on 2 element(s).");
  EXPECT_EQ(boardcmd::ApplyBoardSetting(Settings().Services(), 0, false, 0, text), 2);
  // Two boards give 1, since the board that stays is not counted.
  EXPECT_EQ(boardcmd::JoinBoards(Settings().Services(), text), 1) << LogText();
  EXPECT_EQ(text, "Worked on 1 element(s).");
  EXPECT_FALSE(Exists(b));
  EXPECT_EQ(palette, nullptr);
}

TEST_F(BoardsPage, JoinIsAllOrNothing) {
  const API_Guid a = MakeBoard(Rect(0, 0, 1.2, 2.7)), b = MakeBoard(Rect(1.2, 0, 2.4, 2.7)),
                 c = MakeBoard(Rect(2.4, 0, 3.6, 2.7));
  Page();
  Select({a, b, c});
  SpTest::SweepOptions options;
  options.undoable = false;  // Join makes its own undo step
  // The condition tells a complete run from a failed one: three boards in a row join into one, so
  // a full Join returns 2.
  const SpTest::SweepReport r = SpTest::Sweep(Test(), [&] { return Page().JoinBoards() == 2; }, options);
  // A sweep that met no failure would prove nothing about all or nothing, so at least one is
  // required.
  EXPECT_GT(r.failures, 0u);
}

TEST_F(BoardsPage, ExplodeConvertsABoardAndItsProjectionOnce) {
  // A profiled board: one panel 0.1 wide repeating across it.
  const char* paneling = R"(<paneling thickness="0.02" height="0.1" rot="90" id="TG"><panel id="B1"
    thickness="0.02" height="0.1" x1="0" x2="0.1" y1="0" y2="0.02"><profile><point xym="0 0 15"/>
    <point xym="0.1 0 15"/><point xym="0.1 0.02 15"/><point xym="0 0.02 15"/><point xym="0 0 -1"/></profile></panel></paneling>)";
  // The board is 0.3 wide, room for three of the 0.1 panels, so a count of panels could not be
  // mistaken for the expected 1.
  const API_Guid master = MakeBoard(Rect(0, 0, 0.3, 2.7), 1.5707963267948966,
                                    [&](CFrameBoardPanel& board) { board.SetFromXml(XMLItem::Parse(paneling)); });
  // Made after the master because its relation stores the master's guid, which is what ties the
  // two together for Explode.
  const API_Guid copy = MakeBoard(Rect(0, 0, 0.3, 2.7), 1.5707963267948966, [&](CFrameBoardPanel& board) {
    board.GetRelations().Add(2000, master);
    board.GetParams().SetNum("iProjCode", 10);
  });
  Page();
  Select({master, copy});
  Click(T::kExplode);
  // Both boards are selected but the pair counts once: the copy leads back to a master that is
  // converted already.
  EXPECT_EQ(Page().ResultText(), "Worked on 1 element(s).") << LogText();
}

TEST_F(BoardsPage, LockedInTheElementWritesAtOnce) {
  const API_Guid a = MakeBoard(Rect(0, 0, 1.2, 2.7));
  Page();
  Select({a});
  DG::User::Check(Page(), T::kLocked, true);
  EXPECT_EQ(Page().ResultText(), "Worked on 1 element(s).");
  double locked = 0;
  // The value is read from the element and not from the page. It starts at 0, so the test passes
  // only if the lock was really stored as 1.
  Command([&] { GetPlankX(a, true)->GetParams().GetNum("iElemLocked", locked); });
  EXPECT_EQ(locked, 1);
}

TEST_F(BoardsPage, SawCutsNeedALayerAndFailWholeWhenTheOldOnesCannotGo) {
  const std::vector<API_Guid> wall = MakeElement("W3");
  API_Guid old{};
  ASSERT_EQ(Command([&] {
              HostElementRecord source{}, made{};
              kl::GetElemByGuidX(0, wall[0], source);
              CreateSawLine(GetOpEnvX().Context(), "S1", source, 0, 0, 1, 0, 0, 0.3, XMLItem(), made);
              // The guid is copied out because the record lives only inside the command.
              old = made.header.guid;
            }),
            NoError)
      << LogText();
  Page();
  // With nothing but an old saw cut selected there is no layer to cut, and the refusal must come
  // before any deletion.
  Select({old});
  Click(T::kSawCuts);
  EXPECT_EQ(Page().ResultText(), "Please select targets with ArchiCAD selection tool");
  EXPECT_TRUE(Exists(old)) << "nothing deleted";

  Select({old, wall[0]});
  Host().FailFunction(HostAPI::Slot::HostElementDelete, APIERR_GENERAL);
  // The answer is queued before the click because the box opens and is answered while the click is
  // still running.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  const std::size_t shown = SpSystem::MessageBoxLog().size();
  Click(T::kSawCuts);
  Host().ClearFaults();
  // Compared with the count taken before the click, so boxes logged earlier do not matter.
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), shown + 1) << "the failure is shown";
  EXPECT_NE(SpSystem::MessageBoxLog().back().text.find("Failed to remove old saw cuts"), std::string::npos);
  EXPECT_TRUE(Exists(old));
  // The failed run leaves the result line empty, so the refusal text of the first click does not
  // remain as if it were the answer.
  EXPECT_EQ(Page().ResultText(), "");

  // The selection is unchanged and the fault is cleared, so this is the same command with deletion
  // working. The 0 counts cuts made; the removed old one is not in it.
  Click(T::kSawCuts);
  EXPECT_EQ(Page().ResultText(), "Worked on 0 element(s).") << "a layer without boards makes no cuts";
  EXPECT_FALSE(Exists(old)) << "the old cuts go with the command";
}

}  // namespace
