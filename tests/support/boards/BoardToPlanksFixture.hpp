// Profiled boards for the tests of their conversion into planks: a paneling XML of
// one panel or of five, and a board profiled with it.
#pragma once
#include <cmath>
#include <string>

#include "BoardFixture.hpp"
#include "KlHost/ElemList.hpp"
#include "SpXml/XMLItem.hpp"

namespace boardtest {

constexpr double kHalfPi = 1.5707963267948966;

// A panel of the pattern: x1 to x2 across, y1 to y2 through the thickness, its
// section the rectangle.
inline std::string Panel(double x1, double x2, double y1, double y2) {
  auto num = [](double v) { return std::to_string(v); };
  auto point = [&](double x, double y, int m) {
    return "<point xym=\"" + num(x) + " " + num(y) + " " + std::to_string(m) + "\"/>";
  };
  return "<panel id=\"B1\" thickness=\"" + num(y2 - y1) + "\" height=\"" + num(x2 - x1) + "\" x1=\"" + num(x1) +
         "\" x2=\"" + num(x2) + "\" y1=\"" + num(y1) + "\" y2=\"" + num(y2) + "\"><profile>" + point(x1, y1, 15) +
         point(x2, y1, 15) + point(x2, y2, 15) + point(x1, y2, 15) + point(x1, y1, -1) + "</profile></panel>";
}

// One panel 0.1 wide and 0.02 thick repeating every 0.1, its boards running up the
// board (rot 90) or along it (rot 0).
inline std::string OnePanel(double rot) {
  return "<paneling thickness=\"0.02\" height=\"0.1\" rot=\"" + std::to_string(rot) + "\" id=\"TG\">" +
         Panel(0, 0.1, 0, 0.02) + "</paneling>";
}

// Four equal panels and a thicker fifth in one repeat of 0.5.
inline std::string FivePanels() {
  std::string xml = "<paneling thickness=\"0.03\" height=\"0.5\" rot=\"90\" id=\"BB\">";
  for (int i = 0; i < 5; ++i) xml += Panel(0.1 * i, 0.1 * i + 0.1, 0, i < 4 ? 0.02 : 0.03);
  return xml + "</paneling>";
}

struct BoardToPlanks : boardtest::BoardFixture {
  API_Guid Profiled(const CklgeoPoly& outline, const std::string& xml, double tilt = kHalfPi) {
    const API_Guid board = MakeBoard(outline, tilt);
    EXPECT_EQ(Command([&] {
                CFrameBoardPanel& b = Open(board);
                b.SetFromXml(XMLItem::Parse(xml.c_str()));
                b.SaveElem(true, false);
              }),
              NoError);
    return board;
  }
  static size_t Objects() {
    kl::CElemListHolder list;
    list.Fill(HostElemType::Object, 0, true);
    return list.Count();
  }
};

}  // namespace boardtest
