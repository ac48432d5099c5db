// The data blocks of an element layer, byte by byte: "FRES" (the layer's settings
// record, also the add and edit page's block "FEAE"), "FRET" (the layer's source
// elements and free projections) and "FREU" (the option and corner XML, also the
// preference block "FESE").
//
// Every block is outside input: another program, an older add-on or a broken disk
// may have left anything in it. So
//   - "FRES" copies at most its 832 bytes, and every text field ends within its
//     field after loading (its last byte is zero), whatever was stored;
//   - "FRET" checks its counts in 64-bit arithmetic against the bytes present
//     before it reads, refuses an item whose size cannot hold its own size field,
//     and never reads past the block; a block that does not read leaves the layer
//     without sources (the free projections read before the fault stay);
//   - "FREU" keeps a text that does not parse as it was stored, and writes it back
//     unchanged until the layer's options or corners are replaced, so a save never
//     empties them; a list of texts that does not read is kept whole the same way;
//     the texts are parsed as the UTF-8 they are stored in, so no character is lost
//     through the 8-bit code on the way.
// A layer's element data (CFrameElemData) checks each block before it trusts it: its
// version, its size, its texts, its numbers and the kind of every element it names.
// A block that fails is refused and kept: it is still read as far as it reads (so the
// layer shows), with every number that is not finite read as 0, but its stored bytes
// stay in the store and are what every save writes, and the refusal is listed so that
// the commands that would rewrite the element from it refuse the element instead.
// Nothing here calls the host: the existence of a source element is asked through
// a callback, and what was refused goes to a log callback, so the fuzz target
// builds these readers alone.
#pragma once
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/GuidSet.hpp"
#include "SpXml/XMLItem.hpp"

// The tags of the blocks, their version (0 is the only one written or read) and
// the settings record's size.
constexpr char kElemSettingsTag[5] = "FRES";
constexpr char kElemSourcesTag[5] = "FRET";
constexpr char kElemXmlTag[5] = "FREU";
constexpr char kElemXmlPrefsTag[5] = "FESE";
constexpr Int32 kElemBlockVersion = 0;
constexpr std::size_t kElemSettingsSize = 832;
// Records written before the window oversizes and the UTF-8 marker existed.
constexpr std::size_t kElemSettingsOldSize = 800;

// A cut plane of the layer's projections: 16 bytes.
struct CFrameElemCutPlane {
  UInt8 use = 0;
  UInt8 forceHeight = 0;
  UInt8 stored = 0;  // set on every save; 0 in records written before it existed
  UInt8 zero = 0;
  Int32 levelRef = 0;
  double height = 0;  // model height: the entered value plus the reference's elevation
};
static_assert(sizeof(CFrameElemCutPlane) == 16, "stored byte for byte");

// An oversize group of the source wall's doors or windows: flag and three values.
struct SFrameElemOversize {
  UInt8 force = 0;
  double bottom = 0, top = 0, sides = 0;  // negative: left as it is
};

// The layer's settings record, 832 bytes little-endian, stored as it lies in
// memory. Texts are zero-terminated within their fields.
struct CFrameElemSettings {
  char typeId[32];       // 0: the layer's element type id (UTF-8)
  UInt8 bottomLevelSet;  // 32
  UInt8 topLevelSet;     // 33
  UInt8 zero34[6];
  double bottomLevel;      // 40: model height
  double topLevel;         // 48
  double sourceOffset;     // 56: the element anchor, added to the offset at 72
  Int32 sourceAnchorWall;  // 64: source plane kind when the source is a wall
  Int32 sourceAnchorRoof;  // 68: ... when it is a roof or a slab
  double sourceOffset2;    // 72: offset from the anchor along the normal
  UInt8 reserved80[33];    // copied with the record, not interpreted
  UInt8 useGrid;           // 113
  UInt8 zero114[6];
  double defaultAngle;      // 120: tilt, pi/2 in a cleared record
  Int32 levelRef;           // 128: reference of the bottom and top levels
  UInt8 manualPlankId;      // 132
  UInt8 continuous;         // 133
  UInt8 emptyIdOnly;        // 134: IDs only for pieces with an empty ID (renumbering option)
  UInt8 manualBoardId;      // 135: the boards are left out of board renumbering
  char objectLayer[128];    // 136: host layer of the layer objects
  double roofRaise;         // 264
  UInt8 forceDoorOversize;  // 272
  UInt8 elevationStory;     // 273: 0 the current story, 1 the story at 304
  UInt8 zero274[6];
  double doorBottom;          // 280
  double doorTop;             // 288
  double doorSides;           // 296
  Int32 elevationStoryIndex;  // 304
  UInt8 reserved308[4];
  char hostLayerName[128];         // 312: host layer of the planks, boards and projection items
  char compositeId[32];            // 440: the whole element's type when it has several layers
  char layerType[32];              // 472: the "type" of the layer definition matched
  CFrameElemCutPlane cutPlane2D;   // 504
  CFrameElemCutPlane cutPlaneTop;  // 520
  UInt8 reserved536[128];
  UInt8 weight[128];          // 664: the weight settings, kept as read
  UInt8 forceWindowOversize;  // 792
  UInt8 windowOversizeSet;    // 793
  UInt8 zero794[6];
  double windowBottom;  // 800
  double windowTop;     // 808
  double windowSides;   // 816
  UInt8 textsUtf8;      // 824
  UInt8 zero825[7];

  CFrameElemSettings() { Clear(); }
  // All zero but the default angle, pi/2.
  void Clear();
  const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(this); }
};
static_assert(sizeof(CFrameElemSettings) == kElemSettingsSize, "stored byte for byte");
static_assert(offsetof(CFrameElemSettings, sourceOffset) == 56 &&
                  offsetof(CFrameElemSettings, sourceAnchorWall) == 64 &&
                  offsetof(CFrameElemSettings, sourceOffset2) == 72 && offsetof(CFrameElemSettings, useGrid) == 113 &&
                  offsetof(CFrameElemSettings, defaultAngle) == 120 && offsetof(CFrameElemSettings, levelRef) == 128 &&
                  offsetof(CFrameElemSettings, objectLayer) == 136 && offsetof(CFrameElemSettings, roofRaise) == 264 &&
                  offsetof(CFrameElemSettings, doorBottom) == 280 &&
                  offsetof(CFrameElemSettings, elevationStoryIndex) == 304 &&
                  offsetof(CFrameElemSettings, hostLayerName) == 312 &&
                  offsetof(CFrameElemSettings, compositeId) == 440 && offsetof(CFrameElemSettings, layerType) == 472 &&
                  offsetof(CFrameElemSettings, cutPlane2D) == 504 && offsetof(CFrameElemSettings, cutPlaneTop) == 520 &&
                  offsetof(CFrameElemSettings, weight) == 664 &&
                  offsetof(CFrameElemSettings, forceWindowOversize) == 792 &&
                  offsetof(CFrameElemSettings, windowBottom) == 800 && offsetof(CFrameElemSettings, textsUtf8) == 824,
              "the stored layout");

// Where a block reader reports what it refused or changed (a line of text).
using ElemBlockLog = std::function<void(const std::string&)>;
// Whether a source element still exists.
using ElemExists = std::function<bool(const API_Guid&)>;

// Model coordinates, levels and offsets of a layer stay within this many metres of
// the origin: farther is no building, and a sum of such values stays exact enough.
constexpr double kElemMaxCoord = 1e5;
// Angles of a layer (its tilt) stay within one turn either way.
constexpr double kElemMaxAngle = 2 * 3.14159265358979323846;

// What a check found wrong with a stored block: its tag and the fault, in words.
struct SFrameElemRefusal {
  std::string block;
  std::string reason;
};

// Checks a stored "FRES" record before it is trusted: the version (a newer one is
// not read as today's), the size (832 bytes, or 800 for an older record), every text
// ending within its field and every number finite and in its range. Empty when the
// record is sound; else the first fault.
std::string CheckElemSettings(const void* data, UInt64 length, UInt32 version);
// Sets every number of the record that is not finite to 0 (a refused record is still
// shown; nothing downstream may meet a NaN). The number of values changed.
int ClearNonFiniteSettings(CFrameElemSettings& settings);

// Loads a stored record: cleared, then min(length, 832) bytes copied over it (data
// null: nothing), every text terminated within its field, then the upgrades of
// older records: the door oversizes copied to the window oversizes once, and the
// two type ids converted from the 8-bit code to UTF-8 once; a converted id longer
// than its field is cut on a character boundary and logged.
void LoadElemSettings(CFrameElemSettings& settings, const void* data, UInt32 length, const ElemBlockLog& log = {});

class CMemReader;

// The stored definition of one free projection of a layer: a block of 160 bytes
// (its size field and 156 bytes of values, kept byte for byte) and the id of its
// preset (UTF-8). The values, by their offset in the block:
//   4 projection id, 16 the element view it was drawn on (1-based), 24 and 32 its
//   x and y offset from that view, 72 the section marker's GUID, 88 the section
//   position, 112 the view direction and 136 the view's x axis (3 doubles each, in
//   the master layer's coordinates). The rest is reserved and kept.
//
// Stored form: the block's size S, its bytes 4 .. min(S, 160) - 1 (a shorter block
// leaves the rest 0, a longer one has its extra bytes skipped), the id's length
// (0..1023) and its bytes. The id is written in UTF-8; an id of 8-bit text (as older
// writers stored it) is converted when read.
class CFrameFreeProjHandlerSettings {
 public:
  static constexpr UInt32 kValueSize = 156;
  static constexpr UInt32 kRecordSize = 160;  // the size written: its size field and values
  static constexpr UInt32 kMaxIdLength = 1023;

  // Reads one record. Throws std::runtime_error "CMemReader eof" when the bytes end
  // inside it, "projection item of size below 4" for a block size below 4 and
  // "CFrameFreeProjHandlerSettings, bad settings" for an id longer than 1023 bytes.
  void Read(CMemReader& reader);
  // Appends the record: the size 160, the values and the id; an id longer than 1023
  // bytes is cut on a character boundary, a shorter one is written as it is (an id
  // read from an older block may hold stray 8-bit bytes, and trimming those would
  // change the id at every save).
  void Write(std::vector<unsigned char>& out) const;
  // Whether every position, direction and offset is a finite number.
  bool IsFinite() const;

  Int32 ProjectionId() const { return Get<Int32>(4); }
  void SetProjectionId(Int32 id) { Set(4, id); }
  Int32 ViewNumber() const { return Get<Int32>(16); }
  void SetViewNumber(Int32 view) { Set(16, view); }
  double OffsetX() const { return Get<double>(24); }
  double OffsetY() const { return Get<double>(32); }
  void SetOffset(double x, double y) {
    Set(24, x);
    Set(32, y);
  }
  API_Guid Marker() const { return Get<API_Guid>(72); }
  void SetMarker(const API_Guid& guid) { Set(72, guid); }
  // The three doubles at offset 88 (position), 112 (direction) or 136 (x axis).
  static constexpr UInt32 kPosition = 88, kDirection = 112, kXAxis = 136;
  void GetVector(UInt32 offset, double v[3]) const {
    for (int i = 0; i < 3; ++i) v[i] = Get<double>(offset + 8 * UInt32(i));
  }
  void SetVector(UInt32 offset, const double v[3]) {
    for (int i = 0; i < 3; ++i) Set(offset + 8 * UInt32(i), v[i]);
  }

  std::array<unsigned char, kValueSize> values{};
  std::string id;

 private:
  template <class T>
  T Get(UInt32 offset) const {
    T v{};
    std::memcpy(&v, values.data() + offset - 4, sizeof v);
    return v;
  }
  template <class T>
  void Set(UInt32 offset, const T& v) {
    std::memcpy(values.data() + offset - 4, &v, sizeof v);
  }
};
using FreeProjList = std::vector<std::shared_ptr<CFrameFreeProjHandlerSettings>>;

// The "FRET" header: source count, projection count, 8 zero bytes.
struct SFrameElemSourceHeader {
  UInt32 sources = 0;
  UInt32 projections = 0;
  UInt8 zero[8] = {};
};
static_assert(sizeof(SFrameElemSourceHeader) == 16, "stored byte for byte");

// Reads a "FRET" block. The sources whose element exists enter `sources`; the free
// projections are appended to `projections`. False when the block does not read
// (too short, a count beyond the bytes, an item of a size below 4, an id above 1023
// bytes): then the header is zeroed and `sources` emptied, the items read so far
// stay, and the fault is logged. A projection whose offsets, position or vectors
// are not finite numbers is skipped and logged; the rest read on.
bool ReadElemSources(const void* data, UInt32 length, const ElemExists& exists, SFrameElemSourceHeader& header,
                     kl::GuidSet& sources, FreeProjList& projections, const ElemBlockLog& log = {});
// The block of these sources (in set order) and projections.
std::vector<unsigned char> WriteElemSources(const kl::GuidSet& sources, const FreeProjList& projections);

// The option and corner XML of a layer ("FREU") or of the preferences ("FESE").
// Each text is written back as it was stored while its node reads as it did (also
// after edits made in place on the node): a text that did not parse, or that the
// XML writer would put otherwise, keeps its bytes until the node is replaced.
class CFrameElemOptionXml {
 public:
  // Both empty: no options, no corners, nothing kept.
  void Clear();
  const XMLItem& Options() const { return options_.node; }
  const XMLItem& Corners() const { return corners_.node; }
  // Replaces the node; the stored text goes with it.
  void SetOptions(const XMLItem& node) {
    options_.Set(node);
    keptList_.clear();
  }
  void SetCorners(const XMLItem& node) {
    corners_.Set(node);
    keptList_.clear();
  }
  // The stored text of the options or corners when it did not parse; else empty.
  const std::string& KeptOptions() const { return options_.Kept(); }
  const std::string& KeptCorners() const { return corners_.Kept(); }
  // Whether the block read was no list of texts: it is written back as it was
  // stored until the options or the corners are replaced.
  bool KeepsList() const { return !keptList_.empty(); }

  // Reads a block (data null: absent, both empty). A list that is malformed gives
  // both empty, is logged and kept whole for the save; a text that does not parse is
  // logged, read as the empty node and kept for the save. False when the block is
  // absent.
  bool Read(const void* data, UInt32 length, const ElemBlockLog& log = {});
  // The block: the options' text and the corners' text (an empty node without a
  // kept text gives an empty text).
  std::vector<unsigned char> Write() const;

 private:
  struct Part {
    XMLItem node;
    std::string stored;  // the text as read
    std::string asRead;  // the node's text as the writer put it when read
    bool parsed = false;
    void Set(const XMLItem& n);
    void Read(const std::string& text, const char* what, const ElemBlockLog& log);
    std::string Text() const;
    const std::string& Kept() const;
  };
  Part options_, corners_;
  std::vector<unsigned char> keptList_;  // a block that is no list of texts, as stored
};

// What the host answers of an element a layer names as its source.
enum class ElemSourceKind {
  Source,   // a wall, slab, roof or column
  Missing,  // no element (deleted, or a GUID that names nothing)
  Other,    // an element of another kind
};
using ElemSourceCheck = std::function<ElemSourceKind(const API_Guid&)>;

// The stored element data of a layer: its settings, its sources and free
// projections, its option and corner XML.
struct CFrameElemData {
  CFrameElemSettings settings;
  SFrameElemSourceHeader sourceHeader;
  kl::GuidSet sources;
  // Sources stored that name no element now (a deleted wall, or a damaged GUID):
  // not used, but written back behind the others so that no reference is lost.
  std::vector<API_Guid> missingSources;
  CFrameElemOptionXml xml;
  FreeProjList projections;
  // The blocks refused by their checks, in the order read: each stays in the store as
  // it was stored, and every save writes it back unchanged.
  std::vector<SFrameElemRefusal> refused;

  // The record cleared, the header zeroed, the sources, projections and XML emptied,
  // nothing refused.
  void Clear();
  // Loads the three blocks of the store (a missing block leaves its part cleared),
  // each checked first; a refused block is logged once and listed in `refused`. A
  // source of another kind than a wall, slab, roof or column refuses "FRET".
  void Load(const kl::CAcadChunkStore& store, const ElemSourceCheck& source, const ElemBlockLog& log = {});
  // The refusal of the block, or null when it was read as sound.
  const SFrameElemRefusal* Refusal(const char* tag) const;
  // Writes the three blocks into the store: the cut planes' and the texts' stored
  // bytes set first. A refused block is left in the store as it was stored.
  void Save(kl::CAcadChunkStore& store);
};

// Copies text into a fixed field, cut on a character boundary so that it ends
// within the field; true when all of it fitted.
bool CopyToField(char* field, std::size_t size, const char* text);
