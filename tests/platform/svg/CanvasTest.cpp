// The drawing API: numbers, y flip, arcs, view box, groups and escaping.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "SpSvg/Canvas.hpp"
#include "SpSvg/FileOut.hpp"
#include "SpSvg/NumberFormat.hpp"

namespace {

// Checks the SVG text that the drawing calls produce by searching it for exact attributes. Shapes
// go into a Canvas in model coordinates with y up, and ToString writes them with y down, so
// expected y values have the opposite sign. FormatNumber is tested by itself first, because the
// exact matches depend on how numbers are written. WriteTextFile, which puts such text on disk,
// comes last.
constexpr double kPi = 3.14159265358979323846;

// At most four decimals are kept and trailing zeros go: 1.23456 becomes 1.2346, and 0.1 + 0.2,
// stored slightly above 0.3, becomes 0.3. A tiny negative value must not leave a lone minus before
// the zero.
TEST(SvgNumber, FixedDecimalsWithoutNoise) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},         {3.0, "3"},        {1.25, "1.25"},     {-2.5, "-2.5"},
      {1.23456, "1.2346"}, {-0.00001, "0"}, {1e-12, "0"},       {0.1 + 0.2, "0.3"},
      {123456.789, "123456.789"},
  };
  for (const auto& c : cases) EXPECT_EQ(svg::FormatNumber(c.value), c.text) << c.value;
}

// Rounding as printf's "%.4f" rounds, the noise then dropped: values on and near
// the half of the last decimal, negative ones, and numbers too long for a short text.
TEST(SvgNumber, RoundsAsPrintfDoes) {
  const double values[] = {0.00005, 0.00015, 0.00025, -0.00005, 1.00005, 2.675, 1.23455, 1e15 + 0.3, -1e20, 1e60,
                           -1.7976931348623157e308, 5e-324};
  for (double v : values) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.4f", v);
    std::string text(expected);
    // Strips zeros only while there is a decimal point, so whole numbers keep theirs: "100.0000"
    // ends as "100" and "0.3000" as "0.3".
    while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
      const bool point = text.back() == '.';
      text.pop_back();
      if (point) break;
    }
    // printf keeps the sign of a negative value that rounds to zero, and FormatNumber does not.
    if (text == "-0") text = "0";
    EXPECT_EQ(svg::FormatNumber(v), text) << v;
  }
}

TEST(SvgCanvas, FlipsYAndFitsViewBox) {
  svg::Canvas canvas(/*margin=*/1.0, /*scale=*/10.0);
  canvas.Line({0, 0}, {4, 2}, svg::Style{}, {"line", "l1"});
  const std::string doc = canvas.ToString();
  EXPECT_NE(doc.find("<line class=\"line\" id=\"l1\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("x1=\"0\" y1=\"0\" x2=\"4\" y2=\"-2\""), std::string::npos) << doc;
  // Box x -1..5, y -1..3; on screen the top edge is -3.
  EXPECT_NE(doc.find("viewBox=\"-1 -3 6 4\" width=\"60\" height=\"40\""), std::string::npos) << doc;
}

TEST(SvgCanvas, ArcDirectionAndSize) {
  const struct {
    const char* name;
    double a0, a1;
    bool ccw;
    // After A come the two radii, the rotation, the large-arc flag, the sweep flag and the end
    // point. SVG draws nothing for an arc that ends where it starts, which is why the full circle
    // needs two.
    const char* path;
  } cases[] = {
      // Quarter from +x to +y counter-clockwise: small arc, screen sweep flag 0.
      {"ccw quarter", 0.0, kPi / 2, true, "d=\"M 1 0 A 1 1 0 0 0 0 -1\""},
      // Same ends clockwise: three quarters, large arc, flag 1.
      {"cw three quarters", 0.0, kPi / 2, false, "d=\"M 1 0 A 1 1 0 1 1 0 -1\""},
      // A full turn is two halves.
      {"full circle", 0.0, 2 * kPi, true, "d=\"M 1 0 A 1 1 0 0 0 -1 0 A 1 1 0 0 0 1 0\""},
  };
  for (const auto& c : cases) {
    svg::Canvas canvas;
    canvas.Arc({0, 0}, 1.0, c.a0, c.a1, c.ccw, svg::Style{});
    EXPECT_NE(canvas.ToString().find(c.path), std::string::npos) << c.name << "\n" << canvas.ToString();
  }
  svg::Canvas empty;
  empty.Arc({0, 0}, 1.0, 1.0, 1.0, true, svg::Style{});
  EXPECT_TRUE(empty.Empty()) << "a zero sweep draws nothing";
}

TEST(SvgCanvas, ArcBoundsIncludeAxisExtremes) {
  // Upper half circle of radius 2: the top at y=2 must be inside the view box.
  svg::Canvas canvas(0.0, 1.0);
  // Both ends lie at y = 0, so a box taken from them alone would have no height. The arc's highest
  // point at a quarter turn gives it the height of 2.
  canvas.Arc({0, 0}, 2.0, 0.0, kPi, true, svg::Style{});
  EXPECT_NE(canvas.ToString().find("viewBox=\"-2 -2 4 2\""), std::string::npos) << canvas.ToString();
}

TEST(SvgCanvas, PolygonHolesGroupsAndEscaping) {
  svg::Canvas canvas;
  canvas.BeginGroup({"outer", "g<1>"});
  // The second ring is the hole. Both rings go into one path with the even-odd rule, which leaves
  // the inner area empty whichever way the rings run.
  canvas.Polygon({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 1}, {2, 2}}}, svg::Style{});
  canvas.Text({0, 0}, "A & \"B\" <C>", 0.5, 0.0, svg::TextAnchor::Start, svg::Style{});
  canvas.EndGroup();
  const std::string doc = canvas.ToString();
  EXPECT_NE(doc.find("<g class=\"outer\" id=\"g&lt;1&gt;\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("fill-rule=\"evenodd\" d=\"M 0 0 L 4 0 L 4 -4 L 0 -4 Z M 1 -1 L 2 -1 L 2 -2 Z\""),
            std::string::npos)
      << doc;
  EXPECT_NE(doc.find(">A &amp; &quot;B&quot; &lt;C&gt;</text>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("  </g>\n</svg>\n"), std::string::npos) << doc;
}

TEST(SvgCanvas, TextFaceBitsBecomeWeightStyleAndDecoration) {
  const struct {
    int face;
    bool bold, italic, underline;
  } cases[] = {{0, false, false, false}, {1, true, false, false}, {2, false, true, false}, {7, true, true, true}};
  // Face 1 is bold, 2 is italic, and 7 = 1 + 2 + 4 adds underline. Comparing with the flags also
  // checks that an attribute is absent when its bit is not set.
  for (const auto& c : cases) {
    svg::Canvas canvas;
    canvas.Text({0, 0}, "c/c", 0.5, 0.0, svg::TextAnchor::Start, svg::Style{}, {}, c.face);
    const std::string doc = canvas.ToString();
    EXPECT_EQ(doc.find("font-weight=\"bold\"") != std::string::npos, c.bold) << doc;
    EXPECT_EQ(doc.find("font-style=\"italic\"") != std::string::npos, c.italic) << doc;
    EXPECT_EQ(doc.find("text-decoration=\"underline\"") != std::string::npos, c.underline) << doc;
  }
}

TEST(SvgFileOut, ReplacesTargetAndReportsFailures) {
  // The process id keeps test runs that share the temporary folder from writing to the same file.
  const std::string path = testing::TempDir() + "svg_fileout_test-" + std::to_string(::getpid()) + ".svg";
  ASSERT_TRUE(svg::WriteTextFile(path, "old").ok);
  // The second write meets an existing file and must replace its content, not add to it.
  ASSERT_TRUE(svg::WriteTextFile(path, "new").ok);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "new");
  EXPECT_FALSE(std::ifstream(path + ".part").good()) << "no temporary left behind";
  std::remove(path.c_str());

  // The folder does not exist, so the write must fail, and the error has to name the path.
  const svg::WriteResult bad = svg::WriteTextFile("/nonexistent-folder/x.svg", "x");
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("/nonexistent-folder/x.svg"), std::string::npos) << bad.error;
}

}  // namespace
