// CFramePlacementLine: the placement line object, a flat quadrilateral that marks
// where a row of trusses stands and carries the row's shape record and element lists
// as element data:
//   "FTPL"  496 bytes, one CFrameTrussShape;
//   "FTR1"  16 bytes, four uint32 counts: the sizes of lists 0 to 3;
//   "FTR2"  16 bytes per GUID: list 0 (the trusses made on the line), list 1 (the
//           elements picked for the shape), list 2 (those to avoid), list 3 (the
//           supporting ones); a new line stores 4 zero bytes.
// All three are written with chunk version 1. Its parameters: points 1 to 4 ("x1" ...
// "z4"; point 1 the left end of the first truss, point 2 the far end of the
// placement edge, point 3 the right end of the first truss, point 4 = 3 + (2 - 1)),
// the span's direction points ("dirx0", "diry0", "dirx1", "diry1"), "spacingMode",
// "spacingValue" and "trussType".
//
// Guarantees:
//   - the counts of "FTR1" are not trusted: lists are read only when "FTR2" holds
//     16 bytes for every GUID they announce (summed without overflow), else nothing
//     of the lists changes and "CMemReader eof" is thrown;
//   - a shape record is read only from a chunk that holds all 496 bytes.
#pragma once
#include <array>
#include <vector>

#include "HostAPI/Records.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Trusses/TrussShape.hpp"

// The placement line library part's main GUID.
constexpr const char* kPlacementLinePartGuid = "{09A820E1-05BE-4048-9A79-9FA8AD4B67CE}";

// Element data of a placement line.
constexpr char kTrussShapeTag[4] = {'F', 'T', 'P', 'L'};
constexpr char kTrussCountsTag[4] = {'F', 'T', 'R', '1'};
constexpr char kTrussGuidsTag[4] = {'F', 'T', 'R', '2'};
constexpr Int32 kTrussDataVersion = 1;

// Spacing modes of "spacingMode".
constexpr Int32 kSpacingSpread = 1;
constexpr Int32 kSpacingSpreadNoLast = 2;
constexpr Int32 kSpacingCentres = 3;

// The four element lists of a line.
enum TrussList : int { kListTrusses = 0, kListShape = 1, kListAvoid = 2, kListSupport = 3 };
using CFrameTrussLists = std::array<std::vector<API_Guid>, 4>;

// The lists of "FTR1" and "FTR2" (ftr2 null when the line has none: the lists stay).
// Throws std::runtime_error "CMemReader eof" when "FTR2" is shorter than its counts
// ask, and kl::CAcadException APIERR_GENERAL "Failed to load element data header"
// for an "FTR1" shorter than its four counts.
void ParseTrussLists(const void* ftr1, UInt32 ftr1Length, const void* ftr2, UInt32 ftr2Length,
                     CFrameTrussLists& lists);
// The chunks' data of the lists: "FTR1" (16 bytes) and "FTR2".
void SerializeTrussLists(const CFrameTrussLists& lists, std::vector<unsigned char>& ftr1,
                         std::vector<unsigned char>& ftr2);

// A placement line's world frame: the origin (the left end of the first truss), the
// unit direction A along the placement edge, the unit direction B across it towards
// the trusses' right ends, and the lengths along A and across B.
struct CFramePlacementLineFrame {
  API_Coord3D origin{};
  API_Coord3D along{1, 0, 0};
  API_Coord3D across{0, 1, 0};
  double lengthAlong = 0;
  double lengthAcross = 0;
  // The span's direction points run against point 1 -> point 3: the frame starts at
  // point 3 and B points back towards point 1.
  bool reversed = false;
};

// The line's parameters that the frame is computed from.
struct SPlacementLinePoints {
  double x[4] = {}, y[4] = {}, z[4] = {};
  double dirx0 = 0, diry0 = 0, dirx1 = 0, diry1 = 0;
};
// The frame from the points, the object's position, rotation and mirror flag and
// the level of its base (its story's level plus its elevation). Throws
// std::runtime_error "Zero length placement line" for an edge or a span shorter than
// 0.00001.
CFramePlacementLineFrame ComputePlacementLineFrame(const SPlacementLinePoints& points, API_Coord position, double angle,
                                                   bool mirrored, double baseLevel);

class CFramePlacementLine {
 public:
  CFramePlacementLine() = default;
  CFramePlacementLine(const CFramePlacementLine&) = delete;
  CFramePlacementLine& operator=(const CFramePlacementLine&) = delete;

  // Whether the element is an object of the placement line part.
  static bool IsPlacementLine(const HostElementRecord& element);
  // Reads the line and opens its parameters for editing; neither the lists nor the
  // shape are read. Throws the host's error with the GUID, APIERR_GENERAL
  // "CFramePlacementLine::Open, bad object type" for another element.
  void Open(const API_Guid& guid);
  // Reads "FTR1" and "FTR2" into the lists (see the guarantees). Throws APIERR_GENERAL
  // "Failed to load element data header" when the data cannot be read or has no "FTR1".
  void LoadLists();
  // Writes the four lists as "FTR1" and "FTR2" (the element re-saved, so that the
  // host records the change), then keeps copies of them.
  void SaveLists(const CFrameTrussLists& lists);
  // "trussType", truncated towards zero, cached and returned.
  Int32 ReadTrussType();
  // The line's parameters of the frame.
  SPlacementLinePoints Points();

  HostElementRecord& Elem() { return elem_; }
  const HostElementRecord& Elem() const { return elem_; }
  kl::CParamHandler& Params() { return params_; }
  const API_Guid& Guid() const { return elem_.header.guid; }

  Int32 spacingMode = kSpacingCentres;
  double spacingValue = 0.9;
  Int32 trussType = 0;
  CFrameTrussLists lists;

 private:
  HostElementRecord elem_{};
  kl::CParamHandler params_;
};

// Opens the first selected, editable placement line. Throws "No placement lines
// selected" when there is none, the host's error when the selection cannot be read.
void OpenSelectedPlacementLine(CFramePlacementLine& line);

// The element's "FTPL" into shape: 0 when it holds at least 496 bytes (the first 496
// are taken), -1 when the data cannot be read or the chunk is absent or shorter
// (shape untouched).
int ReadTrussShape(CFrameTrussShape& shape, const HostElementRecord& element);
// Replaces the element's "FTPL": 0, or -1 when the data cannot be read or written.
int WriteTrussShape(const CFrameTrussShape& shape, const HostElementRecord& element);
// The same for a command that must not take a host failure for an absent record:
// false when the element has no whole "FTPL" (shape untouched); an element whose
// data cannot be read throws kl::CAcadException with the host's error and the GUID.
bool ReadTrussShapeX(CFrameTrussShape& shape, const HostElementRecord& element);
// Replaces the element's "FTPL"; a host failure throws as ReadTrussShapeX does.
void WriteTrussShapeX(const CFrameTrussShape& shape, const HostElementRecord& element);

// The element data of a new line: a zero shape record, four zero counts and the four
// zero bytes of an empty "FTR2"; the host's error.
GSErrCode WriteNewLineData(const HostElementRecord& line);

// The plan distance of points 1 and 3.
double GetPlacementLineSpan(CFramePlacementLine& line);
// The line's world frame (see ComputePlacementLineFrame). Throws like Open when the
// parameters cannot be read.
CFramePlacementLineFrame GetPlacementLineFrame(const HostElementRecord& line);
