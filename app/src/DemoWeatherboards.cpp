// The weatherboards of a saved model as the project file holds them
// (weatherboards.txt): per wall and opening the sets its holder relations (5101)
// name, each with its set data "FRCG" (the side's settings, the face, the lines) and
// the planks its holder's member relations (5100) name. Every byte taken from a block
// is checked against the block's length; a missing field reads as zero.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "SavedBlocks.hpp"
#include "SpApp/Demo.hpp"
#include "SpHost/Model.hpp"

namespace spapp {

namespace {

using namespace saved;

// Found on a set's holder, where each record names one plank of the set.
constexpr Int32 kRelMember = 5100;
// Found on a window or door, where each record names the holder of one set.
constexpr Int32 kRelHolder = 5101;
// "FRCG": the side record (type 0, distance 64, material 72, update off 138, side 139,
// placement 144, material index 148), the face (origin 152, normal 240), the line
// count at 280 and 64-byte lines from 304 (ends, source at 32, kind at 49, jamb at 56).
constexpr std::size_t kHeader = 304;
// Size of one line record. SetText steps by it and also uses it to test that a record is complete.
constexpr std::size_t kLine = 64;
// Indexed by the kind byte of a line; SetText prints "?" for values of 3 and above.
constexpr const char* kKinds[] = {"window", "door", "combined"};

// Rounds to three decimals. Values that would round to zero lose their sign, so "-0.000" never
// appears.
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", std::fabs(v) < 5e-4 ? 0.0 : v);
  return text;
}

// Two coordinates serve points on the wall's face or in plan; the overload with three serves plank
// ends, face origin and normal.
std::string Point(double x, double y) { return "(" + Num(x) + ", " + Num(y) + ")"; }
std::string Point(double x, double y, double z) { return "(" + Num(x) + ", " + Num(y) + ", " + Num(z) + ")"; }

// The stored name may fill its array without a terminator, so the read is limited to the array's
// size.
std::string MaterialName(const SpHost::Model& db, Int32 index) {
  const SpHost::Attribute* a = db.FindAttribute(HostAttrType::Material, index);
  if (a == nullptr) return "(none)";
  return std::string(a->rec.header.name, strnlen(a->rec.header.name, sizeof a->rec.header.name));
}

// Gives "-" for an unset or empty ID, so the quotes in the dump are never empty.
std::string Id(const SpHost::Element& e) {
  return e.memo().hasIdText && !e.memo().idText.empty() ? Ascii(e.memo().idText) : "-";
}

// A plank's line: ID, group, material and surface, length and ends (heights above
// its story's level); the holder marked.
std::string PlankLine(const SpHost::Model& db, const SpHost::Element& e, bool holder) {
  // A mirrored plank has its local x axis reversed. The sign must be applied before the rotation:
  // at position (5, 0) and angle 0, a local x of 2 lands at 3, not 7.
  const double sign = e.rec.object().reflected != 0 ? -1.0 : 1.0;
  const double c = std::cos(e.rec.object().angle), s = std::sin(e.rec.object().angle);
  const auto x = [&](double u, double v) { return e.rec.object().pos.x + c * sign * u - s * v; };
  const auto y = [&](double u, double v) { return e.rec.object().pos.y + s * sign * u + c * v; };
  const double bx = Number(e, "iBegX"), by = Number(e, "iBegY"), ex = Number(e, "iEndX"), ey = Number(e, "iEndY");
  // The object's level is added but the story's is not, so the heights stay relative to the story.
  const double bz = e.rec.object().level + Number(e, "iBegZ"), ez = e.rec.object().level + Number(e, "iEndZ");
  const double p[2][3] = {{x(bx, by), y(bx, by), bz}, {x(ex, ey), y(ex, ey), ez}};
  // Measured between the transformed ends. Mirroring, turning and shifting keep distances, so this
  // equals the length in the plank's own coordinates.
  const double length = std::sqrt((p[1][0] - p[0][0]) * (p[1][0] - p[0][0]) + (p[1][1] - p[0][1]) * (p[1][1] - p[0][1]) +
                                   (p[1][2] - p[0][2]) * (p[1][2] - p[0][2]));
  return "plank \"" + Id(e) + "\" group \"" + TextParam(e, "iElemGroup") + "\", " + TextParam(e, "iMatId") + ", " +
         MaterialName(db, e.rec.object().mat) + ", length " + Num(length) + ", from " +
         Point(p[0][0], p[0][1], p[0][2]) + " to " + Point(p[1][0], p[1][1], p[1][2]) + (holder ? ", holder" : "");
}

// One set: its data and planks, indented.
std::string SetText(const SpHost::Model& db, const SpHost::Element& holder) {
  const Bytes b = Chunk(holder, "FRCG");
  std::ostringstream out;
  // Besides reporting missing data, this test is what allows the direct reads of bytes 138 and 139
  // below, which, unlike At, check nothing themselves.
  if (b.size() < kHeader) return "    set " + Guid(holder.rec.header().guid) + ": no set data\n";
  // The text must go on starting with the side number in this position: DemoWeatherboardsText
  // takes its first 12 characters as the sort key.
  out << "    side " << (b[139] != 0 ? 1 : 2) << " set, holder " << Guid(holder.rec.header().guid) << ": type \""
      << Text(b, 0, 64) << "\", distance " << Fixed(At<double>(b, 64)) << ", material \"" << Text(b, 72, 64) << "\" ("
      << At<Int32>(b, 148) << "), update " << (b[138] != 0 ? "off" : "on") << ", placement " << At<Int32>(b, 144)
      << "\n      face origin " << Point(At<double>(b, 152), At<double>(b, 160), At<double>(b, 168)) << ", normal "
      << Point(At<double>(b, 240), At<double>(b, 248), At<double>(b, 256)) << "\n";
  // The count is 32 bits but held in 64, so the size computed in the loop condition cannot wrap
  // for a large stored count.
  const UInt64 n = At<UInt32>(b, 280);
  // Reads only complete lines: a block of 432 bytes holds (432 - 304) / 64 = 2, whatever the count
  // says. This also covers the unchecked read of the kind byte.
  for (UInt64 i = 0; i < n && kHeader + (i + 1) * kLine <= b.size(); ++i) {
    const std::size_t at = kHeader + std::size_t(i) * kLine;
    const UInt8 kind = b[at + 49];
    out << "      line " << Point(At<double>(b, at), At<double>(b, at + 8)) << " -> "
        << Point(At<double>(b, at + 16), At<double>(b, at + 24)) << " " << (kind < 3 ? kKinds[kind] : "?")
        << ", jamb " << Num(At<double>(b, at + 56)) << "\n";
  }
  std::vector<std::string> planks;
  for (const auto& [type, guid] : Relations(holder)) {
    if (type != kRelMember) continue;
    const SpHost::Element* p = db.Find(guid);
    if (p == nullptr || p->deleted) continue;
    // The holder is itself a plank, but it is listed only if one of its own member relations names
    // it; that entry gets the mark.
    planks.push_back(PlankLine(db, *p, guid == holder.rec.header().guid));
  }
  // The lines begin with the plank's ID, so sorting them makes the order independent of how the
  // relations were stored.
  std::sort(planks.begin(), planks.end());
  for (const std::string& line : planks) out << "      " << line << "\n";
  return out.str();
}

}  // namespace

// For each wall the model is scanned again for the openings it owns, and their relations lead to
// the sets. The number of sets goes to the pointer, which may be null.
std::string DemoWeatherboardsText(const SpHost::Model& db, int* sets) {
  std::ostringstream out;
  out << "# The weatherboards (window and door trims) as the saved project holds them: per\n"
         "# wall and opening each side's set with its type, distance from the wall surface,\n"
         "# surface material, update flag and side-1 placement, its face (origin and normal\n"
         "# into the wall), its lines in face coordinates (x along the wall, y up from its\n"
         "# base) and its planks (ID, group, material, length and ends, heights above the\n"
         "# story's level).\n";
  int count = 0;
  for (const SpHost::Element& wall : db.Elements()) {
    if (wall.deleted || wall.Type() != HostElemType::Wall) continue;
    // Collects the wall's openings first, so that a wall whose openings have no sets gets no
    // heading.
    std::ostringstream text;
    for (const SpHost::Element& o : db.Elements()) {
      if (o.deleted || (o.Type() != HostElemType::Window && o.Type() != HostElemType::Door) ||
          !(o.rec.opening().owner == wall.rec.header().guid))
        continue;
      std::map<std::string, std::string> bySide;  // side 1 before side 2
      std::set<std::string> seen;
      for (const auto& [type, guid] : Relations(o)) {
        // The type is tested first, so only holder GUIDs enter the set. A holder named twice by
        // the same opening is then printed and counted once.
        if (type != kRelHolder || !seen.insert(Guid(guid)).second) continue;
        const SpHost::Element* holder = db.Find(guid);
        if (holder == nullptr || holder->deleted) continue;
        const std::string set = SetText(db, *holder);
        // The first 12 characters reach just past the side number and order the sets by side. The
        // GUID after them keeps two sets on the same side from overwriting each other.
        bySide[set.substr(0, 12) + Guid(guid)] = set;
        // Counted per opening: a holder that two openings name adds two.
        ++count;
      }
      if (bySide.empty()) continue;
      text << "  " << (o.Type() == HostElemType::Door ? "door" : "window") << " " << Guid(o.rec.header().guid) << " \""
           << Id(o) << "\" at " << Num(o.rec.opening().objLoc) << ", width " << Num(o.rec.opening().width) << "\n";
      for (const auto& [key, set] : bySide) text << set;
    }
    if (text.str().empty()) continue;
    // A story that cannot be found leaves an empty name, while its index is still printed.
    const SpHost::Story* story = db.FindStory(wall.rec.header().floorInd);
    out << "wall " << Guid(wall.rec.header().guid) << " on story " << wall.rec.header().floorInd << " \""
        << (story != nullptr ? Ascii(story->name) : std::string()) << "\" from "
        << Point(wall.rec.wall().begC.x, wall.rec.wall().begC.y) << " to "
        << Point(wall.rec.wall().endC.x, wall.rec.wall().endC.y) << "\n"
        << text.str();
  }
  if (sets != nullptr) *sets = count;
  return out.str();
}

}  // namespace spapp
