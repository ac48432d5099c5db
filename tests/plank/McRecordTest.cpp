// The machining record: the kinds behind the type codes, copies, the masked copy,
// the stored order and the options text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "McFixture.hpp"

namespace {

using mctest::McFixture;

// Checks a single machining record: which class a type code makes, how a record is copied, whole
// or through a mask, and how two records are ordered. Apart from the type name test, the tests
// build records with CreateByType, fill par, options and the marks directly, and then call the
// method under test. What a numbered parameter means depends on the code: the side is par8 of a
// groove but par5 of a drilling. Type names come from language strings, so McFixture's setup runs
// first, then InitLanguageRecord, and both before a test body.
struct McRecord : McFixture {
  void SetUp() override {
    McFixture::SetUp();
    EnvOwn().InitLanguageRecord();
  }
};

// A code with no kind of its own still makes a record: 999 and -5 become CFrameMcUnknown, keep
// their code in TypeCode and show it in brackets in the text. Code 300 shares that class but has a
// name of its own. Begin and end codes 100 apart, such as 112 and 212, share a class and differ in
// text.
TEST_F(McRecord, EveryTypeCodeMakesItsKind) {
  const struct {
    int code;
    const char* className;
    const char* text;
    int symmetry;
  } cases[] = {
      {100, "CFrameMcAngledEndingOld", "100 OBSOLETE Angled\nbegin", 1},
      {101, "CFrameMcAngledEnding", "101 Angled\nbegin", 1},
      {110, "CFrameMcAngledEndingTenonOld", "110 OLD Joint\nbegin", 2},
      {111, "CFrameMcHiddenShoeEnding", "111 Hidden balk joint\nbegin", 1},
      {112, "CFrameMcEndingTenonMort", "112 Tenon/Mortise\nbegin", 2},
      {113, "CFrameMcJointEnd", "113 Joint\nbegin", 1},
      {114, "CFrameMcVCutEnd", "114 V-Cut\nbegin", 2},
      {200, "CFrameMcAngledEndingOld", "200 OBSOLETE Angled\nend", 1},
      {201, "CFrameMcAngledEnding", "201 Angled\nend", 1},
      {210, "CFrameMcAngledEndingTenonOld", "210 OLD Joint\nend", 2},
      {211, "CFrameMcHiddenShoeEnding", "211 Hidden balk joint\nend", 1},
      {212, "CFrameMcEndingTenonMort", "212 Tenon/Mortise\nend", 2},
      {213, "CFrameMcJointEnd", "213 Joint\nend", 1},
      {214, "CFrameMcVCutEnd", "214 V-Cut\nend", 2},
      {300, "CFrameMcUnknown", "300 Opening straight", 2},
      {301, "CFrameMcGroove", "301 Groove", 1},
      {302, "CFrameMcDrill", "302 Drilling", 0},
      {303, "CFrameMcMarking", "303 Marking", 2},
      {304, "CFrameMcReinforce", "304 Reinforcement", 2},
      {305, "CFrameMcSaw", "305 Sawing", 1},
      {306, "CFrameMcNailGroup", "306 Nail group", 2},
      {307, "CFrameMcNailLine", "307 Nail line", 2},
      {400, "CFrameMcTenonSide", "400 Joint to side", 2},
      {401, "CFrameMcBalkJoint", "401 Balk narrowing", 2},
      {1000, "CFrameMcBalkShoe", "1000 Balk shoe", 0},
      {902, "CFrameMcLogRounding", "902 Edge rounding/oval", 2},
      {903, "CFrameMcCutShape", "903 Cut shape", 2},
      {900, "CFrameMcBeamMale", "900 Beam tenon", 2},
      {901, "CFrameMcBeamFemale", "901 Beam mortise", 2},
      {999, "CFrameMcUnknown", "0 Unknown (999)", 2},
      {-5, "CFrameMcUnknown", "0 Unknown (-5)", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const auto mc = CFrameMcBase::CreateByType(c.code);
    ASSERT_NE(mc, nullptr);
    EXPECT_STREQ(mc->Kind().className, c.className);
    EXPECT_EQ(CFrameMcBase::TypeText(c.code), c.text);
    EXPECT_EQ(mc->GetSymmetryClass(), c.symmetry);
    EXPECT_EQ(mc->TypeCode(), c.code);
    // Par12 starts at 1 for code 400 alone, so a new joint to side reads par6 as a rotation until
    // the caller clears par12.
    EXPECT_EQ(mc->par[12], c.code == 400 ? 1.0 : 0.0) << "a joint to side starts with its rotation bit";
    for (int k : {1, 2, 11, 13, 14, 15}) EXPECT_EQ(mc->par[k], 0.0);
    EXPECT_EQ(mc->usesId, 1);
    EXPECT_EQ(mc->stateCode, 0);
    EXPECT_EQ(mc->notStored, 0);
    EXPECT_TRUE(mc->options.empty());
    EXPECT_FALSE(mc->removeMark);
  }
  // Callers must be ready for null here, while the other codes tried, even a negative one, give a
  // record.
  EXPECT_EQ(CFrameMcBase::CreateByType(0), nullptr) << "code 0 makes nothing";
}

// A translated text must not reach a printf-like call as its format: a stray %s would read an
// argument nobody passed. 302's text with a conversion in it stays as written, %% included, while
// "100%%" without one becomes "100%". For 999 a lone %d takes the code, and a text with %x, with
// an extra %s or with no conversion ends as "0 Unknown (999)".
TEST_F(McRecord, TypeNameWithAStrayPercentIsNeverUsedAsAFormat) {
  // The translator's type names: 302's entry holds a conversion it must not have,
  // the unknown kind's entry a wrong one. Every other text comes from the files.
  const Int32 list = EnvOwn().LangRecord().strBase + 1;
  // This has to be a copy of the loader: the lambda below replaces loadString itself, so passing
  // the other texts on through the member would recurse without end.
  const auto files = Host().GetServices().loadString;
  const struct {
    const char* drilling;
    const char* unknown;
    const char* drillingText;
    const char* unknownText;
  } cases[] = {
      {"302 Drilling %d%%", "0 Unknown (%x)", "302 Drilling %d%%", "0 Unknown (999)"},
      {"302 Drilling %s", "0 Unknown (%d) %s", "302 Drilling %s", "0 Unknown (999)"},
      {"302 Drilling 100%%", "0 Tuntematon (%d)", "302 Drilling 100%", "0 Tuntematon (999)"},
      {"302 Drilling 100%", "0 Unknown", "302 Drilling 100%", "0 Unknown (999)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drilling);
    Host().GetServices().loadString = [&](Int32 listId, Int32 index, std::string& text) {
      // Entry 17 is the name of 302 and entry 30 that of the unknown kind. The list id is compared
      // too, because the same index in another list is another text.
      if (listId == list && (index == 30 || index == 17)) {
        text = index == 30 ? c.unknown : c.drilling;
        return true;
      }
      return files(listId, index, text);
    };
    EXPECT_EQ(CFrameMcBase::TypeText(302), c.drillingText);
    EXPECT_EQ(CFrameMcBase::TypeText(999), c.unknownText);
    EXPECT_EQ(CFrameMcBase::TypeText(301), "301 Groove");
  }
}

// The side decides first: side 5 gives -1000 and side 6 gives 1000, outside the positions along
// the plank. Otherwise the position parameter counts, par1 for a drilling, par2 for a sawing, par3
// for a rounding. Codes 300 and 999 have side 0 and sort at 1000. A balk shoe takes its end from
// par1: 0 gives -1000, 1 gives 1000, and 9, which is 8 + 1, gives 1001 and still side 6.
TEST_F(McRecord, SortPositionAndSideOfEachKind) {
  // Parameters 1..10 hold 0.1 .. 1.0, except where a case sets a side or a bit field.
  const struct {
    int code;
    int par, value;  // one parameter set to an integer (side, bits); par 0 none
    double sortPos;
    int side;
  } cases[] = {
      {112, 0, 0, -1000, 5},  {213, 0, 0, 1000, 6},   {300, 0, 0, 1000, 0},   {999, 0, 0, 1000, 0},
      {301, 8, 3, 0.1, 3},    {301, 8, 5, -1000, 5},  {302, 5, 2, 0.1, 2},    {302, 5, 6, 1000, 6},
      {303, 8, 6, 1000, 6},   {304, 6, 5, -1000, 5},  {305, 1, 4, 0.2, 4},    {306, 10, 1, 0.1, 1},
      {307, 7, 5, -1000, 5},  {400, 9, 4, 0.1, 4},    {401, 0, 0, 0.1, 1},    {900, 0, 0, 0.1, 0},
      {901, 3, 0, 0.1, 2},    {901, 3, 4, 0.1, 4},    {902, 1, 3, 0.3, 3},    {903, 1, 6, 1000, 6},
      {903, 1, 2, 0.3, 2},    {1000, 1, 0, -1000, 5}, {1000, 1, 1, 1000, 6},  {1000, 1, 9, 1001, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " par" << c.par << "=" << c.value);
    auto mc = CFrameMcBase::CreateByType(c.code);
    // Each parameter gets a different value, so the result tells which one was read: 0.3 from code
    // 902 means par3.
    for (int k = 1; k <= 10; ++k) mc->par[k] = 0.1 * k;
    if (c.code == 301 || c.code == 303) mc->par[3] = 0.7;  // the smaller end of the axis is par1
    // Set after the fill so that the case's value wins: for 902 par1 must hold side 3, not 0.1.
    if (c.par != 0) mc->par[c.par] = c.value;
    EXPECT_NEAR(mc->GetSortPos(), c.sortPos, 1e-12);
    EXPECT_EQ(mc->GetSide(), c.side);
  }
  auto groove = CFrameMcBase::CreateByType(McCode::Groove);
  groove->par[1] = 0.9;
  groove->par[3] = 0.4;
  EXPECT_EQ(groove->GetSortPos(), 0.4) << "a groove sorts by the nearer end of its axis";
}

// A clone starts with usesId 1 and removeMark false whatever the source holds, while stateCode,
// notStored, options and all the parameters go along.
TEST_F(McRecord, CloneAndCopyKeepTheRecordNotItsListMarks) {
  auto marking = CFrameMcBase::CreateByType(McCode::Marking);
  // Starts at 1 because par0 holds the type code.
  for (int k = 1; k < 16; ++k) marking->par[k] = k * 1.5;
  marking->options = u"Wall A";
  marking->stateCode = 3;
  marking->notStored = 1;
  marking->usesId = 0;
  marking->removeMark = true;

  const auto clone = marking->Clone();
  EXPECT_STREQ(clone->Kind().className, "CFrameMcMarking");
  EXPECT_EQ(clone->usesId, 1);
  EXPECT_FALSE(clone->removeMark);
  EXPECT_EQ(clone->stateCode, 3);
  EXPECT_EQ(clone->notStored, 1);
  EXPECT_EQ(clone->options, u"Wall A");
  for (int k = 0; k < 16; ++k) EXPECT_EQ(clone->par[k], marking->par[k]) << k;

  auto drill = CFrameMcBase::CreateByType(McCode::Drill);
  drill->usesId = 0;
  drill->CopyFrom(*marking);
  EXPECT_EQ(drill->usesId, 0) << "CopyFrom leaves usesId and removeMark alone";
  EXPECT_FALSE(drill->removeMark);
  // CopyFrom brings par0 too, so the object made as a drilling now carries the marking's code 303,
  // though its C++ class cannot change.
  EXPECT_EQ(drill->par[0], 303.0);
}

// For a bit field the mask picks bits: the result is the old value outside the mask and the
// other's value inside it. The joint type has 9 (1001) before, 2 (0010) in the other and mask 7
// (0111), so bit 8 stays, the low bits become 2, and the result is 10. For a plain parameter any
// nonzero entry copies the whole value, which is why a drilling's par11 goes from 6 to 1 with mask
// 1.
TEST_F(McRecord, MaskedCopyMergesBitFieldsOnlyWhereTheMaskSaysSo) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    int code;
    int entry;       // the mask entry set
    double mask;     // its value
    int bitPar;      // the parameter checked
    double before, other, after;
  } cases[] = {
      {"groove bit 0 of par11", 301, 11, 1, 11, 6, 1, 7},
      {"groove mask 2 of par11", 301, 11, 2, 11, 5, 2, 7},
      {"groove mask 2 clears bit 1", 301, 11, 2, 11, 7, 0, 5},
      {"drilling copies par11 whole", 302, 11, 1, 11, 6, 1, 1},
      {"balk shoe bit 8 of par1", 1000, 1, 8, 1, 1, 8, 9},
      {"marking bit 2 of par10", 303, 10, 2, 10, 1, 3, 3},
      {"an edited nail line keeps bit 2 of par6", 307, 6, 1, 6, 4, 1, 5},
      {"nail group bit 1 of par9", 306, 9, 2, 9, 1, 2, 3},
      {"reinforcement bit 0 of par11", 304, 11, 1, 11, 6, 1, 7},
      {"joint type in bits 0 to 2 of par7", 213, 7, 7, 7, 9, 2, 10},
      {"a NaN selects a plain parameter", 302, 4, nan, 4, 0.5, 0.25, 0.25},
      {"an unselected parameter stays", 302, 3, 0, 4, 0.5, 0.25, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto mine = CFrameMcBase::CreateByType(c.code);
    auto other = CFrameMcBase::CreateByType(c.code);
    mine->par[c.bitPar] = c.before;
    other->par[c.bitPar] = c.other;
    CFrameMcMask mask;
    mask.entry[c.entry] = c.mask;
    // NaN != 0 is true in C++, so the NaN case expects a copy as well.
    EXPECT_EQ(mine->CopyMasked(*other, mask, nullptr), c.mask != 0);
    EXPECT_EQ(mine->par[c.bitPar], c.after);
  }

  // The options text: whole with entry 16, only the listed keys with a key set.
  auto mine = CFrameMcBase::CreateByType(McCode::TenonMortEnd);
  auto other = CFrameMcBase::CreateByType(McCode::TenonMortEnd);
  mine->options = u"a=1\nhousing=0.01\nb=2";
  other->options = u"housing=0.03\nc=9";
  CFrameMcMask mask;
  mask.entry[CFrameMcMask::kOptions] = 1;
  const CFrameMcKeySet keys{"housing", "b"};
  // The result speaks of parameters alone: the text changes here and the answer is still false, so
  // false does not mean that nothing changed.
  EXPECT_FALSE(mine->CopyMasked(*other, mask, &keys)) << "no parameter copied";
  EXPECT_EQ(mine->options, u"housing=0.03\na=1") << "the other's housing first, b removed, c not copied";
  EXPECT_DOUBLE_EQ(mine->GetHousing(), 0.03);
  EXPECT_FALSE(mine->CopyMasked(*other, mask, nullptr));
  EXPECT_EQ(mine->options, other->options);
}

TEST_F(McRecord, OptionKeysAreWholeLines) {
  auto mc = CFrameMcBase::CreateByType(McCode::TenonMortBegin);
  mc->options = u"xhousing=5\nhousing=0.5x\nhousing=7";
  std::string value;
  ASSERT_TRUE(mc->GetOption("housing", value));
  EXPECT_EQ(value, "0.5x") << "the first line of the key wins";
  EXPECT_FALSE(mc->GetOption("ousing", value)) << "a key only at the start of a line";
  // Setting a key drops both of its old lines, 0.5x and 7, and puts the new one at the front, so
  // no second value is left behind.
  EXPECT_TRUE(mc->SetOption("housing", "0.02"));
  EXPECT_EQ(mc->options, u"housing=0.02\nxhousing=5");
  EXPECT_FALSE(mc->SetOption("housing", "0.02")) << "the same value changes nothing";
  // A null value removes the key, and the result tells whether there was a line to remove.
  EXPECT_TRUE(mc->SetOption("xhousing", nullptr));
  EXPECT_FALSE(mc->SetOption("absent", nullptr));
  EXPECT_EQ(mc->options, u"housing=0.02");
  EXPECT_DOUBLE_EQ(mc->GetHousing(), 0.02);
  mc->options.clear();
  EXPECT_EQ(mc->GetHousing(), 0.0);
}

// A later criterion counts when the earlier ones tie, and positions tie within a small tolerance.
// A 304 at 0.5 and a 302 at 0.50005 tie on position and on side 2, so the code decides and the 304
// comes second although it lies nearer the begin.
TEST_F(McRecord, CompareOrderByPositionThenSideCodeAndOperation) {
  struct Mc {
    int code;
    double x;
    int side;
    int op;
  };
  const struct {
    const char* name;
    Mc a, b;
    int order;  // sign of CompareOrder(a, b)
  } cases[] = {
      {"apart by position", {302, 0.2, 4, 0}, {302, 0.5, 1, 0}, -1},
      {"0.0002 apart is apart", {302, 0.5002, 1, 0}, {302, 0.5, 4, 0}, 1},
      {"0.00005 apart: by side", {302, 0.50005, 1, 0}, {302, 0.5, 4, 0}, -1},
      {"same side: by code", {304, 0.5, 2, 0}, {302, 0.50005, 2, 0}, 1},
      {"same code: by operation", {302, 0.50005, 2, 9}, {302, 0.5, 2, 7}, 1},
      {"equal", {302, 0.5, 2, 7}, {302, 0.50005, 2, 7}, 0},
      {"begin before everything", {112, 0, 0, 0}, {302, -999, 2, 0}, -1},
  };
  const auto make = [](const Mc& m) {
    auto mc = CFrameMcBase::CreateByType(m.code);
    // The side sits in par6 of a reinforcement and in par5 of a drilling; with the wrong one the
    // side would read as 0 and the side cases would test nothing.
    const int sidePar = m.code == 304 ? 6 : 5;
    mc->par[1] = m.x;
    mc->par[sidePar] = m.side;
    mc->par[15] = m.op;
    return mc;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = make(c.a), b = make(c.b);
    EXPECT_EQ(a->CompareOrder(*b), c.order);
    // A sort needs this symmetry. The checks also fix the result at exactly -1, 0 or 1, not just
    // its sign.
    EXPECT_EQ(b->CompareOrder(*a), -c.order) << "the order flips with its operands";
  }
}

}  // namespace
