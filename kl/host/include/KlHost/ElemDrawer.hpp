// CAcadElemDrawer: collects the flat 2D look of host elements as 2D element records
// (lines, arcs, texts, polylines, hatches) and turns them into elements again, either
// as plain elements or as the content of one Drawing element.
//
// Plain 2D elements (hatches, polylines, arcs, circles, splines) are copied as they
// are; every other element is taken apart through the host's shape primitives. An
// optional clip box drops or shortens what lies outside it.
//
// Invariants:
// - every item owns its memo: the memo is disposed exactly once, when the item goes
//   (Reset, FreeItemMemos, destruction); items move, they are never copied;
// - bounds hold the extent of what was collected, empty (xMin > xMax) otherwise, and
//   every point that extends them extends the attached rotated box too;
// - the current-drawer pointer that the host's primitive callback reaches is set only
//   while DrawElem draws, and the previous value is back when DrawElem returns.
// Host user-interface thread only.
#pragma once
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"

class CAcadElemDrawer {
 public:
  // Bits of options.
  static constexpr Int32 kOptNoTexts = 0x1;        // text primitives are not collected
  static constexpr Int32 kOptExplode = 0x10000;    // everything through primitives, outlines as their edges
  static constexpr Int32 kStateIdle = 0;
  static constexpr Int32 kStateCollecting = 2;
  // Boxes closer than this still overlap; points this far outside a box count as inside.
  static constexpr double kBoxTolerance = 1e-5;
  // The empty extent and the "no clip" box.
  static constexpr double kFar = 1e100;

  // One collected element with its memo.
  struct Item {
    Item() = default;
    ~Item();
    Item(Item&& other) noexcept;
    Item& operator=(Item&& other) noexcept;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    API_Guid source{};          // the element that was being drawn
    HostElementRecord record{};  // the 2D element to create
    HostElementMemo memo{};      // its coordinates, contour ends, arcs or text
  };

  // A box in a rotated plan frame: u and v are the positions along the two axes
  // measured from the origin.
  struct RotBox {
    double uMin = kFar, vMin = kFar, uMax = -kFar, vMax = -kFar;
    API_Coord origin{0.0, 0.0};
    API_Coord axisU{1.0, 0.0};
    API_Coord axisV{0.0, 1.0};

    bool IsEmpty() const { return uMin > uMax; }
    void Extend(double x, double y);
  };

  // The world frame of a row of members set along an edge: origin, unit direction A
  // along the edge, unit direction B across it, and the lengths along A and across B.
  struct RowFrame {
    API_Coord3D origin{0.0, 0.0, 0.0};
    API_Coord3D axisA{1.0, 0.0, 0.0};
    API_Coord3D axisB{0.0, 1.0, 0.0};
    double along = 0.0;
    double across = 0.0;
  };
  // Spacing modes of CalcRotBoundBox.
  static constexpr Int32 kSpacingNoLast = 2;  // no member at the far end
  static constexpr Int32 kSpacingFixed = 3;   // the spacing is the step; otherwise the edge is divided evenly

  CAcadElemDrawer();
  ~CAcadElemDrawer();
  CAcadElemDrawer(const CAcadElemDrawer&) = delete;
  CAcadElemDrawer& operator=(const CAcadElemDrawer&) = delete;

  // Idle, no content, no items, no drawing record; clip box when given (else none);
  // then reads the host's drawing scale and returns that request's answer.
  GSErrCode Reset(const API_Box* clip = nullptr);
  // Reset, then collecting. Returns Reset's answer: 0 unless the drawing scale could
  // not be read (the drawer collects in either case, with the scale it had).
  GSErrCode BeginCollect(const API_Box* clip = nullptr);
  // Collects the element's 2D look; APIERR_GENERAL while idle.
  GSErrCode DrawElem(const HostElementRecord& element);
  // Creates the items into the host's drawing capture and prepares drawingRecord and
  // drawingMemo for the caller, who creates the Drawing element. Lines are clipped
  // to clip and arcs outside its box dropped (when given); outBounds receives the
  // extent of the kept lines and arcs. APIERR_CANCEL when no item was kept.
  GSErrCode CreateExlodedElems(Int16 toStory, Int32 layer, double margin, const CklgeoPoly* clip,
                               API_Box* outBounds);
  // Creates the items as plain elements on toStory (and layer when not 0), moved by
  // (dx, dy) (which leaves out every item but texts, lines and arcs), texts scaled by
  // *textFactor, grouped when asked. Goes on after a failure and returns the last one.
  GSErrCode CreateCollected(double dx, double dy, Int16 toStory, Int32 layer, const double* textFactor, bool group);
  // Extends box by the element's drawing in box's frame, or by the corners of its
  // host box when nothing is drawn; false when neither gives a point.
  static bool AddElemRotBoundBox(const HostElementRecord& element, RotBox& box);
  // Disposes every item's memo and empties the list.
  void FreeItemMemos();

  // The centres of members of thickness t set along the frame's edge at spacing c,
  // stepping over the elements to avoid (their boxes in the frame), in world
  // coordinates at level zb (plus the origin's). An element to avoid that is gone
  // (APIERR_BADID, APIERR_DELETED) is passed over; one the host fails to read throws
  // kl::CAcadException with the host's error and its GUID, and one read but not
  // measured APIERR_GENERAL.
  static void CalcRotBoundBox(std::vector<API_Coord3D>& positions, Int32 mode, const std::vector<API_Guid>& avoid,
                              const RowFrame& frame, double zb, double c, double t);

  // Shortens the segment a-b to the piece from the first point at which it is inside
  // poly (boundary included) to the next crossing or its end; false when there is no
  // such piece.
  static bool ClipSegment(const CklgeoPoly& poly, API_Coord& a, API_Coord& b);
  // The extent of an arc or circle record (circular or elliptic, whole or a part).
  static API_Box ArcBox(const HostArcPart& arc);
  // The boxes overlap or lie closer than kBoxTolerance.
  static bool BoxesOverlap(const API_Box& a, const API_Box& b);

  // The host's primitive callback: converts one primitive for the drawer that is
  // drawing. Always answers 0; its own failure goes to primError.
  static GSErrCode OnPrimitive(const HostPrimElement* prim, const void* par1, const void* par2, const void* par3);

  std::vector<Item> items;
  HostElementRecord drawingRecord{};
  HostElementMemo drawingMemo{};
  bool hasContent = false;
  double drawingScale = 1.0;
  API_Box bounds{kFar, kFar, -kFar, -kFar};
  API_Box clipBox{-kFar, -kFar, kFar, kFar};
  CklgeoPoly clipPoly;
  bool clipping = false;
  Int32 state = kStateIdle;
  Int32 options = 0;
  GSErrCode primError = NoError;
  Int16 story = 0;
  bool primsDrawn = false;
  bool pictureSeen = false;
  API_Guid currentSource{};
  RotBox* rotBox = nullptr;

  // The fill announced by a hatch-begin primitive, in force until its end.
  struct HatchFill {
    bool active = false;
    Int32 fillInd = 0;
    Int16 fillPen = 0;
    Int16 bkgPen = 0;
  } hatchFill;

 private:
  // Disposes the memo's data through the host (no call for an empty memo); zero afterwards.
  static void DisposeMemo(HostElementMemo& memo);
  GSErrCode DrawPrimitives(const HostElementRecord& element, bool boxRead, const API_Box3D& box);
  void AddPoint(double x, double y);
  void AddBox(double xMin, double yMin, double xMax, double yMax);
  void DisposeDrawingMemo();
  // Primitive conversion, one function per kind (ElemDrawerDraw.cpp).
  void OnLine(const HostPrimElement& prim);
  void OnArc(const HostPrimElement& prim);
  void OnText(const HostPrimElement& prim, const void* par1, const void* par2);
  void OnPolyLine(const HostPrimElement& prim, const void* par1);
  void OnPolygon(const HostPrimElement& prim, const void* par1, const void* par2, const void* par3);
  bool Keep(const HostPrimHeader& head, HostElementRecord& record, HostElementMemo& memo);
  bool InClip(const API_Coord& p) const;
  void Explode(const HostPrimHeader& head, const HostElementRecord& record, const HostElementMemo& memo);
  void ExplodeOpen(const HostPrimHeader& head, const HostElementMemo& memo);
  void Fail(GSErrCode err);
};
