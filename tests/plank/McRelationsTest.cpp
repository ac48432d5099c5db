// How a machining relates to another of its code (0 unrelated, 1 overlapping, 2
// covering) and what it becomes when it absorbs one, kind by kind.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Plank/McBase.hpp"

namespace {

using Pars = std::vector<std::pair<int, double>>;

// Builds pairs of machinings from parameter lists and puts two questions to the first about the
// second: Compare grades how they relate, and Absorbs may change the first so that it stands for
// both. Two tables of cases run through the kinds, and short tests add joined texts, the mortise
// on both sides and the field order of CompareParams. Both answers depend on which machining is
// asked. Absorbs does not simply follow Compare: grooves end to end compare as 0 and can still
// join. Parameters a case leaves out keep the values CreateByType gives them.
std::unique_ptr<CFrameMcBase> Mc(int code, const Pars& values, const std::u16string& text = u"") {
  auto mc = CFrameMcBase::CreateByType(code);
  for (const auto& [i, v] : values) mc->par[i] = v;
  mc->options = text;
  return mc;
}
std::unique_ptr<CFrameMcBase> Mc(McCode code, const Pars& values, const std::u16string& text = u"") {
  return Mc(int(code), values, text);
}

// A groove on side 1 from (x1, y) to (x2, y), width to the left (+y).
Pars Groove(double x1, double x2, double depth = 0.01, double width = 0.03, double y = 0.02) {
  return {{1, x1}, {2, y}, {3, x2}, {4, y}, {5, depth}, {6, width}, {8, 1}};
}
// Appends instead of replacing: Mc assigns the pairs in order, so a later pair for the same index
// overrides the earlier one. The list comes in by value, so the shared base stays as it was for
// the next case.
Pars With(Pars p, const Pars& more) {
  p.insert(p.end(), more.begin(), more.end());
  return p;
}

// The expected value is what mine answers about theirs. Swapping the two can change it: a drilling
// through covers a blind one (2), while the blind one merely overlaps the one through (1).
struct CompareCase {
  const char* what;
  McCode code;
  Pars mine, theirs;
  int expected;
  McCode theirCode{};  // 0: the same code
};

TEST(McRelations, CompareOfEachKind) {
  // Par4 is the depth, and 0 means through, so 0 here is deeper than 0.05. Par3 is the diameter.
  const Pars drill{{1, 0.5}, {2, 0.03}, {3, 0.012}, {4, 0}, {5, 2}};
  // Par9 is the length and par6 the side the tenon is anchored on. With another anchor side the
  // answer is 2 even when par4 lies far off, as the section is then not weighed.
  const Pars tenon{{4, 0}, {5, 0}, {6, 3}, {8, 0}, {9, 0.05}, {10, 0.04}, {11, 0.1}};
  // Par3 is the length, compared with a tolerance: 0.0305 against 0.03 still counts as no longer,
  // 0.05 does not.
  const Pars side{{1, 0.5}, {2, 0.02}, {3, 0.03}, {4, 0.04}, {5, 0.08}, {9, 2}, {12, 1}};
  const Pars marking{{1, 0.2}, {2, 0.02}, {3, 0.8}, {4, 0.02}, {8, 1}};
  // Par2 is the start and par3 the length, so this cut runs from 0.5 to 1.5. A start of 1.0
  // overlaps it and a start of 1.6 is past its end.
  const Pars saw{{1, 1}, {2, 0.5}, {3, 1.0}, {4, 0.01}, {5, 0}, {6, 45}, {7, 45}};
  // Three columns 0.1 apart from 0.2 put nails at 0.2, 0.3 and 0.4. A group starting at 0.35
  // therefore overlaps, and one starting at 0.6 is apart.
  const Pars nails{{1, 0.2}, {2, 0.02}, {3, 3}, {4, 2}, {5, 0}, {6, 90}, {7, 0.1}, {8, 0.02}, {10, 1}};
  // A line whose two ends coincide is a single nail. The line covers a nail on it, but the nail
  // answers 1 about the line.
  const Pars nailLine{{1, 0.2}, {2, 0.02}, {3, 0.8}, {4, 0.02}, {7, 1}};
  // Par3 and par4 are the start and the end, par5 the depth. Covering needs both the range and the
  // depth: 0.005 within the range gives 2, 0.02 gives 1.
  const Pars rounding{{1, 1}, {2, 1}, {3, 0.2}, {4, 0.8}, {5, 0.01}};
  // Most end machinings need no parameters here, since sharing a code is enough to cover. Grooves
  // are compared by outline, with the width to the left of the drawing direction: from 0.2 to 0.8
  // at y 0.02 the groove fills y 0.02 to 0.05, and drawn back from 0.8 to 0.2 at y 0.05 it fills
  // the same strip, so the answer is 2. Grooves that each keep some area of their own give 0
  // although they overlap, unlike markings or nail lines, which give 1.
  const std::vector<CompareCase> cases = {
      {"end machinings of one code cover each other", McCode::AngledEndingTenonOldBegin, {}, {}, 2},
      {"hidden balk joint", McCode::HiddenShoeEnd, {}, {}, 2},
      {"end joint", McCode::JointEndBegin, {}, {}, 2},
      {"V-cut", McCode::VCutEnd, {}, {}, 2},
      {"old angled end", McCode::AngledEndingOldBegin, {}, {}, 2},
      {"the begin's code against the end's", McCode::AngledEndingTenonOldBegin, {}, {}, 0,
       McCode::AngledEndingTenonOldEnd},
      {"angled ends never relate", McCode::AngledEndingBegin, {}, {}, 0},
      {"nor do unknown codes", McCode(999), {}, {}, 0},
      {"another kind", McCode::Drill, drill, drill, 0, McCode::Reinforce},

      {"tenon anchored on another side replaces it", McCode::TenonMortBegin, tenon, With(tenon, {{6, 2}, {4, 5}}), 2},
      {"tenon as long over the same section", McCode::TenonMortBegin, tenon, tenon, 2},
      {"tenon shorter than the one it spans", McCode::TenonMortBegin, tenon, With(tenon, {{9, 0.06}}), 1},
      {"tenon sections overlapping", McCode::TenonMortBegin, tenon, With(tenon, {{4, 0.02}}), 1},
      {"tenon sections apart", McCode::TenonMortBegin, tenon, With(tenon, {{4, 0.2}}), 0},

      {"joint to side over the same section, no longer", McCode::TenonSide, side, With(side, {{3, 0.0305}}), 2},
      {"joint to side, the other longer", McCode::TenonSide, side, With(side, {{3, 0.05}}), 1},
      {"joint to side overlapping", McCode::TenonSide, side, With(side, {{1, 0.52}}), 1},
      {"joint to side on another side", McCode::TenonSide, side, With(side, {{9, 4}}), 0},

      {"balk narrowing within", McCode::BalkJoint, {{1, 1.0}, {2, 0.4}}, {{1, 1.1}, {2, 0.2}}, 2},
      {"balk narrowing overlapping", McCode::BalkJoint, {{1, 1.0}, {2, 0.4}}, {{1, 1.3}, {2, 0.4}}, 1},
      {"balk narrowings touching", McCode::BalkJoint, {{1, 1.0}, {2, 0.4}}, {{1, 1.4}, {2, 0.4}}, 0},

      {"balk shoe at both ends covers", McCode::BalkShoe, {{1, 8}}, {{1, 1}}, 2},
      {"against a shoe at both ends", McCode::BalkShoe, {{1, 0}}, {{1, 8}}, 1},
      {"shoes at different ends", McCode::BalkShoe, {{1, 0}}, {{1, 1}}, 0},
      {"shoes at the same end", McCode::BalkShoe, {{1, 3}}, {{1, 1}}, 2},

      {"beam tenon within", McCode::BeamMale, {{1, 1}, {2, 0.1}, {3, 0.2}}, {{1, 1.02}, {2, 0.1}, {3, 0.1}}, 2},
      {"beam tenon within, another y", McCode::BeamMale, {{1, 1}, {2, 0.1}, {3, 0.2}}, {{1, 1.02}, {2, 0.2}, {3, 0.1}},
       0},
      {"beam tenons overlapping", McCode::BeamMale, {{1, 1}, {2, 0.1}, {3, 0.2}}, {{1, 1.15}, {2, 0.1}, {3, 0.2}}, 1},
      {"beam tenon of another type", McCode::BeamMale, {{1, 1}, {3, 0.2}}, {{1, 1}, {3, 0.1}, {4, 1}}, 0},
      {"beam mortise within", McCode::BeamFemale, {{1, 1}, {3, 2}, {4, 0.2}}, {{1, 1}, {3, 2}, {4, 0.1}}, 2},
      {"beam mortise on the other side", McCode::BeamFemale, {{1, 1}, {3, 2}, {4, 0.2}}, {{1, 1}, {3, 4}, {4, 0.1}}, 0},

      {"drilling through covers a blind one", McCode::Drill, drill, With(drill, {{4, 0.05}}), 2},
      {"a blind drilling against one through", McCode::Drill, With(drill, {{4, 0.05}}), drill, 1},
      {"a wider drilling", McCode::Drill, drill, With(drill, {{3, 0.02}}), 1},
      {"a drilling 0.001 away", McCode::Drill, drill, With(drill, {{1, 0.501}}), 0},

      {"groove, the same outline", McCode::Groove, Groove(0.2, 0.8), Groove(0.2, 0.8), 2},
      {"groove, the same outline but shallower", McCode::Groove, Groove(0.2, 0.8, 0.005), Groove(0.2, 0.8), 1},
      {"groove, the other inside", McCode::Groove, Groove(0.2, 0.8), Groove(0.3, 0.5, 0.01, 0.01, 0.03), 2},
      {"groove, the other inside along one wall", McCode::Groove, Groove(0.2, 0.8), Groove(0.3, 0.5, 0.01, 0.01), 2},
      {"groove inside the other: nothing left", McCode::Groove, Groove(0.3, 0.5), Groove(0.2, 0.8), 1},
      {"grooves overlapping with area left on both", McCode::Groove, Groove(0.2, 0.6), Groove(0.4, 0.8), 0},
      {"grooves apart", McCode::Groove, Groove(0.2, 0.6), Groove(1.0, 1.2), 0},
      {"grooves end to end", McCode::Groove, Groove(0.2, 0.6), Groove(0.6, 0.8), 0},
      {"groove drawn the other way, same outline", McCode::Groove, Groove(0.2, 0.8),
       Groove(0.8, 0.2, 0.01, 0.03, 0.05), 2},
      {"groove across", McCode::Groove, Groove(0.2, 0.8),
       {{1, 0.5}, {2, 0.01}, {3, 0.5}, {4, 0.04}, {6, 0.03}, {8, 1}}, 0},
      {"groove on another side", McCode::Groove, Groove(0.2, 0.8), With(Groove(0.2, 0.8), {{8, 3}}), 0},

      {"marking within, same text", McCode::Marking, marking, With(marking, {{1, 0.3}, {3, 0.5}}), 2},
      {"marking within, the other drawn back", McCode::Marking, marking, With(marking, {{1, 0.5}, {3, 0.3}}), 2},
      {"marking reaching beyond", McCode::Marking, marking, With(marking, {{3, 0.9}}), 1},
      {"marking beyond the end", McCode::Marking, marking, With(marking, {{1, 0.9}, {3, 1.0}}), 0},
      {"marking on a parallel line", McCode::Marking, marking, With(marking, {{2, 0.03}, {4, 0.03}}), 0},

      {"reinforcement within", McCode::Reinforce, {{1, 1}, {2, 0.1}, {3, 0.4}, {4, 0.1}, {6, 2}},
       {{1, 1.1}, {2, 0.1}, {3, 0.1}, {4, 0.05}, {6, 2}}, 2},
      {"reinforcements overlapping", McCode::Reinforce, {{1, 1}, {2, 0.1}, {3, 0.4}, {4, 0.1}, {6, 2}},
       {{1, 1.3}, {2, 0.1}, {3, 0.4}, {4, 0.1}, {6, 2}}, 1},
      {"reinforcements apart", McCode::Reinforce, {{1, 1}, {2, 0.1}, {3, 0.4}, {4, 0.1}, {6, 2}},
       {{1, 2}, {2, 0.1}, {3, 0.4}, {4, 0.1}, {6, 2}}, 0},

      {"sawing within", McCode::Saw, saw, With(saw, {{2, 0.6}, {3, 0.5}}), 2},
      {"sawings overlapping", McCode::Saw, saw, With(saw, {{2, 1.0}}), 1},
      {"sawings apart", McCode::Saw, saw, With(saw, {{2, 1.6}}), 0},
      {"sawing at another angle", McCode::Saw, saw, With(saw, {{6, 47}}), 0},

      {"nail group within", McCode::NailGroup, nails, With(nails, {{1, 0.3}, {3, 1}}), 2},
      {"nail groups overlapping", McCode::NailGroup, nails, With(nails, {{1, 0.35}}), 1},
      {"nail groups apart", McCode::NailGroup, nails, With(nails, {{1, 0.6}}), 0},

      {"single nails at one place", McCode::NailLine, {{1, 0.5}, {2, 0.02}, {3, 0.5}, {4, 0.02}, {7, 1}},
       {{1, 0.5005}, {2, 0.02}, {3, 0.5005}, {4, 0.02}, {7, 1}}, 2},
      {"a single nail on a line", McCode::NailLine, {{1, 0.5}, {2, 0.02}, {3, 0.5}, {4, 0.02}, {7, 1}}, nailLine, 1},
      {"a line through a single nail", McCode::NailLine, nailLine, {{1, 0.5}, {2, 0.02}, {3, 0.5}, {4, 0.02}, {7, 1}},
       2},
      {"nail line within, drawn back", McCode::NailLine, nailLine, With(nailLine, {{1, 0.6}, {3, 0.3}}), 2},
      {"nail lines overlapping", McCode::NailLine, nailLine, With(nailLine, {{1, 0.6}, {3, 1.2}}), 1},
      {"nail lines parallel", McCode::NailLine, nailLine, With(nailLine, {{2, 0.03}, {4, 0.03}}), 0},

      {"rounding covering a shallower one", McCode::LogRounding, rounding, With(rounding, {{3, 0.3}, {5, 0.005}}), 2},
      {"rounding covering a deeper one", McCode::LogRounding, rounding, With(rounding, {{3, 0.3}, {5, 0.02}}), 1},
      {"roundings overlapping", McCode::LogRounding, rounding, With(rounding, {{3, 0.5}, {4, 1.0}}), 1},
      {"roundings apart", McCode::LogRounding, rounding, With(rounding, {{3, 0.9}, {4, 1.0}}), 0},
      {"rounding of another subtype", McCode::LogRounding, rounding, With(rounding, {{2, 2}}), 0},
      {"cut shapes at one place", McCode::CutShape, {{1, 1}, {3, 0.5}, {4, 0.1}}, {{1, 1}, {3, 0.500005}, {4, 0.1}}, 2},
      {"cut shapes apart", McCode::CutShape, {{1, 1}, {3, 0.5}, {4, 0.1}}, {{1, 1}, {3, 0.6}, {4, 0.1}}, 0},
  };
  for (const CompareCase& c : cases) {
    const auto mine = Mc(c.code, c.mine);
    // Code 0 can stand for "the same code" because CreateByType makes nothing from it, so it is
    // never a kind to test.
    const auto theirs = Mc(c.theirCode != McCode{} ? c.theirCode : c.code, c.theirs);
    EXPECT_EQ(mine->Compare(*theirs), c.expected) << c.what;
  }
}

// The lines are identical, so the text alone lowers the answer from 2 to 1: treating B as covered
// would lose its text.
TEST(McRelations, MarkingsOfDifferentTextsOverlapOnly) {
  const Pars line{{1, 0.2}, {2, 0.02}, {3, 0.8}, {4, 0.02}, {8, 1}};
  EXPECT_EQ(Mc(McCode::Marking, line, u"A")->Compare(*Mc(McCode::Marking, line, u"B")), 1);
}

// An empty after list means the machining must stay as it was, whether it absorbs the other
// without needing to grow or refuses it.
struct AbsorbCase {
  const char* what;
  McCode code;
  Pars mine, theirs;
  bool absorbs;
  Pars after;  // parameters of this machining afterwards (the rest unchanged)
};

// Joining takes more than contact: the values the result can hold just once must agree. Balk
// narrowings with par3 0.01 and 0.02 stay apart although they overlap, and so do grooves of
// different depth on one line. A rounding may take a shallower one, whose stretch then gets the
// greater depth, but not a deeper one.
TEST(McRelations, AbsorptionOfEachKind) {
  const Pars side{{1, 0.5}, {2, 0.02}, {3, 0.03}, {4, 0.04}, {5, 0.08}, {9, 2}, {12, 1}};
  // Length 0 means to the end of the plank. Joined with a cut from 0.5 to 1.0, the start moves to
  // 0.5 and the length must stay 0, since a computed length would stop the cut short.
  const Pars saw{{1, 1}, {2, 1.0}, {3, 0}, {4, 0.01}, {6, 45}, {7, 45}};
  // Where a kind stores centre and length, the union is turned back into them. Reinforcements at
  // 0.5 and 0.8, both 0.4 long, run from 0.3 to 0.7 and from 0.6 to 1.0, so the union from 0.3 to
  // 1.0 has centre 0.65 and length 0.7. Stacked joints to side add up in par5: 0.02 + 0.08 reaches
  // the second at 0.1, giving 0.16. A groove drawn backwards along the same line has its width on
  // the other side of it, so it is refused.
  const std::vector<AbsorbCase> cases = {
      {"a covered drilling", McCode::Drill, {{1, 0.5}, {3, 0.012}, {5, 2}}, {{1, 0.5}, {3, 0.01}, {4, 0.02}, {5, 2}},
       true, {}},
      {"a wider drilling stays", McCode::Drill, {{1, 0.5}, {3, 0.012}, {5, 2}}, {{1, 0.5}, {3, 0.02}, {5, 2}}, false,
       {}},
      {"a beam tenon within", McCode::BeamMale, {{1, 1}, {3, 0.2}}, {{1, 1}, {3, 0.1}}, true, {}},
      {"a cut shape at the same place", McCode::CutShape, {{1, 1}, {3, 0.5}}, {{1, 1}, {3, 0.5}}, true, {}},

      {"balk narrowings 0.3 long centred 0.2 apart", McCode::BalkJoint, {{1, 1.0}, {2, 0.3}, {3, 0.01}},
       {{1, 1.2}, {2, 0.3}, {3, 0.01}}, true, {{1, 1.1}, {2, 0.5}}},
      {"balk narrowings of other cuts", McCode::BalkJoint, {{1, 1.0}, {2, 0.3}, {3, 0.01}},
       {{1, 1.2}, {2, 0.3}, {3, 0.02}}, false, {}},

      {"reinforcements overlapping: the union along the plank", McCode::Reinforce,
       {{1, 0.5}, {2, 0.1}, {3, 0.4}, {4, 0.1}, {6, 2}},
       {{1, 0.8}, {2, 0.1}, {3, 0.4}, {4, 0.1}, {6, 2}}, true, {{1, 0.65}, {3, 0.7}}},

      {"rounding taking a shallower overlapping one", McCode::LogRounding, {{1, 1}, {3, 0.2}, {4, 0.8}, {5, 0.01}},
       {{1, 1}, {3, 0.5}, {4, 1.0}, {5, 0.005}}, true, {{3, 0.2}, {4, 1.0}}},
      {"rounding against a deeper overlapping one", McCode::LogRounding, {{1, 1}, {3, 0.2}, {4, 0.8}, {5, 0.01}},
       {{1, 1}, {3, 0.5}, {4, 1.0}, {5, 0.02}}, false, {}},

      {"a sawing to the end takes a touching one and keeps running to the end", McCode::Saw, saw,
       With(saw, {{2, 0.5}, {3, 0.5}}), true, {{2, 0.5}, {3, 0}}},
      {"sawings 0.1 apart", McCode::Saw, With(saw, {{3, 0.3}}), With(saw, {{2, 0.5}, {3, 0.4}}), false, {}},

      {"grooves on one line end to end", McCode::Groove, Groove(0.2, 0.6), Groove(0.6, 0.9), true,
       {{1, 0.2}, {3, 0.9}}},
      {"a groove on the line behind its start", McCode::Groove, Groove(0.4, 0.6), Groove(0.1, 0.45), true,
       {{1, 0.1}, {3, 0.6}}},
      {"a groove on the line, drawn the other way (the line's other side)", McCode::Groove, Groove(0.2, 0.6),
       Groove(0.9, 0.6, 0.01, 0.03, 0.02), false, {}},
      {"a deeper groove on the line", McCode::Groove, Groove(0.2, 0.6), Groove(0.6, 0.9, 0.02), false, {}},
      {"grooves on one line with a gap", McCode::Groove, Groove(0.2, 0.6), Groove(0.7, 0.9), false, {}},

      {"joints to side stacked", McCode::TenonSide, side, With(side, {{2, 0.1}}), true, {{2, 0.02}, {5, 0.16}}},
      {"joints to side with a gap between", McCode::TenonSide, side, With(side, {{2, 0.2}}), false, {}},
      {"joints to side alike but for a rotation below 0.1: equal, kept as they are", McCode::TenonSide, side,
       With(side, {{6, 0.05}}), true, {}},

      {"a beam mortise on the back", McCode::BeamFemale, {{1, 1}, {3, 2}, {4, 0.1}}, {{1, 1}, {3, 4}, {4, 0.1}}, true,
       {{3, 0}}},
      {"a beam mortise of type 2 on the back", McCode::BeamFemale, {{1, 1}, {3, 2}, {4, 0.1}, {7, 2}},
       {{1, 1}, {3, 4}, {4, 0.1}, {7, 2}}, false, {}},
  };
  for (const AbsorbCase& c : cases) {
    const auto mine = Mc(c.code, c.mine);
    auto theirs = Mc(c.code, c.theirs);
    // Starts from the same values as mine, so a parameter the case does not list must come out
    // unchanged. This also catches a refusal that has already altered something.
    auto expected = Mc(c.code, c.mine);
    for (const auto& [i, v] : c.after) expected->par[i] = v;
    EXPECT_EQ(mine->Absorbs(*theirs), c.absorbs) << c.what;
    for (int i = 0; i < kMcParCount; ++i) EXPECT_NEAR(mine->par[i], expected->par[i], 1e-12) << c.what << " par" << i;
  }
}

// Compare calls mortises on sides 2 and 4 unrelated, yet they join, with 0 in par3 for both sides.
// Code that needs a side should ask GetSide, as par3 no longer names one.
TEST(McRelations, AbsorbedMortiseLiesOnBothSides) {
  auto front = Mc(McCode::BeamFemale, {{1, 1}, {3, 2}, {4, 0.1}});
  ASSERT_TRUE(front->Absorbs(*Mc(McCode::BeamFemale, {{1, 1}, {3, 4}, {4, 0.1}})));
  EXPECT_EQ(front->par[3], 0.0);
  EXPECT_EQ(front->GetSide(), 2) << "both sides are answered as the front";
}

// Texts are joined with a space and the absorbing machining's text comes first. A text that is
// already there is not added again, so the same marking absorbed twice does not grow its label.
TEST(McRelations, MarkingsJoinTheirTextsOnce) {
  const Pars line{{1, 0.2}, {2, 0.02}, {3, 0.8}, {4, 0.02}, {8, 1}};
  auto a = Mc(McCode::Marking, line, u"A");
  ASSERT_TRUE(a->Absorbs(*Mc(McCode::Marking, line, u"B")));
  EXPECT_EQ(a->options, u"A B") << "the older keeps its line";
  EXPECT_EQ(a->par[3], 0.8);

  // The same text on a longer stretch of the line: the line grows, the text stays.
  auto again = Mc(McCode::Marking, line, u"A");
  ASSERT_TRUE(again->Absorbs(*Mc(McCode::Marking, With(line, {{1, 0.5}, {3, 1.0}}), u"A")));
  EXPECT_EQ(again->options, u"A");
  EXPECT_NEAR(again->par[3], 1.0, 1e-12);

  // With no text of its own the marking takes the other's as it is, without a leading space.
  auto empty = Mc(McCode::Marking, line);
  ASSERT_TRUE(empty->Absorbs(*Mc(McCode::Marking, line, u"B")));
  EXPECT_EQ(empty->options, u"B");
}

// The sign is that of mine against theirs at the first field that differs. Type 1 against 2 gives
// a negative result although the position, 0.5 against 0.1, would give a positive one. Differences
// within the tolerance are passed over, 0.0004 in par1 and 0.09 in the rotation, and par11 does
// not count at all.
TEST(McRelations, TenonSideCompareParamsOrdersByTheFirstDifference) {
  const Pars side{{1, 0.5}, {2, 0.02}, {3, 0.03}, {4, 0.04}, {5, 0.08}, {6, 10}, {9, 2}, {10, 1}, {12, 1}};
  const auto joint = Mc(McCode::TenonSide, side);
  // The cast holds because code 400 makes a CFrameMcTenonSide. The reference is valid as long as
  // joint lives.
  const auto& tenon = static_cast<const CFrameMcTenonSide&>(*joint);
  EXPECT_EQ(tenon.CompareParams(*Mc(McCode::TenonSide, With(side, {{1, 0.5004}, {6, 10.09}, {11, 0.9}}))), 0);
  EXPECT_LT(tenon.CompareParams(*Mc(McCode::TenonSide, With(side, {{10, 2}, {1, 0.1}}))), 0) << "type first";
  EXPECT_GT(tenon.CompareParams(*Mc(McCode::TenonSide, With(side, {{1, 0.4}, {2, 0.5}}))), 0) << "then position";
  EXPECT_LT(tenon.CompareParams(*Mc(McCode::TenonSide, With(side, {{6, 10.2}}))), 0) << "the rotation within 0.1";
  // Without the rotation bit par6 and par7 lengthen and widen the joint.
  const auto old = Mc(McCode::TenonSide, With(side, {{3, 0.02}, {4, 0.03}, {6, 0.01}, {7, 0.01}, {12, 0}}));
  // Length 0.02 + 0.01 and width 0.03 + 0.01 give the 0.03 and 0.04 of the newer form, and the
  // rotation counts as 0, so the two compare equal although their stored numbers differ.
  EXPECT_EQ(static_cast<const CFrameMcTenonSide&>(*old).CompareParams(*Mc(McCode::TenonSide, With(side, {{6, 0}}))), 0);
}

}  // namespace
