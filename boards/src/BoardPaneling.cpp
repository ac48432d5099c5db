// The paneling of a profiled board: set from a "paneling" node, written back as one.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "Boards/BoardPanel.hpp"
#include "Core/FrameSettings.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/CmdContext.hpp"
#include "SpText/XmlEscapes.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// Degrees per radian (180 / pi). The XML holds rot in degrees and iPanelRot in radians: SetFromXml
// divides by this, so 90 becomes about 1.5708, and ToPanelingXml multiplies by it again.
constexpr double kDegrees = 57.29577951308232;
// Third value of a table triple when the triple is not a point. Reader and writer share these, so
// the two directions of the conversion must change together.
constexpr int kCodeSize = -101, kCodeY = -102, kCodeX = -103, kCodeEnd = -100;
// Bytes of the paneling id written into the text.
constexpr std::size_t kIdMax = 256;

// A number in the C locale's fixed notation, whatever the process's locale.
std::string Fixed(double v, int precision) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
  // std::to_chars writes no terminating zero, so the string's end has to come from r.ptr.
  // Fixed(0.5, 4) gives "0.5000".
  return std::string(buf, r.ptr);
}

std::string Escaped(const std::string& text) {
  std::string out;
  FilterTextToString(text.c_str(), out, &XmlEscape);
  return out;
}

// Three numbers separated by blanks, in the C locale.
bool ParseXym(const char* text, double& x, double& y, double& m) {
  // Expects text such as "0.2 0 0". Anything after the third number is ignored. On false, some of
  // the outputs may already be written, so a caller must not use them then.
  if (text == nullptr) return false;
  double* out[3] = {&x, &y, &m};
  const char* p = text;
  const char* end = text + std::strlen(text);
  for (double* o : out) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    // std::from_chars skips no leading blanks itself, hence the loop before it. It does accept
    // "inf" and "nan", which the isfinite test turns away.
    const auto r = std::from_chars(p, end, *o);
    if (r.ec != std::errc() || !std::isfinite(*o)) return false;
    p = r.ptr;
  }
  return true;
}

// Reads a mandatory number and throws when the attribute is missing or does not start with one.
// Text after the number is ignored, and "inf" or "nan" get through, so a caller that needs a
// finite value has to test for it.
double AttrNumberX(const XMLItem& node, const char* name) {
  const char* text = node.GetAttr(name);
  if (text == nullptr) XMLException::Throw(node, "XML-Attribute %s missing.", name);
  double v = 0;
  const char* end = text + std::strlen(text);
  while (text < end && *text == ' ') ++text;
  const auto r = std::from_chars(text, end, v);
  if (r.ec != std::errc()) XMLException::Throw(node, "XML-Attribute %s is no number: %s", name, node.GetAttr(name));
  return v;
}

// The range test comes before any cast to int, because casting a double outside int's range is
// undefined. 3.0 and -101.0 pass, 3.5 does not.
bool IsWholeCode(double v) { return std::isfinite(v) && v == std::trunc(v) && v >= INT_MIN && v <= INT_MAX; }

}  // namespace

// The first child named "paneling" with exactly this id wins; the comparison is case-sensitive. An
// empty item means nothing was found, or that the list was empty or the id null.
XMLItem FindPanelingById(const XMLItem& panelings, const char* id) {
  if (panelings.IsEmpty() || id == nullptr) return XMLItem();
  const Int32 n = panelings.GetChildCount();
  for (Int32 i = 0; i < n; ++i) {
    XMLItem child = panelings.GetChild(i);
    const char* name = child.GetName();
    const char* own = child.GetAttr("id");
    if (name != nullptr && std::strcmp(name, "paneling") == 0 && own != nullptr && std::strcmp(own, id) == 0)
      return child;
  }
  return XMLItem();
}

// Splits the flat table into panels. Per panel it expects header triples, then points, then an end
// triple: {0.2, 0.02, -101}, {0, 0.02, -102}, {0, 0.2, -103}, three points and {0, 0, -100} give
// one panel with three points. An empty table succeeds with no panels. On false, why is set and
// panels may hold the ones finished before the error.
bool ReadPanelProfile(const std::vector<double>& values, std::vector<CFramePanelProfile>& panels, std::string& why,
                      std::vector<int>* skipped) {
  panels.clear();
  if (values.size() % 3 != 0) {
    why = "the table does not end on a whole triple";
    return false;
  }
  size_t i = 0;
  const size_t n = values.size();
  while (i + 3 <= n) {
    CFramePanelProfile panel;
    bool headers = true, ended = false;
    for (; i + 3 <= n; i += 3) {
      const double a = values[i], b = values[i + 1], c = values[i + 2];
      if (!IsWholeCode(c) || !std::isfinite(a) || !std::isfinite(b)) {
        why = "panel " + std::to_string(panels.size() + 1) + ": a value is no number or the code no whole number";
        return false;
      }
      const int code = int(c);
      // Negative codes are headers only up to the first point. After it a triple with code -102 is
      // stored as a point, so headers have to stand at the start of their panel.
      if (headers && code < 0 && code != kCodeEnd) {
        if (code == kCodeSize) {
          panel.height = a;
          panel.thickness = b;
        } else if (code == kCodeY) {
          panel.y1 = a;
          panel.y2 = b;
        } else if (code == kCodeX) {
          panel.x1 = a;
          panel.x2 = b;
        } else if (skipped != nullptr) {
          // An unknown header code does not break the table; it is reported to the caller and
          // reading goes on.
          skipped->push_back(code);
        }
        continue;
      }
      headers = false;
      if (code == kCodeEnd) {
        // Step over the end triple by hand, since break skips the loop's own increment and the
        // next panel must start behind it.
        i += 3;
        ended = true;
        break;
      }
      panel.points.push_back({a, b, code});
    }
    // The triples ran out before an end code, so the last panel is incomplete and is not added.
    if (!ended) {
      why = "panel " + std::to_string(panels.size() + 1) + " has no end";
      return false;
    }
    panels.push_back(std::move(panel));
  }
  return true;
}

void CFrameBoardPanel::SetFromXml(const XMLItem& node) {
  kl::CParamHandler& p = GetParams();
  const double repeat = AttrNumberX(node, "height");
  // A repeat of (nearly) nothing would make every pattern loop endless.
  if (!std::isfinite(repeat) || repeat < 0.001)
    XMLException::Throw(node, "Paneling height (repeat) must be a number of at least 0.001, is %s",
                        node.GetAttr("height"));
  p.SetNum("iPanelProfDX", repeat);
  p.SetNum("iUseRgb3D", 0);
  p.SetNum("iTypeCode", 100);
  if (node.GetAttr("rot") != nullptr) p.SetNum("iPanelRot", AttrNumberX(node, "rot") / kDegrees);
  const char* id = node.GetAttr("id");
  p.SetStr("iMatId", id != nullptr ? id : "");

  // Boards without an iPanelProf array take the other branch, which sets the thickness and ignores
  // the panel children.
  kl::CParamArrayRef table;
  if (p.GetArrayParam("iPanelProf", table)) {
    std::vector<double> values;
    // Highest y seen over all panels. The start value lies far below the limit tested after the
    // loop, so a node without any "panel" child throws there as well.
    double top = -1e10;
    const Int32 count = node.GetChildCount();
    for (Int32 k = 0; k < count; ++k) {
      XMLItem panel = node.GetChild(k);
      if (panel.GetName() == nullptr || std::strcmp(panel.GetName(), "panel") != 0) continue;
      const double height = AttrNumberX(panel, "height"), thickness = AttrNumberX(panel, "thickness");
      const double y1 = AttrNumberX(panel, "y1"), y2 = AttrNumberX(panel, "y2");
      const double x1 = AttrNumberX(panel, "x1"), x2 = AttrNumberX(panel, "x2");
      if (y1 > y2) XMLException::Throw(node, "Attribute y1 must be smaller than y2");
      // Same triple layout that ReadPanelProfile takes apart: the three headers first, then the
      // points, then the end code.
      values.insert(values.end(), {height, thickness, double(kCodeSize), y1, y2, double(kCodeY), x1, x2,
                                   double(kCodeX)});
      XMLItem profile = panel.GetChildByName("profile");
      if (!profile.IsEmpty()) {
        const Int32 pn = profile.GetChildCount();
        for (Int32 q = 0; q < pn; ++q) {
          XMLItem point = profile.GetChild(q);
          if (point.GetName() == nullptr || std::strcmp(point.GetName(), "point") != 0) continue;
          double x = 0, y = 0, m = 0;
          // A point whose xym does not parse is dropped and the rest of the profile is kept.
          if (ParseXym(point.GetAttr("xym"), x, y, m)) values.insert(values.end(), {x, y, m});
        }
      }
      values.insert(values.end(), {0, 0, double(kCodeEnd)});
      top = std::max({top, y1, y2});
    }
    if (top < 0.001) XMLException::Throw(node, "Thickness must be > 1 mm, is %f", top);
    p.SetNum("iThickness", AttrNumberX(node, "thickness"));
    // The table is resized and filled after all panels have been read, so a throw inside the loop
    // leaves its rows as they were.
    table.Resize(Int32(values.size()));
    for (size_t k = 0; k < values.size(); ++k) table.SetNum(Int32(k), 0, values[k]);
  } else {
    p.SetNum("iThickness", AttrNumberX(node, "thickness"));
  }
  XMLItem settings = node.GetChildByName("settings");
  if (!settings.IsEmpty()) {
    // Runs last, so a setting that addresses a parameter written above replaces that value.
    kl::CAcadXmlToElem converter;
    converter.Init(&Elem(), &p);
    converter.ParseChildren(settings, false);
    converter.Finish();
  }
}

bool CFrameBoardPanel::ToPanelingXml(const CFrameCmdContext& ctx, const XMLItem& panelings, XMLItem& out) {
  kl::CParamHandler& p = GetParams();
  double dx = 0;
  p.GetNum("iPanelProfDX", dx);
  // Without a repeat the board has no paneling to write. The limit is half the smallest repeat
  // SetFromXml accepts, so a value set there passes.
  if (dx < 0.0005) return false;
  double thickness = 0, rot = 0;
  p.GetNum("iThickness", thickness);
  p.GetNum("iPanelRot", rot);
  char idBuf[1024] = {};
  p.GetStr("iMatId", idBuf, sizeof idBuf);
  const std::string id = CutUtf8(idBuf, kIdMax);

  kl::CParamArrayRef table;
  if (!p.GetArrayParam("iPanelProf", table)) return false;
  std::vector<double> values;
  for (Int32 r = 0; r < table.Rows(); ++r) values.push_back(table.GetNum(r, 0));
  std::vector<CFramePanelProfile> panels;
  std::string why;
  std::vector<int> skipped;
  const bool whole = ReadPanelProfile(values, panels, why, &skipped);
  // Logged before the result is tested, so skipped codes show up for a broken table too.
  for (int code : skipped) ctx.LogF(&Guid(), "Unknown profile code %d skipped", code);
  if (!whole) {
    ctx.LogF(&Guid(), "Error: Profile is broken (%s)", why.c_str());
    return false;
  }
  // Looked up with the id as read from the parameter, not with the copy cut to kIdMax, so a long
  // id can still match its definition.
  const XMLItem definition = FindPanelingById(panelings, idBuf);
  std::string text = "<paneling thickness=\"" + Fixed(thickness, 4) + "\" height=\"" + Fixed(dx, 4) + "\" rot=\"" +
                     Fixed(rot * kDegrees, 1) + "\" id=\"" + Escaped(id) + "\" name=\"\">\n";
  for (size_t k = 0; k < panels.size(); ++k) {
    const CFramePanelProfile& panel = panels[k];
    // Fewer than three points enclose no area. One such panel rejects the whole paneling, and out
    // stays untouched.
    if (panel.points.size() < 3) {
      ctx.Log(&Guid(), "Error: Profile has less than three points");
      return false;
    }
    // The table stores no panel ids, so they come from the definition by position: panel k here
    // takes the id of the definition's panel k. It stays empty when there is no such panel or it
    // has no id.
    std::string panelId;
    if (!definition.IsEmpty())
      if (XMLItem own = definition.GetChildNth("panel", Int32(k)); !own.IsEmpty())
        if (const char* pid = own.GetAttr("id")) panelId = "id=\"" + Escaped(pid) + "\" ";
    text += "<panel " + panelId + "thickness=\"" + Fixed(panel.thickness, 4) + "\" height=\"" +
            Fixed(panel.height, 4) + "\" x1=\"" + Fixed(panel.x1, 4) + "\" x2=\"" + Fixed(panel.x2, 4) +
            "\" y1=\"" + Fixed(panel.y1, 4) + "\" y2=\"" + Fixed(panel.y2, 4) + "\"><profile>";
    for (const CFramePanelProfile::Point& pt : panel.points)
      text += "<point xym=\"" + Fixed(pt.x, 6) + " " + Fixed(pt.y, 6) + " " + std::to_string(pt.m) + "\"></point>";
    text += "</profile>\n</panel>\n";
  }
  text += "</paneling>\n";
  XMLParseStatus status;
  // The text is parsed back so that the caller gets a node. out is assigned after this succeeded;
  // a parse error throws instead of returning false.
  XMLItem parsed = XMLItem::Parse(text.c_str(), nullptr, &status);
  if (parsed.IsEmpty() || status.error != 0) XMLException::Throw(XMLItem(), "Bad xml: %s", text.c_str());
  out = parsed;
  return true;
}
