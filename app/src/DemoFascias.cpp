// The fascias of a saved model as the project file holds them (fascias.txt): the demo
// user's fascia types (the user's "SparvikFascias.xml") with their beams, the project's
// own types ("FAPL"), per roof its automatic update ("REDO"), its types ("REDF") and
// beams ("REDB"), and per beam its section, layer, ends, level, slant, profile angle
// and edge records ("BEDR"). Every byte taken from a block is checked against the
// block's length.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "SavedBlocks.hpp"
#include "SpApp/Demo.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/Folders.hpp"

namespace spapp {

namespace {

using namespace saved;

// The position of each name is the roof_edge_type number it stands for, so 5 reads as "eaves".
// EdgeType tests against the last index, 6, and has to change with this list.
constexpr const char* kEdgeTypes[] = {"unclassified", "ridge", "valley", "gable", "hip", "eaves", "upper edge"};

// Writes three decimals. A magnitude under 0.0005 is replaced by a plain zero first, because
// printf would otherwise write -0.0002 as "-0.000" and two equal models could give different text.
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", std::fabs(v) < 5e-4 ? 0.0 : v);
  return text;
}

std::string Degrees(double radians) {
  char text[32];
  const double d = radians * 180.0 / 3.14159265358979323846;
  std::snprintf(text, sizeof text, "%.1f", std::fabs(d) < 0.05 ? 0.0 : d);
  return text;
}

// The text of the first element of that name inside [from, to) of the XML text.
std::string ElementText(const std::string& xml, std::size_t from, std::size_t to, const std::string& name) {
  // Only a bare opening tag matches; an element written with attributes is not found and reads as
  // empty.
  const std::string open = "<" + name + ">";
  const std::size_t at = xml.find(open, from);
  // The search itself runs to the end of the XML, so a hit at or past the limit belongs to a later
  // element and counts as absent.
  if (at == std::string::npos || at >= to) return "";
  const std::size_t end = xml.find("</" + name + ">", at);
  if (end == std::string::npos || end > to) return "";
  std::string text = xml.substr(at + open.size(), end - at - open.size());
  // Surrounding white space is trimmed. Text made of white space alone has no first character to
  // keep and comes back empty.
  const std::size_t b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? "" : text.substr(b, e - b + 1);
}

// The range test comes before the lookup, so an unknown number from the XML gives "?" and never
// indexes outside the table.
std::string EdgeType(int type) { return type >= 0 && type <= 6 ? kEdgeTypes[type] : "?"; }

// Each "fascia" element's id and the beams of its first definition.
std::string TypesText(const std::string& xml) {
  std::ostringstream out;
  // The blank after the name keeps longer element names that begin with the same letters from
  // matching.
  for (std::size_t at = xml.find("<fascia "); at != std::string::npos; at = xml.find("<fascia ", at + 1)) {
    const std::size_t tagEnd = xml.find('>', at);
    if (tagEnd == std::string::npos) break;
    const std::string tag = xml.substr(at, tagEnd - at);
    const std::size_t idAt = tag.find("id=\"");
    // The 4 skips id=" itself. Without a closing quote the computed length is huge and substr cuts
    // it off at the end of the tag.
    const std::string id = idAt == std::string::npos ? "" : tag.substr(idAt + 4, tag.find('"', idAt + 4) - idAt - 4);
    // A self-closing element has no closing tag of its own. Searching for one would run on to that
    // of a later fascia and claim its beams.
    const bool empty = tag.back() == '/';
    std::size_t end = empty ? tagEnd : xml.find("</fascia>", tagEnd);
    if (end == std::string::npos) end = xml.size();
    out << "  type \"" << id << "\"" << (tag.find("local=\"1\"") != std::string::npos ? ", project" : "") << "\n";
    // This search has no upper limit, so the next line drops an <eaves> found beyond this
    // element's end. Only the first <eaves> is read.
    const std::size_t eaves = xml.find("<eaves>", tagEnd);
    if (empty || eaves == std::string::npos || eaves > end) continue;
    // A missing closing tag gives npos, the largest size value, so min falls back to the end of
    // the fascia element.
    const std::size_t eavesEnd = std::min(end, xml.find("</eaves>", eaves));
    for (std::size_t b = xml.find("<beam>", eaves); b != std::string::npos && b < eavesEnd;
         b = xml.find("<beam>", b + 1)) {
      const std::size_t bEnd = xml.find("</beam>", b);
      // A missing element reads as empty text, which atof and atoi turn into 0: its number prints
      // as 0.000 and a missing edge type as "unclassified". Flags count as set only when their
      // text is exactly "1".
      out << "    beam \"" << ElementText(xml, b, bEnd, "beam_name") << "\", section "
          << Num(std::atof(ElementText(xml, b, bEnd, "beam_width").c_str())) << " x "
          << Num(std::atof(ElementText(xml, b, bEnd, "beam_height").c_str())) << ", along the "
          << EdgeType(std::atoi(ElementText(xml, b, bEnd, "roof_edge_type").c_str())) << ", start ("
          << Num(std::atof(ElementText(xml, b, bEnd, "beam_beg_x").c_str())) << ", "
          << Num(std::atof(ElementText(xml, b, bEnd, "beam_beg_y").c_str())) << ", "
          << Num(std::atof(ElementText(xml, b, bEnd, "beam_beg_z").c_str())) << ") from the edge's "
          << (ElementText(xml, b, bEnd, "beam_beg_is_anchored_to_edge_beg") == "1" ? "start" : "end")
          << (ElementText(xml, b, bEnd, "closer_to_top") == "1" ? ", against the top surface" : "")
          << (ElementText(xml, b, bEnd, "closer_to_90") == "1" ? ", against the top surface square to it" : "")
          << "\n";
    }
  }
  return out.str();
}

// The first chunk of the tag in an add-on data image.
Bytes ImageChunk(const std::vector<char>& image, const char* tag) {
  // Walks the same chunk layout as FindChunk, but on a bare image, since the project's blocks
  // belong to no element. A chunk at 32 with a padded length of 40 puts the next one at 32 + 24 +
  // 40 = 96.
  for (std::size_t at = kImageHeader; at + kChunkHeader <= image.size();) {
    UInt32 length, padded;
    std::memcpy(&length, image.data() + at + 4, sizeof length);
    std::memcpy(&padded, image.data() + at + 16, sizeof padded);
    // The loop condition guarantees that the subtraction cannot wrap. With padded no smaller than
    // length and within the rest of the image, the copy below stays inside it. A chunk that fails
    // gives no reliable next position, so the walk ends.
    if (padded < length || padded > image.size() - at - kChunkHeader) break;
    if (std::memcmp(image.data() + at, tag, 4) == 0) {
      const char* data = image.data() + at + kChunkHeader;
      return Bytes(data, data + length);
    }
    at += kChunkHeader + padded;
  }
  return Bytes();
}

// The block is an 8-byte count followed by 16-byte GUIDs. The list ends at the count or at the
// last complete GUID, whichever comes first: 40 bytes yield two GUIDs even if the count says five.
std::vector<API_Guid> GuidList(const Bytes& b) {
  std::vector<API_Guid> out;
  const UInt64 n = At<UInt64>(b, 0);
  for (UInt64 i = 0; i < n && 8 + (i + 1) * 16 <= b.size(); ++i) out.push_back(At<API_Guid>(b, 8 + std::size_t(i) * 16));
  return out;
}

// The name sits in a fixed-size array, so the length is taken with strnlen, which stops at the
// array's end if there is no terminator.
std::string LayerName(const SpHost::Model& db, Int32 index) {
  const SpHost::Attribute* a = db.FindAttribute(HostAttrType::Layer, index);
  if (a == nullptr) return "(none)";
  return std::string(a->rec.header.name, strnlen(a->rec.header.name, sizeof a->rec.header.name));
}

}  // namespace

// Writes the type lists first, then each roof with its beams. The number of beams found goes to
// the pointer, which may be null.
std::string DemoFasciasText(const SpHost::Model& db, int* beams) {
  std::ostringstream out;
  out << "# The fascias at the end of the demo: the demo user's fascia types, the project's own,\n"
         "# per roof its automatic update, types and beams, per fascia beam its section, layer,\n"
         "# ends (plan), level above its story, slant, profile angle and edge records.\n";
  std::ifstream file(SpSystem::GetUserDataFolder() + "/SparvikFascias.xml", std::ios::binary);
  std::stringstream types;
  types << file.rdbuf();
  // The stream's state still tells whether the file opened, so an empty file prints no types while
  // an absent one prints "(no file)".
  out << "user's types (SparvikFascias.xml):\n" << (file ? TypesText(types.str()) : "  (no file)\n");
  out << "project's types (FAPL):\n";
  bool any = false;
  for (const auto& [addOn, block] : db.AddOns().blocks) {
    const Bytes fapl = ImageChunk(block.bytes, "FAPL");
    // "FAPL" has 20 bytes before its XML, with the XML's length at offset 16. A block too short
    // for either is passed over.
    if (fapl.size() < 20) continue;
    const UInt32 length = At<UInt32>(fapl, 16);
    if (20 + std::size_t(length) > fapl.size()) continue;
    out << TypesText(std::string(fapl.begin() + 20, fapl.begin() + 20 + length));
    any = true;
  }
  if (!any) out << "  (none)\n";

  int count = 0;
  for (const SpHost::Element& e : db.Elements()) {
    if (e.deleted || e.Type() != HostElemType::Roof) continue;
    const Bytes redo = Chunk(e, "REDO"), redf = Chunk(e, "REDF"), redb = Chunk(e, "REDB");
    // A roof with none of the three chunks is left out entirely; one of them is enough to list it.
    if (redo.empty() && redf.empty() && redb.empty()) continue;
    std::string ids;
    for (std::size_t at = 0; at < redf.size() && redf[at] != 0;) {
      std::size_t nl = at;
      while (nl < redf.size() && redf[nl] != '\n' && redf[nl] != 0) ++nl;
      // A name ends at a newline, a zero byte or the block's end, so "A\nB" becomes "A", "B" with
      // each name quoted.
      ids += (ids.empty() ? "\"" : ", \"") + std::string(redf.begin() + std::ptrdiff_t(at), redf.begin() + std::ptrdiff_t(nl)) + "\"";
      at = nl + 1;
    }
    const std::vector<API_Guid> list = GuidList(redb);
    // An absent or short "REDO" reads as zero and so as "off". The beam number here is the length
    // of the stored list, including beams reported as gone below.
    out << "roof " << Guid(e.rec.header().guid) << " on story " << e.rec.header().floorInd << ", eaves overhang "
        << Num(e.rec.roof().eavesOverhang) << ": automatic update " << (At<UInt64>(redo, 0) != 0 ? "on" : "off")
        << ", types " << (ids.empty() ? "none" : ids) << ", " << list.size() << " beams\n";
    std::vector<std::string> lines;
    for (const API_Guid& g : list) {
      const SpHost::Element* b = db.Find(g);
      if (b == nullptr || b->deleted) {
        lines.push_back("  beam " + Guid(g) + ": gone\n");
        continue;
      }
      const HostBeamPart& r = b->rec.beam();
      // The section comes from the beam's first segment; a beam without segments prints 0.000 x
      // 0.000.
      const double w = b->memo().beamSegments.empty() ? 0.0 : b->memo().beamSegments[0].seg.width;
      const double h = b->memo().beamSegments.empty() ? 0.0 : b->memo().beamSegments[0].seg.height;
      std::ostringstream line;
      // The stored slant angle counts only while the beam is flagged as slanted; otherwise zero is
      // printed.
      line << "  beam " << Guid(g) << ": " << Num(w) << " x " << Num(h) << " on \""
           << LayerName(db, b->rec.header().layer) << "\", (" << Num(r.begC.x) << ", " << Num(r.begC.y) << ") to ("
           << Num(r.endC.x) << ", " << Num(r.endC.y) << "), level " << Num(r.level) << ", slant "
           << Degrees(r.isSlanted != 0 ? r.slantAngle : 0.0) << ", profile angle " << Degrees(r.profileAngle);
      const Bytes bedr = Chunk(*b, "BEDR");
      const UInt64 n = At<UInt64>(bedr, 0);
      line << ", edges";
      // After the 8-byte count come 48-byte records, and only complete ones are read. The second
      // starts at 8 + 48 = 56, so its part is at 76 and its edge at 88 and 96.
      for (UInt64 i = 0; i < n && 8 + (i + 1) * 48 <= bedr.size(); ++i) {
        const std::size_t at = 8 + std::size_t(i) * 48;
        line << " [part " << At<UInt32>(bedr, at + 20) << ", edge " << At<UInt64>(bedr, at + 32) << "."
             << At<UInt64>(bedr, at + 40) << "]";
      }
      if (n == 0) line << " none";
      lines.push_back(line.str() + "\n");
      // Only beams that still exist are counted, so the total can be lower than the sum of the
      // roofs' list sizes.
      ++count;
    }
    for (const std::string& l : lines) out << l;
  }
  if (beams != nullptr) *beams = count;
  return out.str();
}

}  // namespace spapp
