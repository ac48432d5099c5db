// Canvas keeps the body as a list of finished element strings and the bounding box of
// every point drawn; the document header (view box, size) is built from the box when
// the document is asked for. y is flipped on output only.
#include "SpSvg/Canvas.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "GSRoot/RealMath.hpp"
#include "SpSvg/NumberFormat.hpp"

namespace svg {

namespace {

constexpr double kPi = GS::Pi;
constexpr double kTwoPi = GS::TwoPi;
// Angles closer than this are the same angle: an arc whose sweep is shorter is empty,
// and one whose sweep is this close to a full turn is a full circle.
constexpr double kAngleEps = 1e-9;
// Texts are written this many times larger and scaled back (see Canvas::Text).
constexpr double kTextUnits = 100.0;

std::string N(double v) { return FormatNumber(v); }
// y on screen.
std::string NY(double y) { return FormatNumber(-y); }

std::string XY(Point p) { return N(p.x) + " " + NY(p.y); }

Point OnCircle(Point c, double r, double a) { return {c.x + r * std::cos(a), c.y + r * std::sin(a)}; }

}  // namespace

std::string EscapeXml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += ch;
    }
  }
  return out;
}

Canvas::Canvas(double margin, double scale) : margin_(margin), scale_(scale) {}

void Canvas::SetPage(Point min, Point max, double mmPerUnit) {
  page_ = true;
  pageMin_ = min;
  pageMax_ = max;
  mmPerUnit_ = mmPerUnit;
}

void Canvas::Include(Point p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  if (!hasBounds_) {
    minX_ = maxX_ = p.x;
    minY_ = maxY_ = p.y;
    hasBounds_ = true;
    return;
  }
  minX_ = std::min(minX_, p.x);
  maxX_ = std::max(maxX_, p.x);
  minY_ = std::min(minY_, p.y);
  maxY_ = std::max(maxY_, p.y);
}

std::string Canvas::Attributes(const Style& style, const Tag& tag) const {
  std::string a;
  if (!tag.cls.empty()) a += " class=\"" + EscapeXml(tag.cls) + "\"";
  if (!tag.id.empty()) a += " id=\"" + EscapeXml(tag.id) + "\"";
  if (!style.stroke.empty()) a += " stroke=\"" + EscapeXml(style.stroke) + "\"";
  if (style.strokeWidth > 0.0) a += " stroke-width=\"" + N(style.strokeWidth) + "\"";
  if (!style.dash.empty()) a += " stroke-dasharray=\"" + EscapeXml(style.dash) + "\"";
  if (!style.fill.empty()) a += " fill=\"" + EscapeXml(style.fill) + "\"";
  if (style.opacity < 1.0) a += " fill-opacity=\"" + N(style.opacity) + "\"";
  return a;
}

void Canvas::Emit(const std::string& element) {
  body_.push_back(std::string(static_cast<size_t>(2 * (depth_ + 1)), ' ') + element);
}

void Canvas::BeginGroup(const Tag& tag, const Style& style) {
  Emit("<g" + Attributes(style, tag) + ">");
  ++depth_;
}

void Canvas::EndGroup() {
  assert(depth_ > 0 && "EndGroup without BeginGroup");
  if (depth_ == 0) return;
  --depth_;
  Emit("</g>");
}

void Canvas::BeginClippedGroup(const Tag& tag, const Contour& clip, const std::string& clipId) {
  std::string pts;
  for (const Point& p : clip) {
    if (!pts.empty()) pts += ' ';
    pts += N(p.x) + "," + NY(p.y);
  }
  Emit("<clipPath id=\"" + EscapeXml(clipId) + "\"><polygon points=\"" + pts + "\"/></clipPath>");
  Emit("<g" + Attributes(Style::Inherit(), tag) + " clip-path=\"url(#" + EscapeXml(clipId) + ")\">");
  ++depth_;
}

void Canvas::BeginPlacedGroup(const Tag& tag, Point offset, double factor) {
  // With y flipped on output, p shows at (offset.x + k x, -(offset.y + k y)):
  // translate by (offset.x, -offset.y), then scale by k.
  Emit("<g" + Attributes(Style::Inherit(), tag) + " transform=\"translate(" + XY(offset) + ") scale(" + N(factor) +
       ")\">");
  ++depth_;
}

void Canvas::Line(Point a, Point b, const Style& style, const Tag& tag) {
  Include(a);
  Include(b);
  Emit("<line" + Attributes(style, tag) + " x1=\"" + N(a.x) + "\" y1=\"" + NY(a.y) + "\" x2=\"" + N(b.x) +
       "\" y2=\"" + NY(b.y) + "\"/>");
}

void Canvas::Polyline(const std::vector<Point>& points, bool closed, const Style& style, const Tag& tag) {
  if (points.empty()) return;
  std::string pts;
  for (const Point& p : points) {
    Include(p);
    if (!pts.empty()) pts += ' ';
    pts += N(p.x) + "," + NY(p.y);
  }
  Emit(std::string(closed ? "<polygon" : "<polyline") + Attributes(style, tag) + " points=\"" + pts + "\"/>");
}

void Canvas::Arc(Point c, double r, double a0, double a1, bool ccw, const Style& style, const Tag& tag) {
  if (!(r > 0.0)) return;
  double sweep = ccw ? a1 - a0 : a0 - a1;  // positive turn in the arc's own direction
  if (std::fabs(sweep) >= kTwoPi - kAngleEps) {
    sweep = kTwoPi;
  } else {
    sweep = GS::ReduceAngle(sweep);
  }
  if (sweep < kAngleEps) return;
  const double dir = ccw ? 1.0 : -1.0;
  // Bounds: both ends and every axis extreme the arc passes.
  Include(OnCircle(c, r, a0));
  Include(OnCircle(c, r, a0 + dir * sweep));
  for (int k = 0; k < 4; ++k) {
    const double axis = k * kPi / 2.0;
    if (GS::ReduceAngle(dir > 0 ? axis - a0 : a0 - axis) <= sweep) Include(OnCircle(c, r, axis));
  }
  // On screen (y down) a counter-clockwise model arc is sweep-flag 0.
  const std::string flag = ccw ? "0" : "1";
  const std::string rr = N(r) + " " + N(r);
  std::string d = "M " + XY(OnCircle(c, r, a0));
  if (sweep == kTwoPi) {
    // One SVG arc cannot close on itself: two halves.
    d += " A " + rr + " 0 0 " + flag + " " + XY(OnCircle(c, r, a0 + dir * kPi));
    d += " A " + rr + " 0 0 " + flag + " " + XY(OnCircle(c, r, a0));
  } else {
    const std::string large = sweep > kPi ? "1" : "0";
    d += " A " + rr + " 0 " + large + " " + flag + " " + XY(OnCircle(c, r, a0 + dir * sweep));
  }
  Emit("<path" + Attributes(style, tag) + " d=\"" + d + "\"/>");
}

void Canvas::Circle(Point c, double r, const Style& style, const Tag& tag) {
  if (!(r > 0.0)) return;
  Include({c.x - r, c.y - r});
  Include({c.x + r, c.y + r});
  Emit("<circle" + Attributes(style, tag) + " cx=\"" + N(c.x) + "\" cy=\"" + NY(c.y) + "\" r=\"" + N(r) + "\"/>");
}

void Canvas::Polygon(const std::vector<Contour>& contours, const Style& style, const Tag& tag) {
  std::string d;
  for (const Contour& contour : contours) {
    if (contour.size() < 2) continue;
    for (size_t i = 0; i < contour.size(); ++i) {
      Include(contour[i]);
      d += (d.empty() ? "M " : (i == 0 ? " M " : " L ")) + XY(contour[i]);
    }
    d += " Z";
  }
  if (d.empty()) return;
  Emit("<path" + Attributes(style, tag) + " fill-rule=\"evenodd\" d=\"" + d + "\"/>");
}

void Canvas::Text(Point at, const std::string& text, double height, double angle, TextAnchor anchor,
                  const Style& style, const Tag& tag, int face) {
  // Bounds: a rough box, character width about 0.6 of the height, enough for the view box.
  const double width = 0.6 * height * static_cast<double>(text.size());
  const double start = anchor == TextAnchor::Start ? 0.0 : anchor == TextAnchor::Middle ? -width / 2 : -width;
  const double ca = std::cos(angle), sa = std::sin(angle);
  for (double u : {start, start + width})
    for (double v : {0.0, height}) Include({at.x + u * ca - v * sa, at.y + u * sa + v * ca});
  // The text is laid out at kTextUnits times its size at the origin and placed by
  // its transform, scaled back: renderers that round font sizes (or refuse sizes
  // below one unit) keep its shape at any zoom. A stroked text (a halo) has its
  // stroke painted under its fill.
  Style scaled = style;
  scaled.strokeWidth *= kTextUnits;
  std::string a = Attributes(scaled, tag);
  if (!style.stroke.empty() && style.strokeWidth > 0.0) a += " paint-order=\"stroke\" stroke-linejoin=\"round\"";
  a += " font-size=\"" + N(height * kTextUnits) + "\"";
  if (anchor != TextAnchor::Start) a += std::string(" text-anchor=\"") + (anchor == TextAnchor::Middle ? "middle" : "end") + "\"";
  if ((face & 1) != 0) a += " font-weight=\"bold\"";
  if ((face & 2) != 0) a += " font-style=\"italic\"";
  if ((face & 4) != 0) a += " text-decoration=\"underline\"";
  const double degrees = angle * 180.0 / kPi;
  a += " transform=\"translate(" + XY(at) + ")";
  if (N(degrees) != "0") a += " rotate(" + N(-degrees) + ")";
  a += " scale(" + N(1.0 / kTextUnits) + ")\"";
  Emit("<text" + a + ">" + EscapeXml(text) + "</text>");
}

std::string Canvas::PatternPaint(const Pattern& p) {
  const double size = p.size;
  // Tile y runs up: on screen it is size - y, inside the tile.
  auto at = [size](Point q) { return N(q.x) + "," + N(size - q.y); };
  std::string content;
  if (!p.background.empty())
    content += "<rect width=\"" + N(size) + "\" height=\"" + N(size) + "\" fill=\"" + EscapeXml(p.background) + "\"/>";
  for (const std::vector<Point>& stroke : p.strokes) {
    std::string pts;
    for (const Point& q : stroke) pts += (pts.empty() ? "" : " ") + at(q);
    content += "<polyline points=\"" + pts + "\" fill=\"none\" stroke=\"" + EscapeXml(p.colour) +
               "\" stroke-width=\"" + N(p.strokeWidth) + "\"/>";
  }
  for (const Point& q : p.dots)
    content += "<circle cx=\"" + N(q.x) + "\" cy=\"" + N(size - q.y) + "\" r=\"" + N(p.dotRadius) + "\" fill=\"" +
               EscapeXml(p.colour) + "\"/>";
  // On screen (y down) a counter-clockwise turn is a negative rotation.
  const double degrees = p.angle * 180.0 / kPi;
  std::string attributes = " patternUnits=\"userSpaceOnUse\" width=\"" + N(size) + "\" height=\"" + N(size) + "\"";
  if (N(degrees) != "0") attributes += " patternTransform=\"rotate(" + N(-degrees) + ")\"";
  const std::string definition = attributes + ">" + content;
  auto it = patterns_.find(definition);
  if (it == patterns_.end()) {
    const std::string id = "pattern-" + std::to_string(patterns_.size() + 1);
    it = patterns_.emplace(definition, id).first;
    Emit("<defs><pattern id=\"" + id + "\"" + definition + "</pattern></defs>");
  }
  return "url(#" + it->second + ")";
}

std::string Canvas::ToString() const {
  assert(depth_ == 0 && "every group must be closed");
  if (page_) {
    const double w = std::max(pageMax_.x - pageMin_.x, 1e-3), h = std::max(pageMax_.y - pageMin_.y, 1e-3);
    const std::string box = "x=\"" + N(pageMin_.x) + "\" y=\"" + NY(pageMax_.y) + "\" width=\"" + N(w) +
                            "\" height=\"" + N(h) + "\"";
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + N(pageMin_.x) + " " + NY(pageMax_.y) + " " +
           N(w) + " " + N(h) + "\" width=\"" + N(w * mmPerUnit_) + "mm\" height=\"" + N(h * mmPerUnit_) + "mm\">\n";
    out += "  <defs><clipPath id=\"page\"><rect " + box + "/></clipPath></defs>\n";
    out += "  <rect class=\"paper\" " + box + " fill=\"#ffffff\"/>\n";
    out += "  <g clip-path=\"url(#page)\">\n";
    for (const std::string& line : body_) out += "  " + line + "\n";
    out += "  </g>\n</svg>\n";
    return out;
  }
  double x0 = 0.0, y0 = 0.0, x1 = 1.0, y1 = 1.0;
  if (hasBounds_) {
    x0 = minX_ - margin_;
    y0 = minY_ - margin_;
    x1 = maxX_ + margin_;
    y1 = maxY_ + margin_;
  }
  const double w = std::max(x1 - x0, 1e-3), h = std::max(y1 - y0, 1e-3);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // On screen the top edge is -y1.
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + N(x0) + " " + N(-y1) + " " + N(w) + " " + N(h) +
         "\" width=\"" + N(w * scale_) + "\" height=\"" + N(h * scale_) + "\">\n";
  for (const std::string& line : body_) out += line + "\n";
  out += "</svg>\n";
  return out;
}

}  // namespace svg
