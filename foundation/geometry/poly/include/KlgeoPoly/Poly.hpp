// CklgeoPoly: the planar outline of the whole system, one outer contour and any
// number of holes made of straight edges and circular arcs, and its lists.
//
// Invariants:
// - vertices hold the contours one after another; a vertex is the edge that starts
//   at its point and ends at the next vertex of its contour (the 0x08 vertex closes
//   back to the contour's first vertex); holes start at a 0x04 vertex; a finished
//   polygon ends in exactly one sentinel vertex (0x10).
// - desc.owner always points at the record that holds desc (copies redirect it).
// - err is sticky: once non-zero, Finish and every operation refuse the polygon
//   until Clear (or an operation that starts with Clear).
// The host's geometry library (Geometry/PolyExt.hpp) reads and writes polygons
// only through desc and the static Host* callbacks below.
#pragma once
#include <string>
#include <vector>

#include "Geometry/PolyExt.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Seg2D.hpp"

class CklgeoPoly;
class CklgeoPolyResultList;
class XMLItem;

using CklgeoVertex = PGEDGEEXT;

// The library-wide tolerance eps, 1e-5 at start. A caller that raises it for a
// computation restores it afterwards.
extern double gKlgeoTolerance;

// Error codes of the library (16-bit).
constexpr Int16 KLGEO_ERR_NOVERTICES = Int16(0xBA90);  // Finish or copy of an empty polygon
constexpr Int16 KLGEO_ERR_SPLIT = Int16(0xBA92);       // regularised into pieces, no list given
constexpr Int16 KLGEO_ERR_EDGEINDEX = Int16(0xBA93);   // the host asked for an edge outside
constexpr Int16 KLGEO_ERR_NOTFINISHED = Int16(0xBA94); // boolean operand not finished
constexpr Int16 KLGEO_ERR_NOTHINGLEFT = Int16(0xBA95); // difference leaves nothing
constexpr Int16 KLGEO_ERR_BADSTEP = Int16(0xBA96);     // a caller's step angle or count is unusable

// Host 2D element types handed to edge callbacks.
constexpr Int32 KLGEO_ELEM_LINE = 19;
constexpr Int32 KLGEO_ELEM_ARC = 21;
struct KlgeoEdgeCallbackRec {
  void* context;
  Int32 edgeIndex;  // from 0 over all contours
  const CklgeoVertex* source;
  HostElementRecord elem;  // a line (begC, endC) or an arc (begC centre, r, ratio 1, angles ccw)
  Int32 contour;           // 0 outer, then one per hole
};
using KlgeoEdgeCallback = int (*)(KlgeoEdgeCallbackRec* rec);

// Counts of a polygon written into a memo.
struct KlgeoPolySize {
  Int32 nCoords = 0, nSubPolys = 0, nArcs = 0;
};

// Crossing walk callback: context {data, edge or null}, event point, inside after
// it, kind (0 start, 1 crossing, 2 end); non-zero stops the walk.
struct KlgeoWalkContext {
  void* data;
  const CLine2D* edge;
};
using KlgeoWalkCallback = int (*)(KlgeoWalkContext* ctx, double x, double y, bool inside, int kind);
using KlgeoCrossingFn = int (*)(void* data, double x, double y, bool inside, int kind);

// Host boolean operation as BoolOp calls it.
using KlgeoHostBoolFn = Int16 (*)(const PGPOLYEXT* a, const PGPOLYEXT* b, PGRESPOLYEXT* result,
                                  Int32* relation);

class CklgeoPoly {
 public:
  Int16 err = 0;
  Int32 hostErr = 0;
  std::vector<CklgeoVertex> vertices;
  Int32 contourMark = 0;
  PGPOLYEXT desc;

  // Boolean entry points share this shape: (a, b, result list, error out,
  // containment or relation out or null, clear-list flag).
  using BoolEntry = bool (*)(const CklgeoPoly& a, const CklgeoPoly& b, CklgeoPolyResultList& list,
                             Int16& error, Int32* containment, bool clear);

  CklgeoPoly();
  CklgeoPoly(const CklgeoPoly& other);
  CklgeoPoly(CklgeoPoly&& other) noexcept;
  CklgeoPoly& operator=(const CklgeoPoly& other);
  CklgeoPoly& operator=(CklgeoPoly&& other) noexcept;
  ~CklgeoPoly() = default;

  // Building.
  void Clear();
  void AddPoint(double x, double y);
  void AddArcVertex(double x, double y, double cx, double cy, double r, double fi1, double fi2, bool cw);
  void AddArc(double x, double y, double cx, double cy, double r, double fi1, double fi2, bool cw);
  void CloseContour();
  bool Finish(CklgeoPolyResultList* list = nullptr);
  bool SetRect(double x1, double y1, double x2, double y2);
  bool SetLineStrip(const CLine2D& line, double width);
  bool Assign(const CklgeoPoly& other);
  bool CopyOuterContour(CklgeoPoly& target) const;
  bool IsFinished() const { return desc.nEdges > 0; }

  // XML form.
  bool ReadXml(const XMLItem& node);
  // Appends the XML form to any text buffer with Append(bytes, count), such as
  // kl::CTextBuf; a growth failure is the buffer's own to record.
  template <typename TextBuf>
  void WriteXml(TextBuf& buf, const char* elementName) const {
    std::string text;
    WriteXmlText(text, elementName);
    buf.Append(text.c_str(), long(text.size()));
  }
  void WriteXmlText(std::string& out, const char* elementName) const;

  // Host contract.
  void UpdateDescriptor(bool withVertices = true);
  bool MakeRegular(CklgeoPolyResultList* list, bool clearList);
  static double ArcSweep(double fi1, double fi2, bool cw);
  static Int32 HostGetEdge(const PGPOLYEXT* d, PGEDGEEXT* edge, Int32 index);
  static void HostAddEdge(PGPOLYEXT* d, const PGEDGEEXT* edge);
  static bool IsStraightContinuation(const CklgeoVertex& a, const CklgeoVertex& b, const CklgeoVertex& c);

  // Boolean operations.
  static bool BoolOp(KlgeoHostBoolFn op, bool preTest, const CklgeoPoly& a, const CklgeoPoly& b,
                     CklgeoPolyResultList& list, Int16& error, Int32* containment, int kind, bool clear);
  static bool Union(const CklgeoPoly& a, const CklgeoPoly& b, CklgeoPolyResultList& list, Int16& error,
                    Int32* containment, bool clear);
  static bool Intersection(const CklgeoPoly& a, const CklgeoPoly& b, CklgeoPolyResultList& list,
                           Int16& error, Int32* containment, bool clear);
  static bool Difference(const CklgeoPoly& a, const CklgeoPoly& b, CklgeoPolyResultList& list,
                         Int16& error, Int32* containment, bool clear);
  bool ApplyOp(const CklgeoPoly& other, BoolEntry entry);
  static bool Overlaps(const CklgeoPoly& a, const CklgeoPoly& b);
  static bool IsSameArea(const CklgeoPoly& a, const CklgeoPoly& b);

  // Point and containment tests.
  bool IsPointInside(double x, double y, bool boundaryCounts, bool hostFlag = false) const;
  bool IsPointInHole(double x, double y, bool boundaryCounts) const;
  bool Contains(const CklgeoPoly& other) const;
  bool IntersectsRect(double x1, double y1, double x2, double y2) const;
  double DistToPoint(double x, double y, bool boundaryOnly, CLine2D* nearestEdge = nullptr) const;
  bool GetLineSpan(const CLine2D& line, CLine2D* span) const;

  // Measures.
  bool GetArea(double& area, double* second = nullptr) const;
  void GetVertexBounds(KlgeoBox& box) const;
  bool GetCentroid(double& x, double& y) const;
  int GetEdgeSegments(std::vector<Seg2D>& segs, bool allContours, bool clear, std::vector<int>* contours,
                      std::vector<const CklgeoVertex*>* sources, bool skipArcs) const;

  // Host element memos and edges.
  // The polygon part of a memo (coords, pends, parcs, vertexIDs); false when the
  // memo holds no usable polygon (hostErr APIERR_BADPOLY when its arrays disagree).
  bool FromMemoPolygon(const HostElementMemo& memo, bool normaliseHoles);
  // Writes the polygon handles; false with hostErr APIERR_MEMFULL, and no handle
  // left allocated, when host memory runs out.
  bool ToElemMemo(HostElementMemo& memo, bool fresh, KlgeoPolySize* size);
  // The outline of a column (type 2) or beam (type 3) from its record and the first
  // segment in its memo; false, polygon unchanged, for other types.
  bool FromElemShape(const HostElementRecord& elem, const HostElementMemo& memo);
  int ForEachEdgeElem(void* context, KlgeoEdgeCallback callback, bool forceLines) const;
  bool ArcsToLines(CklgeoPoly& target, double maxStep, double maxDeviation) const;

  // Segment crossings.
  int WalkSegmentCrossings(double ax, double ay, double bx, double by, void* data, KlgeoWalkCallback cb,
                           bool includeBoundary) const;
  int ClipLine(double x1, double y1, double x2, double y2, std::vector<Seg2D>& out, bool trim,
               bool includeBoundary, bool clear, double minLength) const;
  int ForEachSegmentCrossing(double ax, double ay, double bx, double by, void* data, KlgeoCrossingFn fn,
                             bool includeBoundary) const;
  bool SegmentHit(double extension, double px, double py, double qx, double qy, bool includeBoundary,
                  bool* hit, double* length) const;

 private:
  void AppendVertex(UInt8 status, double x, double y, double cx, double cy, double r, double fi1, double fi2);
};

// Result polygons owned by the list, in order; clearing or destroying deletes them.
class CklgeoPolyResultList {
 public:
  CklgeoPolyResultList() = default;
  CklgeoPolyResultList(const CklgeoPolyResultList&) = delete;
  CklgeoPolyResultList& operator=(const CklgeoPolyResultList&) = delete;
  ~CklgeoPolyResultList() { Clear(); }

  void Clear();
  size_t size() const { return polys_.size(); }
  bool empty() const { return polys_.empty(); }
  CklgeoPoly& operator[](size_t i) { return *polys_[i]; }
  const CklgeoPoly& operator[](size_t i) const { return *polys_[i]; }
  // Takes ownership.
  void Append(CklgeoPoly* poly) { polys_.push_back(poly); }
  // Appends a copy; false when memory runs out.
  bool AppendCopy(const CklgeoPoly& poly);
  // Hands polygon i to the caller and removes it from the list.
  CklgeoPoly* Release(size_t i);
  void Replace(size_t i, CklgeoPoly* poly);

  bool FinishAll(Int16& error);
  // The host's new-polygon callback.
  static Int32 HostNewPoly(PGRESPOLYEXT* res, PGPOLYEXT** desc);
  PGRESPOLYEXT ResultRecord();

 private:
  std::vector<CklgeoPoly*> polys_;
};

// Polygons by value: working sets.
class CklgeoPolyList : public std::vector<CklgeoPoly> {
 public:
  bool ApplyOp(const CklgeoPoly& other, bool keep, CklgeoPoly::BoolEntry entry);
  void SubtractList(const CklgeoPolyList& other);
  void AppendCopies(const CklgeoPolyResultList& list);
  bool IsPointInside(double x, double y, bool boundaryCounts) const;
  bool GetArea(double& area, double& second) const;
  KlgeoBox GetBounds(KlgeoBox& box) const;
  CklgeoPoly* FindOverlapping(const CklgeoPolyList& other, Int16& error);
  CklgeoPoly* FindOverlappingPoly(const CklgeoPoly& x, Int16& error);
  Int16 IntersectList(const CklgeoPolyList& other);
  int AddMerged(const CklgeoPoly& poly);
  int AddMergedList(const CklgeoPolyList& other);
};

// Pointers to polygons owned elsewhere: measuring and sorting.
class CklgeoPolyPtrList : public std::vector<CklgeoPoly*> {
 public:
  bool GetArea(double& area, double& second) const;
};

// The host difference with no abort interface, shaped like union and intersection.
Int16 PGPolyDifferenceNoAbort(const PGPOLYEXT* a, const PGPOLYEXT* b, PGRESPOLYEXT* result, Int32* relation);
