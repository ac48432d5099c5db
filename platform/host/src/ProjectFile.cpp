// The project file: the whole model in one versioned binary file.
//
// Layout: "SPPJ", u32 format version, then the model's parts in a fixed order,
// little-endian, every list as u32 count + items. Records are stored whole with
// every pointer field cleared, so equal models give equal bytes: save, load and
// save again is byte-identical. Reading checks every count and length against the
// bytes that are really left and names what is wrong and at which offset; a file
// that fails to read leaves the model untouched. Writing goes to a file beside the
// target, which then replaces it.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <set>
#include <stdexcept>
#include <type_traits>

#include "ElementRules.hpp"
#include "HostImpl.hpp"

namespace SpHost {

namespace {

constexpr char kMagic[4] = {'S', 'P', 'P', 'J'};
// Version 2 added databases, solid operations, element links, classifications,
// properties, unit preferences, reference levels, grid and zoom; version 3 moved
// the wall record's geometry to the host's places; version 4 gave each 2D element
// type its own record layout, parameter kinds and the font attribute type the
// host's numbers. Older files are still read (what they lack takes the defaults;
// their records and numbers are moved over).
constexpr UInt32 kVersion = 4;
constexpr UInt32 kOldestVersion = 1;

class Writer {
 public:
  template <class T>
  void Pod(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>, "records only");
    Bytes(&v, sizeof v);
  }
  void Bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
  void Count(size_t n) { Pod(UInt32(n)); }
  template <class T>
  void PodVector(const std::vector<T>& v) {
    Count(v.size());
    if (!v.empty()) Bytes(v.data(), v.size() * sizeof(T));
  }
  void Str(const std::string& s) {
    Count(s.size());
    Bytes(s.data(), s.size());
  }
  void UStr(const std::u16string& s) {
    Count(s.size());
    Bytes(s.data(), s.size() * sizeof(char16_t));
  }
  const std::string& Data() const { return out_; }

 private:
  std::string out_;
};

struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Reader {
 public:
  explicit Reader(const std::string& data) : data_(data) {}
  void Bytes(void* p, size_t n, const char* what) {
    if (n > data_.size() - pos_) Fail(what, "is cut short");
    std::memcpy(p, data_.data() + pos_, n);
    pos_ += n;
  }
  template <class T>
  T Pod(const char* what) {
    T v;
    Bytes(&v, sizeof v, what);
    return v;
  }
  // A count of items of itemSize bytes each that must fit in what is left.
  size_t Count(const char* what, size_t itemSize) {
    UInt32 n = Pod<UInt32>(what);
    if (itemSize > 0 && n > (data_.size() - pos_) / itemSize) Fail(what, "has a count larger than the file");
    return n;
  }
  template <class T>
  std::vector<T> PodVector(const char* what) {
    std::vector<T> v(Count(what, sizeof(T)));
    if (!v.empty()) Bytes(v.data(), v.size() * sizeof(T), what);
    return v;
  }
  std::string Str(const char* what) {
    std::string s(Count(what, 1), '\0');
    if (!s.empty()) Bytes(&s[0], s.size(), what);
    return s;
  }
  std::u16string UStr(const char* what) {
    std::u16string s(Count(what, sizeof(char16_t)), u'\0');
    if (!s.empty()) Bytes(&s[0], s.size() * sizeof(char16_t), what);
    return s;
  }
  bool AtEnd() const { return pos_ == data_.size(); }
  [[noreturn]] void Fail(const char* what, const char* problem) const {
    std::ostringstream os;
    os << what << " " << problem << " at byte " << pos_;
    throw FormatError(os.str());
  }

 private:
  const std::string& data_;
  size_t pos_ = 0;
};

void PutParams(Writer& w, const std::vector<Param>& params) {
  w.Count(params.size());
  for (const Param& p : params) {
    HostAddParType rec = p.rec;
    rec.auxHandle = nullptr;
    if (p.IsArray()) rec.value.array = nullptr;
    w.Pod(rec);
    w.PodVector(p.numbers);
    w.Count(p.texts.size());
    for (const auto& t : p.texts) w.UStr(t);
  }
}

// Parameter kinds before version 4, by old number: the kind it is now.
Int32 NewParamKind(Int32 old) {
  switch (old) {
    case 5: return HostParType::LineTyp;
    case 6: return HostParType::Material;
    case 7: return HostParType::FillPat;
    case 8: return HostParType::PenCol;
    case 9: return HostParType::ColRGB;
    case 10: return HostParType::Intens;
    case 11: return HostParType::Boolean;
    case 13: return HostParType::Title;
    case 15: return HostParType::Dictionary;
    default: return old;  // 1-4, 12, 14, 16, 17 kept their numbers
  }
}

std::vector<Param> GetParams(Reader& r, UInt32 version) {
  std::vector<Param> params(r.Count("parameter list", sizeof(HostAddParType)));
  for (Param& p : params) {
    p.rec = r.Pod<HostAddParType>("parameter record");
    if (version < 4) p.rec.typeID = NewParamKind(p.rec.typeID);
    p.numbers = r.PodVector<double>("parameter numbers");
    p.texts.resize(r.Count("parameter texts", sizeof(UInt32)));
    for (auto& t : p.texts) t = r.UStr("parameter text");
  }
  return params;
}

void PutBlocks(Writer& w, const std::map<std::string, DataBlock>& blocks) {
  w.Count(blocks.size());
  for (const auto& [name, b] : blocks) {
    w.Str(name);
    w.Pod(b.version);
    w.Pod(b.platformSign);
    w.Pod(b.flags);
    w.PodVector(b.bytes);
  }
}

std::map<std::string, DataBlock> GetBlocks(Reader& r) {
  std::map<std::string, DataBlock> blocks;
  size_t n = r.Count("data blocks", 4);
  for (size_t i = 0; i < n; ++i) {
    std::string name = r.Str("data block owner");
    DataBlock b;
    b.version = r.Pod<Int32>("data block version");
    b.platformSign = r.Pod<UInt16>("data block platform sign");
    b.flags = r.Pod<UInt32>("data block flags");
    b.bytes = r.PodVector<char>("data block bytes");
    blocks[name] = std::move(b);
  }
  return blocks;
}

void PutMemo(Writer& w, const Memo& m) {
  w.PodVector(m.poly.coords);
  w.PodVector(m.poly.pends);
  w.PodVector(m.poly.parcs);
  w.PodVector(m.poly.vertexIDs);
  PutParams(w, m.params);
  w.PodVector(m.beamSegments);
  w.PodVector(m.columnSegments);
  w.Pod(UInt8(m.hasIdText));
  w.UStr(m.idText);
  w.Str(m.textContent);
  w.PodVector(m.drawingData);
  w.PodVector(m.sectionDepth);
  w.PodVector(m.sectionLine);
}

Memo GetMemo(Reader& r, UInt32 version) {
  Memo m;
  m.poly.coords = r.PodVector<API_Coord>("polygon coordinates");
  m.poly.pends = r.PodVector<Int32>("polygon contour ends");
  m.poly.parcs = r.PodVector<HostPolyArc>("polygon arcs");
  m.poly.vertexIDs = r.PodVector<UInt32>("polygon vertex identifiers");
  m.params = GetParams(r, version);
  m.beamSegments = r.PodVector<HostSegmentRecord>("beam segments");
  m.columnSegments = r.PodVector<HostSegmentRecord>("column segments");
  m.hasIdText = r.Pod<UInt8>("ID text flag") != 0;
  m.idText = r.UStr("ID text");
  m.textContent = r.Str("text content");
  m.drawingData = r.PodVector<char>("drawing data");
  m.sectionDepth = r.PodVector<API_Coord>("section depth line");
  m.sectionLine = r.PodVector<API_Coord>("section line");
  return m;
}

// A wall record as versions 1 and 2 laid it out: geometry from byte 176 on.
void MoveOldWallFields(HostElementRecord& rec) {
  struct {
    API_Coord begC, endC;
    double thickness, thickness1, height, bottomOffset, offset, angle;
    Int32 referenceLineLocation;
    UInt8 flipped;
  } old{};
  const UInt8* b = rec.bytes;
  std::memcpy(&old.begC, b + 176, 16);
  std::memcpy(&old.endC, b + 192, 16);
  std::memcpy(&old.thickness, b + 208, 8);
  std::memcpy(&old.thickness1, b + 216, 8);
  std::memcpy(&old.height, b + 224, 8);
  std::memcpy(&old.bottomOffset, b + 232, 8);
  std::memcpy(&old.offset, b + 240, 8);
  std::memcpy(&old.angle, b + 248, 8);
  std::memcpy(&old.referenceLineLocation, b + 256, 4);
  old.flipped = b[260];
  std::memset(rec.bytes + 176, 0, sizeof(HostWallPart) - 176);
  HostWallPart& w = rec.wall;
  w.begC = old.begC;
  w.endC = old.endC;
  w.thickness = old.thickness;
  w.thickness1 = old.thickness1;
  w.height = old.height;
  w.bottomOffset = old.bottomOffset;
  w.offset = old.offset;
  w.angle = old.angle;
  w.referenceLineLocation = old.referenceLineLocation;
  w.flipped = old.flipped;
}

// A 2D element record as versions 1 to 3 laid it out: one layout for every 2D
// type, pen at 112, line type at 116, then from 176 on a first point, a second
// point, radius, begin and end angle, axis ratio, text size, text angle, font
// (32-bit), fill and coordinate count.
void MoveOld2DFields(HostElementRecord& rec) {
  const Int32 type = rec.header.typeID;
  if (type != HostElemType::Line && type != HostElemType::Arc && type != HostElemType::Circle &&
      type != HostElemType::Text && type != HostElemType::Label && type != HostElemType::Hatch &&
      type != HostElemType::PolyLine && type != HostElemType::Hotspot)
    return;
  struct {
    Int16 pen;
    Int32 ltypeInd;
    API_Coord begC, endC;
    double r, begAng, endAng, ratio, size, angle;
    Int32 font, fillInd, nCoords;
  } old{};
  const UInt8* b = rec.bytes;
  std::memcpy(&old.pen, b + 112, 2);
  std::memcpy(&old.ltypeInd, b + 116, 4);
  std::memcpy(&old.begC, b + 176, 16);
  std::memcpy(&old.endC, b + 192, 16);
  std::memcpy(&old.r, b + 208, 8);
  std::memcpy(&old.begAng, b + 216, 8);
  std::memcpy(&old.endAng, b + 224, 8);
  std::memcpy(&old.ratio, b + 232, 8);
  std::memcpy(&old.size, b + 240, 8);
  std::memcpy(&old.angle, b + 248, 8);
  std::memcpy(&old.font, b + 256, 4);
  std::memcpy(&old.fillInd, b + 260, 4);
  std::memcpy(&old.nCoords, b + 264, 4);
  std::memset(rec.bytes + 112, 0, 272 - 112);
  switch (type) {
    case HostElemType::Line:
      rec.line.pen = old.pen;
      rec.line.ltypeInd = old.ltypeInd;
      rec.line.begC = old.begC;
      rec.line.endC = old.endC;
      break;
    case HostElemType::Arc:
    case HostElemType::Circle:
      rec.arc.pen = old.pen;
      rec.arc.ltypeInd = old.ltypeInd;
      rec.arc.origC = old.begC;
      rec.arc.r = old.r;
      rec.arc.begAng = old.begAng;
      rec.arc.endAng = old.endAng;
      rec.arc.ratio = old.ratio;
      rec.arc.whole = type == HostElemType::Circle ? 1 : 0;
      break;
    case HostElemType::Text:
    case HostElemType::Label:
      rec.text.pen = old.pen;
      rec.text.font = Int16(old.font);
      rec.text.size = old.size;
      rec.text.angle = old.angle;
      rec.text.loc = old.begC;
      rec.text.widthFactor = 1.0;
      rec.text.spacingFactor = 1.0;
      rec.text.paperSized = 1;
      break;
    case HostElemType::Hatch:
      rec.hatch.contPen = old.pen;
      rec.hatch.contLtype = old.ltypeInd;
      rec.hatch.fillInd = old.fillInd;
      rec.hatch.nCoords = old.nCoords;
      break;
    case HostElemType::PolyLine:
      rec.polyLine.pen = old.pen;
      rec.polyLine.ltypeInd = old.ltypeInd;
      rec.polyLine.nCoords = old.nCoords;
      break;
    default:  // hotspots
      rec.hotspot.pen = old.pen;
      rec.hotspot.pos = old.begC;
      break;
  }
}

std::string Serialize(const Model& m) {
  Writer w;
  w.Bytes(kMagic, 4);
  w.Pod(kVersion);
  w.UStr(m.projectName);
  w.Pod(m.StampCounter());
  w.Pod(m.GuidCounter());
  w.Count(m.stories.size());
  for (const Story& s : m.stories) {
    w.Pod(s.index);
    w.Pod(s.level);
    w.Pod(s.height);
    w.UStr(s.name);
  }
  w.Pod(m.currentStory);
  w.Count(m.AllAttributes().size());
  for (const auto& [type, list] : m.AllAttributes()) {
    w.Pod(type);
    w.Count(list.size());
    for (const Attribute& a : list) {
      HostAttributeRecord rec = a.rec;
      if (type == HostAttrType::Material) rec.material.texture = nullptr;
      w.Pod(rec);
      w.PodVector(a.skins);
    }
  }
  w.Count(m.Library().size());
  for (const LibPart& p : m.Library()) {
    HostLibPartRecord rec = p.rec;
    rec.location = nullptr;
    w.Pod(rec);
    w.Pod(p.details);
    PutParams(w, p.params);
  }
  w.Count(m.Elements().size());
  for (const Element& e : m.Elements()) {
    w.Pod(e.rec);
    w.Pod(UInt8(e.deleted));
    PutMemo(w, e.memo);
    PutBlocks(w, e.userData);
    w.PodVector(e.classes);
    w.Count(e.props.size());
    for (const auto& [def, value] : e.props) w.Pod(value);
    w.Pod(e.database);
  }
  w.PodVector(m.selection);
  w.Pod(m.marqueeType);
  w.PodVector(m.marquee);
  w.Pod(m.currentDatabase);
  w.Pod(m.windowType);
  w.Pod(UInt8(m.suspendGroups));
  w.Count(m.Links().groups.size());
  for (const auto& [guid, g] : m.Links().groups) {
    w.Pod(g.guid);
    w.Pod(g.parent);
    w.PodVector(g.members);
  }
  PutBlocks(w, m.AddOns().blocks);
  w.Count(m.AddOns().autoTexts.size());
  for (const auto& t : m.AddOns().autoTexts) w.PodVector(t);
  w.PodVector(m.databases);
  w.PodVector(m.Links().solidLinks);
  w.PodVector(m.Links().elemLinks);
  w.Count(m.Links().classItems.size());
  for (const ClassItem& c : m.Links().classItems) {
    w.Pod(c.system);
    w.Pod(c.item);
    w.UStr(c.id);
  }
  w.Count(m.Links().propertyDefs.size());
  for (const PropertyDef& d : m.Links().propertyDefs) {
    w.Pod(d.guid);
    w.UStr(d.name);
    w.PodVector(d.types);
    w.PodVector(d.alsoFor);
    w.Pod(d.defaultValue);
  }
  w.Pod(m.workingUnits);
  w.Pod(m.dimensionUnits);
  w.Pod(m.calcUnits);
  w.Pod(m.grid);
  w.Pod(m.originOffset);
  w.Pod(m.refLevels);
  w.Pod(m.zoom);
  return w.Data();
}

Model Deserialize(const std::string& data) {
  Reader r(data);
  char magic[4];
  r.Bytes(magic, 4, "file mark");
  if (std::memcmp(magic, kMagic, 4) != 0) r.Fail("file mark", "is not a project file's");
  UInt32 version = r.Pod<UInt32>("format version");
  if (version < kOldestVersion || version > kVersion) r.Fail("format version", "is not supported");
  Model m;
  m.projectName = r.UStr("project name");
  UInt64 stamp = r.Pod<UInt64>("stamp counter");
  UInt64 guid = r.Pod<UInt64>("GUID counter");
  m.RestoreCounters(stamp, guid);
  m.stories.resize(r.Count("stories", 2 + 16 + 4));
  for (Story& s : m.stories) {
    s.index = r.Pod<Int16>("story index");
    s.level = r.Pod<double>("story level");
    s.height = r.Pod<double>("story height");
    s.name = r.UStr("story name");
  }
  if (m.stories.empty()) r.Fail("stories", "are missing");
  m.currentStory = r.Pod<Int16>("current story");
  std::map<Int32, std::vector<Attribute>> attributes;
  size_t types = r.Count("attribute types", 8);
  for (size_t i = 0; i < types; ++i) {
    Int32 type = r.Pod<Int32>("attribute type");
    // Fonts were attribute type 13 before version 4.
    if (version < 4 && type == 13) type = HostAttrType::Font;
    std::vector<Attribute> list(r.Count("attributes", sizeof(HostAttributeRecord)));
    for (Attribute& a : list) {
      a.rec = r.Pod<HostAttributeRecord>("attribute record");
      if (version < 4) a.rec.header.typeID = type;
      a.skins = r.PodVector<HostSkin>("composite skins");
    }
    if (attributes.count(type) != 0) r.Fail("attribute type", "repeats");
    attributes[type] = std::move(list);
  }
  m.RestoreAttributes(std::move(attributes));
  m.EditLibrary().resize(r.Count("library parts", sizeof(HostLibPartRecord)));
  for (LibPart& p : m.EditLibrary()) {
    p.rec = r.Pod<HostLibPartRecord>("library-part record");
    p.details = r.Pod<HostLibPartDetails>("library-part details");
    p.params = GetParams(r, version);
  }
  std::vector<Element> elements(r.Count("elements", sizeof(HostElementRecord)));
  std::set<GS::Guid> seen;
  for (Element& e : elements) {
    e.rec = r.Pod<HostElementRecord>("element record");
    if (version < 3 && e.Type() == HostElemType::Wall) MoveOldWallFields(e.rec);
    if (version < 4) MoveOld2DFields(e.rec);
    if (!seen.insert(e.Guid()).second) r.Fail("element record", "repeats a GUID");
    e.deleted = r.Pod<UInt8>("element deleted flag") != 0;
    e.memo = GetMemo(r, version);
    e.userData = GetBlocks(r);
    if (version >= 2) {
      e.classes = r.PodVector<HostClassificationPair>("element classifications");
      size_t props = r.Count("element properties", sizeof(API_Property));
      for (size_t i = 0; i < props; ++i) {
        API_Property p = r.Pod<API_Property>("element property");
        if (!e.props.emplace(GS::Guid(p.definition), p).second) r.Fail("element property", "repeats a definition");
      }
      e.database = r.Pod<API_Guid>("element database");
    }
  }
  // Segments of files written before segments were elements have no GUID yet.
  std::unordered_set<GS::Guid> taken(seen.begin(), seen.end());
  for (const Element& e : elements)
    if (const auto* segs = SegmentsOf(e))
      for (const HostSegmentRecord& s : *segs)
        if (!IsNullGuid(s.seg.guid)) taken.insert(GS::Guid(s.seg.guid));
  for (Element& e : elements)
    if (auto* segs = SegmentsOf(e))
      if (!segs->empty() && std::all_of(segs->begin(), segs->end(),
                                        [](const HostSegmentRecord& s) { return IsNullGuid(s.seg.guid); }))
        GiveSegmentGuids(m, e, &taken);
  m.RestoreElements(std::move(elements));
  m.selection = r.PodVector<API_Guid>("selection");
  m.marqueeType = r.Pod<Int32>("marquee type");
  m.marquee = r.PodVector<API_Coord>("marquee");
  m.currentDatabase = r.Pod<HostDatabaseInfo>("current database");
  m.windowType = r.Pod<Int32>("window type");
  m.suspendGroups = r.Pod<UInt8>("suspend-groups flag") != 0;
  size_t groups = r.Count("groups", 36);
  for (size_t i = 0; i < groups; ++i) {
    Group g;
    g.guid = r.Pod<API_Guid>("group GUID");
    g.parent = r.Pod<API_Guid>("group parent");
    g.members = r.PodVector<API_Guid>("group members");
    m.EditLinks().groups[GS::Guid(g.guid)] = std::move(g);
  }
  m.EditAddOns().blocks = GetBlocks(r);
  m.EditAddOns().autoTexts.resize(r.Count("autotexts", 4));
  for (auto& t : m.EditAddOns().autoTexts) t = r.PodVector<char>("autotext");
  if (version >= 2) {
    m.databases = r.PodVector<HostDatabaseInfo>("databases");
    m.EditLinks().solidLinks = r.PodVector<SolidLink>("solid operations");
    m.EditLinks().elemLinks = r.PodVector<ElemLink>("element links");
    m.EditLinks().classItems.resize(r.Count("classification items", 36));
    for (ClassItem& c : m.EditLinks().classItems) {
      c.system = r.Pod<API_Guid>("classification system");
      c.item = r.Pod<API_Guid>("classification item");
      c.id = r.UStr("classification ID");
    }
    m.EditLinks().propertyDefs.resize(r.Count("property definitions", 36));
    for (PropertyDef& d : m.EditLinks().propertyDefs) {
      d.guid = r.Pod<API_Guid>("property definition GUID");
      d.name = r.UStr("property name");
      d.types = r.PodVector<Int32>("property element types");
      d.alsoFor = r.PodVector<API_Guid>("property elements");
      d.defaultValue = r.Pod<API_Property>("property default");
    }
    m.workingUnits = r.Pod<HostPrefs>("working units");
    m.dimensionUnits = r.Pod<HostPrefs>("dimension units");
    m.calcUnits = r.Pod<HostPrefs>("calculation units");
    m.grid = r.Pod<HostGridRecord>("grid");
    m.originOffset = r.Pod<API_Coord3D>("user origin offset");
    m.refLevels = r.Pod<HostPrefs>("reference levels");
    m.zoom = r.Pod<API_Box>("zoom");
  } else {
    // Version 1 knew only the floor plan, under the current database's identity.
    HostDatabaseInfo plan = m.currentDatabase;
    plan.typeID = HostDatabaseType::FloorPlan;
    m.databases.push_back(plan);
    const Model fresh = Model::Fresh();  // version 1 kept the default units and grid
    m.workingUnits = fresh.workingUnits;
    m.dimensionUnits = fresh.dimensionUnits;
    m.calcUnits = fresh.calcUnits;
    m.grid = fresh.grid;
    m.refLevels = fresh.refLevels;
    m.zoom = fresh.zoom;
  }
  if (m.databases.empty() || m.databases.front().typeID != HostDatabaseType::FloorPlan)
    r.Fail("databases", "do not begin with the floor plan");
  for (const Element& e : m.Elements()) {
    API_Guid key{};
    if (!IsNullGuid(e.database) && (!m.ElementDatabaseOf(&e.database, key) || IsNullGuid(key)))
      r.Fail("element database", "names no view database of the file");
  }
  auto live = [&](const API_Guid& g) {
    const Element* e = static_cast<const Model&>(m).Find(g);
    return e != nullptr && !e->deleted;
  };
  for (const SolidLink& l : m.EditLinks().solidLinks)
    if (!live(l.target) || !live(l.op)) r.Fail("solid operation", "joins an element the file does not hold");
  for (const ElemLink& l : m.EditLinks().elemLinks)
    if (!live(l.from) || !live(l.to)) r.Fail("element link", "joins an element the file does not hold");
  if (!r.AtEnd()) r.Fail("file", "has bytes after its end");
  return m;
}

}  // namespace

GSErrCode Host::SaveProject(const std::string& path) const {
  const std::string data = Serialize(impl_->model);
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return APIERR_GENERAL;
    out.write(data.data(), std::streamsize(data.size()));
    out.flush();
    if (!out) {
      out.close();
      std::remove(temp.c_str());
      return APIERR_GENERAL;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return APIERR_GENERAL;
  }
  impl_->projectPath = path;
  return NoError;
}

GSErrCode Host::LoadProject(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot open " + path;
    return APIERR_GENERAL;
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    Model m = Deserialize(data);
    if (impl_->InCommand()) return APIERR_REFUSEDCMD;
    impl_->model = std::move(m);
  } catch (const FormatError& e) {
    if (error != nullptr) *error = path + ": " + e.what();
    return APIERR_BADPARS;
  }
  impl_->history.Clear();
  impl_->projectPath = path;
  return NoError;
}

}  // namespace SpHost
