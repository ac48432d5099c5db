// A small drawing API that writes SVG: lines, arcs, polylines, polygons with holes,
// circles and texts, in groups, each with a style and optional class and id.
//
// Coordinates are model coordinates (x to the right, y up, lengths in the model
// unit); the canvas flips y when it writes, so a picture looks as the model does and
// an arc that turns counter-clockwise in the model turns counter-clockwise on screen.
// The view box is the bounding box of everything drawn plus a margin, or a page.
//
// Output is deterministic: the same calls give the same bytes on every run (numbers
// are written with a fixed number of decimals, shapes in the order they were drawn).
#pragma once
#include <map>
#include <string>
#include <vector>

namespace svg {

struct Point {
  double x = 0.0;
  double y = 0.0;
};

using Contour = std::vector<Point>;

// Style of one shape or group. Empty strings leave the attribute out, so a shape in a
// group inherits the group's value.
struct Style {
  std::string stroke = "#000000";
  std::string fill = "none";
  double strokeWidth = 0.01;  // model units
  std::string dash;           // e.g. "0.05 0.03"; empty: solid
  double opacity = 1.0;       // fill opacity; 1 is left out

  static Style Inherit() { return Style{"", "", 0.0, "", 1.0}; }
};

// Class and id of a shape or group; empty ones are left out.
struct Tag {
  std::string cls;
  std::string id;
};

// A tile repeated over a filled area: `size` model units square, its strokes
// (polylines) and dots in tile coordinates (0 to size each way, y up), drawn in
// colour on the background (empty: none), the whole turned by angle (radians,
// counter-clockwise) about the model's origin.
struct Pattern {
  double size = 1.0;
  double angle = 0.0;
  std::string colour = "#000000";
  std::string background;
  double strokeWidth = 0.01;
  std::vector<std::vector<Point>> strokes;
  std::vector<Point> dots;
  double dotRadius = 0.0;
};

enum class TextAnchor { Start, Middle, End };

class Canvas {
 public:
  // margin: space around the drawing in the view box; scale: pixels per model unit for
  // the width and height attributes.
  explicit Canvas(double margin = 0.5, double scale = 50.0);

  // Makes the document a page: its view box is exactly the box from min to max, it is
  // sized in millimetres on paper (mmPerUnit per model unit), painted white under
  // everything, and what is drawn outside the box is clipped.
  void SetPage(Point min, Point max, double mmPerUnit);

  // Groups nest; every Begin needs its End before ToString.
  void BeginGroup(const Tag& tag, const Style& style = Style::Inherit());
  void EndGroup();
  // A group whose content is clipped to the closed contour (given in the group's
  // outer coordinates); clipId names the clip in the document and must be unique.
  void BeginClippedGroup(const Tag& tag, const Contour& clip, const std::string& clipId);
  // A group whose content point p shows at offset + p × factor (factor above 0);
  // its bounds are not taken into the view box (use it on a page).
  void BeginPlacedGroup(const Tag& tag, Point offset, double factor);

  void Line(Point a, Point b, const Style& style, const Tag& tag = {});
  void Polyline(const std::vector<Point>& points, bool closed, const Style& style, const Tag& tag = {});
  // Arc around centre from angle a0 to a1 (radians); counter-clockwise when ccw.
  void Arc(Point centre, double radius, double a0, double a1, bool ccw, const Style& style, const Tag& tag = {});
  void Circle(Point centre, double radius, const Style& style, const Tag& tag = {});
  // First contour is the outline, the rest are holes (filled even-odd).
  void Polygon(const std::vector<Contour>& contours, const Style& style, const Tag& tag = {});
  // Text with its reference point at `at`, rotated by angle (radians, counter-clockwise);
  // face bits 1 bold, 2 italic, 4 underlined.
  void Text(Point at, const std::string& text, double height, double angle, TextAnchor anchor,
            const Style& style, const Tag& tag = {}, int face = 0);

  // The paint ("url(#pattern-n)") that fills a shape with the pattern, for a style's
  // fill. A pattern is written into the document once, where it is first asked for;
  // the same pattern asked again gives the same paint.
  std::string PatternPaint(const Pattern& pattern);

  // The whole document. Asserts that every group was closed.
  std::string ToString() const;

  bool Empty() const { return body_.empty(); }

 private:
  void Include(Point p);
  std::string Attributes(const Style& style, const Tag& tag) const;
  void Emit(const std::string& element);

  double margin_;
  double scale_;
  int depth_ = 0;
  bool hasBounds_ = false;
  double minX_ = 0.0, minY_ = 0.0, maxX_ = 0.0, maxY_ = 0.0;
  std::vector<std::string> body_;
  std::map<std::string, std::string> patterns_;  // a pattern's definition -> its id
  bool page_ = false;
  Point pageMin_, pageMax_;
  double mmPerUnit_ = 0.0;
};

// Escapes &, <, >, " and ' for text and attribute values.
std::string EscapeXml(const std::string& text);

}  // namespace svg
