// A deck laid in rows on a few joists: the joists run along y (the layer's studs),
// boards 2.4 across them and 1.2 along them, each row's end joints on joists and off
// the row below's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Boards/BoardLayout.hpp"
#include "Boards/BoardTypes.hpp"

namespace {

CFrameBoardingStud Joist(double x, double y0, double y1) {
  CFrameBoardingStud s;
  s.line.Set(x, y0, x, y1);
  s.hasPlank = true;
  return s;
}

// A deck `width` x `length` with joists at `first` and every 0.6 after it (up to the
// far edge) running its whole length, boards 2.4 x 1.2, staggered by `stagger`.
CFrameLayoutRequest Deck(double width, double length, double first, double stagger) {
  CFrameLayoutRequest r;
  CFrameBoardType t;
  t.width = 2.4;
  t.height = 1.2;
  r.types = {t};
  r.strategy = kLayoutEnumerate;
  r.stagger = stagger;
  for (double x = first; x <= width + 1e-9; x += 0.6) r.studs.push_back(Joist(x, 0, length));
  r.areaPolygon.SetRect(0, 0, width, length);
  r.toCover.push_back(r.areaPolygon);
  return r;
}

// Each row "y0..y1: x0..x1 x1..x2 ...", in millimetres, one a line.
std::string Rows(const CFrameLayoutResult& r) {
  std::string out;
  long row = -1;
  for (const CklgeoPoly& p : r.pieces) {
    char text[96];
    const long y0 = std::lround(p.desc.yMin * 1000);
    if (y0 != row) {
      std::snprintf(text, sizeof text, "%s%ld..%ld:", out.empty() ? "" : "\n", y0, std::lround(p.desc.yMax * 1000));
      out += text;
      row = y0;
    }
    std::snprintf(text, sizeof text, " %ld..%ld", std::lround(p.desc.xMin * 1000), std::lround(p.desc.xMax * 1000));
    out += text;
  }
  return out;
}

double Area(const CFrameLayoutResult& r) {
  double sum = 0;
  for (const CklgeoPoly& p : r.pieces) {
    double a = 0;
    p.GetArea(a);
    sum += std::fabs(a);
  }
  return sum;
}

}  // namespace

TEST(BoardDeck, RowsAcrossTheJoistsEndJointsOnJoistsAndStaggered) {
  const struct {
    const char* name;
    std::function<CFrameLayoutRequest()> request;
    const char* rows;
  } cases[] = {
      {"joists every 0.6 from the edge, half a sheet's stagger", [] { return Deck(4.2, 3.0, 0, 1.2); },
       "0..1200: 0..2400 2400..4200\n1200..2400: 0..1200 1200..3600 3600..4200\n2400..3000: 0..2400 2400..4200"},
      {"the first joist's centre 20 in from the edge: boards cut to land on centres",
       [] { return Deck(4.2, 2.4, 0.02, 1.2); },
       "0..1200: 0..1820 1820..4200\n1200..2400: 0..620 620..3020 3020..4200"},
      {"a stagger of a whole sheet: the joint moves back off the row below's",
       [] { return Deck(4.2, 2.4, 0, 2.4); }, "0..1200: 0..2400 2400..4200\n1200..2400: 0..1800 1800..4200"},
      {"a last piece of 50 mm: the joint before it moves back a joist", [] { return Deck(4.85, 1.2, 0, 1.2); },
       "0..1200: 0..2400 2400..4200 4200..4850"},
      {"the joist at 2.4 trimmed short of the first row's end: the joint on the one before",
       [] {
         CFrameLayoutRequest r = Deck(4.2, 2.4, 0, 1.2);
         r.studs[4] = Joist(2.4, 0, 1.0);
         return r;
       },
       "0..1200: 0..1800 1800..4200\n1200..2400: 0..1200 1200..3600 3600..4200"},
      {"joists stopping 45 short of the deck's ends at the rims: their joints all the same",
       [] {
         CFrameLayoutRequest r = Deck(4.2, 2.4, 0.02, 1.2);
         for (CFrameBoardingStud& s : r.studs) s.line.Set(s.X(), 0.045, s.X(), 2.355);
         return r;
       },
       "0..1200: 0..1820 1820..4200\n1200..2400: 0..620 620..3020 3020..4200"},
      {"a deck no joist reaches: boards end where they end", [] { return Deck(5.0, 1.2, 9, 1.2); },
       "0..1200: 0..2400 2400..4800 4800..5000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CFrameLayoutRequest request = c.request();
    const CFrameLayoutResult result = RunBoardLayout(request);
    EXPECT_EQ(Rows(result), c.rows);
    EXPECT_NEAR(Area(result), request.areaPolygon.desc.xMax * request.areaPolygon.desc.yMax, 1e-6);
    EXPECT_NEAR(result.rating.remainingArea, 0, 1e-6);
  }
}

TEST(BoardDeck, AStairwellIsLeftOutAndLockedBoardsKeepTheirPlace) {
  CFrameLayoutRequest r = Deck(4.2, 2.4, 0, 1.2);
  CklgeoPoly stairs;
  stairs.SetRect(1.2, 0.6, 3.0, 2.4);
  r.toCover.front().ApplyOp(stairs, &CklgeoPoly::Difference);
  CklgeoPoly kept;
  kept.SetRect(3.6, 1.2, 4.2, 2.4);
  CklgeoPolyList locked;
  locked.push_back(kept);
  r.toCover.SubtractList(locked);
  const CFrameLayoutResult result = RunBoardLayout(r);
  // The stairwell splits the second row; each part is laid from its own left end.
  EXPECT_EQ(Rows(result), "0..1200: 0..2400 2400..4200\n1200..2400: 0..1200 3000..3600");
  EXPECT_NEAR(Area(result), 4.2 * 2.4 - 1.8 * 1.8 - 0.6 * 1.2, 1e-6);
}

TEST(BoardDeck, StaggerReadFromTheBoardingNode) {
  EXPECT_EQ(ReadDeckStagger(XMLItem::Parse("<boarding/>")), 0);
  EXPECT_EQ(ReadDeckStagger(XMLItem::Parse("<boarding stagger=\"1.2\"/>")), 1.2);
  for (const char* bad : {"<boarding stagger=\"-0.6\"/>", "<boarding stagger=\"half\"/>",
                          "<boarding stagger=\"1.2m\"/>", "<boarding stagger=\"inf\"/>"}) {
    try {
      ReadDeckStagger(XMLItem::Parse(bad));
      ADD_FAILURE() << bad << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("Boarding \"stagger\" must be a length of 0 or more, is "), std::string::npos)
          << e.what();
    }
  }
}
