// The parts of a project file that every format version lays out alike: parameters,
// data blocks, memos, attributes, the library, elements and the smaller lists, each
// as a writer and a reader; and the checks that hold across parts.
#include "ProjectCodec.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <sstream>
#include <unordered_set>

#include "ElementKinds.hpp"
#include "ElementRules.hpp"
#include "MemoChecks.hpp"
#include "SpHost/DrawingData.hpp"
#include "SpHost/GuidHash.hpp"

namespace SpHost {

// Converts between the model and the byte layout of a project file, part by part. Each Put
// function writes through a Writer the fields that its Get partner takes from a Reader in the same
// order, so the two must change together. Reads check counts and values as they go and stop at the
// first problem with a FormatError, whose text begins with the Reader's stack of places.
// GetElements gathers the elements outside the model; FinishModel puts them in and then checks
// databases and links against them, so it has to run after the other parts are read.
void Reader::FailAt(size_t byte, const std::string& what, const std::string& problem) const {
  std::ostringstream os;
  for (const std::string& p : place_) os << p << ", ";
  std::string text = os.str();
  if (!text.empty()) text.replace(text.size() - 2, 2, ": ");
  throw FormatError(text + what + " " + problem + " at byte " + std::to_string(byte));
}

// A broken stream knows the damaged byte of the file but not what was being read. Turning its
// exception into FailAt here adds the stack of places, and the byte named is the stream's own, not
// the reading position.
void Reader::ReadAcross(void* p, size_t n) {
  try {
    in_.Read(p, n);
  } catch (const ByteStream::Broken& broken) {
    FailAt(broken.byte, broken.what, broken.problem);
  }
}

namespace {

// Parameter kinds before format version 4, by old number: the kind it is now.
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

// The smallest size of one stored item, for the checks of counts.
// Where a parameter record written in two parts is split: its name before, its
// dimensions, flags and value from here on; the description between is nearly
// always empty (a kilobyte of zeros in every record otherwise).
constexpr size_t kParamTail = offsetof(HostAddParType, dim1);
// The least a parameter can take: its record, then the counts of its numbers and of its texts, 4
// bytes each. Split, that is two lengths and two counts, 16 bytes; a whole record of 1,600 bytes
// makes it 1,608.
size_t StoredParam(const Reader& r, bool split) {
  return (split ? 2 * sizeof(UInt32) : r.Stored<HostAddParType>()) + 2 * 4;
}
// An empty block: the count of its owner's name, version, platform sign, flags and the count of
// its bytes, 18 in all.
constexpr size_t kStoredBlock = 4 + 4 + 2 + 4 + 4;
// The record and the deleted flag alone. The memo and the lists after them are left out, so the
// figure is a lower bound, which is all Reader::Count needs to refuse an impossible count before
// memory is taken for it.
size_t StoredElement(const Reader& r) { return r.Stored<HostElementRecord>() + 1; }

// Every number of the record's named fields is finite (RecordNumberFault). `at` is
// the record's first byte in the file; a record of an older layout, whose fields
// were moved, is named by that byte.
void CheckNumbers(Reader& r, const ElementRecord& rec, size_t at, bool moved) {
  const NumberFault fault = RecordNumberFault(rec);
  if (fault)
    r.FailAt(moved ? at : at + fault.offset, "element record field \"" + fault.field + "\"", "is not a finite number");
}

// A column's or beam's segments, each of their section sizes finite (SegmentNumberFault).
std::vector<HostSegmentRecord> GetSegments(Reader& r, const char* what, const char* one) {
  std::vector<HostSegmentRecord> segments(r.Count(what, r.Stored<HostSegmentRecord>()));
  for (size_t k = 0; k < segments.size(); ++k) {
    // Taken before the record is read. Where records are trimmed the position stands at the length
    // word, and BeforeRecord steps over its 4 bytes, so that at + fault.offset is the faulty
    // field's own byte.
    const size_t at = r.Pos() + r.BeforeRecord<HostSegmentRecord>();
    segments[k] = r.Get<HostSegmentRecord>(what);
    const NumberFault fault = SegmentNumberFault(segments[k]);
    if (!fault) continue;
    Reader::Place place(r, one, k + 1);
    r.FailAt(at + fault.offset, "field \"" + fault.field + "\"", "is not a finite number");
  }
  return segments;
}

// A list of coordinates, each of them finite.
std::vector<API_Coord> GetCoords(Reader& r, const char* what) {
  const size_t at = r.Pos() + sizeof(UInt32);  // after the count
  std::vector<API_Coord> coords = r.GetList<API_Coord>(what);
  for (size_t k = 0; k < coords.size(); ++k) {
    if (std::isfinite(coords[k].x) && std::isfinite(coords[k].y)) continue;
    // For the third coordinate (k = 2) with a finite x and a bad y this is at + 2 * 16 + 8, 40
    // bytes past the first. When both are bad, x is the one named.
    const size_t byte = at + k * sizeof(API_Coord) + (std::isfinite(coords[k].x) ? sizeof(double) : 0);
    r.FailAt(byte, std::string(what) + " coordinate " + std::to_string(k + 1), "is not a finite number");
  }
  return coords;
}

}  // namespace

void PutParams(Writer& w, const ParamList& params, bool split) {
  w.Count(params.size());
  params.ForEach([&w, split](const Param& p) {
    // Only the record's form depends on the flag; numbers and texts follow it alike. The flag
    // itself is not stored in the list, so GetParams has to be given the same value from what the
    // caller knows of the file.
    if (split)
      w.PutSplit(p.rec, kParamTail);
    else
      w.Put(p.rec);
    w.PutList(p.numbers);
    w.Count(p.texts.size());
    for (const auto& t : p.texts) w.UStr(t);
  });
}

ParamList GetParams(Reader& r, bool oldKinds, bool split) {
  const size_t count = r.Count("parameter list", StoredParam(r, split));
  ParamList::Packer params;
  // One Param serves the whole loop, so each pass must overwrite all it holds: the record, the
  // numbers and the texts. A field left unread would carry over from the parameter before.
  Param p;
  for (size_t i = 0; i < count; ++i) {
    Reader::Place at(r, "parameter", i + 1);
    if (split)
      r.GetSplitInto(p.rec, kParamTail, "parameter record");
    else
      r.GetInto(p.rec, "parameter record");
    // The texts are ended first because the name is read as a C string in the failure message
    // below, and the kind is moved over before ParamFault so that old files are judged by today's
    // kinds.
    TerminateTexts(p);
    if (oldKinds) p.rec.typeID = NewParamKind(p.rec.typeID);
    p.numbers = r.GetList<double>("parameter numbers");
    p.texts.resize(r.Count("parameter texts", sizeof(UInt32)));
    for (auto& t : p.texts) t = r.UStr("parameter text");
    const std::string fault = ParamFault(p);
    if (!fault.empty()) r.Fail(std::string("parameter \"") + p.rec.name + "\"", fault);
    params.Add(p);
  }
  return params.Finish();
}

void PutBlocks(Writer& w, const std::map<std::string, DataBlock>& blocks) {
  w.Count(blocks.size());
  // The map hands out owners in ascending order, so equal maps give the same bytes in whatever
  // order they were filled.
  for (const auto& [name, b] : blocks) {
    w.Str(name);
    w.Put(b.version);
    w.Put(b.platformSign);
    w.Put(b.flags);
    w.PutList(b.bytes);
  }
}

std::map<std::string, DataBlock> GetBlocks(Reader& r) {
  std::map<std::string, DataBlock> blocks;
  const size_t n = r.Count("data blocks", kStoredBlock);
  for (size_t i = 0; i < n; ++i) {
    Reader::Place at(r, "data block", i + 1);
    std::string name = r.Str("data block owner");
    DataBlock b;
    b.version = r.Get<Int32>("data block version");
    b.platformSign = r.Get<UInt16>("data block platform sign");
    b.flags = r.Get<UInt32>("data block flags");
    b.bytes = r.GetList<char>("data block bytes");
    // The owner is the map's key, so a second block under the same name could not be kept; the
    // read fails instead of dropping it.
    if (!blocks.emplace(std::move(name), std::move(b)).second) r.Fail("data block owner", "repeats");
  }
  return blocks;
}

// Writes the newest layout, whatever the memo holds: an empty list still puts its count. It reads
// back only through a GetMemo call with dimPoints, paragraphs and splitParams all true.
void PutMemo(Writer& w, const Memo& m) {
  w.PutList(m.poly.coords);
  w.PutList(m.poly.pends);
  w.PutList(m.poly.parcs);
  w.PutList(m.poly.vertexIDs);
  PutParams(w, m.params, true);
  w.PutList(m.beamSegments);
  w.PutList(m.columnSegments);
  w.Put(UInt8(m.hasIdText));
  w.UStr(m.idText);
  w.Str(m.drafting().textContent);
  w.PutList(m.drafting().drawingData.Bytes());
  w.PutList(m.drafting().sectionDepth);
  w.PutList(m.drafting().sectionLine);
  w.PutList(m.drafting().dimPoints);
  w.PutList(m.drafting().paragraphs);
  w.PutList(m.drafting().tabs);
  w.PutList(m.drafting().runs);
}

Memo GetMemo(Reader& r, bool oldKinds, bool dimPoints, bool paragraphs, bool splitParams) {
  Memo m;
  m.poly.coords = r.GetList<API_Coord>("polygon coordinates");
  m.poly.pends = r.GetList<Int32>("polygon contour ends");
  m.poly.parcs = r.GetList<HostPolyArc>("polygon arcs");
  m.poly.vertexIDs = r.GetList<UInt32>("polygon vertex identifiers");
  // The check takes the four lists together, so it waits until the last is read; the byte named in
  // its failure is therefore the end of the polygon, not the faulty item.
  const std::string fault = PolygonFault(m.poly);
  if (!fault.empty()) r.Fail("polygon", fault);
  m.params = GetParams(r, oldKinds, splitParams);
  m.beamSegments = GetSegments(r, "beam segments", "beam segment");
  m.columnSegments = GetSegments(r, "column segments", "column segment");
  m.hasIdText = r.Get<UInt8>("ID text flag") != 0;
  m.idText = r.UStr("ID text");
  // The drafting part: held only by a memo that has one.
  MemoDrafting d;
  d.textContent = r.Str("text content");
  d.drawingData = PackDrawingData(r.GetList<char>("drawing data"));  // files before packing hold it whole
  d.sectionDepth = GetCoords(r, "section depth line");
  d.sectionLine = GetCoords(r, "section line");
  // A section without these lists has other data in their place, so nothing may be read for them:
  // the next bytes would be taken for a count. The lists then stay empty in the memo.
  if (dimPoints) {
    d.dimPoints = r.GetList<HostDimPoint>("dimension points");
    for (size_t i = 0; i < d.dimPoints.size(); ++i) {
      const std::string fault = DimPointFault(d.dimPoints[i]);
      if (!fault.empty()) r.Fail("dimension point " + std::to_string(i + 1), fault);
    }
  }
  if (paragraphs) {
    d.paragraphs = r.GetList<HostTextParagraph>("text paragraphs");
    d.tabs = r.GetList<HostTextTab>("text tab stops");
    d.runs = r.GetList<HostTextRun>("text runs");
  }
  if (!d.Empty()) m.drafting() = std::move(d);
  return m;
}

void PutStories(Writer& w, const Model& m) {
  w.Count(m.stories.size());
  for (const Story& s : m.stories) {
    w.Put(s.index);
    w.Put(s.level);
    w.Put(s.height);
    w.UStr(s.name);
  }
  w.Put(m.currentStory);
}

void GetStories(Reader& r, Model& m) {
  // The smallest story is 22 bytes: index, level, height and the count of an empty name. With 100
  // bytes left, a count of 5 is refused (100 / 22 is 4) before the vector is made.
  std::vector<Story> stories(r.Count("stories", 2 + 8 + 8 + 4));
  for (size_t i = 0; i < stories.size(); ++i) {
    Reader::Place at(r, "story", i + 1);
    Story& s = stories[i];
    s.index = r.Get<Int16>("story index");
    // Every element's level builds on its story's.
    s.level = r.Get<double>("story level");
    // The position is already past the value, so the failure steps back 8 bytes to name where the
    // number begins.
    if (!std::isfinite(s.level)) r.FailAt(r.Pos() - sizeof(double), "story level", "is not a finite number");
    s.height = r.Get<double>("story height");
    if (!std::isfinite(s.height)) r.FailAt(r.Pos() - sizeof(double), "story height", "is not a finite number");
    s.name = r.UStr("story name");
  }
  // An empty list is refused here, before the model is touched: m.stories is replaced only when
  // every story has been read and checked.
  if (stories.empty()) r.Fail("stories", "are missing");
  m.stories = std::move(stories);
  m.currentStory = r.Get<Int16>("current story");
}

void PutAttributeTable(Writer& w, const Model& m) {
  w.Count(m.AllAttributes().size());
  for (const auto& [type, list] : m.AllAttributes()) {
    w.Put(type);
    w.Count(list.size());
    for (const Attribute& a : list) {
      w.Put(a.rec);
      w.PutList(a.skins);
    }
  }
}

void GetAttributeTable(Reader& r, Model& m, const Legacy& legacy) {
  std::map<Int32, std::vector<Attribute>> attributes;
  // Each type takes at least 8 bytes, its number and the count of its list.
  const size_t types = r.Count("attribute types", 8);
  for (size_t i = 0; i < types; ++i) {
    Int32 type = r.Get<Int32>("attribute type");
    // Fonts were attribute type 13 before version 4.
    if (legacy.Before(4) && type == 13) type = HostAttrType::Font;
    Reader::Place at(r, "attributes of type", size_t(type));
    std::vector<Attribute> list(r.Count("attributes", r.Stored<HostAttributeRecord>() + 4));
    for (size_t k = 0; k < list.size(); ++k) {
      Reader::Place item(r, "attribute", k + 1);
      Attribute& a = list[k];
      a.rec = r.Get<HostAttributeRecord>("attribute record");
      // Versions before 4 kept the stand-in's own type numbers in the records; with
      // the list's type the record's pointer fields are the type's.
      if (legacy.Before(4)) {
        // Get has already cleared pointers, but by the type number the file held, under which a
        // material's texture could be passed over. Clearing is repeated once the header carries
        // the list's type, so the order of these two lines matters.
        a.rec.header.typeID = type;
        ClearPointers(a.rec);
      }
      // For versions before 4 this holds by the assignment above. For later ones it makes sure
      // that the type by which Get cleared the pointers is the type the record is filed under.
      if (a.rec.header.typeID != type) r.Fail("attribute record", "is not of its list's type");
      TerminateTexts(a.rec);
      a.skins = r.GetList<HostSkin>("composite skins");
    }
    // An old file that holds both type 13 and today's font number ends up here too, since both
    // lead to the same key.
    if (!attributes.emplace(type, std::move(list)).second) r.Fail("attribute type", "repeats");
  }
  m.RestoreAttributes(std::move(attributes));
}

void PutLibrary(Writer& w, const Model& m) {
  w.Count(m.Library().size());
  for (const LibPart& p : m.Library()) {
    w.Put(p.rec);
    w.Put(p.details);
    // Unlike a memo's parameters these are written unsplit; GetLibrary matches this by leaving
    // GetParams' split argument at its default of false.
    PutParams(w, p.params, false);
  }
}

void GetLibrary(Reader& r, Model& m, const Legacy& legacy) {
  // The two records alone, 1,472 bytes whole or two length words (8 bytes) trimmed. The parameter
  // list's count is left out, which only makes the check milder.
  std::vector<LibPart> library(r.Count("library parts", r.Stored<HostLibPartRecord>() + r.Stored<HostLibPartDetails>()));
  for (size_t i = 0; i < library.size(); ++i) {
    Reader::Place at(r, "library part", i + 1);
    LibPart& p = library[i];
    p.rec = r.Get<HostLibPartRecord>("library-part record");
    Terminate(p.rec.docu_UName);
    Terminate(p.rec.ownUnID);
    p.details = r.Get<HostLibPartDetails>("library-part details");
    p.params = GetParams(r, legacy.Before(4));
  }
  m.EditLibrary() = std::move(library);
}

namespace {

// A wall record as versions 1 and 2 laid it out: geometry from byte 176 on.
void MoveOldWallFields(HostElementRecord& rec) {
  struct {
    API_Coord begC, endC;
    double thickness, thickness1, height, bottomOffset, offset, angle;
    Int32 referenceLineLocation;
    UInt8 flipped;
  } old{};
  // The offsets are literal because today's struct no longer describes this layout. Everything is
  // copied out before the memset below, which wipes the bytes it comes from.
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
  // Without this, today's fields that have no old counterpart would show leftovers of the old
  // geometry; so they read as zeros.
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
// (32-bit), fill and coordinate count. Each 2D kind takes its own fields from it.
void MoveOld2DFields(HostElementRecord& rec) {
  const ElementKind& kind = KindOf(rec.header.typeID);
  // Kinds without a converter keep their bytes as they are, which is why GetElements can call this
  // for every element of an old file, whatever its type.
  if (kind.fromOld2D == nullptr) return;
  Old2DFields old;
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
  // Clears the 160 bytes from 112 up to 272, which take in all the fields copied above (the last,
  // the coordinate count, ends at 268). The kind's converter must run after it, on the cleared
  // record.
  std::memset(rec.bytes + 112, 0, 272 - 112);
  kind.fromOld2D(rec, old);
}

}  // namespace

void PutElements(Writer& w, const Model& m, bool keepDeleted) {
  size_t count = 0;
  // The count stands before the items, so it needs a pass of its own. Its test must stay the exact
  // opposite of the skip in the loop below, or a reader would take too few or too many elements.
  for (const Element& e : m.Elements()) count += keepDeleted || !e.deleted ? 1 : 0;
  w.Count(count);
  for (const Element& e : m.Elements()) {
    if (e.deleted && !keepDeleted) continue;
    w.Put(e.rec);
    w.Put(UInt8(e.deleted));
    PutMemo(w, e.memo());
    PutBlocks(w, e.userData());
    w.PutList(e.classes());
    w.Count(e.props().size());
    // The key is not written: GetElements makes it again from the value's own definition GUID.
    for (const auto& [def, value] : e.props()) w.Put(value);
    w.Put(e.database);
  }
}

namespace {
// Columns and beams of files written before segments were elements: segments, none
// with a GUID yet.
bool SegmentsUnnamed(const Element& e) {
  // False for an element without segments, and also where even one segment has a GUID: only a
  // wholly unnamed list is passed on to GiveSegmentGuids.
  const std::vector<HostSegmentRecord>* segs = SegmentsOf(e);
  return segs != nullptr && !segs->empty() &&
         std::all_of(segs->begin(), segs->end(), [](const HostSegmentRecord& s) { return IsNullGuid(s.seg.guid); });
}
}  // namespace

// Reads each element in the order PutElements writes it and notes in the same pass what
// FinishModel will need. The noted positions count deleted elements too, so the vector must not be
// reordered or thinned before FinishModel has used them.
LoadedElements GetElements(Reader& r, const Legacy& legacy, bool dimPoints, bool paragraphs, bool splitParams) {
  LoadedElements loaded;
  std::vector<std::shared_ptr<Element>>& elements = loaded.elements;
  elements.resize(r.Count("elements", StoredElement(r)));
  loaded.recordUsed.resize(elements.size());
  GuidSet seen(elements.size());  // one table for the file's GUIDs, checked in linear time
  for (size_t i = 0; i < elements.size(); ++i) {
    Reader::Place at(r, "element", i + 1);
    elements[i] = std::make_shared<Element>();
    Element& e = *elements[i];
    const size_t recordAt = r.Pos() + r.BeforeRecord<HostElementRecord>();
    r.GetInto(e.rec, "element record");
    // Old layouts are moved before anything looks at the record, since TerminateTexts and
    // CheckNumbers go by today's fields. A version 2 file passes both steps, a version 3 file only
    // the second, and today's sections (version 0) neither.
    if (legacy.Before(3) && e.Type() == HostElemType::Wall) e.rec.Change(MoveOldWallFields);
    if (legacy.Before(4)) e.rec.Change(MoveOld2DFields);
    TerminateTexts(e.rec);
    CheckNumbers(r, e.rec, recordAt, legacy.Before(4));
    // Tested before the deleted flag is read, so a deleted element and a live one may not share a
    // GUID either.
    if (!seen.insert(e.Guid())) r.Fail("element record", "repeats a GUID");
    e.deleted = r.Get<UInt8>("element deleted flag") != 0;
    e.SetMemo(GetMemo(r, legacy.Before(4), dimPoints, paragraphs, splitParams));
    std::map<std::string, DataBlock> blocks = GetBlocks(r);
    if (!blocks.empty()) e.userData() = std::move(blocks);
    // Dimensions of files before dimension points kept them in their polygon.
    DimensionPointsFromPolygon(e);
    // Runs after the points have been taken from the polygon, so that dimensions of old and new
    // files are judged in the same form.
    const std::string dimFault = DimensionFault(e);
    if (!dimFault.empty()) r.Fail("dimension", dimFault);
    const std::string textFault = TextFault(e);
    if (!textFault.empty()) r.Fail("text", textFault);
    // A version 1 element ends with its data blocks. Its classifications, properties and database
    // then keep the values of a fresh Element.
    if (!legacy.Before(2)) {
      std::vector<HostClassificationPair> classes = r.GetList<HostClassificationPair>("element classifications");
      if (!classes.empty()) e.classes() = std::move(classes);
      const size_t props = r.Count("element properties", r.Stored<API_Property>());
      for (size_t k = 0; k < props; ++k) {
        API_Property p = r.Get<API_Property>("element property");
        TerminateTexts(p);
        if (!e.props().emplace(GS::Guid(p.definition), p).second) r.Fail("element property", "repeats a definition");
      }
      e.database = r.Get<API_Guid>("element database");
    }
    // What FinishModel and the element store need of the element, while it is at hand.
    loaded.recordUsed[i] = ElementStore::MeasuredRecord(e);
    if (SegmentsUnnamed(e)) loaded.unnamedSegments.push_back(i);
    if (!e.deleted && !IsNullGuid(e.database)) loaded.inDatabases.push_back(i);
  }
  return loaded;
}

void PutGroups(Writer& w, const Model& m) {
  w.Count(m.Links().groups.size());
  for (const auto& [guid, g] : m.Links().groups) {
    w.Put(g.guid);
    w.Put(g.parent);
    w.PutList(g.members);
  }
}

void GetGroups(Reader& r, Model& m) {
  // An empty group takes 36 bytes: two GUIDs and the count of its members. Groups go straight into
  // the model, so a group already there counts as a repeat, and a failure part way leaves those
  // read before it in place.
  const size_t groups = r.Count("groups", 16 + 16 + 4);
  for (size_t i = 0; i < groups; ++i) {
    Reader::Place at(r, "group", i + 1);
    Group g;
    g.guid = r.Get<API_Guid>("group GUID");
    g.parent = r.Get<API_Guid>("group parent");
    g.members = r.GetList<API_Guid>("group members");
    // std::move only passes g on as a reference, so g.guid is still intact when the key is made
    // from it, whichever argument is evaluated first.
    if (!m.EditLinks().groups.emplace(GS::Guid(g.guid), std::move(g)).second) r.Fail("group GUID", "repeats");
  }
}

void PutAutoTexts(Writer& w, const Model& m) {
  w.Count(m.AddOns().autoTexts.size());
  for (const auto& t : m.AddOns().autoTexts) w.PutList(t);
}

void GetAutoTexts(Reader& r, Model& m) {
  // An empty autotext is its 4-byte count. No Place is opened for the items, so a failure names
  // "autotext" without its number.
  m.EditAddOns().autoTexts.resize(r.Count("autotexts", 4));
  for (auto& t : m.EditAddOns().autoTexts) t = r.GetList<char>("autotext");
}

void PutClassItems(Writer& w, const Model& m) {
  w.Count(m.Links().classItems.size());
  for (const ClassItem& c : m.Links().classItems) {
    w.Put(c.system);
    w.Put(c.item);
    w.UStr(c.id);
  }
}

void GetClassItems(Reader& r, Model& m) {
  // Two GUIDs and the count of the ID text, 36 bytes for an item with an empty ID.
  m.EditLinks().classItems.resize(r.Count("classification items", 16 + 16 + 4));
  for (size_t i = 0; i < m.EditLinks().classItems.size(); ++i) {
    Reader::Place at(r, "classification item", i + 1);
    ClassItem& c = m.EditLinks().classItems[i];
    c.system = r.Get<API_Guid>("classification system");
    c.item = r.Get<API_Guid>("classification item");
    c.id = r.UStr("classification ID");
  }
}

void PutPropertyDefs(Writer& w, const Model& m) {
  w.Count(m.Links().propertyDefs.size());
  for (const PropertyDef& d : m.Links().propertyDefs) {
    w.Put(d.guid);
    w.UStr(d.name);
    w.PutList(d.types);
    w.PutList(d.alsoFor);
    w.Put(d.defaultValue);
  }
}

void GetPropertyDefs(Reader& r, Model& m) {
  // A GUID, three counts (name, types, elements) and the default value: 668 bytes with the
  // property record whole, 32 with it trimmed to its length word.
  m.EditLinks().propertyDefs.resize(r.Count("property definitions", 16 + 3 * 4 + r.Stored<API_Property>()));
  for (size_t i = 0; i < m.EditLinks().propertyDefs.size(); ++i) {
    Reader::Place at(r, "property definition", i + 1);
    PropertyDef& d = m.EditLinks().propertyDefs[i];
    d.guid = r.Get<API_Guid>("property definition GUID");
    d.name = r.UStr("property name");
    d.types = r.GetList<Int32>("property element types");
    d.alsoFor = r.GetList<API_Guid>("property elements");
    d.defaultValue = r.Get<API_Property>("property default");
    TerminateTexts(d.defaultValue);
  }
}

// Takes the list as it stands. That it is not empty and begins with the floor plan is checked in
// FinishModel.
void GetDatabaseList(Reader& r, Model& m) {
  m.databases = r.GetList<HostDatabaseInfo>("databases");
  for (HostDatabaseInfo& d : m.databases) TerminateTexts(d);
}

// The six records stand without a count or a mark, so their order alone tells them apart. Four of
// them share the type HostPrefs: swapping two of those here or in GetPreferences alone would
// compile and read without an error, with the units mixed up.
void PutPreferences(Writer& w, const Model& m) {
  w.Put(m.workingUnits);
  w.Put(m.dimensionUnits);
  w.Put(m.calcUnits);
  w.Put(m.grid);
  w.Put(m.originOffset);
  w.Put(m.refLevels);
}

void GetPreferences(Reader& r, Model& m) {
  m.workingUnits = r.Get<HostPrefs>("working units");
  m.dimensionUnits = r.Get<HostPrefs>("dimension units");
  m.calcUnits = r.Get<HostPrefs>("calculation units");
  m.grid = r.Get<HostGridRecord>("grid");
  m.originOffset = r.Get<API_Coord3D>("user origin offset");
  m.refLevels = r.Get<HostPrefs>("reference levels");
}

// Works in a fixed order: segments get their GUIDs while the elements are still in `loaded`, then
// the elements move into the model, and the checks go through the model. After the move only
// loaded.inDatabases is still used.
void FinishModel(Model& m, LoadedElements loaded, const PartPlaces& places) {
  std::vector<std::shared_ptr<Element>>& elements = loaded.elements;
  // Segments of files written before segments were elements have no GUID yet; the
  // GUIDs taken are gathered only for a file that has such segments.
  if (!loaded.unnamedSegments.empty()) {
    std::unordered_set<GS::Guid> taken;  // hashed: segment GUIDs given in linear time
    taken.reserve(elements.size());
    for (const auto& held : elements) {
      const Element& e = *held;
      taken.insert(e.Guid());
      if (const auto* segs = SegmentsOf(e))
        for (const HostSegmentRecord& s : *segs)
          if (!IsNullGuid(s.seg.guid)) taken.insert(GS::Guid(s.seg.guid));
    }
    // Starts only when the GUIDs of all elements and named segments are gathered, so that a new
    // one can be held against those of elements later in the file as well.
    for (size_t p : loaded.unnamedSegments) GiveSegmentGuids(m, *elements[p], &taken);
  }
  // Giving segments their GUIDs leaves the records as they were measured.
  m.RestoreElements(std::move(elements), std::move(loaded.recordUsed));

  // The bytes are behind by now, so there is no position to name. The message gives the section's
  // place, the item and its number counted from 1, as in "element 3 is in a view database the file
  // does not list".
  auto fail = [](const std::string& place, const std::string& what, size_t index, const char* problem) {
    throw FormatError(place + what + " " + std::to_string(index) + " " + problem);
  };
  // The test for an empty list must come first, as front() needs an entry.
  if (m.databases.empty() || m.databases.front().typeID != HostDatabaseType::FloorPlan)
    throw FormatError(places.databases + "databases do not begin with the floor plan");
  // Only live elements in a view database are looked at: a deleted element's window
  // may have gone with it (a deleted section's).
  for (size_t i : loaded.inDatabases) {
    // The positions were noted in file order, so this relies on the model keeping the restored
    // elements in that order.
    const Element& e = m.Elements()[i];
    API_Guid key{};
    if (!m.ElementDatabaseOf(&e.database, key) || IsNullGuid(key))
      fail(places.elements, "element", i + 1, "is in a view database the file does not list");
  }
  // A deleted element counts as not held, so a link to one fails just like a link to a GUID the
  // model does not know.
  auto live = [&](const API_Guid& g) {
    const Element* e = static_cast<const Model&>(m).Find(g);
    return e != nullptr && !e->deleted;
  };
  for (size_t i = 0; i < m.Links().solidLinks.size(); ++i)
    if (!live(m.Links().solidLinks[i].target) || !live(m.Links().solidLinks[i].op))
      fail(places.links, "solid operation", i + 1, "joins an element the file does not hold");
  for (size_t i = 0; i < m.Links().elemLinks.size(); ++i)
    if (!live(m.Links().elemLinks[i].from) || !live(m.Links().elemLinks[i].to))
      fail(places.links, "element link", i + 1, "joins an element the file does not hold");
}

}  // namespace SpHost
