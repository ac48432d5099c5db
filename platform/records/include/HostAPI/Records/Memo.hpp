// Element memos (variable-size element data) and library-part parameter records.
// Part of HostAPI/Records.hpp; include that header.
#pragma once
#include <cstddef>
#include <cstring>
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records/Attribute.hpp"
#include "HostAPI/Records/Basics.hpp"

// ---------------------------------------------------------------------------
// Memo: the element's variable-size data, in host memory handles.

// One arc edge of a memo polygon: the edge begIndex -> endIndex has the signed sweep arcAngle.
struct HostPolyArc {
  Int32 begIndex;
  Int32 endIndex;
  double arcAngle;
};
static_assert(sizeof(HostPolyArc) == 16, "arc record is 16 bytes");

// A column or beam segment (the memo holds an array of nSegments of them).
// Every segment is an element of its own (type 73 for column segments, 72 for
// beam segments) known by `guid`; the host gives it when the column or beam is
// created.
union HostSegmentRecord {
  struct {
    API_Guid guid;           // 0: the segment element's identity
    UInt8 r0[112];
    Int32 structureKind;     // 128: 0 basic, 2 profiled (the model element structure)
    Int32 buildingMaterial;  // 132: core attribute
    UInt8 circleBased;       // 136: non-zero: circular section
    UInt8 r1[3];
    Int32 profileAttr;       // 140: profile attribute (type 11) index
    Int16 sectionKind;       // 144: 1 profiled
    UInt8 r2[6];
    double width;            // 152
    double height;           // 160: depth of a column's section
    UInt8 r3[40];
    Int32 sideMat[10];       // 208: beam side overrides: index at 208 + 8k, flag byte at 212 + 8k (k = 0..4)
    UInt8 r4[8];
    // Columns only: veneer.
  } seg;
  struct {
    UInt8 r0[228];
    Int32 veneerBuildingMaterial;  // 228
    UInt8 r1[8];
    double veneerThick;            // 240
  } veneer;
  UInt8 bytes[256];
};
static_assert(sizeof(HostSegmentRecord) == 256, "segment record is 256 bytes");
static_assert(offsetof(HostSegmentRecord, seg.guid) == 0, "segment GUID at 0");
static_assert(offsetof(HostSegmentRecord, seg.buildingMaterial) == 132, "segment attribute at 132");
static_assert(offsetof(HostSegmentRecord, seg.circleBased) == 136, "segment shape flag at 136");
static_assert(offsetof(HostSegmentRecord, seg.profileAttr) == 140, "segment profile at 140");
static_assert(offsetof(HostSegmentRecord, seg.sectionKind) == 144, "segment section kind at 144");
static_assert(offsetof(HostSegmentRecord, seg.width) == 152, "segment width at 152");
static_assert(offsetof(HostSegmentRecord, seg.height) == 160, "segment height at 160");
static_assert(offsetof(HostSegmentRecord, seg.sideMat) == 208, "beam side overrides at 208");
static_assert(offsetof(HostSegmentRecord, veneer.veneerBuildingMaterial) == 228, "veneer attribute at 228");
static_assert(offsetof(HostSegmentRecord, veneer.veneerThick) == 240, "veneer thickness at 240");

struct HostElementMemo {
  GSHandle coords;          // 0: API_Coord, 1-based (entry 0 unused), each contour closed by a repeat
  GSHandle pends;           // 8: Int32, entry 0 = 0, entry c = index of contour c's closing repeat
  GSHandle parcs;           // 16: HostPolyArc
  GSHandle vertexIDs;       // 24: UInt32, entry 0 = highest id used
  GSHandle edgeIDs;         // 32
  UInt8 r0[8];              // 40
  GSHandle params;          // 48: HostAddParType records, 1600 bytes each
  HostSegmentRecord* beamSegments;    // 56: nSegments records; null without segments
  HostSegmentRecord* columnSegments;  // 64
  GSHandle drawingData;     // 72: drawing elements: the captured drawing
  GSHandle textContent;     // 80: texts and labels: UTF-8, zero-terminated
  GSHandle sectionDepth;    // 88: section elements: depth line coordinates (API_Coord)
  GSHandle sectionLine;     // 96: section elements: main line coordinates (API_Coord)
  // 104: a column's or beam's segment, read by its GUID: the image of its profile
  // attribute when the segment is profiled (section kind 1); null handles otherwise.
  HostProfileImage customProfile;
  GSHandle dimPoints;       // 120: linear dimensions: HostDimPoint, one per point
  GSHandle textParagraphs;  // 128: texts: HostTextParagraph, one per line (HostMemoMask::TextParagraphs)
  GSHandle textTabs;        // 136: texts: HostTextTab, the paragraphs' tab stops
  GSHandle textRuns;        // 144: texts: HostTextRun, the paragraphs' runs
  UInt8 r1[1184 - 152];
  GS::UniString* elemInfoString;  // 1184: the element's ID text; null for none
  UInt8 r2[1232 - 1192];
};
static_assert(sizeof(HostElementMemo) == 1232, "memo is 1232 bytes");
static_assert(offsetof(HostElementMemo, params) == 48, "parameter list at 48");
static_assert(offsetof(HostElementMemo, customProfile) == 104, "custom profile at 104");
static_assert(offsetof(HostElementMemo, dimPoints) == 120, "dimension points at 120");
static_assert(offsetof(HostElementMemo, textParagraphs) == 128, "text paragraphs at 128");
static_assert(offsetof(HostElementMemo, elemInfoString) == 1184, "ID text at 1184");

// One point of a linear dimension (HostElementMemo::dimPoints). An attached point
// (free 0) names a hotspot of the element it measures and follows that hotspot when
// the element changes; when the element goes it becomes free where it stands.
struct HostDimPoint {
  API_Coord loc;          // 0: where the point is
  Int32 elemType;         // 16: the attached element's type
  UInt8 free;             // 20: 1 attached to no element
  UInt8 specialHotspot;   // 21: 1 the hotspot is of kind 2 or 4 (a drawn outline's corner, an axis end)
  UInt8 customText;       // 22: 1 the value text is `text` instead of the measured length
  UInt8 fixedPos;         // 23: 1 the value text stands at textPos, turned by textAngle
  API_Guid elemGuid;      // 24: the attached element
  Int32 hotspotIndex;     // 40: the attached hotspot (from 1, as its neighbour names it)
  Int32 witnessKind;      // 44: as HostDimensionPart::witnessKind
  double witnessGap;      // 48: as HostDimensionPart::witnessGap
  double textAngle;       // 56: radians
  API_Coord textPos;      // 64
  char text[64];          // 80: UTF-8, at most 63 bytes, terminated in the field
};
static_assert(sizeof(HostDimPoint) == 144, "dimension point is 144 bytes");
static_assert(offsetof(HostDimPoint, elemGuid) == 24, "attached element at 24");
static_assert(offsetof(HostDimPoint, textPos) == 64, "text position at 64");
static_assert(offsetof(HostDimPoint, text) == 80, "custom text at 80");

// The styles of a multi-style text (HostTextPart::multiStyle): one paragraph per
// line of its content, each naming its stretch of the content's bytes (without the
// line feed), its tab stops and its runs in the memo's tab and run lists. Runs lie
// inside their paragraph, in order. Lengths (indents, tab stops, spacing) are mm on
// paper, or model mm for a fixed-size text; run sizes are as the text's size.
struct HostTextParagraph {
  Int32 from;          // 0: first byte in the content
  Int32 range;         // 4: bytes
  Int32 just;          // 8: 0 left, 1 centre, 2 right, 3 full
  Int32 firstTab;      // 12: index of its first tab stop in the tab list
  Int32 tabCount;      // 16
  Int32 firstRun;      // 20: index of its first run in the run list
  Int32 runCount;      // 24
  Int32 r0;            // 28
  double firstIndent;  // 32: of the first line, from the box's left
  double indent;       // 40: of the lines after the first
  double rightIndent;  // 48
  double spacing;      // 56: below 0: that many single lines (-1 single); else mm
};
static_assert(sizeof(HostTextParagraph) == 64, "text paragraph is 64 bytes");
static_assert(offsetof(HostTextParagraph, firstIndent) == 32, "indents at 32");

// A tab stop: text after a tab starts (kind 0), is centred (1) or ends (2) at pos
// from the paragraph's left.
struct HostTextTab {
  double pos;   // 0
  Int32 kind;   // 8
  Int32 r0;     // 12
};
static_assert(sizeof(HostTextTab) == 16, "tab stop is 16 bytes");

// A run of one style within its paragraph.
struct HostTextRun {
  Int32 from;        // 0: first byte in the content
  Int32 range;       // 4: bytes
  Int16 pen;         // 8
  Int16 faceBits;    // 10: 1 bold, 2 italic, 4 underline
  Int16 font;        // 12: font attribute index
  Int16 effectBits;  // 14: kept as given
  double size;       // 16: letter height, as the text's size
  UInt8 r0[8];       // 24
};
static_assert(sizeof(HostTextRun) == 32, "text run is 32 bytes");
static_assert(offsetof(HostTextRun, size) == 16, "run size at 16");

// Memo parts: bits of the part mask of HostElementGetMemo / HostElementChange.
namespace HostMemoMask {
constexpr UInt64 Polygon = 0x1;            // coords, pends, parcs, vertexIDs, edgeIDs
constexpr UInt64 AddPars = 0x2;            // params
constexpr UInt64 ElemInfoString = 0x4;
constexpr UInt64 TextContent = 0x8;
constexpr UInt64 DrawingData = 0x10;
constexpr UInt64 SectionDepth = 0x8000;
constexpr UInt64 SectionLine = 0x10000;
constexpr UInt64 SectionMarker = 0x20000;
constexpr UInt64 DimensionPoints = 0x40000;   // dimPoints
constexpr UInt64 TextParagraphs = 0x80000;    // textParagraphs, textTabs, textRuns
constexpr UInt64 BeamSegments = 0x200000000000000ULL;
constexpr UInt64 ColumnSegments = 0x400000000000000ULL;
constexpr UInt64 All = 0x3fffffffbfffffffULL;
// Not part of All: asked for by name only (a segment's profile image, customProfile).
constexpr UInt64 CustomProfile = 0x4000000000000000ULL;
}  // namespace HostMemoMask

// Polygon sizes (HostElementGetMemo does not need it; outline writers fill it).
struct HostPolygonSize {
  Int32 nCoords;
  Int32 nSubPolys;
  Int32 nArcs;
  UInt8 reserved[20];
};
static_assert(sizeof(HostPolygonSize) == 32, "polygon size record is 32 bytes");

// ---------------------------------------------------------------------------
// Library-part parameters: one 1600-byte record per parameter, consecutive in a handle.
namespace HostParType {
constexpr Int32 Integer = 1, Length = 2, Angle = 3, RealNum = 4, LightSw = 5, ColRGB = 6, Intens = 7,
                LineTyp = 8, Material = 9, FillPat = 10, PenCol = 11, CString = 12, Boolean = 13,
                Separator = 14, Title = 15, BuildingMaterial = 16, Profile = 17, Dictionary = 18;
constexpr Int16 ArrayKind = 2;  // typeMod of an array parameter
}  // namespace HostParType

struct HostAddParType {
  Int32 typeID;                 // 0: HostParType: 12 text; 14 and 15 carry no value
  Int16 index;                  // 4: the record's own position
  Int16 typeMod;                // 6: 2 = array
  char name[32];                // 8: 8-bit, zero-terminated
  char description[1024];       // 40: 8-bit
  Int32 dim1;                   // 1064: rows of an array
  Int32 dim2;                   // 1068: columns of an array (0 = one column)
  UInt32 flags;                 // 1072
  UInt8 r0[4];
  GSHandle auxHandle;           // 1080: never shared; every copy nulls it
  union {
    double real;                // numbers
    char16_t uStr[256];         // texts, zero-terminated UTF-16
    GSHandle array;             // arrays: f64 row by row, or zero-terminated UTF-16 texts in order
    UInt8 bytes[512];
  } value;                      // 1088
};
static_assert(sizeof(HostAddParType) == 1600, "parameter record is 1600 bytes");
static_assert(offsetof(HostAddParType, index) == 4, "index at 4");
static_assert(offsetof(HostAddParType, typeMod) == 6, "kind at 6");
static_assert(offsetof(HostAddParType, name) == 8, "name at 8");
static_assert(offsetof(HostAddParType, dim1) == 1064, "first dimension at 1064");
static_assert(offsetof(HostAddParType, dim2) == 1068, "second dimension at 1068");
static_assert(offsetof(HostAddParType, auxHandle) == 1080, "auxiliary handle at 1080");
static_assert(offsetof(HostAddParType, value) == 1088, "value at 1088");

// A read-only look at an element's parameter list in the host's own storage
// (HostElementLeaseParams), given back by HostParamLeaseRelease. The records stay
// valid and unchanged until then, whatever happens to the element meanwhile (its
// next write gets storage of its own). An array parameter's record carries its data
// in a handle the lease owns; every other handle is null. Nothing may be written.
struct HostParamLease {
  const HostAddParType* const* records;  // `count` records in the list's order
  Int32 count;
  UInt8 r0[4];
  UInt64 stamp;  // the list's stamp, as HostElementGetParamsStamp answers it
  void* token;   // the host's
};
static_assert(sizeof(HostParamLease) == 32, "lease is 32 bytes");
