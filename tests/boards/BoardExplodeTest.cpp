// A paneling drawn in 2D read from the selection: panels sorted by their shapes'
// left edges whatever the selection order, and selections that break the rules
// refused with the element named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardFixture.hpp"
#include "Boards/BoardExplode.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Groups.hpp"

namespace {

struct BoardExplode : boardtest::BoardFixture {
  API_Guid Hotspot(double x, double y) {
    SpHost::Element e;
    e.rec.header().typeID = HostElemType::Hotspot;
    e.rec.hotspot().pos = {x, y};
    return Test().Create(e);
  }
  API_Guid Line(double x1, double y1, double x2, double y2) { return Test().Create(SpHost::MakeLine({x1, y1}, {x2, y2})); }
  API_Guid Shape(double x1, double y1, double x2, double y2) {
    return Test().Create(SpHost::MakeHatch({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, 1));
  }
  void Group(const std::vector<API_Guid>& members) {
    ASSERT_EQ(Command([&] {
                kl::CAcadElemGroup g;
                for (const API_Guid& m : members) g.members.insert(m);
                ASSERT_EQ(g.Create(false), NoError);
              }),
              NoError);
  }
  // A panel from x1 to x2, 0.02 thick, with its section lines, grouped with them
  // and the extra elements (hotspots belong to a panel's group, or to none with the
  // one ungrouped panel).
  std::vector<API_Guid> Panel(double x1, double x2, int lines = 2, std::vector<API_Guid> extra = {}) {
    std::vector<API_Guid> g{Shape(x1, 0, x2, 0.02)};
    for (int i = 0; i < lines; ++i) g.push_back(Line(x1 + (x2 - x1) * i / 2, -0.1, x1 + (x2 - x1) * i / 2, 0.1));
    std::vector<API_Guid> members = g;
    members.insert(members.end(), extra.begin(), extra.end());
    Group(members);
    return g;
  }
  // The text thrown, empty when the paneling was built (into out).
  static std::string Explode(const std::vector<API_Guid>& selection, XMLItem& out) {
    try {
      ExplodePanelingFromSel(out, selection);
    } catch (const kl::CAcadException& e) {
      return e.what();
    }
    return std::string();
  }
};

TEST_F(BoardExplode, PanelsComeSortedByTheirLeftEdges) {
  const API_Guid origin = Hotspot(0, 0), next = Hotspot(0.2, 0);
  const std::vector<API_Guid> right = Panel(0.1, 0.2, 2, {origin, next}), left = Panel(0, 0.1);
  std::vector<API_Guid> selection = right;
  selection.insert(selection.end(), left.begin(), left.end());
  selection.push_back(next);
  selection.push_back(origin);
  XMLItem out;
  ASSERT_EQ(Explode(selection, out), "");
  ASSERT_STREQ(out.GetName(), "paneling");
  EXPECT_STREQ(out.GetAttr("height"), "0.200");
  EXPECT_STREQ(out.GetAttr("thickness"), "0.0200");
  ASSERT_EQ(out.GetChildCount(), 2);
  EXPECT_STREQ(out.GetChild(0).GetAttr("x1"), "0.000");
  EXPECT_STREQ(out.GetChild(1).GetAttr("x1"), "0.100");
  EXPECT_STREQ(out.GetChild(1).GetAttr("x2"), "0.150");
}

TEST_F(BoardExplode, SelectionsBreakingTheRulesAreRefused) {
  const API_Guid h1 = Hotspot(0, 0), h2 = Hotspot(0.1, 0), h3 = Hotspot(0.3, 0);
  const std::vector<API_Guid> panel = Panel(0, 0.1, 2, {h1, h2, h3}), threeLines = Panel(0.2, 0.3, 3);
  struct Case {
    std::vector<API_Guid> selection;
    const char* message;
  };
  const Case cases[] = {
      {{panel[0], panel[1], panel[2], h1}, "Please place two hotspots"},
      {{panel[0], panel[1], panel[2], h1, h2, h3}, "Please place two hotspots"},
      {{threeLines[0], threeLines[1], threeLines[2], threeLines[3], panel[0], panel[1], panel[2], h1, h2},
       "Must have two lines grouped with the polygon element defining lines to be used in section"},
      {{panel[1], panel[2], h1, h2}, "Missing polygon definition for the panel"},
  };
  for (const Case& c : cases) {
    XMLItem out;
    EXPECT_NE(Explode(c.selection, out).find(c.message), std::string::npos) << c.message;
  }
}

}  // namespace
