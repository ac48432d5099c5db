// The polygon's XML form: an element with the attribute "points" (vertex count)
// and one empty "point" element per vertex before the sentinel.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "KlgeoPoly/Poly.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

// "%.6f" without trailing zeros or a bare decimal point: 1.5, 2, -1, 0.123457.
void AppendNum(std::string& out, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  for (char* p = buf; *p; ++p)
    if (*p == ',') *p = '.';  // whatever the process locale says
  size_t n = std::strlen(buf);
  // Zeros are cut only after a decimal point, so text without one, such as inf, stays whole.
  if (std::strchr(buf, '.') != nullptr) {
    while (n > 0 && buf[n - 1] == '0') --n;
    if (n > 0 && buf[n - 1] == '.') --n;
  }
  out.append(buf, n);
}

void AppendAttr(std::string& out, const char* name, double v) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendNum(out, v);
  out += '"';
}

// Throws on text without a leading number or out of range, which ReadXml turns into a false
// result. Characters after the digits are ignored: 12abc reads as 12.
long ParseInt(const char* text, const char* name) {
  // strtol sets errno only on failure, so an old value has to be cleared to make the ERANGE test
  // mean anything.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE) throw std::runtime_error(std::string("bad integer in ") + name);
  return v;
}

}  // namespace

// The element name is written as it is, without escaping, so it must be a valid XML name.
void CklgeoPoly::WriteXmlText(std::string& out, const char* elementName) const {
  // The sentinel is not counted. A polygon with no vertices at all is therefore written with
  // points="-1", which ReadXml accepts.
  const long points = long(vertices.size()) - 1;
  out += '<';
  out += elementName;
  out += " points=\"" + std::to_string(points) + "\">\n";
  for (const CklgeoVertex& v : vertices) {
    if (v.status & PGEdgeSentinel) break;
    out += "<point status=\"" + std::to_string(unsigned(v.status)) + '"';
    AppendAttr(out, "invlen", v.invlen);
    AppendAttr(out, "x", v.x);
    AppendAttr(out, "y", v.y);
    AppendAttr(out, "cx", v.cx);
    AppendAttr(out, "cy", v.cy);
    AppendAttr(out, "r", v.r);
    AppendAttr(out, "fi1", v.fi1);
    AppendAttr(out, "fi2", v.fi2);
    out += "/>\n";
  }
  out += "</";
  out += elementName;
  out += ">\n";
}

// Replaces the polygon with the one read. On bad input it returns false before Finish, and
// vertices read up to then stay in place, so the content must not be used.
bool CklgeoPoly::ReadXml(const XMLItem& node) {
  Clear();
  try {
    const long points = ParseInt(node.GetAttrStrX("points"), "points");
    if (points < -1) throw std::runtime_error("negative points count");
    // The announced count is the file's word; room beyond the children there is
    // would only waste memory.
    const long children = node.GetChildCount();
    // The smaller of both counts limits the reserve, plus one for the sentinel. For -1 the sum
    // wraps round to 0, which is harmless.
    vertices.reserve(size_t(std::min(points, children)) + 1);
    for (Int32 i = 0; i < node.GetChildCount(); ++i) {
      const XMLItem child = node.GetChild(i);
      const char* name = child.GetName();
      // Children with other names are skipped, and the number of points found is not compared with
      // the announced count.
      if (name == nullptr || std::strcmp(name, "point") != 0) continue;
      CklgeoVertex v;
      std::memset(&v, 0, sizeof v);
      // Only the low eight bits of the status are kept, as the field is a single byte.
      v.status = UInt8(ParseInt(child.GetAttrStrX("status"), "status"));
      v.invlen = child.GetAttrDoubleX("invlen");
      v.x = child.GetAttrDoubleX("x");
      v.y = child.GetAttrDoubleX("y");
      v.cx = child.GetAttrDoubleX("cx");
      v.cy = child.GetAttrDoubleX("cy");
      v.r = child.GetAttrDoubleX("r");
      v.fi1 = child.GetAttrDoubleX("fi1");
      v.fi2 = child.GetAttrDoubleX("fi2");
      vertices.push_back(v);
    }
  } catch (const std::exception&) {
    return false;
  }
  // The flags and numbers come straight from the text, so Finish has the last word on whether they
  // form a polygon.
  return Finish();
}
