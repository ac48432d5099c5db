// How a machining relates to another of its code (0 unrelated, 1 overlapping, 2
// covering) and what it becomes when it absorbs one, kind by kind.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Plank/McBase.hpp"

namespace {

using Pars = std::vector<std::pair<int, double>>;

// The listed pairs are written straight into par by index, so an index must be below kMcParCount;
// parameters not listed keep what CreateByType set. The result is used without a check, so a code
// such as 999, which the table calls unknown, must still yield an object.
std::unique_ptr<CFrameMcBase> Mc(int code, const Pars& values, const std::u16string& text = u"") {
  auto mc = CFrameMcBase::CreateByType(code);
  // Pairs are applied in list order, so when an index occurs twice the later value wins. With()
  // depends on this.
  for (const auto& [i, v] : values) mc->par[i] = v;
  mc->options = text;
  return mc;
}

// A groove on side 1 from (x1, y) to (x2, y), width to the left (+y).
Pars Groove(double x1, double x2, double depth = 0.01, double width = 0.03, double y = 0.02) {
  // Both ends share y, so the groove runs along x. The default strip covers y 0.02 to 0.05.
  // Swapping x1 and x2 turns "left" to -y, which is why the reversed groove with the same outline
  // is given y = 0.05: its width of 0.03 then reaches back down to 0.02.
  return {{1, x1}, {2, y}, {3, x2}, {4, y}, {5, depth}, {6, width}, {8, 1}};
}
// Appends the changes and leaves the earlier pairs in place. With(drill, {{3, 0.02}}) therefore
// holds index 3 twice, 0.012 and then 0.02, and Mc() ends with 0.02. The base list is taken by
// value, so one base can serve many rows.
Pars With(Pars p, const Pars& more) {
  p.insert(p.end(), more.begin(), more.end());
  return p;
}

// One row of the comparison table. The order of the members matters because the rows are filled by
// position, and theirCode stands last so that rows comparing the same code can leave it out.
struct CompareCase {
  const char* what;
  int code;
  Pars mine, theirs;
  int expected;
  int theirCode = 0;  // 0: the same code
};

// Compare is directed: the result tells how "mine" relates to "theirs". A through drilling against
// a blind one gives 2, and the same pair the other way round gives 1, so swapping the two lists of
// a row changes what it checks.
TEST(McRelations, CompareOfEachKind) {
  // par4 is the depth, and 0 means drilled through, so 0 counts as deeper than 0.05. The position
  // must agree closely: par1 0.501 against 0.5 is already unrelated.
  const Pars drill{{1, 0.5}, {2, 0.03}, {3, 0.012}, {4, 0}, {5, 2}};
  // par9 is the length: 0.05 against 0.06 lowers the result from 2 to 1. Shifting par4 by 0.02
  // leaves the sections overlapping, while 0.2 is more than either section size (0.04 and 0.1) and
  // separates them.
  const Pars tenon{{4, 0}, {5, 0}, {6, 3}, {8, 0}, {9, 0.05}, {10, 0.04}, {11, 0.1}};
  // par3 is the length and is compared with a tolerance: 0.0305 against 0.03 still counts as no
  // longer, 0.05 does not. A shift of par1 by 0.02 is less than the section's 0.04, so the
  // sections still overlap.
  const Pars side{{1, 0.5}, {2, 0.02}, {3, 0.03}, {4, 0.04}, {5, 0.08}, {9, 2}, {12, 1}};
  const Pars marking{{1, 0.2}, {2, 0.02}, {3, 0.8}, {4, 0.02}, {8, 1}};
  // par2 is the start and par3 the length, so this sawing covers 0.5 to 1.5. The rows place the
  // other at 0.6 to 1.1 (within), 1.0 to 2.0 (overlapping) and from 1.6 (apart).
  const Pars saw{{1, 1}, {2, 0.5}, {3, 1.0}, {4, 0.01}, {5, 0}, {6, 45}, {7, 45}};
  // Three nails 0.1 apart starting at 0.2 reach 0.4. A group starting at 0.35 has no nail in the
  // same place yet overlaps, so the extent of the group counts; one starting at 0.6 lies beyond
  // it.
  const Pars nails{{1, 0.2}, {2, 0.02}, {3, 3}, {4, 2}, {5, 0}, {6, 90}, {7, 0.1}, {8, 0.02}, {10, 1}};
  // A line of nails from (0.2, 0.02) to (0.8, 0.02). The single nails in the rows are the same
  // kind with both ends at one point, and a difference of 0.0005 between two of them still counts
  // as the same place.
  const Pars nailLine{{1, 0.2}, {2, 0.02}, {3, 0.8}, {4, 0.02}, {7, 1}};
  // The rounding runs from par3 to par4 with depth par5. Covering needs both the stretch and the
  // depth: 0.3 to 0.8 is inside 0.2 to 0.8, but gives 2 at depth 0.005 and only 1 at 0.02.
  const Pars rounding{{1, 1}, {2, 1}, {3, 0.2}, {4, 0.8}, {5, 0.01}};
  // Balk narrowings are given by centre and length: 1.0 with 0.4 covers 0.8 to 1.2, so 1.1 with
  // 0.2 (1.0 to 1.2) is within, 1.3 with 0.4 (1.1 to 1.5) overlaps, and 1.4 with 0.4 begins at 1.2
  // and merely touches, which gives 0. Grooves differ from the other kinds: a partial overlap that
  // leaves area on both is 0, and 1 is left for a groove that is shallower or lies wholly inside
  // the other. For balk shoes par1 = 8 stands for both ends.
  const std::vector<CompareCase> cases = {
      {"end machinings of one code cover each other", 110, {}, {}, 2},
      {"hidden balk joint", 211, {}, {}, 2},
      {"end joint", 113, {}, {}, 2},
      {"V-cut", 214, {}, {}, 2},
      {"old angled end", 100, {}, {}, 2},
      {"the begin's code against the end's", 110, {}, {}, 0, 210},
      {"angled ends never relate", 101, {}, {}, 0},
      {"nor do unknown codes", 999, {}, {}, 0},
      {"another kind", 302, drill, drill, 0, 304},

      {"tenon anchored on another side replaces it", 112, tenon, With(tenon, {{6, 2}, {4, 5}}), 2},
      {"tenon as long over the same section", 112, tenon, tenon, 2},
      {"tenon shorter than the one it spans", 112, tenon, With(tenon, {{9, 0.06}}), 1},
      {"tenon sections overlapping", 112, tenon, With(tenon, {{4, 0.02}}), 1},
      {"tenon sections apart", 112, tenon, With(tenon, {{4, 0.2}}), 0},

      {"joint to side over the same section, no longer", 400, side, With(side, {{3, 0.0305}}), 2},
      {"joint to side, the other longer", 400, side, With(side, {{3, 0.05}}), 1},
      {"joint to side overlapping", 400, side, With(side, {{1, 0.52}}), 1},
      {"joint to side on another side", 400, side, With(side, {{9, 4}}), 0},

      {"balk narrowing within", 401, {{1, 1.0}, {2, 0.4}}, {{1, 1.1}, {2, 0.2}}, 2},
      {"balk narrowing overlapping", 401, {{1, 1.0}, {2, 0.4}}, {{1, 1.3}, {2, 0.4}}, 1},
      {"balk narrowings touching", 401, {{1, 1.0}, {2, 0.4}}, {{1, 1.4}, {2, 0.4}}, 0},

      {"balk shoe at both ends covers", 1000, {{1, 8}}, {{1, 1}}, 2},
      {"against a shoe at both ends", 1000, {{1, 0}}, {{1, 8}}, 1},
      {"shoes at different ends", 1000, {{1, 0}}, {{1, 1}}, 0},
      {"shoes at the same end", 1000, {{1, 3}}, {{1, 1}}, 2},

      {"beam tenon within", 900, {{1, 1}, {2, 0.1}, {3, 0.2}}, {{1, 1.02}, {2, 0.1}, {3, 0.1}}, 2},
      {"beam tenon within, another y", 900, {{1, 1}, {2, 0.1}, {3, 0.2}}, {{1, 1.02}, {2, 0.2}, {3, 0.1}}, 0},
      {"beam tenons overlapping", 900, {{1, 1}, {2, 0.1}, {3, 0.2}}, {{1, 1.15}, {2, 0.1}, {3, 0.2}}, 1},
      {"beam tenon of another type", 900, {{1, 1}, {3, 0.2}}, {{1, 1}, {3, 0.1}, {4, 1}}, 0},
      {"beam mortise within", 901, {{1, 1}, {3, 2}, {4, 0.2}}, {{1, 1}, {3, 2}, {4, 0.1}}, 2},
      {"beam mortise on the other side", 901, {{1, 1}, {3, 2}, {4, 0.2}}, {{1, 1}, {3, 4}, {4, 0.1}}, 0},

      {"drilling through covers a blind one", 302, drill, With(drill, {{4, 0.05}}), 2},
      {"a blind drilling against one through", 302, With(drill, {{4, 0.05}}), drill, 1},
      {"a wider drilling", 302, drill, With(drill, {{3, 0.02}}), 1},
      {"a drilling 0.001 away", 302, drill, With(drill, {{1, 0.501}}), 0},

      {"groove, the same outline", 301, Groove(0.2, 0.8), Groove(0.2, 0.8), 2},
      {"groove, the same outline but shallower", 301, Groove(0.2, 0.8, 0.005), Groove(0.2, 0.8), 1},
      {"groove, the other inside", 301, Groove(0.2, 0.8), Groove(0.3, 0.5, 0.01, 0.01, 0.03), 2},
      {"groove, the other inside along one wall", 301, Groove(0.2, 0.8), Groove(0.3, 0.5, 0.01, 0.01), 2},
      {"groove inside the other: nothing left", 301, Groove(0.3, 0.5), Groove(0.2, 0.8), 1},
      {"grooves overlapping with area left on both", 301, Groove(0.2, 0.6), Groove(0.4, 0.8), 0},
      {"grooves apart", 301, Groove(0.2, 0.6), Groove(1.0, 1.2), 0},
      {"grooves end to end", 301, Groove(0.2, 0.6), Groove(0.6, 0.8), 0},
      {"groove drawn the other way, same outline", 301, Groove(0.2, 0.8), Groove(0.8, 0.2, 0.01, 0.03, 0.05), 2},
      {"groove across", 301, Groove(0.2, 0.8), {{1, 0.5}, {2, 0.01}, {3, 0.5}, {4, 0.04}, {6, 0.03}, {8, 1}}, 0},
      {"groove on another side", 301, Groove(0.2, 0.8), With(Groove(0.2, 0.8), {{8, 3}}), 0},

      {"marking within, same text", 303, marking, With(marking, {{1, 0.3}, {3, 0.5}}), 2},
      {"marking within, the other drawn back", 303, marking, With(marking, {{1, 0.5}, {3, 0.3}}), 2},
      {"marking reaching beyond", 303, marking, With(marking, {{3, 0.9}}), 1},
      {"marking beyond the end", 303, marking, With(marking, {{1, 0.9}, {3, 1.0}}), 0},
      {"marking on a parallel line", 303, marking, With(marking, {{2, 0.03}, {4, 0.03}}), 0},

      {"reinforcement within", 304, {{1, 1}, {2, 0.1}, {3, 0.4}, {4, 0.1}, {6, 2}},
       {{1, 1.1}, {2, 0.1}, {3, 0.1}, {4, 0.05}, {6, 2}}, 2},
      {"reinforcements overlapping", 304, {{1, 1}, {2, 0.1}, {3, 0.4}, {4, 0.1}, {6, 2}},
       {{1, 1.3}, {2, 0.1}, {3, 0.4}, {4, 0.1}, {6, 2}}, 1},
      {"reinforcements apart", 304, {{1, 1}, {2, 0.1}, {3, 0.4}, {4, 0.1}, {6, 2}},
       {{1, 2}, {2, 0.1}, {3, 0.4}, {4, 0.1}, {6, 2}}, 0},

      {"sawing within", 305, saw, With(saw, {{2, 0.6}, {3, 0.5}}), 2},
      {"sawings overlapping", 305, saw, With(saw, {{2, 1.0}}), 1},
      {"sawings apart", 305, saw, With(saw, {{2, 1.6}}), 0},
      {"sawing at another angle", 305, saw, With(saw, {{6, 47}}), 0},

      {"nail group within", 306, nails, With(nails, {{1, 0.3}, {3, 1}}), 2},
      {"nail groups overlapping", 306, nails, With(nails, {{1, 0.35}}), 1},
      {"nail groups apart", 306, nails, With(nails, {{1, 0.6}}), 0},

      {"single nails at one place", 307, {{1, 0.5}, {2, 0.02}, {3, 0.5}, {4, 0.02}, {7, 1}},
       {{1, 0.5005}, {2, 0.02}, {3, 0.5005}, {4, 0.02}, {7, 1}}, 2},
      {"a single nail on a line", 307, {{1, 0.5}, {2, 0.02}, {3, 0.5}, {4, 0.02}, {7, 1}}, nailLine, 1},
      {"a line through a single nail", 307, nailLine, {{1, 0.5}, {2, 0.02}, {3, 0.5}, {4, 0.02}, {7, 1}}, 2},
      {"nail line within, drawn back", 307, nailLine, With(nailLine, {{1, 0.6}, {3, 0.3}}), 2},
      {"nail lines overlapping", 307, nailLine, With(nailLine, {{1, 0.6}, {3, 1.2}}), 1},
      {"nail lines parallel", 307, nailLine, With(nailLine, {{2, 0.03}, {4, 0.03}}), 0},

      {"rounding covering a shallower one", 902, rounding, With(rounding, {{3, 0.3}, {5, 0.005}}), 2},
      {"rounding covering a deeper one", 902, rounding, With(rounding, {{3, 0.3}, {5, 0.02}}), 1},
      {"roundings overlapping", 902, rounding, With(rounding, {{3, 0.5}, {4, 1.0}}), 1},
      {"roundings apart", 902, rounding, With(rounding, {{3, 0.9}, {4, 1.0}}), 0},
      {"rounding of another subtype", 902, rounding, With(rounding, {{2, 2}}), 0},
      {"cut shapes at one place", 903, {{1, 1}, {3, 0.5}, {4, 0.1}}, {{1, 1}, {3, 0.500005}, {4, 0.1}}, 2},
      {"cut shapes apart", 903, {{1, 1}, {3, 0.5}, {4, 0.1}}, {{1, 1}, {3, 0.6}, {4, 0.1}}, 0},
  };
  for (const CompareCase& c : cases) {
    const auto mine = Mc(c.code, c.mine);
    // A row with its own theirCode compares two different codes, as 110 against 210, where the
    // result must be 0 although 110 against itself gives 2.
    const auto theirs = Mc(c.theirCode != 0 ? c.theirCode : c.code, c.theirs);
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's text
    // names the one that failed.
    EXPECT_EQ(mine->Compare(*theirs), c.expected) << c.what;
  }
}

// Two markings on the identical line would cover each other if their texts agreed, as in the
// table's rows. Different texts lower this to 1, since dropping one of the markings would lose its
// text.
TEST(McRelations, MarkingsOfDifferentTextsOverlapOnly) {
  const Pars line{{1, 0.2}, {2, 0.02}, {3, 0.8}, {4, 0.02}, {8, 1}};
  EXPECT_EQ(Mc(303, line, u"A")->Compare(*Mc(303, line, u"B")), 1);
}

// One row of the absorption table. Both machinings have the same code, and "after" lists just the
// parameters that change; an empty list means that "mine" must stay exactly as it was.
struct AbsorbCase {
  const char* what;
  int code;
  Pars mine, theirs;
  bool absorbs;
  Pars after;  // parameters of this machining afterwards (the rest unchanged)
};

// Absorbs returns whether it took the other machining over and, if so, may change its own
// parameters to cover both. The rows check the answer and the resulting parameters together.
TEST(McRelations, AbsorptionOfEachKind) {
  // The joint spans 0.02 to 0.10 in par2 with par5 = 0.08. One starting at 0.1 touches it and the
  // two join to 0.16, while one starting at 0.2 leaves a gap and is refused.
  const Pars side{{1, 0.5}, {2, 0.02}, {3, 0.03}, {4, 0.04}, {5, 0.08}, {9, 2}, {12, 1}};
  // Length 0 means that the sawing runs to the end of the plank. After it takes the stretch 0.5 to
  // 1.0 in front of it, the start moves to 0.5 and the length must remain 0; a computed length
  // would end the cut early.
  const Pars saw{{1, 1}, {2, 1.0}, {3, 0}, {4, 0.01}, {6, 45}, {7, 45}};
  // Kinds stored by centre and length need both values recomputed for the union. Narrowings 0.85
  // to 1.15 and 1.05 to 1.35 become 0.85 to 1.35, which is centre 1.1 and length 0.5;
  // reinforcements 0.3 to 0.7 and 0.6 to 1.0 become centre 0.65 and length 0.7. Grooves on one
  // line join even when they merely touch, although Compare calls such a pair unrelated, but only
  // with equal depth and the width on the same side of the line.
  const std::vector<AbsorbCase> cases = {
      {"a covered drilling", 302, {{1, 0.5}, {3, 0.012}, {5, 2}}, {{1, 0.5}, {3, 0.01}, {4, 0.02}, {5, 2}}, true, {}},
      {"a wider drilling stays", 302, {{1, 0.5}, {3, 0.012}, {5, 2}}, {{1, 0.5}, {3, 0.02}, {5, 2}}, false, {}},
      {"a beam tenon within", 900, {{1, 1}, {3, 0.2}}, {{1, 1}, {3, 0.1}}, true, {}},
      {"a cut shape at the same place", 903, {{1, 1}, {3, 0.5}}, {{1, 1}, {3, 0.5}}, true, {}},

      {"balk narrowings 0.3 long centred 0.2 apart", 401, {{1, 1.0}, {2, 0.3}, {3, 0.01}},
       {{1, 1.2}, {2, 0.3}, {3, 0.01}}, true, {{1, 1.1}, {2, 0.5}}},
      {"balk narrowings of other cuts", 401, {{1, 1.0}, {2, 0.3}, {3, 0.01}}, {{1, 1.2}, {2, 0.3}, {3, 0.02}}, false,
       {}},

      {"reinforcements overlapping: the union along the plank", 304, {{1, 0.5}, {2, 0.1}, {3, 0.4}, {4, 0.1}, {6, 2}},
       {{1, 0.8}, {2, 0.1}, {3, 0.4}, {4, 0.1}, {6, 2}}, true, {{1, 0.65}, {3, 0.7}}},

      {"rounding taking a shallower overlapping one", 902, {{1, 1}, {3, 0.2}, {4, 0.8}, {5, 0.01}},
       {{1, 1}, {3, 0.5}, {4, 1.0}, {5, 0.005}}, true, {{3, 0.2}, {4, 1.0}}},
      {"rounding against a deeper overlapping one", 902, {{1, 1}, {3, 0.2}, {4, 0.8}, {5, 0.01}},
       {{1, 1}, {3, 0.5}, {4, 1.0}, {5, 0.02}}, false, {}},

      {"a sawing to the end takes a touching one and keeps running to the end", 305, saw,
       With(saw, {{2, 0.5}, {3, 0.5}}), true, {{2, 0.5}, {3, 0}}},
      {"sawings 0.1 apart", 305, With(saw, {{3, 0.3}}), With(saw, {{2, 0.5}, {3, 0.4}}), false, {}},

      {"grooves on one line end to end", 301, Groove(0.2, 0.6), Groove(0.6, 0.9), true, {{1, 0.2}, {3, 0.9}}},
      {"a groove on the line behind its start", 301, Groove(0.4, 0.6), Groove(0.1, 0.45), true,
       {{1, 0.1}, {3, 0.6}}},
      {"a groove on the line, drawn the other way (the line's other side)", 301, Groove(0.2, 0.6),
       Groove(0.9, 0.6, 0.01, 0.03, 0.02), false, {}},
      {"a deeper groove on the line", 301, Groove(0.2, 0.6), Groove(0.6, 0.9, 0.02), false, {}},
      {"grooves on one line with a gap", 301, Groove(0.2, 0.6), Groove(0.7, 0.9), false, {}},

      {"joints to side stacked", 400, side, With(side, {{2, 0.1}}), true, {{2, 0.02}, {5, 0.16}}},
      {"joints to side with a gap between", 400, side, With(side, {{2, 0.2}}), false, {}},
      {"joints to side alike but for a rotation below 0.1: equal, kept as they are", 400, side,
       With(side, {{6, 0.05}}), true, {}},

      {"a beam mortise on the back", 901, {{1, 1}, {3, 2}, {4, 0.1}}, {{1, 1}, {3, 4}, {4, 0.1}}, true, {{3, 0}}},
      {"a beam mortise of type 2 on the back", 901, {{1, 1}, {3, 2}, {4, 0.1}, {7, 2}},
       {{1, 1}, {3, 4}, {4, 0.1}, {7, 2}}, false, {}},
  };
  for (const AbsorbCase& c : cases) {
    const auto mine = Mc(c.code, c.mine);
    auto theirs = Mc(c.code, c.theirs);
    // The expectation starts as a second copy of "mine" and gets the listed changes on top, so
    // parameters that a row doesn't mention are checked for having stayed the same.
    auto expected = Mc(c.code, c.mine);
    for (const auto& [i, v] : c.after) expected->par[i] = v;
    // This call has to come before the parameter loop because it is what changes "mine". In the
    // refused rows "after" is empty, so the loop then proves that a refusal leaves the parameters
    // untouched.
    EXPECT_EQ(mine->Absorbs(*theirs), c.absorbs) << c.what;
    // The tolerance allows for rounding in computed centres and lengths such as 0.65 and 0.7. The
    // text in options is not compared here; the markings have their own test.
    for (int i = 0; i < kMcParCount; ++i) EXPECT_NEAR(mine->par[i], expected->par[i], 1e-12) << c.what << " par" << i;
  }
}

// Side 2 is the front and side 4 the back. Once they are joined par3 holds 0 for both, so code
// reading par3 directly sees 0 while GetSide still gives a usable side.
TEST(McRelations, AbsorbedMortiseLiesOnBothSides) {
  auto front = Mc(901, {{1, 1}, {3, 2}, {4, 0.1}});
  ASSERT_TRUE(front->Absorbs(*Mc(901, {{1, 1}, {3, 4}, {4, 0.1}})));
  EXPECT_EQ(front->par[3], 0.0);
  EXPECT_EQ(front->GetSide(), 2) << "both sides are answered as the front";
}

// Unlike Compare, which gives 1 for different texts, Absorbs takes such a marking over and joins
// the texts with a space, the older first.
TEST(McRelations, MarkingsJoinTheirTextsOnce) {
  const Pars line{{1, 0.2}, {2, 0.02}, {3, 0.8}, {4, 0.02}, {8, 1}};
  auto a = Mc(303, line, u"A");
  ASSERT_TRUE(a->Absorbs(*Mc(303, line, u"B")));
  EXPECT_EQ(a->options, u"A B") << "the older keeps its line";
  EXPECT_EQ(a->par[3], 0.8);

  // The same text on a longer stretch of the line: the line grows, the text stays.
  auto again = Mc(303, line, u"A");
  ASSERT_TRUE(again->Absorbs(*Mc(303, With(line, {{1, 0.5}, {3, 1.0}}), u"A")));
  EXPECT_EQ(again->options, u"A");
  EXPECT_NEAR(again->par[3], 1.0, 1e-12);

  auto empty = Mc(303, line);
  // With no text of its own, the marking takes the other's text as it is, without a leading space.
  ASSERT_TRUE(empty->Absorbs(*Mc(303, line, u"B")));
  EXPECT_EQ(empty->options, u"B");
}

// CompareParams gives a sign like a sort order: negative when this joint comes first, 0 when the
// two count as equal. The type (par10) is looked at before the position, and differences within
// tolerance don't count.
TEST(McRelations, TenonSideCompareParamsOrdersByTheFirstDifference) {
  const Pars side{{1, 0.5}, {2, 0.02}, {3, 0.03}, {4, 0.04}, {5, 0.08}, {6, 10}, {9, 2}, {10, 1}, {12, 1}};
  const auto joint = Mc(400, side);
  // The static_cast is checked by nothing at run time; it holds because code 400 creates a
  // CFrameMcTenonSide.
  const auto& tenon = static_cast<const CFrameMcTenonSide&>(*joint);
  // All three differences must pass as equal: 0.0004 in par1, 0.09 in the rotation, and par11,
  // which takes no part in the order.
  EXPECT_EQ(tenon.CompareParams(*Mc(400, With(side, {{1, 0.5004}, {6, 10.09}, {11, 0.9}}))), 0);
  // The other's par1 of 0.1 alone would make the result positive; its higher type 2 decides first
  // and makes it negative.
  EXPECT_LT(tenon.CompareParams(*Mc(400, With(side, {{10, 2}, {1, 0.1}}))), 0) << "type first";
  // par1 is 0.5 against 0.4 and gives a positive result, even though par2, 0.02 against 0.5,
  // points the other way.
  EXPECT_GT(tenon.CompareParams(*Mc(400, With(side, {{1, 0.4}, {2, 0.5}}))), 0) << "then position";
  EXPECT_LT(tenon.CompareParams(*Mc(400, With(side, {{6, 10.2}}))), 0) << "the rotation within 0.1";
  // Without the rotation bit par6 and par7 lengthen and widen the joint.
  const auto old = Mc(400, With(side, {{3, 0.02}, {4, 0.03}, {6, 0.01}, {7, 0.01}, {12, 0}}));
  // The older form gives 0.02 + 0.01 = 0.03 and 0.03 + 0.01 = 0.04, the par3 and par4 of the newer
  // joint. The other's par6 is set to 0 because there it is a rotation, and the older form has
  // none.
  EXPECT_EQ(static_cast<const CFrameMcTenonSide&>(*old).CompareParams(*Mc(400, With(side, {{6, 0}}))), 0);
}

}  // namespace
