// Roofs as flat planes with classified outline edges, the ground fascias are laid on.
//
// CFramePolyRoofConverter turns every roof of the floor plan into planes: a
// multi-plane roof through the host's decomposer (one plane per part, each kept
// under the GUID of the roof it belongs to, not the part's own), a single-plane roof
// as it is. Every straight outline edge of a plane is lifted onto the plane's bottom
// surface and classified:
//   1 level edge shared with another plane rising away from it (a ridge),
//   2 edge shared with a plane that falls away below it (a valley),
//   3 sloped edge of one plane (a gable or verge),
//   4 sloped edge shared with a plane rising away from it (a hip),
//   5 lower level edge of one plane (the eaves),
//   6 upper level edge of one plane.
// Planes of all roofs take part, so an edge shared with a neighbouring roof counts
// as shared. Where another plane's edge covers only part of an edge, the edge is
// split at the overlap and its pieces numbered from 1.
//
// Guarantees:
//   - an edge's key is the same for that edge on every run, also after the roof was
//     moved or its overhang changed: 1 + the edge's index counted from the plane's
//     pivot edge, and its piece number;
//   - edges are matched through an index of their plan lines, not pair by pair.
#pragma once
#include <cstddef>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

// A point or direction in model coordinates.
struct SFasciaPoint {
  double x = 0, y = 0, z = 0;
};

// The key of an edge: 1 + its index from the plane's pivot edge, and its piece number.
struct SEdgeKey {
  UInt64 tag = 0;
  UInt64 piece = 1;
};

// One edge reference, also the record of a fascia beam's "BEDR" block (48 bytes):
// the roof's GUID, the part identifier's second, first and third word, 4 zero bytes,
// the edge key.
struct SEdgeRef {
  API_Guid roof{};
  UInt32 partWords[3] = {0, 0, 0};  // second, first, third word of the part identifier
  SEdgeKey key;

  // Two records match on the roof, the part words and the key (a copied roof's beams
  // are given the copy's GUID, so they never match the source's edges).
  bool Matches(const SEdgeRef& other) const;
  void ToBytes(unsigned char out[48]) const;
  static SEdgeRef FromBytes(const unsigned char in[48]);
};
constexpr std::size_t kEdgeRefSize = 48;

enum EFasciaEdgeType : Int32 {
  kEdgeUnclassified = 0,
  kEdgeRidge = 1,
  kEdgeValley = 2,
  kEdgeGable = 3,
  kEdgeHip = 4,
  kEdgeEaves = 5,
  kEdgeUpper = 6
};

struct SRoofEdge {
  SFasciaPoint beg, end;
  SEdgeKey key;
  Int32 type = kEdgeUnclassified;
  std::vector<SEdgeRef> refs;

  double Length() const;
};

// One flat roof plane.
struct SRoofPart {
  HostElementRecord element{};  // a roof record; its GUID is that of the roof it belongs to
  API_ElemPartId partId{};      // all zero for a roof that was not decomposed
  std::size_t edgeCount = 0;
  // The plane: origin at the pivot line's start at the roof's level, x along the
  // pivot line, y up the slope, normal out of the top surface (all unit vectors).
  SFasciaPoint origin, xAxis, yAxis, normal;
  double slope = 0;             // slope angle, radians
  double vertThickness = 0;     // thickness / cos(slope)
  SFasciaPoint normalThickness;  // normal * thickness: bottom to top surface
  std::vector<SRoofEdge> edges;

  // The height of the plane's bottom surface above plan point (x, y).
  double HeightAt(double x, double y) const;
  // The part identifier as the edge reference's words.
  void PartWords(UInt32 out[3]) const;
};

class CFramePolyRoofConverter : public API_ElementDecomposerInterface {
 public:
  CFramePolyRoofConverter() = default;
  CFramePolyRoofConverter(const CFramePolyRoofConverter&) = delete;
  CFramePolyRoofConverter& operator=(const CFramePolyRoofConverter&) = delete;
  virtual ~CFramePolyRoofConverter() = default;

  // Adds the planes of every roof of the floor plan and classifies their edges
  // (once per converter); false when no plane resulted. Host errors throw.
  bool Collect();
  // Adds one plane of the roof (its part record and memo); the host's error code.
  GSErrCode AddPart(const API_Guid& roof, const API_ElemPartId& partId, const HostElementRecord& part,
                    const HostElementMemo& memo);
  // The host's callback: the part kept under the roof being decomposed.
  GSErrCode GeneratePartElement(const API_Guid& guid, const API_ElemPartId& partId, const HostElementRecord& partElem,
                                const HostElementMemo& partMemo) override;
  // Classifies the edges of the planes added so far (Collect does it).
  void Classify();

  bool Classified() const { return classified_; }
  std::vector<SRoofPart>& Parts() { return parts_; }
  const std::vector<SRoofPart>& Parts() const { return parts_; }

 private:
  std::vector<SRoofPart> parts_;
  API_Guid decomposing_{};
  bool classified_ = false;
};

// The initial type of an edge of a part (3, 5 or 6).
Int32 InitialEdgeType(const SRoofPart& part, const SRoofEdge& edge);
