// Building elements, parameters and polygons from the program side.
//
// The builders fill only what the element type needs; Model::Add (or the API's
// create call) gives the GUID, stamp and default layer. Column and beam segments
// leave the builders without GUIDs: creating the element gives them (PrepareNew),
// so one built element can be created many times.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "SpHost/Model.hpp"

namespace SpHost {

// --- parameters ------------------------------------------------------------

std::string Param::Name() const { return std::string(rec.name, strnlen(rec.name, sizeof rec.name)); }

namespace {
// Stamps of parameter lists: never reused within the process.
std::atomic<UInt64> gNextStamp{1};
// Relaxed order is enough: the atomic increment alone makes the values unique, and no other memory
// is published through it.
UInt64 NextStamp() { return gNextStamp.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

// An empty list allocates nothing and takes no stamp. Each parameter gets its own shared record,
// so copies of a list can later share those that did not change.
ParamList::ParamList(std::vector<Param> params) {
  if (params.empty()) return;
  stamp_ = NextStamp();
  p_ = std::make_shared<Records>();
  p_->reserve(params.size());
  for (Param& p : params) p_->push_back(std::make_shared<Param>(std::move(p)));
}

std::vector<Param> ParamList::Copy() const {
  std::vector<Param> out;
  out.reserve(size());
  // ForEach reads packed bytes directly, so copying the values does not unpack the list.
  ForEach([&out](const Param& p) { out.push_back(p); });
  return out;
}

// --- lists held packed --------------------------------------------------------------
// A packed record: a mask of the record's words that are not zero (a bit per
// eight-byte word), those words, then its numbers (a count and the values) and its
// texts (a count, then each as a length and its characters).

namespace {
constexpr size_t kWord = sizeof(UInt64);
constexpr size_t kRecordWords = sizeof(HostAddParType) / kWord;
// Rounded up to whole bytes: 20 words would need 3 mask bytes.
constexpr size_t kMaskBytes = (kRecordWords + 7) / 8;
static_assert(sizeof(HostAddParType) % kWord == 0, "the parameter record is whole words");

// Writes the value's bytes in the machine's own layout, so T must be trivially copyable and Take
// must read back the same type.
template <class T>
void Append(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class T>
T Take(const char*& at) {
  T v;
  // Copied instead of read through a cast pointer because values here need not be aligned: texts
  // of two-byte characters can leave what follows off an eight-byte boundary.
  std::memcpy(&v, at, sizeof v);
  at += sizeof v;
  return v;
}

// Reads the packed record at `at` into `p` (a fresh Param), moving `at` past it.
void UnpackParam(const char*& at, Param& p) {
  unsigned char mask[kMaskBytes];
  std::memcpy(mask, at, kMaskBytes);
  at += kMaskBytes;
  char* rec = reinterpret_cast<char*>(&p.rec);
  // Words absent from the mask were zero when packed, so the record has to start out as zeros.
  std::memset(rec, 0, sizeof p.rec);
  for (size_t w = 0; w < kRecordWords; ++w)
    if ((mask[w / 8] >> (w % 8)) & 1) {
      std::memcpy(rec + w * kWord, at, kWord);
      at += kWord;
    }
  // resize sets the exact length whatever p held before, which lets ForEach reuse one Param for
  // successive records.
  p.numbers.resize(Take<UInt32>(at));
  if (!p.numbers.empty()) std::memcpy(p.numbers.data(), at, p.numbers.size() * sizeof(double));
  at += p.numbers.size() * sizeof(double);
  p.texts.resize(Take<UInt32>(at));
  for (std::u16string& t : p.texts) {
    t.resize(Take<UInt32>(at));
    if (!t.empty()) std::memcpy(&t[0], at, t.size() * sizeof(char16_t));
    at += t.size() * sizeof(char16_t);
  }
}
}  // namespace

// The order written here (mask, words, numbers, texts) is what UnpackParam and PackedNameIs read,
// so the three must change together.
void ParamList::Packer::Add(const Param& p) {
  unsigned char mask[kMaskBytes] = {};
  const char* rec = reinterpret_cast<const char*>(&p.rec);
  // Collected apart because the mask goes first in the output but is complete only after the scan.
  std::string words;
  for (size_t w = 0; w < kRecordWords; ++w) {
    UInt64 word = 0;
    std::memcpy(&word, rec + w * kWord, kWord);
    if (word == 0) continue;
    // If words 0 and 9 alone are nonzero, mask byte 0 is 1, mask byte 1 is 2, and 16 bytes of
    // words follow.
    mask[w / 8] = static_cast<unsigned char>(mask[w / 8] | (1u << (w % 8)));
    Append(words, word);
  }
  bytes_.append(reinterpret_cast<const char*>(mask), kMaskBytes);
  bytes_ += words;
  // The counts are written even when zero, since a reader finds the next record by stepping over
  // them.
  Append(bytes_, UInt32(p.numbers.size()));
  if (!p.numbers.empty()) bytes_.append(reinterpret_cast<const char*>(p.numbers.data()), p.numbers.size() * sizeof(double));
  Append(bytes_, UInt32(p.texts.size()));
  for (const std::u16string& t : p.texts) {
    Append(bytes_, UInt32(t.size()));
    bytes_.append(reinterpret_cast<const char*>(t.data()), t.size() * sizeof(char16_t));
  }
  ++count_;
}

// Hands over the packed bytes as a list and leaves the packer empty, ready for the next one.
// Without any added parameter the result is a default list with no stamp of its own.
ParamList ParamList::Packer::Finish() {
  ParamList list;
  if (count_ == 0) return list;
  list.stamp_ = NextStamp();
  list.packed_ = std::make_shared<PackedRecords>();
  list.packed_->bytes = std::string(bytes_);  // no room left over
  list.packed_->count = count_;
  bytes_.clear();
  count_ = 0;
  return list;
}

// Changes how the list is held, not its value, so it is const and takes no new stamp. It needs
// packed_ to be set.
void ParamList::Unpack() const {
  PackedRecords& packed = *packed_;
  // Copies of a list share packed_, so the first to unpack stores the records there and the others
  // pick them up without decoding again.
  if (packed.records == nullptr) {
    auto records = std::make_shared<Records>();
    records->reserve(packed.count);
    const char* at = packed.bytes.data();
    for (size_t i = 0; i < packed.count; ++i) {
      auto p = std::make_shared<Param>();
      UnpackParam(at, *p);
      records->push_back(std::move(p));
    }
    packed.records = std::move(records);
    // Swapping with an empty string releases the memory, which clear() need not do. From here on
    // the bytes are gone, so readers must test records before using them, as Find and ForEach do.
    std::string().swap(packed.bytes);
  }
  p_ = packed.records;
  packed_.reset();
}

namespace {
// Whether a record's name field (zero-terminated within its size or not) is `name`.
bool NameIs(const char (&field)[sizeof(HostAddParType::name)], const char* name) {
  // The length is bounded because a name may fill the field with no terminator. Comparing lengths
  // first keeps "A" from matching "AB".
  const size_t n = strnlen(field, sizeof field);
  return std::strlen(name) == n && std::memcmp(field, name, n) == 0;
}

// The words of a packed record that hold its name, as UnpackParam would set them.
constexpr size_t kNameFirstWord = offsetof(HostAddParType, name) / kWord;
// Whole words let PackedNameIs rebuild the name from mask bits without decoding the rest of the
// record.
constexpr size_t kNameWords = sizeof(HostAddParType::name) / kWord;
static_assert(offsetof(HostAddParType, name) % kWord == 0 && sizeof(HostAddParType::name) % kWord == 0,
              "the name field is whole words");

bool MaskBit(const unsigned char* mask, size_t w) { return ((mask[w / 8] >> (w % 8)) & 1) != 0; }

// Whether the packed record at `at` is named `name`; `at` moves past the record
// either way, reading its counts only.
bool PackedNameIs(const char*& at, const char* name) {
  unsigned char mask[kMaskBytes];
  std::memcpy(mask, at, kMaskBytes);
  at += kMaskBytes;
  // Only nonzero words are stored, so the name's position depends on how many came before it. Were
  // the name to begin at word 2 with just word 1 stored ahead of it, its words would start 8 bytes
  // in.
  size_t before = 0;  // words kept ahead of the name's
  for (size_t w = 0; w < kNameFirstWord; ++w) before += MaskBit(mask, w) ? 1 : 0;
  char field[sizeof(HostAddParType::name)] = {};
  const char* word = at + before * kWord;
  for (size_t w = 0; w < kNameWords; ++w)
    if (MaskBit(mask, kNameFirstWord + w)) {
      std::memcpy(field + w * kWord, word, kWord);
      word += kWord;
    }
  size_t words = 0;
  // The number of set bits is the number of stored words, which gives the distance to the counts.
  for (size_t b = 0; b < kMaskBytes; ++b) words += size_t(__builtin_popcount(mask[b]));
  at += words * kWord;
  // Take moves at past the count before the sum is applied, because the right side of a compound
  // assignment is evaluated first since C++17. The next line depends on the same order.
  at += Take<UInt32>(at) * sizeof(double);
  for (UInt32 texts = Take<UInt32>(at); texts > 0; --texts) at += Take<UInt32>(at) * sizeof(char16_t);
  return NameIs(field, name);
}
}  // namespace

bool ParamList::Find(const char* name, Param& out) const {
  // Once another copy has unpacked the shared data its bytes are empty, so that case has to go
  // through the records as well.
  if (packed_ == nullptr || packed_->records != nullptr) {
    for (const Param& p : *this)
      if (NameIs(p.rec.name, name)) {
        out = p;
        return true;
      }
    return false;
  }
  const char* at = packed_->bytes.data();
  for (size_t i = 0; i < packed_->count; ++i) {
    // PackedNameIs moves at to the next record, so the start is kept for decoding a match. The
    // other records are stepped over undecoded.
    const char* record = at;
    if (PackedNameIs(at, name)) {
      // Decoded into a local first; out is left as it was when no name matches. With duplicate
      // names the first one wins.
      Param p;
      UnpackParam(record, p);
      out = std::move(p);
      return true;
    }
  }
  return false;
}

void ParamList::ForEach(const std::function<void(const Param&)>& f) const {
  if (packed_ == nullptr || packed_->records != nullptr) {
    for (const Param& p : *this) f(p);
    return;
  }
  const char* at = packed_->bytes.data();
  // One Param serves all records, which saves allocations. The reference given to f is good for
  // that call only, so f must copy what it keeps, and it must not cause this list to unpack, which
  // would free the bytes being read.
  Param p;
  for (size_t i = 0; i < packed_->count; ++i) {
    UnpackParam(at, p);
    f(p);
  }
}

// Every write passes here first: the list gets a new stamp.
ParamList::Records& ParamList::List() {
  // Unpacking comes first, since it sets p_, which the sharing test below looks at.
  if (packed_) Unpack();
  stamp_ = NextStamp();
  if (!p_)
    p_ = std::make_shared<Records>();
  else if (p_.use_count() > 1)
    p_ = std::make_shared<Records>(*p_);
  return *p_;
}

// A record handed out for writing: a copy of its own when shared, else itself
// without the array record its leases shared (that would no longer be its value).
void ParamList::Own(Record& r) {
  // The count exceeds one when another list still holds the record, for instance right after
  // List() copied the pointers; writing in place would change that list too.
  if (r.use_count() > 1)
    r = std::make_shared<Param>(*r);
  else
    r->leased.record.reset();
}

ParamList::Writable ParamList::Edit() {
  Records& records = List();
  // Every record is made writable, so each shared one is copied. EditAt does this for a single
  // record and is cheaper for one change.
  for (Record& r : records) Own(r);
  return Writable(records);
}

// The reference is for immediate use: if the list is copied afterwards the record is shared again,
// and writing through an old reference would reach both lists.
Param& ParamList::EditAt(size_t i) {
  Record& r = List().at(i);
  Own(r);
  return *r;
}

// Swaps in a new record instead of writing to the old one, so other lists that hold the old one
// keep their value.
void ParamList::Set(size_t i, Param p) { List().at(i) = std::make_shared<Param>(std::move(p)); }

void ParamList::push_back_shared(const ParamList& other, size_t j) {
  const Records* from = other.Read();
  if (from == nullptr) throw std::out_of_range("ParamList::push_back_shared");
  // The pointer is copied before List() runs. If other is this same list, List() may replace the
  // vector that from points to.
  Record r = from->at(j);
  List().push_back(std::move(r));
}

const Param& ParamList::at(size_t i) const {
  // Tested against size() ahead of the index operator, so a bad index ends in an exception.
  if (i >= size()) throw std::out_of_range("ParamList::at");
  return (*this)[i];
}

void ParamList::push_back(Param p) { List().push_back(std::make_shared<Param>(std::move(p))); }

// Going through List() means that even a mere reservation unpacks the list and gives it a new
// stamp.
void ParamList::reserve(size_t n) { List().reserve(n); }

namespace {
Param Named(const std::string& name, Int32 type) {
  Param p;
  // A name too long for the field is cut and still terminated. The "%s" keeps percent signs in a
  // name from being read as formats.
  std::snprintf(p.rec.name, sizeof p.rec.name, "%s", name.c_str());
  p.rec.typeID = type;
  return p;
}

void SetUStr(char16_t (&dst)[256], const std::u16string& text) {
  // At most 255 characters are kept so that a terminating zero fits: a text of 300 loses its last
  // 45. The zeroed remainder also packs well, since zero words are dropped.
  size_t n = std::min<size_t>(text.size(), 255);
  std::memset(dst, 0, sizeof dst);
  std::memcpy(dst, text.data(), n * sizeof(char16_t));
}
}  // namespace

// The value goes into the real field whatever the type, so integer and switch-like types are held
// as doubles too.
Param NumberParam(const std::string& name, Int32 type, double value) {
  Param p = Named(name, type);
  p.rec.value.real = value;
  return p;
}

Param TextParam(const std::string& name, const std::u16string& text) {
  Param p = Named(name, HostParType::CString);
  SetUStr(p.rec.value.uStr, text);
  return p;
}

Param NumberArrayParam(const std::string& name, Int32 type, Int32 dim1, Int32 dim2, std::vector<double> values) {
  Param p = Named(name, type);
  p.rec.typeMod = HostParType::ArrayKind;
  p.rec.dim1 = dim1;
  p.rec.dim2 = dim2;
  // The values are fitted to the dimensions: missing ones become 0 and surplus ones are dropped. A
  // dim2 of 0 means a single column, so dim1 3 with dim2 0 holds 3 values.
  values.resize(size_t(dim1) * size_t(dim2 > 0 ? dim2 : 1), 0.0);
  p.numbers = std::move(values);
  return p;
}

Param TextArrayParam(const std::string& name, Int32 dim1, Int32 dim2, std::vector<std::u16string> values) {
  Param p = Named(name, HostParType::CString);
  p.rec.typeMod = HostParType::ArrayKind;
  p.rec.dim1 = dim1;
  p.rec.dim2 = dim2;
  // The same fitting as for numbers, with empty texts as filler: dim1 2 and dim2 3 hold 6 texts.
  values.resize(size_t(dim1) * size_t(dim2 > 0 ? dim2 : 1));
  p.texts = std::move(values);
  return p;
}

// --- polygons --------------------------------------------------------------

Polygon Polygon::FromContours(const std::vector<std::vector<API_Coord>>& contours) {
  Polygon p;
  // Index 0 is a filler in all three lists, so real coordinates count from 1. A triangle gives 5
  // coordinates, pends {0, 4} and vertexIDs {3, 1, 2, 3, 1}.
  p.coords.push_back({0.0, 0.0});
  p.pends.push_back(0);
  p.vertexIDs.push_back(0);
  UInt32 nextId = 1;
  for (const auto& contour : contours) {
    // An empty contour adds no end index, so it does not count as a contour.
    if (contour.empty()) continue;
    UInt32 firstId = nextId;
    for (const API_Coord& c : contour) {
      p.coords.push_back(c);
      p.vertexIDs.push_back(nextId++);
    }
    // Each contour is closed by repeating its first point under the same vertex ID, which marks
    // the two as one corner.
    p.coords.push_back(contour.front());
    p.vertexIDs.push_back(firstId);
    p.pends.push_back(Int32(p.coords.size() - 1));
  }
  // Slot 0 holds the highest ID in use.
  p.vertexIDs[0] = nextId - 1;
  return p;
}

// --- elements --------------------------------------------------------------

namespace {
// Common start of the element builders: a memo is assumed, and those without one, such as
// MakeLine, reset the flag.
Element Typed(Int32 type, Int16 story) {
  Element e;
  e.rec.header().typeID = type;
  e.rec.header().floorInd = story;
  e.rec.header().layer = 1;
  e.rec.header().hasMemo = 1;
  return e;
}
}  // namespace

Element MakeWall(API_Coord begC, API_Coord endC, double thickness, double height, Int16 story) {
  Element e = Typed(HostElemType::Wall, story);
  HostWallPart& w = e.rec.wall();
  w.begC = begC;
  w.endC = endC;
  w.thickness = thickness;
  w.thickness1 = thickness;
  w.height = height;
  w.structureKind = 0;
  w.buildingMaterial = 1;
  w.pen = 1;
  w.ltypeInd = 1;
  // The wall's outline in plan, left of the reference line.
  double dx = endC.x - begC.x, dy = endC.y - begC.y, len = std::hypot(dx, dy);
  // A wall of zero length has no direction to offset along; it keeps an empty polygon and avoids
  // the division by zero.
  if (len > 0.0) {
    // The direction turned a quarter to the left, scaled to the thickness. From (0, 0) to (4, 0)
    // with thickness 0.3 the offset is (0, 0.3), giving corners (0, 0), (4, 0), (4, 0.3) and (0,
    // 0.3).
    double nx = -dy / len * thickness, ny = dx / len * thickness;
    e.memo().poly = Polygon::FromContours({{begC, endC, {endC.x + nx, endC.y + ny}, {begC.x + nx, begC.y + ny}}});
  }
  return e;
}

// An opening has no plan point of its own here: it is placed by its owner's GUID and objLoc, and
// its story is set to 0.
Element MakeOpening(Int32 typeID, const API_Guid& owner, Int32 libInd, double objLoc, double width,
                    double height, double sill) {
  Element e = Typed(typeID, 0);
  HostOpeningPart& o = e.rec.opening();
  o.owner = owner;
  o.libInd = libInd;
  o.objLoc = objLoc;
  o.width = width;
  o.height = height;
  o.sill = sill;
  o.lower = sill;
  o.ltypeInd = 1;
  return e;
}

Element MakeColumn(API_Coord pos, double width, double depth, double height, Int16 story) {
  Element e = Typed(HostElemType::Column, story);
  e.rec.column().origoPos = pos;
  e.rec.column().height = height;
  e.rec.column().coreWidth = width;
  e.rec.column().coreDepth = depth;
  // Must agree with the number of segments pushed below. The section is held twice, as the core
  // size and in the segment, where the column's depth goes into the field called height.
  e.rec.column().nSegments = 1;
  HostSegmentRecord seg{};
  seg.seg.width = width;
  seg.seg.height = depth;
  seg.seg.buildingMaterial = 1;
  e.memo().columnSegments.push_back(seg);
  return e;
}

Element MakeBeam(API_Coord begC, API_Coord endC, double width, double height, double level, Int16 story) {
  Element e = Typed(HostElemType::Beam, story);
  e.rec.beam().begC = begC;
  e.rec.beam().endC = endC;
  e.rec.beam().level = level;
  // Matches the one segment pushed below, which carries the beam's section; the beam record itself
  // gets the axis and level.
  e.rec.beam().nSegments = 1;
  HostSegmentRecord seg{};
  seg.seg.width = width;
  seg.seg.height = height;
  seg.seg.buildingMaterial = 1;
  e.memo().beamSegments.push_back(seg);
  return e;
}

Element MakeSlab(const std::vector<API_Coord>& outline, double level, double thickness, Int16 story) {
  Element e = Typed(HostElemType::Slab, story);
  e.rec.slab().level = level;
  e.rec.slab().thickness = thickness;
  e.rec.slab().buildingMaterial = 2;
  e.rec.slab().pen = 1;
  e.memo().poly = Polygon::FromContours({outline});
  // The filler at index 0 is not counted but the closing repeat is, so a four-cornered outline
  // gives 5.
  e.rec.slab().nCoords = Int32(e.memo().poly.coords.size() - 1);
  e.rec.slab().nContours = e.memo().poly.ContourCount();
  return e;
}

Element MakeSection(API_Coord begC, API_Coord endC, bool lookLeft, Int16 story) {
  Element e = Typed(HostElemType::CutPlane, story);
  e.rec.cutPlane().pen = 1;
  e.rec.cutPlane().ltypeInd = 1;
  e.rec.cutPlane().showDepth = 1;
  e.rec.cutPlane().markerSize = 0.5;
  const double dx = endC.x - begC.x, dy = endC.y - begC.y, len = std::hypot(dx, dy);
  const double s = lookLeft ? 1.0 : -1.0;
  // Unit normal of the line on the side looked at; a line of zero length gets a zero vector
  // instead of a division by zero.
  const API_Coord n{len > 0.0 ? -s * dy / len : 0.0, len > 0.0 ? s * dx / len : 0.0};
  e.memo().drafting().sectionLine = {begC, endC};
  // Two lines parallel to the section, 1 and 2 units away. For (0, 0) to (10, 0) looking left the
  // points are (0, 1), (10, 1), (0, 2) and (10, 2).
  for (double k : {1.0, 2.0})
    for (const API_Coord& p : {begC, endC}) e.memo().drafting().sectionDepth.push_back({p.x + k * n.x, p.y + k * n.y});
  e.rec.header().hasMemo = 1;
  return e;
}

Element MakeRoof(const std::vector<API_Coord>& outline, API_Coord pivotBeg, API_Coord pivotEnd, double level,
                 double slopeAngle, double thickness, Int16 story) {
  Element e = Typed(HostElemType::Roof, story);
  // Class 0 is the roof sloping from one base line; MakeMultiPlaneRoof overrides it.
  e.rec.roof().roofClass = 0;
  e.rec.roof().level = level;
  e.rec.roof().slopeAngle = slopeAngle;
  e.rec.roof().thickness = thickness;
  e.rec.roof().baseLineBeg = pivotBeg;
  e.rec.roof().baseLineEnd = pivotEnd;
  e.rec.roof().buildingMaterial = 1;
  e.memo().poly = Polygon::FromContours({outline});
  return e;
}

Element MakeMultiPlaneRoof(const std::vector<API_Coord>& outline, double level, double slopeAngle,
                           double thickness, Int16 story, const std::vector<double>& edgeSlopes) {
  // Reuses the single-plane builder with both base line points at the origin, then changes the
  // class.
  Element e = MakeRoof(outline, {}, {}, level, slopeAngle, thickness, story);
  e.rec.roof().roofClass = 1;
  e.rec.roof().levelCount = 1;
  e.rec.roof().mainSlope = slopeAngle;
  constexpr size_t kEdges = sizeof e.rec.roof().edgeSlopes / sizeof e.rec.roof().edgeSlopes[0];
  // Bounded by the record's fixed array: surplus slopes are ignored, and edges without a given
  // slope keep the array's initial value.
  for (size_t i = 0; i < edgeSlopes.size() && i < kEdges; ++i) e.rec.roof().edgeSlopes[i] = edgeSlopes[i];
  return e;
}

// The type is a parameter because different element types share the object record.
Element MakeObject(Int32 libInd, API_Coord pos, double angle, double a, double b, Int16 story, Int32 typeID) {
  Element e = Typed(typeID, story);
  HostObjectPart& o = e.rec.object();
  o.libInd = libInd;
  o.pos = pos;
  o.angle = angle;
  o.xRatio = a;
  o.yRatio = b;
  o.fixedSize = 1;
  o.pen = 1;
  o.ltypeInd = 1;
  return e;
}

Element MakeZone(const std::vector<API_Coord>& outline, const std::string& name, Int16 story) {
  Element e = Typed(HostElemType::Zone, story);
  std::snprintf(e.rec.zone().roomName, sizeof e.rec.zone().roomName, "%s", name.c_str());
  // The zone's position defaults to the outline's first corner; front() on an empty outline would
  // be undefined.
  if (!outline.empty()) e.rec.zone().pos = outline.front();
  e.memo().poly = Polygon::FromContours({outline});
  return e;
}

Element MakeHatch(const std::vector<API_Coord>& outline, Int32 fillInd, Int16 story) {
  Element e = Typed(HostElemType::Hatch, story);
  e.rec.hatch().fillInd = fillInd;
  e.rec.hatch().contPen = 1;
  e.rec.hatch().contLtype = 1;
  e.rec.hatch().fillPen = 1;
  e.rec.hatch().contVis = 1;
  e.memo().poly = Polygon::FromContours({outline});
  // Taken from the finished polygon, so the closing repeat is included: a square gives 5, not 4.
  e.rec.hatch().nCoords = Int32(e.memo().poly.coords.size() - 1);
  e.rec.hatch().nSubPolys = e.memo().poly.ContourCount();
  return e;
}

Element MakeLine(API_Coord begC, API_Coord endC, Int16 story) {
  Element e = Typed(HostElemType::Line, story);
  // Undoes the flag set by Typed, since a line is fully described by its record.
  e.rec.header().hasMemo = 0;
  e.rec.line().begC = begC;
  e.rec.line().endC = endC;
  e.rec.line().pen = 1;
  e.rec.line().ltypeInd = 1;
  return e;
}

Element MakeArc(API_Coord centre, double r, double begAng, double endAng, Int16 story) {
  Element e = Typed(HostElemType::Arc, story);
  e.rec.header().hasMemo = 0;
  e.rec.arc().origC = centre;
  e.rec.arc().r = r;
  e.rec.arc().begAng = begAng;
  e.rec.arc().endAng = endAng;
  // A ratio of 1 makes the arc circular; the angles are stored as given, without normalizing.
  e.rec.arc().ratio = 1.0;
  e.rec.arc().pen = 1;
  e.rec.arc().ltypeInd = 1;
  return e;
}

Element MakePolyLine(const std::vector<API_Coord>& points, Int16 story) {
  Element e = Typed(HostElemType::PolyLine, story);
  e.rec.polyLine().pen = 1;
  e.rec.polyLine().ltypeInd = 1;
  // Filled by hand because FromContours would close the line. Three points give 4 coordinates,
  // vertexIDs {3, 1, 2, 3} and pends {0, 3}, with no closing repeat.
  Polygon& p = e.memo().poly;
  p.coords.push_back({0.0, 0.0});
  p.vertexIDs.push_back(UInt32(points.size()));
  UInt32 id = 1;
  for (const API_Coord& c : points) {
    p.coords.push_back(c);
    p.vertexIDs.push_back(id++);
  }
  p.pends = {0, Int32(points.size())};
  e.rec.polyLine().nCoords = Int32(points.size());
  e.rec.polyLine().nSubPolys = 1;
  return e;
}

Element MakeText(API_Coord pos, const std::string& utf8, double size, double angle, Int16 story) {
  Element e = Typed(HostElemType::Text, story);
  e.rec.text().loc = pos;
  e.rec.text().size = size;
  e.rec.text().angle = angle;
  e.rec.text().font = 1;
  e.rec.text().pen = 1;
  e.rec.text().widthFactor = 1.0;
  e.rec.text().spacingFactor = 1.0;
  e.rec.text().paperSized = 1;
  // The text itself lives in the memo; the record holds just placement and style.
  e.memo().drafting().textContent = utf8;
  return e;
}

Element MakeLabel(API_Coord pos, const std::string& utf8, Int16 story) {
  Element e = MakeText(pos, utf8, 2.5, 0.0, story);
  // Built as a text and then retyped, so the position and content set by MakeText carry over. The
  // label's own fields are filled after that.
  e.rec.header().typeID = HostElemType::Label;
  e.rec.label().font2 = 1;
  e.rec.label().size2 = 2.5;
  e.rec.label().pen2 = 1;
  e.rec.label().pen3 = 1;
  return e;
}

Element MakeDimension(const std::vector<API_Coord>& points, Int16 story) {
  // The measured points are stored as an open polyline, with the same indexing, before the type is
  // changed.
  Element e = MakePolyLine(points, story);
  e.rec.header().typeID = HostElemType::Dimension;
  return e;
}

LibPart MakeLibPart(Int32 libType, const std::u16string& name, const GS::Guid& mainGuid, double a, double b,
                    std::vector<Param> params) {
  LibPart p;
  p.rec.typeID = libType;
  SetUStr(p.rec.docu_UName, name);
  p.rec.placeable = 1;
  p.rec.mainGuid = mainGuid;
  // The same GUID fills both halves of the combined identifier.
  std::string id = "{" + mainGuid.ToString() + "}-{" + mainGuid.ToString() + "}";
  std::snprintf(p.rec.ownUnID, sizeof p.rec.ownUnID, "%s", id.c_str());
  p.details.a = a;
  p.details.b = b;
  Int16 i = 0;
  // Indices follow the list order from 0 and overwrite any the caller had set. This is done before
  // the move, while the parameters are still plain values; later edits would have to go through
  // ParamList and restamp it.
  for (Param& q : params) q.rec.index = i++;
  p.params = std::move(params);
  return p;
}

// The four oversizes start at zero, so adding them to a part states no extra size until they are
// changed.
std::vector<Param> OpeningOversizeParams() {
  std::vector<Param> out;
  for (const char* name : {"gs_left_oversize", "gs_right_oversize", "gs_upper_oversize", "gs_lower_oversize"})
    out.push_back(NumberParam(name, HostParType::Length, 0.0));
  return out;
}

}  // namespace SpHost
