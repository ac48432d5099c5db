// The machining list read from and written into a plank's "iMc" and "iMcStr".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "McFixture.hpp"
#include "Plank/OpContainer.hpp"

namespace {

using mctest::Drill;
using mctest::Probe;
using mctest::Row;
using mctest::TestMc;
using mctest::TestPlank;

// Each test follows one path: Part builds the stored arrays, Plank opens a plank on them,
// GetMcList gives the machinings, and a save turns the list back into rows that Rows and Texts
// read out. The helpers here build those rows, with an all-zero row as the end of a table.
struct McStorage : mctest::McFixture {
  // A drilling's row: code, x 0.4, y 0.02, diameter, depth, side 2, the id and operation.
  static Row DrillRow(double x, double id, double op = 0, int columns = 16) {
    Row row{302, x, 0.02, 0.012, 0.03, 2, 0, 0, 0, 0, 0, 0, 0, 0, id, op};
    // Cutting to 12 columns removes cells 12 to 15, so the id in cell 14 and the operation in cell
    // 15 are lost whatever the caller passed.
    row.resize(std::size_t(columns));
    return row;
  }
  static Row Zeros(int columns = 16) { return Row(std::size_t(columns), 0.0); }
  // One row and its text, ordered so that two lists of them compare as multisets.
  static std::vector<std::pair<Row, std::u16string>> Pairs(TestPlank& plank) {
    std::vector<std::pair<Row, std::u16string>> out;
    const auto rows = Rows(plank);
    const auto texts = Texts(plank);
    // A row without a text is paired with "?", so a text array that came out too short cannot pass
    // for one with empty texts.
    for (std::size_t i = 0; i < rows.size(); ++i) out.emplace_back(rows[i], i < texts.size() ? texts[i] : u"?");
    // A save puts the rows in sort order, so stored and written tables can only be compared once
    // both are sorted the same way. Pairing first keeps each text tied to its row.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(McStorage, EveryCodeTravelsThroughLoadAndSaveUnchanged) {
  // The unknown code 999 has to stay last, because the checks on it below take the last machining
  // of the list.
  const int codes[] = {100, 101, 110, 111, 112, 113, 114, 200, 201, 210, 211, 212, 213, 214, 300,
                       301, 302, 303, 304, 305, 306, 307, 400, 401, 1000, 902, 903, 900, 901, 999};
  std::vector<Row> rows;
  std::vector<std::u16string> texts;
  for (int code : codes) {
    Row row{double(code)};
    // Each cell gets its own value, so a swapped or lost cell shows: code 302 has 0.302 + 2 * 0.25
    // = 0.802 in cell 2. The cases below replace the values that would not survive a save.
    for (int k = 1; k < 16; ++k) row.push_back(code * 0.001 + k * 0.25);
    if (code == 301) row = {301, 0.2, 0.01, 0.8, 0.01, 0.01, 0.02, 0, 3, 0, 0, 0.5, 0, 0, 0, 0.75};  // on the bottom
    if (code == 114 || code == 214) {
      row[1] = 7;  // on no side: no derived values
      for (int k = 8; k <= 12; ++k) row[std::size_t(k)] = 0;
    }
    // Kinds that must lie on the plank to be kept: placed on it (the nails where the
    // end cuts above leave side 2 whole), the rest as above.
    const auto place = [&row](std::initializer_list<std::pair<int, double>> cells) {
      for (const auto& [k, value] : cells) row[std::size_t(k)] = value;
    };
    if (code == 302) place({{1, 0.552}, {2, 0.02}, {3, 0.012}, {5, 2}});
    if (code == 303) place({{1, 0.3}, {2, 0.02}, {3, 0.9}, {4, 0.02}, {8, 1}});
    if (code == 306) place({{1, 0.85}, {2, 0.07}, {3, 2}, {4, 2}, {5, 0}, {6, 90}, {7, 0.05}, {8, 0.03}, {9, 2}, {10, 2}});
    if (code == 307) place({{1, 0.8}, {2, 0.07}, {3, 1.1}, {4, 0.07}, {7, 2}});
    if (code == 400) place({{1, 0.65}, {2, 0.02}, {4, 0.04}, {5, 0.03}, {6, 0}, {7, 0}, {9, 2}, {12, 1}});
    // The id counts rows, including the empty one added after code 300, so ids are unique but skip
    // a number: 300 gets 15 and 301 gets 17.
    row[14] = double(rows.size() + 1);
    rows.push_back(row);
    texts.push_back(GS::ToUtf16("t" + std::to_string(code), CC_UTF8));
    if (code == 300) {
      rows.push_back(Zeros());  // a row without a machining in the middle
      texts.push_back(u"");
    }
  }
  rows.push_back(Zeros());
  texts.push_back(u"");
  auto plank = Plank(Part(16, rows, texts));
  // Taken before the save, which rewrites the same arrays. It holds 32 pairs: 30 machinings and
  // two empty rows.
  const auto before = Pairs(*plank);

  CFrameMcList& list = plank->GetMcList();
  ASSERT_EQ(list.Count(), std::size(codes)) << "the empty rows are skipped";
  // The list still has the stored order here, which is why index i matches codes[i]. Sorting shows
  // only in the rows written by the save.
  for (std::size_t i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(codes[i]);
    EXPECT_STREQ(list.At(i).Kind().className, CFrameMcBase::CreateByType(codes[i])->Kind().className);
    EXPECT_EQ(list.At(i).stateCode, kMcStateRead);
  }
  // A code without a kind of its own must still carry its cells and text, or saving would lose
  // data: par[15] is 0.999 + 3.75 = 4.749.
  const CFrameMcBase& unknown = list.At(std::size(codes) - 1);
  EXPECT_EQ(unknown.par[15], 999 * 0.001 + 15 * 0.25);
  EXPECT_EQ(unknown.options, u"t999");

  plank->SaveMcList();
  auto after = Pairs(*plank);
  auto expected = before;
  // Two equal empty pairs were stored and one is written, so exactly one is erased, leaving 31.
  // The find cannot miss, as both were put in above.
  expected.erase(std::find(expected.begin(), expected.end(), std::make_pair(Zeros(), std::u16string())));
  EXPECT_EQ(after, expected) << "every row written back whole, in sort order, one final empty row";
  const auto written = Rows(*plank);
  EXPECT_EQ(written.front()[0], 100.0) << "begin machinings first, by code";
  // The last row is the empty one, so the last machining is at size - 2.
  EXPECT_EQ(written[written.size() - 2][0], 1000.0) << "the balk shoe at the end: side 6, the largest code";
  EXPECT_EQ(written.back(), Zeros());
}

TEST_F(McStorage, AnEmptyListLeavesOneZeroRowAndOneEmptyText) {
  // The empty row has the text "z" on purpose: after the save its text must be empty too, not left
  // over from the stored table.
  auto plank = Plank(Part(16, {DrillRow(0.4, 1), DrillRow(0.9, 2), Zeros()}, {u"x", u"y", u"z"}));
  CFrameMcList& list = plank->GetMcList();
  // Both drillings have operation 0 and both go, so -1 is not looked up as an operation number
  // here but takes them whatever their operation.
  EXPECT_EQ(list.RemoveByOp(-1), 2);
  plank->SaveMcList();
  EXPECT_EQ(Rows(*plank), std::vector<Row>{Zeros()});
  EXPECT_EQ(Texts(*plank), std::vector<std::u16string>{u""});
}

// A stored machining id of infinity or 1e308 read as INT_MAX, and the next id
// overflowed the counter: an id no counter gives is refused on reading (logged
// once for the plank), its machining stays with no id and its row as stored, and
// new ids follow the ids that read. (An id that is no finite number refuses
// the whole table, as the plank damage table shows.)
TEST_F(McStorage, MachiningIdsNoCounterGivesAreRefusedOnReading) {
  // Only the first id, 5, can be read. The others fail in three ways: far too large, negative, and
  // just one above the limit.
  auto plank = Plank(Part(16, {DrillRow(0.3, 5), DrillRow(0.7, 1e308), DrillRow(0.9, -3),
                               DrillRow(1.3, double(kOpIdLimit) + 1), Zeros()}));
  const std::vector<Row> stored = Rows(*plank);
  CFrameMcList& list = plank->GetMcList();
  ASSERT_EQ(list.Count(), 4u) << "every machining stays";
  EXPECT_EQ(list.GetMaxId(), 5);
  // Starts at 1 because machining 0 has the valid id 5. The refused ids read as 0, so they raise
  // neither the largest id nor the next one, which is 5 + 1 = 6.
  for (std::size_t i = 1; i < list.Count(); ++i) EXPECT_EQ(list.At(i).par[14], 0.0) << i;
  EXPECT_EQ(plank->GetOps().NewMachiningId(), 6);
  const std::string log = LogText();
  // Rows are counted from 0 in the message, so row 1 is the second drilling, the one with 1e308.
  EXPECT_NE(log.find("machining ids refused (3 in iMc out of range, the first in row 1: 1e+308): kept as stored"),
            std::string::npos)
      << log;
  plank->SaveMcList();
  const std::vector<Row> after = Rows(*plank);
  // The sizes must agree before the loop, which indexes the written rows by the stored count. The
  // bytes are compared rather than the values, so even a change that == would accept is found.
  ASSERT_EQ(after.size(), stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i)
    EXPECT_TRUE(std::memcmp(after[i].data(), stored[i].data(), stored[i].size() * sizeof(double)) == 0) << i;
}

// A row whose type code truncates to 0 from another value names no machining: the
// other rows are read (not the whole table refused, which would hide them), the row
// is kept as stored and written back after the machinings at every save, the plank
// says so once, and a list cleared on purpose lets it go.
TEST_F(McStorage, ARowThatNamesNoMachiningIsKeptAsStoredAndTheOthersRead) {
  // Both 0.5 and -0.75 become 0 when cut to an integer, yet neither row is the all-zero row that
  // means "nothing here".
  Row odd = DrillRow(0.5, 3);
  odd[0] = 0.5;
  odd[7] = 0.00003;  // closer to 0 than a cell's tolerance: written exactly
  Row negative = DrillRow(0.8, 4);
  negative[0] = -0.75;
  auto plank = Plank(Part(16, {DrillRow(0.4, 1), odd, DrillRow(0.9, 2), negative, Zeros()},
                          {u"a", u"kept=1", u"b", u"", u""}));
  CFrameMcList& list = plank->GetMcList();
  EXPECT_FALSE(list.Refused());
  ASSERT_EQ(list.Count(), 2u) << "the drillings read";
  EXPECT_EQ(list.KeptRows(), 2u);

  list.Add(Drill(1.2), kMcStateNew);
  plank->SaveMcList();
  const std::vector<Row> rows = Rows(*plank);
  // Three drillings, then the two kept rows in their stored order, then the empty row. The added
  // drilling therefore goes before the kept rows, not after them.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0][1], 0.4);
  EXPECT_EQ(rows[1][1], 0.9);
  EXPECT_EQ(rows[2][1], 1.2);
  EXPECT_TRUE(std::memcmp(rows[3].data(), odd.data(), odd.size() * sizeof(double)) == 0) << "as stored, bit for bit";
  EXPECT_EQ(rows[4], negative);
  EXPECT_EQ(rows[5], Zeros());
  const std::vector<std::u16string> texts = Texts(*plank);
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[3], u"kept=1");

  // Read again after the save: the same rows kept, and the plank said so.
  auto again = Copy(*plank);
  EXPECT_EQ(again->GetMcList().Count(), 3u);
  EXPECT_EQ(again->GetMcList().KeptRows(), 2u);
  // Dropping the list makes the next GetMcList read the arrays again. The line looked for names
  // row 1, where the odd row stood at the first reading; since the save it stands in row 3.
  plank->FreeMcList();
  plank->GetMcList();
  const std::string line = "machining rows refused (2 in iMc name no machining, the first in row 1: type code 0.5)";
  const std::string log = LogText();
  EXPECT_NE(log.find(line), std::string::npos) << log;

  // Clear also lets go of the kept rows. Had they stayed, the save would write them back after the
  // now empty list of machinings.
  plank->GetMcList().Clear();
  plank->SaveMcList();
  EXPECT_EQ(Rows(*plank), std::vector<Row>{Zeros()}) << "a list cleared on purpose writes none of them";
}

TEST_F(McStorage, APartOfTwelveColumnsKeepsTwelve) {
  auto plank = Plank(Part(12, {DrillRow(0.4, 0, 0, 12), Zeros(12)}));
  CFrameMcList& list = plank->GetMcList();
  ASSERT_EQ(list.Count(), 1u);
  // Parameters beyond the stored columns read as 0, not as values from the next row.
  for (int k = 12; k < 16; ++k) EXPECT_EQ(list.At(0).par[k], 0.0) << k;
  list.At(0).par[1] = 0.6;
  list.At(0).par[13] = 5;  // not stored: the part has no such column
  list.Add(Drill(1.5), kMcStateNew);
  plank->SaveMcList();
  // The new row is cut to the part's 12 columns as well, so the added drilling has no cell for an
  // id.
  Row added{302, 1.5, 0, 0.012, 0, 2, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Rows(*plank), (std::vector<Row>{DrillRow(0.6, 0, 0, 12), added, Zeros(12)}));
}

TEST_F(McStorage, AnUnchangedListWritesNothingAndKeepsTheStoredIds) {
  auto plank = Plank(Part(16, {DrillRow(0.4, 5, 3), DrillRow(0.9, 9), Zeros()}, {u"a=1", u"", u""}));
  CFrameMcList& list = plank->GetMcList();
  EXPECT_EQ(list.At(0).par[14], 5.0) << "ids from column 14";
  EXPECT_EQ(list.GetMaxId(), 9);
  EXPECT_EQ(plank->GetOps().LargestMachiningIdAtLoad(), 9);
  EXPECT_EQ(plank->GetOps().NewMachiningId(), 10) << "no block: new ids start above the stored ones";
  plank->SaveMcList();
  EXPECT_FALSE(plank->GetParams().Changed()) << "a list read and saved writes nothing";

  // The same list saved again, into a copy of what the first save left.
  list.At(0).par[14] = 77;
  auto copy = Copy(*plank);
  EXPECT_EQ(list.SaveToParams(copy.get(), 0), EFrameMcSave::kWritten);
  EXPECT_FALSE(copy->GetParams().Changed()) << "no cell rewritten the second time";
  EXPECT_EQ(list.At(0).par[14], 5.0) << "an unchanged row's id is the stored one";

  // A changed row carries the machining's current id.
  list.At(1).par[1] = 1.2;
  list.At(1).par[14] = 42;
  EXPECT_EQ(list.SaveToParams(copy.get(), 0), EFrameMcSave::kWritten);
  EXPECT_TRUE(copy->GetParams().Changed());
  EXPECT_EQ(Rows(*copy)[1], DrillRow(1.2, 42));
  EXPECT_EQ(Rows(*copy)[0], DrillRow(0.4, 5, 3));
}

TEST_F(McStorage, APlankShorterThanItsMinimumLengthIsDeletedNotWritten) {
  // The minimum comes from the material's own setting, else from the data file's general one, else
  // 0.001. A length equal to it is still written: 0.001 passes and 0.0005 does not. At 0.5 the
  // material decides, as 0.1 lets the plank through and 0.6 does not.
  const struct {
    double length;
    bool dataFile;
    const char* material;
    bool written;
  } cases[] = {
      {0.0005, false, "", false},               // no setting: 0.001
      {0.001, false, "", true},
      {0.05, true, "", false},                  // the data file's 0.1
      {0.2, true, "", true},
      {0.5, true, "C24-45x145", true},          // a material without its own setting
      {0.5, true, "GL30c-90x270", false},       // the material's own 0.6
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.material);
    // Settings loaded by an earlier case would otherwise set the minimum for the later ones.
    ResetBlocksForTest();
    if (c.dataFile) Blocks().Load(true);
    auto plank = Plank(Part());
    plank->frame = CFramePlankFrame::FromPlacement(0, 0, 0, c.length, 0, 0, 0, 0, 0, 0.045, 0.145);
    ASSERT_TRUE(plank->GetParams().SetStr("iMatId", c.material));
    CFrameMcList& list = plank->GetMcList();
    // At 0.0002 the drilling lies on even the shortest plank, 0.0005, so its position is no reason
    // for a different result between the cases.
    list.Add(Drill(0.0002), kMcStateNew);
    EXPECT_EQ(list.SaveToParams(plank.get(), 0), c.written ? EFrameMcSave::kWritten : EFrameMcSave::kPlankDeleted);
    EXPECT_EQ(plank->DeleteState(), c.written ? kDeleteNone : kDeleteRequested);
    // A written plank has the drilling and the empty row. A deleted one keeps the single row it
    // was made with.
    EXPECT_EQ(Rows(*plank).size(), c.written ? 2u : 1u);
  }
}

TEST_F(McStorage, MissingArraysAreLoggedOncePerPlankKind) {
  const Int32 bare = Part(16, {}, {}, false);
  // Counts the message in the whole log. Each search starts one character after the last hit, so
  // no line is counted twice.
  const auto lines = [] {
    const std::string log = LogText();
    std::size_t count = 0;
    for (std::size_t at = log.find("has no array parameters iMc and iMcStr"); at != std::string::npos;
         at = log.find("has no array parameters", at + 1))
      ++count;
    return count;
  };
  auto first = Plank(bare);
  EXPECT_EQ(first->GetMcList().Count(), 0u);
  first->GetMcList().Add(Drill(0.4), kMcStateNew);
  EXPECT_EQ(first->GetMcList().SaveToParams(first.get(), 0), EFrameMcSave::kWritten)
      << "nothing to write is no failure";
  EXPECT_FALSE(first->GetParams().Changed());
  EXPECT_NE(LogText().find("Plank kind TestPlank has no array parameters iMc and iMcStr"), std::string::npos)
      << LogText();
  auto second = Plank(bare);
  second->GetMcList();
  EXPECT_EQ(lines(), 1u) << "once for the kind";
  auto other = Plank(bare);
  // The kind is changed before the list is first asked for, because that reading is what logs the
  // line under the plank's kind.
  other->kind = "OtherPlank";
  other->GetMcList();
  EXPECT_EQ(lines(), 2u) << "once more for another kind";
}

TEST_F(McStorage, TheFitDropsTellsAndWritesSplitPiecesWithoutSplittingThemAgain) {
  auto plank = Plank(Part());
  CFrameMcList& list = plank->GetMcList();
  int fits = 0;
  // The three machinings take different ways through the save: this one is dropped, the next is
  // split, and the last stays in the list but gets no row.
  auto dropped = Probe(0.2, 7);
  dropped->fit = TestMc::kDrop;
  list.Add(std::move(dropped), kMcStateRead);
  auto split = Probe(0.4);
  split->fit = TestMc::kSplit;
  split->fits = &fits;
  list.Add(std::move(split), kMcStateRead);
  auto unstored = Drill(0.6);
  unstored->notStored = 1;
  list.Add(std::move(unstored), kMcStateRead);

  EXPECT_EQ(list.SaveToParams(plank.get(), 0), EFrameMcSave::kWritten);
  EXPECT_EQ(plank->GetOps().ReleasedOps(), std::vector<Int32>{7}) << "the dropped machining's operation is told";
  EXPECT_EQ(fits, 1) << "the piece is not fitted, so not split, again";
  // List and table both count 3, but not the same three: the table has the split machining, its
  // piece and the empty row, while the unstored drilling is only in the list.
  ASSERT_EQ(list.Count(), 3u) << "the split one, the unstored one and the piece";
  EXPECT_EQ(list.At(2).stateCode, kMcStatePiece);
  EXPECT_EQ(list.At(2).par[14], 1.0) << "a piece has an id of its own";
  const auto rows = Rows(*plank);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][1], 0.4);
  EXPECT_EQ(rows[1][1], 0.9);
  EXPECT_EQ(rows[1][14], 1.0);
}

TEST_F(McStorage, AFitThatWouldDropEveryStoredMachiningOfAPlankWhoseSizeDidNotChangeIsRefused) {
  for (const bool shortened : {false, true}) {
    SCOPED_TRACE(shortened ? "the plank made shorter" : "the plank's size as stored");
    auto plank = Plank(Part(16, {DrillRow(0.4, 5, 7), Zeros()}));
    const auto stored = Rows(*plank);
    CFrameMcList& list = plank->GetMcList();
    // The stored drilling is replaced by two machinings whose fit drops them, so the save would
    // leave nothing of what was read. That is refused unless the plank's size changed.
    list.RemoveByOp(-1);
    for (double x : {0.2, 0.6}) {
      auto mc = Probe(x, 7);
      mc->fit = TestMc::kDrop;
      list.Add(std::move(mc), kMcStateRead);
    }
    if (shortened) plank->frame = CFramePlankFrame::FromPlacement(0, 0, 0, 1.5, 0, 0, 0, 0, 0, 0.045, 0.145);
    const EFrameMcSave answer = list.SaveToParams(plank.get(), 0);
    if (shortened) {
      EXPECT_EQ(answer, EFrameMcSave::kWritten) << "a new size is a reason to drop";
      EXPECT_EQ(list.Count(), 0u);
      EXPECT_FALSE(plank->GetOps().ReleasedOps().empty()) << "the operation is told";
      continue;
    }
    EXPECT_EQ(answer, EFrameMcSave::kFitRefused);
    EXPECT_EQ(list.Count(), 2u) << "nothing dropped";
    EXPECT_TRUE(plank->GetOps().ReleasedOps().empty()) << "no operation told";
    EXPECT_EQ(Rows(*plank), stored) << "nothing written";
    // The refusal outlasts the call: a second save gets the same answer, and SaveElem writes
    // nothing either. The log line must still appear only once, so its first and last positions
    // are equal.
    EXPECT_EQ(list.SaveToParams(plank.get(), 0), EFrameMcSave::kFitRefused) << "for the handler's whole life";
    EXPECT_EQ(plank->SaveElem(true, false), kSaveNothing) << "nothing of the plank is saved";
    const std::string line = "the fit would drop all 2 machinings of a plank whose size did not change: not saved";
    const std::string log = LogText();
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once";
  }
}

TEST_F(McStorage, AnOffsetShiftsTheStoredRowsOfTheLongSidesOnly) {
  auto plank = Plank(Part(16, {DrillRow(0.9, 4), Zeros()}));
  plank->offset = 0.3;
  CFrameMcList& list = plank->GetMcList();
  // Removes the stored drilling, so the rows written come from the two machinings added below.
  list.RemoveByOp(-1);
  auto along = Probe(1.3);
  along->par[14] = 99;
  // The list owns the machining from here on. The returned pointer is kept to check after the save
  // that the shift, 1.3 - 0.3 = 1.0, went into the row and not into the list.
  CFrameMcBase* onSide = list.Add(std::move(along), kMcStateRead);
  auto atEnd = Probe(0.2);
  // Side 6 is an end face. If the offset were taken off here too, the stored x would be 0.2 - 0.3
  // = -0.1.
  atEnd->par[5] = 6;
  list.Add(std::move(atEnd), kMcStateRead);
  plank->SaveMcList();
  const auto rows = Rows(*plank);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_DOUBLE_EQ(rows[0][1], 1.0) << "stored x = x in the list - offset";
  EXPECT_EQ(rows[0][14], 99.0);
  EXPECT_EQ(rows[1][1], 0.2) << "an end face is not shifted";
  EXPECT_EQ(onSide->par[1], 1.3) << "the list keeps its own position";
}

TEST_F(McStorage, PlainMachiningsAnotherAbsorbsAreDroppedAtSave) {
  auto plank = Plank(Part());
  CFrameMcList& list = plank->GetMcList();
  auto keeper = Probe(0.1, 5);
  keeper->absorbs = true;
  list.Add(std::move(keeper), kMcStateNew);
  list.Add(Drill(0.3), kMcStateRead);
  // The only drilling here with an operation, 6, which is what keeps it. Those at 0.3 and 0.7 have
  // operation 0 and are absorbed.
  list.Add(Drill(0.5, 6), kMcStateRead);
  list.Add(Drill(0.7), kMcStateRead);
  EXPECT_EQ(list.SaveToParams(plank.get(), 0), EFrameMcSave::kWritten);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.At(1).OpId(), 6) << "a generated machining is not dropped";
  // One entry for each dropped drilling, even though their operation is 0 and both entries are
  // equal.
  EXPECT_EQ(plank->GetOps().ReleasedOps(), (std::vector<Int32>{0, 0}));
  EXPECT_EQ(Rows(*plank).size(), 3u);
}

}  // namespace
