// Machinings following their plank: moved along it and up its height, turned end
// for end and mirrored across, kind by kind.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "Plank/McBase.hpp"
#include "Plank/PlankBody.hpp"

namespace {

using Pars = std::vector<std::pair<int, double>>;

std::unique_ptr<CFrameMcBase> Mc(int code, const Pars& values) {
  auto mc = CFrameMcBase::CreateByType(code);
  for (const auto& [i, v] : values) mc->par[i] = v;
  return mc;
}
std::unique_ptr<CFrameMcBase> Mc(McCode code, const Pars& values) { return Mc(int(code), values); }

// A plank of length l, 0.2 wide and 0.1 high.
CFramePlankBody Body(double l) {
  return CFramePlankBody(CFramePlankFrame::FromPlacement(0, 0, 0, l, 0, 0, 0, 0, 0, 0.2, 0.1));
}

struct MoveCase {
  const char* what;
  McCode code;
  Pars before;
  bool exact;
  Pars after;  // the parameters that change by the move of 0.2 along and 0.05 up
};

TEST(McTransform, MoveAlongAndUpPerKind) {
  const std::vector<MoveCase> cases = {
      {"angled end: anchor Z", McCode::AngledEndingBegin, {{5, 0.01}}, false, {{5, 0.06}}},
      {"tenon anchored on the front", McCode::TenonMortBegin, {{4, 0.01}, {6, 2}}, false, {{4, -0.04}}},
      {"tenon anchored on the bottom", McCode::TenonMortBegin, {{5, 0.01}, {6, 3}}, false, {{5, 0.06}}},
      {"tenon anchored on the back", McCode::TenonMortBegin, {{4, 0.01}, {6, 4}}, false, {{4, 0.06}}},
      {"tenon anchored on the top", McCode::TenonMortBegin, {{4, 0.01}, {6, 1}}, false, {}},
      {"old end joint", McCode::AngledEndingTenonOldBegin, {{1, 0.5}}, false, {}},
      {"groove on the front", McCode::Groove, {{1, 1}, {2, 0.01}, {3, 2}, {4, 0.02}, {8, 2}}, false,
       {{1, 1.2}, {2, 0.06}, {3, 2.2}, {4, 0.07}}},
      {"groove on the top", McCode::Groove, {{1, 1}, {2, 0.01}, {3, 2}, {4, 0.02}, {8, 1}}, false,
       {{1, 1.2}, {3, 2.2}}},
      {"groove on the begin", McCode::Groove, {{1, 0.1}, {2, 0.01}, {3, 0.1}, {4, 0.02}, {8, 5}}, false,
       {{2, 0.06}, {4, 0.07}}},
      {"drilling on the top", McCode::Drill, {{1, 1}, {2, 0.1}, {5, 1}}, false, {{1, 1.2}}},
      {"marking on the back", McCode::Marking, {{1, 1}, {2, 0.01}, {3, 2}, {4, 0.02}, {8, 4}}, false,
       {{1, 1.2}, {2, 0.06}, {3, 2.2}, {4, 0.07}}},
      {"reinforcement on the end", McCode::Reinforce, {{1, 0.1}, {2, 0.01}, {6, 6}}, false, {{2, 0.06}}},
      {"sawing from the begin stays there and keeps its end", McCode::Saw, {{1, 1}, {2, 0}, {3, 1}}, false, {{3, 1.2}}},
      {"sawing from the begin, exact", McCode::Saw, {{1, 1}, {2, 0}, {3, 1}}, true, {{2, 0.2}}},
      {"sawing to the end", McCode::Saw, {{1, 1}, {2, 0.5}, {3, 0}}, false, {{2, 0.7}}},
      {"sawing elsewhere: start and length follow", McCode::Saw, {{1, 1}, {2, 0.5}, {3, 1}}, false,
       {{2, 0.7}, {3, 1.2}}},
      {"sawing on an end face", McCode::Saw, {{1, 5}, {2, 0.5}, {3, 1}}, false, {}},
      {"nail group on the front", McCode::NailGroup, {{1, 1}, {2, 0.01}, {10, 2}}, false, {{1, 1.2}, {2, 0.06}}},
      {"nail line on the bottom", McCode::NailLine, {{1, 1}, {2, 0.01}, {3, 2}, {4, 0.02}, {7, 3}}, false,
       {{1, 1.2}, {3, 2.2}}},
      {"joint to side on the back", McCode::TenonSide, {{1, 1}, {2, 0.01}, {9, 4}}, false, {{1, 1.2}, {2, 0.06}}},
      {"balk narrowing", McCode::BalkJoint, {{1, 1}}, false, {{1, 1.2}}},
      {"beam tenon", McCode::BeamMale, {{1, 1}}, false, {{1, 1.2}}},
      {"beam mortise", McCode::BeamFemale, {{1, 1}}, false, {{1, 1.2}}},
      {"edge rounding on the top", McCode::LogRounding, {{1, 1}, {3, 0.5}, {4, 1}}, false, {{3, 0.7}, {4, 1.2}}},
      {"edge rounding on the end", McCode::LogRounding, {{1, 6}, {3, 0.5}, {4, 1}}, false, {}},
      {"cut shape on the front", McCode::CutShape, {{1, 2}, {3, 0.5}}, false, {{3, 0.7}}},
      {"balk shoe", McCode::BalkShoe, {{1, 1}}, false, {}},
      {"unknown code", McCode(999), {{1, 1}, {2, 0.5}}, false, {}},
  };
  for (const MoveCase& c : cases) {
    auto mc = Mc(c.code, c.before);
    auto expected = Mc(c.code, c.before);
    for (const auto& [i, v] : c.after) expected->par[i] = v;
    mc->Move(0.2, 0.05, c.exact);
    for (int i = 0; i < kMcParCount; ++i) EXPECT_NEAR(mc->par[i], expected->par[i], 1e-12) << c.what << " par" << i;
  }
}

TEST(McTransform, ReverseAndMirrorExamples) {
  const CFramePlankBody three = Body(3), four = Body(4);

  auto drill = Mc(McCode::Drill, {{1, 0.5}, {2, 0.03}, {5, 2}});
  drill->Reverse(three);
  EXPECT_NEAR(drill->par[1], 2.5, 1e-12);
  EXPECT_EQ(drill->GetSide(), 4);
  drill->Reverse(three);
  EXPECT_NEAR(drill->par[1], 0.5, 1e-12);
  EXPECT_EQ(drill->GetSide(), 2);

  auto saw = Mc(McCode::Saw, {{1, 1}, {2, 0}, {3, 1}});
  saw->Reverse(four);
  EXPECT_NEAR(saw->par[2], 3, 1e-12);
  EXPECT_EQ(saw->par[3], 0) << "from the begin becomes to the end";

  auto tenon = Mc(McCode::TenonMortBegin, {{1, 80}, {6, 2}});
  tenon->MirrorAcross(three);
  EXPECT_EQ(tenon->par[1], 100);
  EXPECT_EQ(tenon->par[6], 4);
  tenon->Reverse(three);
  EXPECT_EQ(tenon->TypeCode(), 212);
  EXPECT_EQ(tenon->par[6], 2);

  auto nails = Mc(McCode::NailGroup, {{1, 0.5}, {2, 0.05}, {5, 30}, {6, 120}, {10, 1}});
  nails->MirrorAcross(three);
  EXPECT_NEAR(nails->par[5], 330, 1e-9);
  EXPECT_NEAR(nails->par[6], 240, 1e-9);
  EXPECT_NEAR(nails->par[2], 0.15, 1e-12);

  auto shoe = Mc(McCode::BalkShoe, {{1, 2}});
  EXPECT_EQ(shoe->GetSortPos(), kMcSortBegin);
  shoe->Reverse(three);
  EXPECT_EQ(shoe->GetSortPos(), kMcSortEnd);
  EXPECT_EQ(shoe->par[1], 3) << "the other bits stay";
  auto both = Mc(McCode::BalkShoe, {{1, 8}});
  both->Reverse(three);
  EXPECT_EQ(both->GetSortPos(), kMcSortBothEnds);

  // A groove on the front turned end for end: its line runs back from the other end
  // and its depth is taken there.
  auto groove = Mc(McCode::Groove, {{1, 1}, {2, 0.02}, {3, 2}, {4, 0.02}, {5, 0.01}, {6, 0.03}, {8, 2}, {9, 10}});
  groove->Reverse(three);
  EXPECT_EQ(groove->GetSide(), 4);
  EXPECT_NEAR(groove->par[1], 1, 1e-12);
  EXPECT_NEAR(groove->par[3], 2, 1e-12);
  EXPECT_NEAR(groove->par[5], 0.01 + std::sin(10 * M_PI / 180), 1e-12);
  EXPECT_EQ(groove->par[9], -10);
  // Mirrored on the top, the same depth change comes from its axes.
  auto top = Mc(McCode::Groove, {{1, 1}, {2, 0.02}, {3, 2}, {4, 0.02}, {5, 0.01}, {6, 0.03}, {7, 20}, {8, 1}, {9, 10}});
  top->MirrorAcross(three);
  EXPECT_NEAR(top->par[5], 0.01 + std::sin(10 * M_PI / 180), 1e-12);
  EXPECT_NEAR(top->par[1], 2, 1e-12);
  EXPECT_NEAR(top->par[2], 0.18, 1e-12);

  // A joint to side on the top turned by 30°, mirrored: its base goes to the
  // mirrored place of its top edge.
  auto joint = Mc(McCode::TenonSide, {{1, 1}, {2, 0.02}, {5, 0.08}, {6, 30}, {9, 1}, {12, 1}});
  joint->MirrorAcross(three);
  EXPECT_EQ(joint->par[6], -30);
  EXPECT_NEAR(joint->par[2], 0.2 - 0.02 - std::cos(M_PI / 6) * 0.08, 1e-12);
  EXPECT_NEAR(joint->par[1], 1 - std::sin(M_PI / 6) * 0.08, 1e-12);
}

// Every kind on every side: turning the plank end for end twice, or mirroring it
// twice, gives the parameters back.
TEST(McTransform, ReversingAndMirroringTwiceGiveEveryKindBack) {
  const int codes[] = {100, 101, 110, 111, 112, 113, 114, 200, 201, 210, 211, 212, 213, 214, 300, 301,
                       302, 303, 304, 305, 306, 307, 400, 401, 1000, 902, 903, 900, 901, 999};
  const CFramePlankBody body = Body(3);
  for (int code : codes) {
    for (int side = 0; side <= 6; ++side) {
      auto mc = CFrameMcBase::CreateByType(code);
      for (int i = 1; i < kMcParCount; ++i) mc->par[i] = 0.3 + 0.07 * i;
      const SFrameMcKind& kind = mc->Kind();
      if (kind.side == kMcSidePar || kind.side == kMcSideParZeroAs2) mc->par[kind.sidePar] = side;
      if (code % 100 == 12) mc->par[6] = side;                     // a tenon's anchor side
      if (code % 100 == 13 || code % 100 == 14) mc->par[1] = side;  // an end joint's side
      if (code == 1000) mc->par[2] = side;
      if (code == 303) mc->par[5] = 1, mc->par[6] = 3;  // text positions that swap
      if (code == 400) mc->par[12] = 1;                 // the form with a rotation
      mc->options = u"id=7";
      // A V-cut's derived values follow from its angles: they come back as computed.
      if (code % 100 == 14) static_cast<CFrameMcVCutEnd&>(*mc).CalcDerived(body);
      const auto original = mc->Clone();
      for (const char* turn : {"reverse", "mirror"}) {
        for (int k = 0; k < 2; ++k) turn[0] == 'r' ? mc->Reverse(body) : mc->MirrorAcross(body);
        for (int i = 0; i < kMcParCount; ++i)
          EXPECT_NEAR(mc->par[i], original->par[i], 1e-9) << code << " side " << side << " " << turn << " par" << i;
        EXPECT_EQ(mc->options, original->options);
      }
    }
  }
}

// Named exception: a joint to side whose par6 and par7 lengthen and widen it (no
// rotation bit) is turned into the form with a rotation by the first reverse or
// mirror; it keeps its size and then comes back as it is in that form.
TEST(McTransform, JointToSideWithoutRotationKeepsItsSizeInTheRotationForm) {
  const CFramePlankBody body = Body(3);
  for (int side : {1, 2, 5}) {
    auto joint =
        Mc(McCode::TenonSide, {{1, 1}, {2, 0.02}, {3, 0.03}, {4, 0.04}, {5, 0.08}, {6, 0.01}, {7, 0.005}, {9, side}});
    joint->par[12] = 0;
    joint->Reverse(body);
    joint->Reverse(body);
    EXPECT_NEAR(joint->par[3], 0.04, 1e-12) << "length with its addition, side " << side;
    EXPECT_NEAR(joint->par[4], 0.045, 1e-12) << "width with its addition";
    EXPECT_EQ(joint->par[6], 0) << "no rotation";
    EXPECT_EQ(joint->par[12], 1);
    EXPECT_NEAR(joint->par[1], 1, 1e-12);
    EXPECT_NEAR(joint->par[2], 0.02, 1e-12);
    EXPECT_EQ(joint->par[9], side);
  }
}

}  // namespace
