// Logs and log columns: which objects open as them, their ends, halving and frames,
// end moves and comparisons; the log's own machining table read and written, and
// the joints a log-house manufacturer's grooves become.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankKinds.hpp"
#include "Plank/PlankLog.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamArray.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"
#include "TimberFixture.hpp"

namespace {

using coretest::TimberFixture;

// Helpers of the log tests: they open an object through the same factory the tool uses, then read
// and write its array parameters directly, so a test can set a raw table row and compare it with
// what the handler makes of it.
struct LogFixture : TimberFixture {
  template <class H>
  std::unique_ptr<H> Open(Int32 part, Int16 story = 0) {
    const HostElementRecord rec = Record(Test().Create(SpHost::MakeObject(part, {1, 2}, 0, 4.0, 0.2, story)));
    std::unique_ptr<CFrameElemBase> h = CreateElemHandler(rec, kElemKindLog);
    EXPECT_NE(dynamic_cast<H*>(h.get()), nullptr);
    return std::unique_ptr<H>(dynamic_cast<H*>(h.release()));
  }
  std::unique_ptr<CFramePlankHandlerLog> OpenLog() { return Open<CFramePlankHandlerLog>(LogPart()); }
  Int32 LogPart() {
    const Int32 part = Test().LogPart();
    // The GUID map is rebuilt after the part is added and before an object of it is opened. Tests
    // that add their part themselves repeat this step.
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    return part;
  }
  Int32 ColumnPart() {
    const Int32 part = Test().LogColumnPart();
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    return part;
  }
  // Makes the table exactly as long as the rows given. Short rows are filled with 0, so {} becomes
  // an all-zero row, and values beyond the table's columns are dropped. A failed ASSERT leaves
  // this helper only, not the calling test.
  static void SetRows(CFrameElemBase& h, const char* name, const std::vector<std::vector<double>>& rows) {
    kl::CParamArrayRef a;
    ASSERT_TRUE(h.GetParams().GetArrayParam(name, a));
    ASSERT_TRUE(a.Resize(Int32(rows.size())));
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (Int32 c = 0; c < a.Columns(); ++c)
        a.SetNum(Int32(r), c, std::size_t(c) < rows[r].size() ? rows[r][std::size_t(c)] : 0.0);
  }
  // Row r here is the text belonging to row r of the number table, so both helpers need the same
  // row count. The string offsets are built after the resize and before the first text is set.
  static void SetTexts(CFrameElemBase& h, const char* name, const std::vector<std::u16string>& rows) {
    kl::CParamArrayRef a;
    ASSERT_TRUE(h.GetParams().GetArrayParam(name, a));
    ASSERT_TRUE(a.Resize(Int32(rows.size())));
    a.BuildStrOffsets();
    for (std::size_t r = 0; r < rows.size(); ++r)
      ASSERT_TRUE(a.SetStrW(Int32(r), 0, reinterpret_cast<const GS::UniChar*>(rows[r].c_str())));
  }
  static std::vector<std::vector<double>> Rows(CFrameElemBase& h, const char* name) {
    kl::CParamArrayRef a;
    EXPECT_TRUE(h.GetParams().GetArrayParam(name, a));
    // One inner vector per table row, as wide as the table itself, so a comparison with a whole
    // expected row also checks the column count.
    std::vector<std::vector<double>> out(std::size_t(a.Rows()));
    for (Int32 r = 0; r < a.Rows(); ++r)
      for (Int32 c = 0; c < a.Columns(); ++c) out[std::size_t(r)].push_back(a.GetNum(r, c));
    return out;
  }
  static std::u16string TextAt(CFrameElemBase& h, const char* name, Int32 row) {
    kl::CParamArrayRef a;
    EXPECT_TRUE(h.GetParams().GetArrayParam(name, a));
    a.BuildStrOffsets();
    return reinterpret_cast<const char16_t*>(a.GetStrW(row, 0));
  }
  static std::string Str(CFrameElemBase& h, const char* name) {
    char text[256] = "";
    h.GetParams().GetStr(name, text, sizeof text);
    return text;
  }
  static double Num(CFrameElemBase& h, const char* name) { return h.GetParams().GetNumX(name); }
  static void LoadKevra() {
    std::ifstream in(SpTest::TestHost::TestDataPath("KevraBlocks.xml"));
    std::stringstream text;
    text << in.rdbuf();
    LoadBlocks(text.str());
  }
  // A straight groove across face 2 or 4 at par1 (E included), 0.1 wide.
  static std::unique_ptr<CFrameMcBase> Groove(double at, double depth, int face) {
    std::unique_ptr<CFrameMcBase> g = CFrameMcBase::CreateByType(McCode::Groove);
    // par1 and par3 hold the same position, which makes the groove run straight across, while par2
    // and par4 go from 0 to 0.1. The depth is in par5 and the face in par8.
    const double values[] = {301, at, 0, at, 0.1, depth, 0.1, 0, double(face), 0};
    for (int k = 0; k < 10; ++k) g->par[k] = values[k];
    return g;
  }
};

TEST_F(LogFixture, KindBitTwoOpensLogsAndLogColumns) {
  const std::vector<std::unique_ptr<IFrameType>>& types = Settings().GetTypes();
  ASSERT_EQ(types.size(), 3u);
  EXPECT_NE(dynamic_cast<CFrameTypeLog*>(types[1].get()), nullptr) << "plank, log, log column";
  EXPECT_NE(dynamic_cast<CFrameTypeLogCol*>(types[2].get()), nullptr);
  EXPECT_EQ(GS::Guid(types[1]->GetLibPartGuid().first), GS::Guid::Parse(kLogGuid));
  // Logs and log columns share one kind bit, so the mask alone cannot tell them apart. The handler
  // class follows from the library part, as Open shows with its cast.
  EXPECT_EQ(types[1]->GetLibPartGuid().second, kElemKindLog);
  EXPECT_EQ(types[2]->GetLibPartGuid().second, kElemKindLog);

  const HostElementRecord log = Record(Test().Create(SpHost::MakeObject(LogPart(), {0, 0}, 0, 4.0, 0.2)));
  EXPECT_EQ(CreateElemHandler(log, kElemKindPlank), nullptr) << "the plank bit alone opens no log";
  // The plank entry point accepts logs as well: it returns the log handler, whose kindMask still
  // names the log kind and not the plank kind.
  std::unique_ptr<IFramePlankHandler> plank = CreatePlankHandler(log, true);
  ASSERT_NE(dynamic_cast<CFramePlankHandlerLog*>(plank.get()), nullptr);
  EXPECT_EQ(plank->kindMask, kElemKindLog);
  std::unique_ptr<CFramePlankHandlerLogCol> column = Open<CFramePlankHandlerLogCol>(ColumnPart());
  ASSERT_NE(column, nullptr);
  double priority = 0, cnc = 0;
  EXPECT_TRUE(column->GetProp(kPropPriority, priority));
  EXPECT_TRUE(column->GetProp(kPropCnc, cnc));
  EXPECT_EQ(priority, 10);
  EXPECT_EQ(cnc, 1);
}

TEST_F(LogFixture, WindowTongueAndClearEndType) {
  std::unique_ptr<CFramePlankHandlerLog> log = OpenLog();
  kl::CParamHandler& p = log->GetParams();
  // The end type is recognised by its Finnish name in either case and by its English one. While it
  // is set, the begin extension comes from karap (0.05) and the 0.1 in alkuextra is ignored.
  for (const char* type : {"ikkunareuna", "IKKUNAREUNA", "Window Tongue"}) {
    SCOPED_TRACE(type);
    p.SetStr("aptyyppi", type);
    p.SetNum("karap", 0.05);
    p.SetNum("alkuextra", 0.1);
    EXPECT_NEAR(log->GetBeginExtension(), 0.05, 1e-12);
    double prop = 0;
    log->GetProp(kPropBeginExtension, prop);
    EXPECT_NEAR(prop, 0.05, 1e-12);
    // Clearing the tongue changes the type to Straight, after which alkuextra counts again. The
    // tongue's 0.05 is therefore written over the 0.1 there, otherwise the log would grow by 0.05
    // at its beginning.
    log->ClearEndType(true);
    EXPECT_EQ(Str(*log, "aptyyppi"), "Straight");
    EXPECT_NEAR(Num(*log, "alkuextra"), 0.05, 1e-12);
    EXPECT_NEAR(log->GetBeginExtension(), 0.05, 1e-12) << "the extension stays";
  }
  p.SetStr("lptyyppi", "Straight");
  p.SetNum("loppuextra", 0.2);
  log->ClearEndType(false);
  EXPECT_NEAR(Num(*log, "loppuextra"), 0.2, 1e-12) << "no tongue: the extra length stays";
}

TEST_F(LogFixture, HalvingLiftsTheFrameOrLowersItsTop) {
  std::unique_ptr<CFramePlankHandlerLog> log = OpenLog();
  log->Elem().object.level = 0.5;
  log->GetParams().SetNum("zzyzx", 0.2);
  log->GetParams().SetNum("puolitusoff", 0.01);
  // The halving line lies at half the height plus the offset: 0.2 / 2 + 0.01 = 0.11. The upper
  // half starts there and keeps 0.2 - 0.11 = 0.09, the lower half starts at 0 and is 0.11 high,
  // and a whole log ignores the offset.
  const struct {
    const char16_t* halving;
    double bottom, height;
  } cases[] = {{u"Upper half log", 0.11, 0.09},  {u"alapuoli pois", 0.11, 0.09},   {u"Lower half log", 0, 0.11},
               {u"YL\u00c4PUOLI POIS", 0, 0.11}, {u"Yl\u00e4puoli pois", 0, 0.11}, {u"Whole log", 0, 0.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.halving, c.halving + std::char_traits<char16_t>::length(c.halving)));
    log->GetParams().SetStrW("puolitus", reinterpret_cast<const GS::UniChar*>(c.halving));
    CFramePlankFrame frame;
    log->GetBottomLine3D(frame);
    // The frame is in absolute height, so the object's level of 0.5 is added: an upper half log
    // begins at 0.61.
    EXPECT_NEAR(frame.S.z, 0.5 + c.bottom, 1e-12);
    EXPECT_NEAR(frame.H, c.height, 1e-12);
  }
  // The begin point is the placement moved by the plan offsets, the extensions run on.
  log->GetParams().SetNum("iXoffObj", 0.3);
  log->GetParams().SetNum("alkuextra", 0.1);
  log->GetParams().SetNum("loppuextra", 0.2);
  CFramePlankFrame frame;
  log->GetBottomLine3D(frame);
  // 4.0 + 0.1 + 0.2 = 4.3. The plan offset moves the line without making it longer.
  EXPECT_NEAR(frame.L, 4.3, 1e-12);
  // Placement 1 plus offset 0.3 minus begin extension 0.1 gives 1.2, as the begin extension runs
  // backwards along the log.
  EXPECT_NEAR(frame.S.x, 1.2, 1e-12);
  EXPECT_NEAR(frame.S.y, 2, 1e-12);
}

TEST_F(LogFixture, LogColumnBeginMoveLowersTheColumn) {
  std::unique_ptr<CFramePlankHandlerLogCol> column = Open<CFramePlankHandlerLogCol>(ColumnPart());
  column->Elem().object.level = 1.0;
  const double height = Num(*column, "zzyzx");
  CFramePlankBody body(column.get());
  // For a plank the begin point would move in plan. Here the foot goes down instead: the level
  // drops from 1.0 to 0.9 and the height grows by the same 0.1, so the top stays where it was.
  column->MoveBegEnd(&body, 0.1, 0);
  EXPECT_NEAR(column->Elem().object.level, 0.9, 1e-12);
  EXPECT_NEAR(column->Elem().object.pos.x, 1, 1e-12) << "a vertical column stays where it is in plan";
  EXPECT_NEAR(column->Elem().object.pos.y, 2, 1e-12);
  EXPECT_NEAR(Num(*column, "zzyzx"), height + 0.1, 1e-12);
  // The two ends are judged separately. The begin move is below the limit and leaves the level
  // alone, while the end move of 0.2 still raises the top, which makes 0.1 + 0.2 = 0.3 in all.
  column->MoveBegEnd(&body, 0.00005, 0.2);
  EXPECT_NEAR(column->Elem().object.level, 0.9, 1e-12) << "moves of 0.0001 or less are none";
  EXPECT_NEAR(Num(*column, "zzyzx"), height + 0.3, 1e-12);
}

TEST_F(LogFixture, LogColumnFrameStandsOnItsIrons) {
  std::unique_ptr<CFramePlankHandlerLogCol> column = Open<CFramePlankHandlerLogCol>(ColumnPart());
  kl::CParamHandler& p = column->GetParams();
  column->Elem().object.level = 1.0;
  column->Elem().object.xRatio = 0.2;
  p.SetNum("zzyzx", 3.0);
  // The irons are taken off the full height of 3.0 above level 1.0. With flags 0 the sign of the
  // iron height picks the end. In the last case the begin and end values are multiplied by |-0.1|:
  // 0.2 at the bottom and 0.1 at the top, so the wood starts at 1.2 and is 3.0 - 0.3 = 2.7 long.
  const struct {
    const char* type;
    double iron, flags, begin, end;
    double bottomZ, length;
  } cases[] = {{"", 0.2, 0, 0, 0, 1.0, 3.0},      // no iron type: no irons
               {"S1", 0.2, 0, 0, 0, 1.0, 2.8},    // an iron at the top
               {"S1", -0.2, 0, 0, 0, 1.2, 2.8},   // an iron at the bottom
               {"S1", -0.1, 1, 2, 1, 1.2, 2.7}};  // both, relative to |ironHeight|
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bottomZ + c.length);
    p.SetStr("irontypeid", c.type);
    p.SetNum("ironHeight", c.iron);
    p.SetNum("iFlags", c.flags);
    p.SetNum("iIronBeg", c.begin);
    p.SetNum("iIronEnd", c.end);
    CFramePlankFrame frame;
    column->GetBottomLine3D(frame);
    EXPECT_NEAR(frame.L, c.length, 1e-9);
    EXPECT_NEAR(std::min(frame.S.z, frame.E.z), c.bottomZ, 1e-9);
    EXPECT_NEAR(frame.X.z, 1, 1e-9) << "a column without tilt stands upright";
    // Placement x 1 plus half of the 0.2 in xRatio gives 1.1.
    EXPECT_NEAR(frame.S.x, 1.1, 1e-9) << "the frame's bottom face is the column's side, A/2 off its axis";
  }
}

TEST_F(LogFixture, OldJointAndHiddenShoeRowsRoundTrip) {
  std::unique_ptr<CFramePlankHandlerLog> log = OpenLog();
  kl::CParamHandler& p = log->GetParams();
  p.SetStr("puolitus", "Lower half log");
  // The lower half log is 0.1 lower than the whole one, and this change is added to heights when
  // the table is read and taken off again when it is written.
  p.SetNum("zzyzx", 0.2);  // O = -0.1
  SetRows(*log, "machining",
          {{110, 0.1, 0.2, 0.3, 0.4, 10, 20, 7, 8, 0.5},
           {211, 1, 2, 3, 4, 5, 6, 7, 8, 9},
           {111, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
  SetTexts(*log, "machiningstr", {u"DR", u"5key=1", u""});
  CFrameMcList list(log.get());
  log->GetMcTbl(list);
  ASSERT_EQ(list.Count(), 3u);
  // The entries are told apart by their type code, not by their place, so the test does not depend
  // on the order in which the list keeps them.
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const CFrameMcBase& mc = list.At(i);
    if (mc.TypeCode() == 110) {
      EXPECT_EQ(mc.par[8], 2) << "D";
      // Neither value is in the number row: they come from the letters of the text DR. Since the
      // letter R fills par5, the row's column 5 (the 10) is found one place further on, in par6.
      EXPECT_EQ(mc.par[5], 0.0225) << "R";
      EXPECT_NEAR(mc.par[2], 0.1, 1e-12) << "the top change added";
      EXPECT_EQ(mc.par[6], 10);
      EXPECT_EQ(mc.par[11], 0.5);
    } else if (mc.TypeCode() == 211) {
      // The leading digit of 5key=1 goes into par10 and only the rest becomes the options text.
      // Writing joins the two again.
      EXPECT_EQ(mc.par[10], 5);
      EXPECT_EQ(mc.options, u"key=1");
    } else {
      EXPECT_EQ(mc.par[10], 3) << "an empty text: the default";
    }
  }
  // Writing reverses the reading: the height 0.1 becomes 0.2 again. The three rows are followed by
  // one more, hence four.
  log->PutMcTbl(list);
  const std::vector<std::vector<double>> rows = Rows(*log, "machining");
  ASSERT_EQ(rows.size(), 4u);
  for (Int32 r = 0; r < 3; ++r) {
    const std::vector<double>& row = rows[std::size_t(r)];
    if (row[0] == 110) {
      EXPECT_NEAR(row[2], 0.2, 1e-12);
      EXPECT_EQ(TextAt(*log, "machiningstr", r), u"DR");
    } else if (row[0] == 211) {
      EXPECT_EQ(row, (std::vector<double>{211, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
      EXPECT_EQ(TextAt(*log, "machiningstr", r), u"5key=1");
    } else {
      // The default is written out, so a row that came with an empty text goes back with 3 in it
      // and not with an empty text.
      EXPECT_EQ(TextAt(*log, "machiningstr", r), u"3");
    }
  }
}

TEST_F(LogFixture, NewSideJointsSnapToTheLogAndOtherFacesAreSkipped) {
  // Without the common storage new joints go to the table.
  const Int32 part = Test().LogPartWithoutMc();
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  std::unique_ptr<CFramePlankHandlerLog> log = Open<CFramePlankHandlerLog>(part);
  kl::CParamHandler& p = log->GetParams();
  p.SetStr("puolitus", "Upper half log");
  p.SetNum("zzyzx", 0.2);
  p.SetNum("puolitusoff", 0);  // F = 0.1, visible 0.1 high
  CFrameMcList list(log.get());
  log->GetMcTbl(list);
  // A side joint 1 along the log, with its lower edge at y, its height in par5 and its face in
  // par9. Heights count from the visible foot of the log, so a negative y lies below the halving
  // line.
  auto side = [](int face, double y, double height) {
    std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(McCode::TenonSide);
    mc->par[1] = 1;
    mc->par[2] = y;
    mc->par[5] = height;
    mc->par[9] = face;
    mc->par[10] = 1;
    return mc;
  };
  // The joint spans -0.1 to 0.1 while the visible half spans 0 to 0.1, so it is cut to 0 to 0.1.
  // The table counts from the whole log's foot, which adds F again: the row gets height position
  // 0.1 and joint height 0.1.
  list.Add(side(4, -0.1, 0.2), kMcStateNew);  // from the full log's foot to its top
  list.Add(side(1, 0, 0.05), kMcStateNew);    // on the top: no row
  log->PutMcTbl(list);
  const std::vector<std::vector<double>> rows = Rows(*log, "machining");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NEAR(rows[0][2], 0.1, 1e-12) << "a joint from the foot starts at the halving line";
  EXPECT_NEAR(rows[0][5], 0.1, 1e-12) << "and reaches the top";
  // A joint on a face the table has no form for is left out with a line in the log file. It does
  // not raise an exception, and the other joint is still written.
  EXPECT_NE(LogText().find("CFramePlankHandlerLog::PutMcTbl: Tenon/Dove side must be front or back, is 1"),
            std::string::npos)
      << LogText();
}

TEST_F(LogFixture, LogsCompareTheirTablesWithinATenthOfAMillimetre) {
  std::unique_ptr<CFramePlankHandlerLog> a = OpenLog();
  std::unique_ptr<CFramePlankHandlerLog> b = OpenLog();
  const std::vector<double> row = {4, 1.0, 0.05, 1.0, 0.15, 0.02, 0.1, 0, 1, 0};
  SetRows(*a, "machining", {row, {}});
  std::vector<double> near = row;
  // 0.00005 is under the tolerance of 0.0001 and counts as equal, while the 0.0002 used next does
  // not. The smaller position sorts first, and swapping the two logs swaps the sign, as a sort
  // needs.
  near[1] += 0.00005;
  SetRows(*b, "machining", {near, {}});
  EXPECT_EQ(a->CompareSameKind(b.get(), 0), 0);
  near[1] = 1.0002;
  SetRows(*b, "machining", {near, {}});
  EXPECT_EQ(a->CompareSameKind(b.get(), 0), -1);
  EXPECT_EQ(b->CompareSameKind(a.get(), 0), 1);
  b->GetParams().SetStr("hirsityyppi", "Round");
  EXPECT_EQ(a->CompareSameKind(b.get(), 0), -1) << "texts before tables";
  std::unique_ptr<CFramePlankHandlerLogCol> column = Open<CFramePlankHandlerLogCol>(ColumnPart());
  // A result of 0 is therefore no proof that two elements are alike. A caller that mixes kinds has
  // to compare the kinds itself.
  EXPECT_EQ(a->CompareSameKind(column.get(), 0), 0) << "another kind compares equal";
}

TEST_F(LogFixture, TableReadAndWrittenBackPacked) {
  std::unique_ptr<CFramePlankHandlerLog> log = OpenLog();
  kl::CParamHandler& p = log->GetParams();
  p.SetNum("alkuextra", 0.1);
  p.SetStr("puolitus", "Upper half log");
  p.SetNum("zzyzx", 0.2);  // F = 0.1
  SetRows(*log, "machining",
          {{400, 1.0, 0.12, 0.05, 0.04, 0.03, 0, 0, 0.5},
           {},
           {4, 2.0, 0.01, 2.0, 0.05, 0.02, 0.1, 0, 3, 0},
           {4, 2.5, 0.01, 2.5, 0.05, 0.02, 0.1, 0, 5, 0}});
  SetTexts(*log, "machiningstr", {u"TBS", u"", u"opt", u""});
  CFrameMcList list(log.get());
  log->GetMcTbl(list);
  ASSERT_EQ(list.Count(), 3u) << "the empty row is skipped";
  const CFrameMcBase* side = nullptr;
  const CFrameMcBase* face3 = nullptr;
  const CFrameMcBase* face5 = nullptr;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const CFrameMcBase& mc = list.At(i);
    // The flag and tableRow tie an entry to the row it came from. The row number counts the
    // skipped empty row too, which is why the face 3 groove has 2 and not 1.
    EXPECT_EQ(mc.notStored, 1) << "every row carries the table flag";
    if (mc.TypeCode() == 400) side = &mc;
    // Code 4 in the table is a groove with code 301 in the list, and writing turns it back into 4.
    // The face stays in the same column, 8.
    if (mc.TypeCode() == 301) (McInt(mc.par[8]) == 3 ? face3 : face5) = &mc;
  }
  ASSERT_TRUE(side && face3 && face5);
  // Table positions count from the log's own beginning and list positions from the extended one:
  // 1.0 + 0.1 = 1.1. Heights lose F: 0.12 - 0.1 = 0.02. The face comes from the letter B in the
  // text, not from a number column.
  EXPECT_NEAR(side->par[1], 1.1, 1e-12);
  EXPECT_EQ(side->par[9], 4) << "B: the back";
  EXPECT_EQ(side->par[10], 1);
  EXPECT_EQ(side->par[8], 0);
  EXPECT_NEAR(side->par[2], 0.02, 1e-12);
  EXPECT_EQ(side->tableRow, 0);
  EXPECT_NEAR(face3->par[1], 2.1, 1e-12) << "face 3: along by E";
  EXPECT_NEAR(face3->par[2], 0.01, 1e-12) << "face 3: not lifted";
  EXPECT_EQ(face3->tableRow, 2);
  EXPECT_NEAR(face5->par[1], 2.5, 1e-12) << "face 5: not along";
  // Each face has its own rule, so both shifts must be undone by face when writing. Here 0.01 -
  // 0.1 = -0.09 is stored and only the height goes back by 0.1, while face 3 goes back along the
  // log only.
  EXPECT_NEAR(face5->par[2], -0.09, 1e-12) << "face 5: lifted by F";

  log->PutMcTbl(list);
  const std::vector<std::vector<double>> rows = Rows(*log, "machining");
  ASSERT_EQ(rows.size(), 4u) << "three rows packed and one empty row";
  std::vector<double> tenonRow, face3Row, face5Row;
  for (std::size_t r = 0; r < 3; ++r) {
    // Packing may put a row in another place, so rows are found by code and face, and the text is
    // read at the row's new index to show that it moved along with its numbers.
    if (rows[r][0] == 400) {
      tenonRow = rows[r];
      EXPECT_EQ(TextAt(*log, "machiningstr", Int32(r)), u"TBS");
    }
    if (rows[r][0] == 4) (rows[r][8] == 3 ? face3Row : face5Row) = rows[r];
  }
  ASSERT_FALSE(tenonRow.empty());
  EXPECT_NEAR(tenonRow[1], 1.0, 1e-12);
  EXPECT_NEAR(tenonRow[2], 0.12, 1e-12);
  EXPECT_NEAR(face3Row[1], 2.0, 1e-12);
  EXPECT_NEAR(face5Row[2], 0.01, 1e-12);
  EXPECT_EQ(rows[3], std::vector<double>(10, 0.0));
}

TEST_F(LogFixture, KevraGrooveBecomesAJointAndADeeperOneStaysAGroove) {
  LoadKevra();
  const Int32 part = Test().LogPartWithoutMc();
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  std::unique_ptr<CFramePlankHandlerLog> log = Open<CFramePlankHandlerLog>(part);
  log->GetParams().SetNum("alkuextra", 0.1);
  // A free row first, then a joint stored the older way (-0.006 for -6) at 1.45.
  SetRows(*log, "sal", {{}, {1.45, 0.1, 0, -0.006, 0.004, 0}});
  CFrameMcList list(log.get());
  log->GetMcTbl(list);
  // Position 1.6 less the begin extension of 0.1 and less 0.05, which equals half the groove's
  // width, gives 1.45. That is where the stored joint lies, so its row is reused and its depth
  // goes from 0.004 to 0.03.
  list.Add(Groove(1.6, 0.03, 2), kMcStateNew);  // the joint at 1.45 is replaced
  list.Add(Groove(3.1, 0.03, 4), kMcStateNew);  // a new joint on the back
  list.Add(Groove(2.1, 0.02, 2), kMcStateNew);  // 0.02 deep: a groove
  log->PutMcTbl(list);

  const std::vector<std::vector<double>> sal = Rows(*log, "sal");
  ASSERT_EQ(sal.size(), 2u) << "the matching row is taken before the free one";
  EXPECT_NEAR(sal[1][0], 1.45, 1e-12);
  // The sign carries the face: -6 for face 2 and 6 for face 4. The old notation -0.006 is matched
  // as the same joint and replaced by the whole number when the row is rewritten.
  EXPECT_EQ(sal[1][3], -6);
  EXPECT_NEAR(sal[1][4], 0.03, 1e-12);
  // 3.1 - 0.1 - 0.05 = 2.95. No joint lies there, so the all-zero row counts as free and is filled
  // before the table would have to grow.
  EXPECT_NEAR(sal[0][0], 2.95, 1e-12) << "the free row takes the new joint";
  EXPECT_EQ(sal[0][3], 6);
  EXPECT_NEAR(sal[0][1], 0.1, 1e-12);

  const std::vector<std::vector<double>> rows = Rows(*log, "machining");
  ASSERT_EQ(rows.size(), 2u) << "only the deeper groove has a row";
  // The groove that is 0.02 deep matches no joint of the loaded blocks, so it is written as an
  // ordinary groove at 2.1 - 0.1 = 2.0.
  EXPECT_EQ(rows[0][0], 4);
  EXPECT_NEAR(rows[0][1], 2.0, 1e-12);
  EXPECT_NEAR(rows[0][5], 0.02, 1e-12);
}

TEST_F(LogFixture, GroovesStayGroovesForOtherManufacturers) {
  const Int32 part = Test().LogPartWithoutMc();
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  // The same groove as in the test before, but without the manufacturer's blocks loaded: it goes
  // to the machining table and the joint table stays all zero.
  std::unique_ptr<CFramePlankHandlerLog> log = Open<CFramePlankHandlerLog>(part);
  CFrameMcList list(log.get());
  log->GetMcTbl(list);
  list.Add(Groove(1.6, 0.03, 2), kMcStateNew);
  log->PutMcTbl(list);
  EXPECT_EQ(Rows(*log, "machining")[0][0], 4);
  EXPECT_EQ(Rows(*log, "sal")[0], std::vector<double>(6, 0.0));
}

TEST_F(LogFixture, ALogWithoutCommonStorageRefusesWhatItsTableCannotHold) {
  const Int32 part = Test().LogPartWithoutMc();
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  std::unique_ptr<CFramePlankHandlerLog> log = Open<CFramePlankHandlerLog>(part);
  // This row is stored already, so the check at the end can tell whether the refused write touched
  // the table.
  SetRows(*log, "machining", {{401, 1.0, 0.1, 0, 0, 0.05}, {}});
  CFrameMcList list(log.get());
  log->GetMcTbl(list);
  std::unique_ptr<CFrameMcBase> drill = CFrameMcBase::CreateByType(McCode::Drill);
  drill->par[1] = 1.0;
  drill->par[5] = 1;
  list.Add(std::move(drill), kMcStateNew);
  try {
    // The table has no row form for a drill and this part has no other place for it. The whole
    // write is refused before the first row is changed, and the exception names the element and
    // the code 302.
    log->PutMcTbl(list);
    FAIL() << "a drill would be lost";
  } catch (const kl::CAcadException& e) {
    EXPECT_EQ(e.elemGuid, log->Guid());
    const std::string text = e.what();
    EXPECT_NE(text.find(GS::Guid(log->Guid()).ToString()), std::string::npos) << text;
    EXPECT_NE(text.find("machining 302"), std::string::npos) << text;
  }
  EXPECT_EQ(Rows(*log, "machining")[0][0], 401) << "nothing was written";
}

TEST_F(LogFixture, WithCommonStorageNewMachiningsGoThereAndTableRowsStay) {
  std::unique_ptr<CFramePlankHandlerLog> log = OpenLog();
  log->GetParams().SetNum("alkuextra", 0.1);
  SetRows(*log, "machining", {{401, 1.0, 0.1, 0, 0, 0.05}, {}});
  CFrameMcList list(log.get());
  log->GetMcTbl(list);
  std::unique_ptr<CFrameMcBase> other = CFrameMcBase::CreateByType(999);
  // The new machining has no table row of its own and goes to iMc, while the 401 read from the
  // table returns to the table. Its position is 1.0 again after the write, with the extension of
  // 0.1 taken off.
  other->par[1] = 1.1;
  list.Add(std::move(other), kMcStateNew);
  log->PutMcTbl(list);
  EXPECT_EQ(Rows(*log, "machining")[0][0], 401);
  EXPECT_NEAR(Rows(*log, "machining")[0][1], 1.0, 1e-12);
  const std::vector<std::vector<double>> common = Rows(*log, "iMc");
  ASSERT_EQ(common.size(), 2u);
  EXPECT_EQ(common[0][0], 999);
  EXPECT_NEAR(common[0][1], 1.1, 1e-12) << "a kind without a side is not moved";
}

TEST_F(LogFixture, MissingArraysAndColumnsNameTheParameter) {
  std::vector<SpHost::Param> params;
  for (const char* n : {"alkuextra", "loppuextra", "zzyzx"})
    params.push_back(SpHost::NumberParam(n, HostParType::Length, 0));
  params.push_back(SpHost::TextParam("aptyyppi", u"Straight"));
  params.push_back(SpHost::TextParam("lptyyppi", u"Straight"));
  // Only six columns, 0 to 5, although a groove row is read up to its tenth. The first one missing
  // is column 6, the number the message gives. The joint table below is short in the same way,
  // with four columns instead of six.
  params.push_back(SpHost::NumberArrayParam("machining", HostParType::RealNum, 1, 6, {4, 1, 0, 1, 0.1, 0.02}));
  params.push_back(SpHost::TextArrayParam("machiningstr", 1, 0, {u""}));
  params.push_back(SpHost::NumberArrayParam("sal", HostParType::RealNum, 1, 4, {0, 0, 0, 0}));
  const Int32 part = Test().AddLibPart(
      SpHost::MakeLibPart(HostLibType::Object, u"Short log", GS::Guid::Parse(kLogGuid), 4, 0.2, std::move(params)));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  std::unique_ptr<CFramePlankHandlerLog> log = Open<CFramePlankHandlerLog>(part);
  CFrameMcList list(log.get());
  try {
    log->GetMcTbl(list);
    FAIL() << "a groove row needs ten columns";
  } catch (const kl::CAcadException& e) {
    EXPECT_NE(std::string(e.what()).find("parameter machining has no value in row 0, column 6"), std::string::npos)
        << e.what();
  }
  try {
    log->ReplaceSal(-6, 1, 0.03, 0.1);
    FAIL() << "a joint needs six columns";
  } catch (const kl::CAcadException& e) {
    EXPECT_NE(std::string(e.what()).find("CFramePlankHandlerLog/ReplaceSal: parameter sal has 4 columns"),
              std::string::npos)
        << e.what();
  }
  // Until now the missing karap did no harm, because a straight end does not read it. The window
  // tongue makes it necessary, and the error appears when the extension is asked for.
  log->GetParams().SetStr("aptyyppi", "Ikkunareuna");
  try {
    log->GetBeginExtension();
    FAIL() << "a window tongue needs its length";
  } catch (const kl::CAcadException& e) {
    EXPECT_NE(std::string(e.what()).find("does not have parameter [karap]"), std::string::npos) << e.what();
  }
}

TEST_F(LogFixture, ProjectionOfAnElementIsRefused) {
  std::unique_ptr<CFramePlankHandlerLog> log = OpenLog();
  try {
    log->InitProjection(kProjTypePartOfElement);
    FAIL();
  } catch (const kl::CAcadException& e) {
    EXPECT_EQ(e.errorCode, GSErrCode(0x81060001));
    // rfind from position 0 finds the text only at the very beginning, so more may follow it in
    // the message.
    EXPECT_EQ(std::string(e.what()).rfind("Log object does not support this projection type", 0), 0u) << e.what();
  }
  log->Elem().object.angle = 1;
  log->Elem().object.reflected = 1;
  // An accepted projection also resets the placement: the rotation and the mirroring set just
  // before are both cleared.
  log->InitProjection(1);
  EXPECT_EQ(Str(*log, "kaato"), "Log side projection");
  EXPECT_EQ(Num(*log, "iFlags"), 7);
  EXPECT_EQ(log->Elem().object.angle, 0);
  EXPECT_EQ(log->Elem().object.reflected, 0);

  std::unique_ptr<CFramePlankHandlerLog> copy = log->Duplicate(nullptr);
  EXPECT_EQ(copy->CopySource(), log->Guid());
  EXPECT_TRUE(IsNullGuid(copy->Guid()));
  std::unique_ptr<CFramePlankHandlerLog> second = copy->Duplicate(nullptr);
  // The first copy has no GUID of its own yet, so the second one takes over the source it carries.
  // Naming the copy itself would give a null GUID.
  EXPECT_EQ(second->CopySource(), log->Guid()) << "a copy of a copy names the original";
}

}  // namespace

namespace {

// These tests save through an operation environment and then read the element with a fresh
// parameter handler, so they see what was stored and not what the open log holds in memory.
struct LogSave : LogFixture {
  static kl::CParamHandler& Saved(kl::CParamHandler& saved, const API_Guid& guid) {
    EXPECT_TRUE(saved.OpenElem(HostElemType::Object, guid, false, false));
    return saved;
  }
};

TEST_F(LogSave, ASavedLogKeepsItsTableWritesItsLengthAndStoresNewMachinings) {
  const API_Guid guid = Test().Create(SpHost::MakeObject(LogPart(), {0, 0}, 0, 4.0, 0.2));
  CFrameOpEnv env;
  auto* log = dynamic_cast<CFramePlankHandlerLog*>(GetPlankX(guid, true));
  ASSERT_NE(log, nullptr);
  SetRows(*log, "machining", {{401, 1.0, 0.1, 0, 0, 0.05}, {}});
  log->Elem().object.xRatio = 3.5;
  // The mask bit marks the length as changed. The new value of 3.5 has to show up in parameter A
  // after the save.
  log->Mask().object.xRatio = 1;
  std::unique_ptr<CFrameMcBase> other = CFrameMcBase::CreateByType(999);
  other->par[1] = 2;
  log->GetMcList().Add(std::move(other), kMcStateNew);
  // Closing the environment is what saves the log. The machining with code 999 was only added to
  // the list and reaches iMc here.
  ASSERT_TRUE(env.Close());

  kl::CParamHandler saved;
  Saved(saved, guid);
  EXPECT_NEAR(saved.GetNumX("A"), 3.5, 1e-12) << "the object's length is written into A";
  kl::CParamArrayRef table, common;
  ASSERT_TRUE(saved.GetArrayParam("machining", table));
  EXPECT_EQ(table.GetNum(0, 0), 401);
  ASSERT_TRUE(saved.GetArrayParam("iMc", common));
  EXPECT_EQ(common.GetNum(0, 0), 999);
}

TEST_F(LogSave, ALogThatWouldLoseADrillFailsItsSave) {
  const Int32 part = Test().LogPartWithoutMc();
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  const API_Guid guid = Test().Create(SpHost::MakeObject(part, {0, 0}, 0, 4.0, 0.2));
  {
    // The inner block ends the environment before the element is opened again below.
    CFrameOpEnv env;
    auto* log = dynamic_cast<CFramePlankHandlerLog*>(GetPlankX(guid, true));
    ASSERT_NE(log, nullptr);
    std::unique_ptr<CFrameMcBase> drill = CFrameMcBase::CreateByType(McCode::Drill);
    drill->par[1] = 1;
    log->GetMcList().Add(std::move(drill), kMcStateNew);
    log->GetParams().SetNum("alkuextra", 0.3);
    // The refusal comes back as false here and not as an exception. The changed extension was a
    // valid edit, but it belongs to the same command and is dropped with it, so the stored value
    // is still 0.
    EXPECT_FALSE(env.Close());
  }
  kl::CParamHandler saved;
  Saved(saved, guid);
  EXPECT_EQ(saved.GetNumX("alkuextra"), 0) << "nothing of the failed command was saved";
  EXPECT_NE(LogText().find("has no iMc and iMcStr to keep machining 302"), std::string::npos) << LogText();
}

}  // namespace
