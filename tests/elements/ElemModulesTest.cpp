// Wall modules: grouping by sort and sweep against the pairwise merge scan, the
// numbering order and IDs, and "iElemModule" written on a layer's planks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemModules.hpp"
#include "Core/FrameSettings.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/ParamHandler.hpp"
#include "ScriptRenumbering.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpText/Tokens.hpp"

namespace {

// Guids made here are told apart by time_low alone, so a lower n is meant to stand for a lower
// guid in the tests below.
API_Guid G(UInt32 n) {
  GS::Guid g;
  g.time_low = n;
  return g;
}

using Grouping = std::set<std::set<std::size_t>>;

// Both the order of the modules and the order of planks inside each are dropped, so a comparison
// of two Groupings checks membership only. The numbers in the sets are indices into the list that
// was grouped.
Grouping AsSets(const std::vector<CFrameElemModule>& modules) {
  Grouping out;
  for (const auto& m : modules) out.insert(std::set<std::size_t>(m.planks.begin(), m.planks.end()));
  return out;
}

// The grouping as a scan of pairs: studs found or join the first module they
// overlap (unless they cover it with room on both sides), modules merged pairwise
// with the scan started again after each merge, the other planks joining the first
// module they overlap, merged again.
Grouping PairwiseScan(const std::vector<CFrameModulePlank>& planks) {
  struct M {
    double lo, hi;
    std::vector<std::size_t> planks;
  };
  const double x = kModuleTolerance;
  // Ranges that touch, or lie apart by no more than the tolerance, count as overlapping.
  auto overlaps = [&](const M& m, double lo, double hi) { return m.hi >= lo - x && m.lo <= hi + x; };
  std::vector<M> mods;
  // A plank joins one module at most and widens it, so later planks may reach a module that
  // earlier ones could not. With no module to join, a stud starts its own, while any other plank
  // is left out of the grouping.
  auto add = [&](std::size_t i, bool found) {
    const auto& p = planks[i];
    for (M& m : mods) {
      if (!overlaps(m, p.xMin, p.xMax)) continue;
      // A stud skipped here still overlaps the module it covers, so if it starts its own module
      // the following merge() joins the two anyway.
      if (found && p.xMin < m.lo - x && p.xMax > m.hi + x) continue;
      m.lo = std::min(m.lo, p.xMin);
      m.hi = std::max(m.hi, p.xMax);
      m.planks.push_back(i);
      return;
    }
    if (found) mods.push_back({p.xMin, p.xMax, {i}});
  };
  auto merge = [&] {
    // After a merge module a is wider and may now reach modules already passed over, and the erase
    // has shifted the indices, so both loops stop and the scan begins again. It ends after a full
    // pass without a merge.
    for (bool again = true; again;) {
      again = false;
      for (std::size_t a = 0; a < mods.size() && !again; ++a)
        for (std::size_t b = a + 1; b < mods.size() && !again; ++b)
          if (mods[b].lo <= mods[a].hi + x && mods[a].lo <= mods[b].hi + x) {
            mods[a].lo = std::min(mods[a].lo, mods[b].lo);
            mods[a].hi = std::max(mods[a].hi, mods[b].hi);
            mods[a].planks.insert(mods[a].planks.end(), mods[b].planks.begin(), mods[b].planks.end());
            mods.erase(mods.begin() + static_cast<std::ptrdiff_t>(b));
            again = true;
          }
    }
  };
  // MatchAnyPattern gives 0 for a match; the patterns are separated by '|'.
  auto is = [&](const char* patterns, std::size_t i) {
    return MatchAnyPattern(patterns, planks[i].group.c_str(), '|') == 0;
  };
  const char* studs = "vertical_x*|contourtilted_opening*";
  for (std::size_t i = 0; i < planks.size(); ++i)
    if (is(studs, i)) add(i, true);
  // Studs must be merged before the other planks are tried, so that those meet finished stud
  // modules. The second merge is needed because a long plank can widen one module until it reaches
  // the next.
  merge();
  // Force planks are skipped entirely: they neither join a module nor bridge two of them.
  for (std::size_t i = 0; i < planks.size(); ++i)
    if (!is(studs, i) && !is("bottom_force*|2ndbottom_force*|top_force*|2ndtop_force*", i)) add(i, false);
  merge();
  Grouping out;
  for (const M& m : mods) out.insert(std::set<std::size_t>(m.planks.begin(), m.planks.end()));
  return out;
}

TEST(ElemModules, SortAndSweepGroupsAsThePairwiseScan) {
  const char* groups[] = {"vertical_x", "vertical_x2", "contourtilted_opening", "horizontal", "nogging",
                          "bottom_force", "top_force_x", "2ndtop_force"};
  // The fixed seed repeats the same run of planks each time, so a failing round number can be
  // reproduced.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> at(0, 6), width(0.0, 0.3), longPiece(0.3, 2.5);
  std::uniform_int_distribution<int> pick(0, 7), coin(0, 4);
  for (int round = 0; round < 400; ++round) {
    // Rounds cycle through lists of 2 to 41 planks.
    std::vector<CFrameModulePlank> planks(2 + static_cast<std::size_t>(round % 40));
    UInt32 n = 1;
    for (auto& p : planks) {
      p.group = groups[pick(rng)];
      // This start may be replaced below by the end of the previous plank, shifted by -0.0012 to
      // 0.0012 in steps of 0.0006. That reads the neighbour's xMax, so planks have to be filled in
      // list order.
      p.xMin = at(rng);
      // Touching runs: some planks start exactly at, or just within, another's end.
      if (coin(rng) == 0 && &p != &planks[0]) p.xMin = (&p - 1)->xMax + (coin(rng) - 2) * 0.0006;
      p.xMax = p.xMin + (p.group.rfind("vertical", 0) == 0 ? width(rng) : longPiece(rng));
      p.guid = G(n++);
    }
    std::vector<CFrameElemModule> modules;
    GroupElemModules(planks, modules);
    ASSERT_EQ(AsSets(modules), PairwiseScan(planks)) << "round " << round;
    // The minimums must rise strictly: two modules starting at the same x would overlap and so be
    // one.
    for (std::size_t i = 1; i < modules.size(); ++i) EXPECT_LT(modules[i - 1].xMin, modules[i].xMin);
    // The studs alone, in any order, give the same modules in the same order.
    std::vector<CFrameModulePlank> studs;
    // Only studs are shuffled, because a plank that cannot start a module may join or miss one
    // depending on its place in the list.
    for (const auto& p : planks)
      if (p.group.rfind("vertical", 0) == 0 || p.group.rfind("contour", 0) == 0) studs.push_back(p);
    // Indices change their meaning after a shuffle, so members are compared by guid. The outer
    // vector keeps the order of the modules, which must survive the shuffle too.
    auto byGuid = [](const std::vector<CFrameModulePlank>& list) {
      std::vector<CFrameElemModule> mods;
      GroupElemModules(list, mods);
      std::vector<std::set<API_Guid, kl::GuidLess>> out;
      for (const auto& m : mods) {
        out.emplace_back();
        for (std::size_t i : m.planks) out.back().insert(list[i].guid);
      }
      return out;
    };
    const auto before = byGuid(studs);
    std::shuffle(studs.begin(), studs.end(), rng);
    ASSERT_EQ(byGuid(studs), before) << "round " << round;
  }
}

TEST(ElemModules, ModulesAtOneMinimumAreOrderedByGuid) {
  std::vector<CFrameModulePlank> planks = {{"vertical_x", 1.0, 1.045, G(9)},
                                           {"vertical_x", 0.0, 0.045, G(5)},
                                           {"vertical_x", 1.0 + 4e-7, 1.0 + 4e-7, G(3)}};
  // The last two overlap: one module at 1.0; apart they would tie on the key grid.
  std::vector<CFrameElemModule> modules;
  GroupElemModules(planks, modules);
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[0].planks, std::vector<std::size_t>{1});
  // Whole vectors are compared, so order inside the module counts: index 0 comes before 2 although
  // plank 2 has the lower guid. Plank 2 has no width, yet it still joins.
  EXPECT_EQ(modules[1].planks, (std::vector<std::size_t>{0, 2}));
}

// --- on a layer ---------------------------------------------------------------------------

using elemtest::ElemFixture;

struct ElemModulesOnLayer : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    coretest::InstallScriptRenumbering();
    std::vector<SpHost::Param> params = coretest::TimberParams();
    params.push_back(SpHost::TextParam("iElemGroup", u""));
    stud = AddPart(std::move(params));
    // Built after AddPart, so that the stud part is already there when the map is filled.
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  }
  Int32 stud = 0;  // a timber part with a group
  struct P {
    const char* group;
    double x1, x2;
  };
  // Planks of the groups on a new element's core layer; "iElemModule" of each
  // after DoElemAutoModules with the sample (the error text, when it fails).
  std::vector<std::string> Number(const std::vector<P>& planks, const std::string& sample, bool sameId,
                                  std::string* error = nullptr) {
    const auto layers = MakeElement("L-CORE");
    std::vector<API_Guid> made;
    for (std::size_t i = 0; i < planks.size(); ++i) made.push_back(Place(stud, {double(i), 0}));
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                // A failed ASSERT leaves only the lambda, and Number goes on to the next command.
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                for (const API_Guid& g : made) {
                  element.layers[0]->Relations().Add(kRelLayerPlank, g);
                  IFramePlankHandler* h = GetPlankX(g, true);
                  // The index comes from the address of g inside made, so g has to stay a
                  // reference; a copy would break the subtraction.
                  h->GetParams().SetStr("iElemGroup", planks[&g - made.data()].group);
                  // The marker tells a plank that was cleared, which reads "", from one never
                  // written, which still reads "old".
                  h->GetParams().SetStr("iElemModule", "old");
                }
                element.Save();
              }),
              NoError);
    std::vector<std::string> ids;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0], true, nullptr, kElemOpenPlanks));
                CFrameElem& layer = *element.layers[0];
                auto& records = layer.Planks()->Planks();
                ASSERT_EQ(records.size(), planks.size());
                // Records are matched to the input by guid, so their order on the layer does not
                // matter.
                for (auto& r : records) {
                  const std::size_t i =
                      std::find(made.begin(), made.end(), r.handler->Guid()) - made.begin();
                  // The x range under test is set here; the height is the same for all planks, and
                  // the placing points above play no part in the expected modules.
                  r.outline.SetRect(planks[i].x1, 0, planks[i].x2, 2.5);
                  r.hasOutline = true;
                }
                // Caught inside the command, so a refusal still ends it with NoError and the IDs
                // can be read afterwards.
                try {
                  DoElemAutoModules(layer, sample, sameId);
                } catch (const std::runtime_error& e) {
                  if (error != nullptr) *error = e.what();
                }
              }),
              NoError);
    EXPECT_EQ(Command([&] {
                for (const API_Guid& g : made) {
                  // Room for 255 characters and the terminator; zeroed, so it starts as an empty
                  // string.
                  char text[256] = {};
                  GetPlankX(g, true)->GetParams().GetStr("iElemModule", text, sizeof text);
                  ids.push_back(text);
                }
              }),
              NoError);
    return ids;
  }
};

TEST_F(ElemModulesOnLayer, ModulesAreNumberedFromTheSampleAndForcePlanksStayOutside) {
  // The studs at 0.0 and 0.045 touch and the nogging extends them to 1.2, giving the first module;
  // the stud at 2.0 is the second and the contour plank at 4 the third. The horizontal at 3.0
  // meets none and ends up empty. The bottom_force plank spans 0 to 5 and would join all three if
  // it counted.
  const std::vector<P> planks = {{"vertical_x", 2.0, 2.045},      {"vertical_x", 0.0, 0.045},
                                 {"vertical_x", 0.045, 0.09},     {"nogging", 0.09, 1.2},
                                 {"bottom_force", 0.0, 5.0},      {"horizontal", 3.0, 3.5},
                                 {"contourtilted_opening", 4, 4.1}};
  struct Case {
    const char* sample;
    bool sameId;
    std::vector<std::string> ids;
  };
  // IDs follow x and not list order, so the first plank listed gets the second ID. With sameId
  // each module receives the sample itself.
  const Case cases[] = {
      {"A", false, {"B", "A", "A", "A", "", "", "C"}},
      {"A", true, {"A", "A", "A", "A", "", "", "A"}},
      {"M-01", false, {"M-02", "M-01", "M-01", "M-01", "", "", "M-03"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Number(planks, c.sample, c.sameId), c.ids) << c.sample;
}

TEST_F(ElemModulesOnLayer, ASampleOver255CharactersIsRefusedWithNothingWritten) {
  std::string error;
  const std::string sample(300, 'A');
  const auto ids = Number({{"vertical_x", 0, 0.045}}, sample, false, &error);
  EXPECT_EQ(error, Settings().FormatStr(kStrBadStartId, sample.c_str()));
  // The surviving "old" shows that the refusal comes before even the clearing of earlier IDs.
  EXPECT_EQ(ids, std::vector<std::string>{"old"});
}

}  // namespace
