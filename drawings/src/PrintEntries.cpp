// The parts of a printing run that need no host: the print settings node, the
// "FPVI" chunk, the entries of a story's print order with their names, and where a
// drawing goes on a page.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "Drawings/PrintLayouts.hpp"
#include "Plank/CmdContext.hpp"
#include "SpText/Tokens.hpp"
#include "SpText/XmlEscapes.hpp"

namespace {

// Takes plain data in and gives plain data back; the host is reached only through callbacks and an
// optional log. Stored views pass from Parse through Tidy, which drops what the project no longer
// has, and AddStories, which fills gaps, to Serialize. The settings supply the default names, page
// sizes and margin rules. BuildPrintEntries turns the print order into a flat, named and sorted
// list, and PlaceOnPage then computes scale and position for one drawing on one page. Settings and
// views hold their own state; the other functions keep none between calls.
constexpr const char* kPrintNode = "settings/misc/print";
constexpr const char* kFrameName = "Element";  // the name of a frame nobody named
// The entry name and the other names of an entry fill 128-byte fields.
constexpr std::size_t kNameBytes = 127;
// "FPVI": a 1-byte reserve, the flag, 2 reserved bytes, the count, then the entries.
constexpr std::size_t kViewsHeader = 8;
// A 4-byte story index followed by the 16-byte GUID of its view, packed without padding.
constexpr std::size_t kViewsEntry = 20;

// Works byte by byte; the cast to unsigned char is needed because tolower is undefined for
// negative values, which bytes of UTF-8 text can be.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsUnnamed(const std::string& name) { return name.empty() || strcasecmp(name.c_str(), kFrameName) == 0; }

// The fallback covers only a missing or empty attribute: text that is no number gives 0 through
// atoi, not the fallback.
int IntAttr(const XMLItem& node, const char* name, int fallback) {
  const char* text = node.GetAttr(name);
  if (text == nullptr || *text == 0) return fallback;
  return std::atoi(text);
}

// Meant for sizes: zero, negative, infinite and unreadable values give the fallback too, so the
// result is positive whenever the fallback is.
double NumAttr(const XMLItem& node, const char* name, double fallback) {
  const char* text = node.GetAttr(name);
  if (text == nullptr || *text == 0) return fallback;
  const double v = std::atof(text);
  return std::isfinite(v) && v > 0.0 ? v : fallback;
}

bool CaseLess(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

}  // namespace

std::string ReplaceAll(std::string text, const std::string& key, const std::string& value) {
  // An empty key is found at every position, so the loop would not end.
  if (key.empty()) return text;
  // The search resumes behind the inserted value, so a value that contains the key is not expanded
  // again.
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  return text;
}

std::string CutName(const std::string& text, std::size_t bytes) { return CutUtf8(text, bytes); }

// Fills the first child placeholder only and keeps the name apart from its neighbours: with the
// placeholder between "A" and "B", child "x" gives "A x B". Spaces already there are not doubled,
// and without a placeholder the child name is appended.
std::string PutChildName(const std::string& parentName, const std::string& childName) {
  const std::size_t at = parentName.find(kPlaceholderChild);
  if (at == std::string::npos) return parentName + " " + childName;
  const std::size_t after = at + std::strlen(kPlaceholderChild);
  std::string out = parentName.substr(0, at);
  if (at > 0 && parentName[at - 1] != ' ') out += ' ';
  out += childName;
  if (after >= parentName.size() || parentName[after] != ' ') out += ' ';
  out += parentName.substr(after);
  return out;
}

// --- print settings ----------------------------------------------------------------

SFramePrintSettings SFramePrintSettings::Read(const XMLItem& materialsRoot, const CFrameCmdContext* log) {
  SFramePrintSettings s;
  const XMLItem node = materialsRoot.IsEmpty() ? XMLItem{} : materialsRoot.GetChildByPath(kPrintNode);
  // Without the node the struct's defaults stand; below, too, a missing attribute leaves its
  // default untouched.
  if (node.IsEmpty()) return s;
  if (const char* t = node.GetAttr("layoutname")) s.layoutName = t;
  // "0" leaves the frame out; anything else (also "0..." continuing) draws it.
  if (const char* t = node.GetAttr("frame")) s.drawFrame = std::strcmp(t, "0") != 0;
  if (const char* t = node.GetAttr("masterland")) s.masterLand = t;
  if (const char* t = node.GetAttr("masterport")) s.masterPort = t;
  s.landX = NumAttr(node, "masterlandxsize", s.landX);
  s.landY = NumAttr(node, "masterlandysize", s.landY);
  s.portX = NumAttr(node, "masterportxsize", s.portX);
  s.portY = NumAttr(node, "masterportysize", s.portY);
  if (const char* t = node.GetAttr("skiplibpart")) {
    std::string list = t;
    std::size_t from = 0;
    // "<=" lets the last item end the loop: for "x,y" (length 3) from runs 0, 2, 4. A trailing
    // comma only yields an empty item, which is skipped.
    while (from <= list.size()) {
      std::size_t comma = list.find(',', from);
      if (comma == std::string::npos) comma = list.size();
      std::string item = list.substr(from, comma - from);
      // For an item of blanks alone the search gives npos, so this erases everything, and the next
      // line then works on an empty string.
      item.erase(0, item.find_first_not_of(" \t"));
      item.erase(item.find_last_not_of(" \t") + 1);
      if (!item.empty()) {
        const GS::Guid guid = GS::Guid::Parse(item.c_str());
        if (guid.IsNull()) {
          // A bad GUID costs only itself; the rest of the list is still read.
          if (log != nullptr) log->LogF(nullptr, "Bad GUID in attribute skiplibpart: %s", item.c_str());
        } else {
          s.skipLibParts.push_back(guid);
        }
      }
      from = comma + 1;
    }
  }
  for (Int32 i = 0; i < node.GetChildCount(); ++i) {
    const XMLItem child = node.GetChild(i);
    if (child.GetName() == nullptr || std::strcmp(child.GetName(), "empty_custom") != 0) continue;
    SEmptyCustom e;
    // Lowered here because MatchEmpty lowers the layout name before matching.
    if (const char* t = child.GetAttr("name")) e.pattern = Lower(t);
    e.left = IntAttr(child, "left", 0);
    e.top = IntAttr(child, "top", 0);
    e.right = IntAttr(child, "right", 0);
    e.bottom = IntAttr(child, "bottom", 0);
    // The defaults -2 and 2 equal none of the values PlaceOnPage tests, so such a drawing stays at
    // the left and bottom margins.
    e.halign = IntAttr(child, "halign", -2);
    e.valign = IntAttr(child, "valign", 2);
    s.emptyCustom.push_back(e);
  }
  return s;
}

// The first matching pattern in document order wins, so narrow patterns must stand before broad
// ones. The pointer refers into emptyCustom and is valid only while that vector is unchanged.
const SFramePrintSettings::SEmptyCustom* SFramePrintSettings::MatchEmpty(const std::string& layoutName) const {
  const std::string name = Lower(layoutName);
  for (const SEmptyCustom& e : emptyCustom)
    if (WildcardMatch(e.pattern.c_str(), name.c_str())) return &e;
  return nullptr;
}

// --- "FPVI" ------------------------------------------------------------------------

bool SFramePrintViews::Parse(const unsigned char* data, std::size_t size) {
  // Cleared before any check, so a refused chunk leaves no old entries behind. The flag, however,
  // is already taken over when only the entries turn out too short.
  entries.clear();
  if (data == nullptr || size < kViewsHeader) return false;
  useViews = data[1] != 0;
  UInt32 count = 0;
  std::memcpy(&count, data + 4, sizeof count);
  // An excessive count still succeeds: the flag is kept and the entries stay empty.
  if (count >= kMaxEntries) return true;
  // 64-bit: a count near the top of 32 bits cannot wrap the size it asks for.
  const UInt64 needed = UInt64(kViewsHeader) + UInt64(kViewsEntry) * UInt64(count);
  // Three entries need 8 + 3 * 20 = 68 bytes; surplus bytes are ignored.
  if (needed > UInt64(size)) return false;
  for (UInt32 i = 0; i < count; ++i) {
    const unsigned char* at = data + kViewsHeader + std::size_t(i) * kViewsEntry;
    SEntry e;
    std::memcpy(&e.story, at, sizeof e.story);
    std::memcpy(&e.view, at + 4, sizeof e.view);
    entries.push_back(e);
  }
  return true;
}

std::vector<unsigned char> SFramePrintViews::Serialize() const {
  // Zero-filled, so the reserved bytes are written as 0.
  std::vector<unsigned char> out(kViewsHeader + kViewsEntry * entries.size(), 0);
  out[1] = useViews ? 1 : 0;
  const UInt32 count = UInt32(entries.size());
  std::memcpy(out.data() + 4, &count, sizeof count);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    unsigned char* at = out.data() + kViewsHeader + i * kViewsEntry;
    std::memcpy(at, &entries[i].story, sizeof entries[i].story);
    std::memcpy(at + 4, &entries[i].view, sizeof entries[i].view);
  }
  return out;
}

// Removes entries of stories that are not in the list, but keeps an entry whose view is gone and
// only resets its view to null.
void SFramePrintViews::Tidy(const std::vector<Int16>& stories, const std::function<bool(const API_Guid&)>& isView) {
  std::vector<SEntry> kept;
  for (SEntry e : entries) {
    // The range test guards the narrowing cast: 65537 would become 1 and pass for story 1.
    if (std::find(stories.begin(), stories.end(), Int16(e.story)) == stories.end() || e.story > 0x7fff) continue;
    // An empty isView function skips this check and leaves the views as they are.
    if (!IsNullGuid(e.view) && isView && !isView(e.view)) e.view = API_Guid{};
    kept.push_back(e);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const SEntry& a, const SEntry& b) { return a.story < b.story; });
  entries = std::move(kept);
}

// A story that already has an entry keeps its view; a new one starts with a null view. Sorting
// afterwards restores the order by story.
void SFramePrintViews::AddStories(const std::vector<Int16>& stories) {
  for (Int16 s : stories)
    if (Find(s) == nullptr) entries.push_back(SEntry{UInt32(s), API_Guid{}});
  std::stable_sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) { return a.story < b.story; });
}

// Negative stories are never found, since their unsigned form could equal a large stored value.
// The pointer lasts until entries changes.
const SFramePrintViews::SEntry* SFramePrintViews::Find(Int16 story) const {
  for (const SEntry& e : entries)
    if (e.story == UInt32(story) && story >= 0) return &e;
  return nullptr;
}

// --- entries -------------------------------------------------------------------------

std::vector<SFramePrintEntry> BuildPrintEntries(const std::vector<CFramePrintOrder::SEntry>& order,
                                                const std::string& layoutTemplate,
                                                const FramePrintParamsReader& readParams) {
  // Pointers are sorted, which leaves the caller's order alone and avoids copying the member
  // lists.
  std::vector<const CFramePrintOrder::SEntry*> sorted;
  for (const CFramePrintOrder::SEntry& e : order) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(), [](const CFramePrintOrder::SEntry* a, const CFramePrintOrder::SEntry* b) {
    if (a->item.printOrder != b->item.printOrder) return a->item.printOrder < b->item.printOrder;
    return CaseLess(a->item.id, b->item.id);
  });

  std::vector<SFramePrintEntry> out;
  for (const CFramePrintOrder::SEntry* e : sorted) {
    const SFrameFrameParams own = readParams(e->item.guid);
    SFramePrintEntry parent;
    parent.item = e->item;
    parent.printOrder = e->item.printOrder;
    parent.masterName = own.master;
    if (!IsUnnamed(own.name)) {
      parent.name = own.name;
      // LayoutEntry leaves the master placeholder unreplaced in names marked this way.
      parent.named = true;
      parent.secondName = own.name;
    } else {
      // An item without an id is called by its print order, such as "#7".
      const std::string id = e->item.id.empty() ? "#" + std::to_string(e->item.printOrder) : e->item.id;
      parent.name = ReplaceAll(layoutTemplate, kPlaceholderElemId, id);
      parent.secondName = e->item.id;
    }
    if (e->members.empty()) {
      if (!own.printThis) continue;
      // No member will fill the child placeholder, so it is taken out before the name is cut to
      // the field.
      parent.name = CutName(ReplaceAll(parent.name, kPlaceholderChild, ""), kNameBytes);
      parent.secondName = CutName(parent.secondName, kNameBytes);
      out.push_back(parent);
      continue;
    }
    // The container is not printed: each member in its place.
    for (std::size_t i = 0; i < e->members.size(); ++i) {
      const SFrameDrawingItem& member = e->members[i];
      const SFrameFrameParams params = readParams(member.guid);
      // The member's own flag decides; the container's is not consulted when it has members.
      if (!params.printThis) continue;
      // The number counts places among all members, including skipped ones: a nameless second
      // member is "#2" even if the first is not printed.
      const std::string memberName = !IsUnnamed(params.name) ? params.name
                                     : !member.id.empty()    ? member.id
                                                             : "#" + std::to_string(i + 1);
      // Copying the parent carries over its second name and named flag; item, order, master and
      // name are then the member's.
      SFramePrintEntry entry = parent;
      entry.item = member;
      entry.printOrder = member.printOrder;
      entry.masterName = params.master;
      entry.name = CutName(PutChildName(parent.name, memberName), kNameBytes);
      entry.secondName = CutName(parent.secondName, kNameBytes);
      out.push_back(entry);
    }
  }
  // Sorted again because members bring their own print order and may belong between the entries of
  // other containers.
  std::stable_sort(out.begin(), out.end(), [](const SFramePrintEntry& a, const SFramePrintEntry& b) {
    if (a.printOrder != b.printOrder) return a.printOrder < b.printOrder;
    return CaseLess(a.name, b.name);
  });
  return out;
}

// --- placement -----------------------------------------------------------------------

SFramePlacement PlaceOnPage(const HostLayoutInfo& page, const API_Box& content, Int32 denominator, int halign,
                            int valign, bool aligned) {
  SFramePlacement p;
  // Page sizes and margins are in millimetres, the content box in metres; hence the divisions by
  // 1000.
  double W = page.sizeX - page.leftMargin - page.rightMargin;
  double H = page.sizeY - page.topMargin - page.bottomMargin;
  // Margins wider than the page would give a negative area; 100 mm stands in.
  if (W < 0) W = 100;
  if (H < 0) H = 100;
  // The lower bound keeps the divisions by cw finite for content without width.
  const double cw = std::max(content.xMax - content.xMin, 1e-9);
  const double ch = std::max(content.yMax - content.yMin, 0.0);
  // Fit to the width first: 200 mm for 10 m of content gives 0.02, or 1:50.
  double s = W / 1000.0 / cw;
  double w = W, h = ch / cw * W;
  // Too high at that scale, so the height decides: content 20 m high would need 400 mm; with H =
  // 250 the scale drops to 0.0125 and the width to 125 mm.
  if (h > H) {
    s = s * H / h;
    w = H / h * W;
    h = H;
  }
  // Taken before a fixed scale replaces s, so it reports what would fit: 80 in this example.
  p.requiredScale = 1.0 / s;
  // A denominator of 0 or less keeps the fitted scale. With 100 the example shrinks to 100 by 200
  // mm; with 50 it is tooLarge, as 0.0125 < 0.02.
  if (denominator > 0) {
    const double fixed = 1.0 / double(denominator);
    p.tooLarge = s < fixed;
    w *= fixed / s;
    h *= fixed / s;
    s = fixed;
  }
  // Negative when a fixed scale makes the drawing too large; centring then lets it overhang
  // equally on both sides.
  const double freeW = (W - w) / 1000.0, freeH = (H - h) / 1000.0;
  p.x = page.leftMargin / 1000.0;
  if (aligned && halign == 0) p.x += freeW / 2.0;
  if (aligned && halign == 1) p.x += freeW;
  p.y = page.bottomMargin / 1000.0;
  if (aligned) {
    if (valign == 0) p.y += freeH / 2.0;
    if (valign == -1) p.y += freeH;
  } else if (W < H) {
    // Without an alignment rule, a print area higher than wide gets its drawing at the top, any
    // other at the bottom.
    p.y += freeH;
  }
  p.scale = s;
  p.w = w;
  p.h = h;
  return p;
}
