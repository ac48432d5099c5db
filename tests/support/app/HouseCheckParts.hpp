// The house check's parts (HouseCheck.hpp), one file each: solids and members
// (HouseCheck.cpp), the boards in their layers' planes (HouseBoards.cpp).
#pragma once
#include <string>
#include <vector>

#include "HouseCheck.hpp"

namespace housecheck {

// Coordinates closer than this are one: a tenth of a millimetre, far above the
// rounding of a house's coordinates, far below what a carpenter measures.
constexpr double kSame = 1e-4;
// A direction within a degree of another runs along it (cos 1°).
constexpr double kAlong = 0.99985;

double Dot(const Point3& a, const Point3& b);
Point3 Minus(const Point3& a, const Point3& b);
// "1234" (millimetres, whole).
std::string Mm(double metres);

// A member's extent along three directions from an origin.
struct Extent {
  double lo[3], hi[3];
};
Extent ExtentOf(const Member& m, const Point3& origin, const Point3 (&axes)[3]);

// The members' corners, worked out from their cells' faces once per check, and the
// box of each: the checks measure members against many openings and joints.
struct MemberCorners {
  std::vector<Point3> points;
  Point3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
};
std::vector<MemberCorners> CornersOf(const House& house);
Extent ExtentOf(const MemberCorners& m, const Point3& origin, const Point3 (&axes)[3]);

// The gaps longer than kSame of [from, to] that the intervals leave uncovered.
std::vector<std::pair<double, double>> Uncovered(std::vector<std::pair<double, double>> covered, double from,
                                                 double to);

void CheckBoards(const House& house, const std::vector<MemberCorners>& corners, const Limits& limits,
                 std::vector<Finding>& out);

}  // namespace housecheck
