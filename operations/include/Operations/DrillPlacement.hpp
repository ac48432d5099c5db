// Where the drill tool puts its drillings (machining code 302: par1 x and par2 y on
// the side, par3 diameter, par4 depth with 0 through, par5 the side 1..6): at a
// clicked point, where picked parts pass through a side of a plank, or through two
// crossing planks where their middle planes meet.
//
// Guarantees:
//   - nothing here asks the host for input or switches windows: the caller hands
//     the view the click was made in;
//   - a plank gets a drilling only when the placement accepts it; the counts say
//     how many drillings were added;
//   - the settings record read from the configuration file is used as far as it
//     goes and checked: a mode or side outside its popup reads as the default,
//     a number that is not finite as 0.
#pragma once
#include <array>
#include <cstddef>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ViewPlane.hpp"
#include "KlgeoSpace/Space3D.hpp"

class CFrameMcBase;
class CFramePlankBody;
class CFramePlankList;
class IFramePlankHandler;

// The drill tool's settings: the block "FODR" (40 bytes, little-endian).
//   0 int32 mode: 0 click position, 1 intersection of two planks' middle lines,
//     2 drill selection with picked parts
//   4 int32 side index 0..5 (Top, Front, Bottom, Back, Begin, End)
//   8 double X on the side (0: from the click), 16 double Y (0: from the click),
//   24 double depth (0: through), 32 double diameter (with picked parts, <= 0 is
//   the part's size minus this value)
struct CFrameDrillSettings {
  static constexpr std::size_t kSize = 40;
  enum Mode : Int32 { kClick = 0, kMiddleLines = 1, kPickedParts = 2 };

  Int32 mode = kClick;
  Int32 side = 0;
  double x = 0, y = 0, depth = 0, diameter = 0;

  std::array<unsigned char, kSize> ToBytes() const;
  // Defaults, then at most kSize bytes of `data` over them; a mode outside 0..2
  // reads as 0 and a number that is not finite as 0. The side is kept as stored
  // (the page shows one outside 0..5 as Top; placement refuses it).
  void FromBytes(const void* data, std::size_t size);
};

// The window a click was made in.
struct CFrameDrillView {
  enum Kind { kFloorPlan, kSection, kOther };
  Kind kind = kFloorPlan;
  // For a section or elevation: its plane (2D coordinates of the click).
  kl::CAcadViewPlane section;
};

// The placement of one drilling on one plank.
struct CFrameDrillPlace {
  double x = 0, y = 0;       // on the side, in the face's plane coordinates
  Sector3D axis{};           // start on the side, end at the depth (through: across the plank)
  bool inSection = false;    // the axis is in the section's 2D coordinates (z 0)
};

// The drilling for a click at `point` on the body's side of the settings; false
// when the plank is refused (side outside 0..5, or the click misses the side by more
// than half the diameter along an axis not forced by X or Y). `drill` is cleared and
// filled (code 302) when accepted.
bool PlaceDrillFromPoint(const Vec3D& point, const CFramePlankBody& body, const CFrameDrillSettings& settings,
                         const CFrameDrillView& view, CFrameMcBase& drill, CFrameDrillPlace* place = nullptr);

// One drilling on every plank of the list that the click maps onto (machining
// state new); the number added.
int DrillAtPoint(CFramePlankList& planks, const CFrameDrillSettings& settings, const Vec3D& point,
                 const CFrameDrillView& view);

// The preview of DrillAtPoint: for every accepted plank the axis, then a square of
// side = diameter centred on the axis start, along the face's (or the section's)
// axes: five segments per plank.
std::vector<Sector3D> DrillPreviewLines(CFramePlankList& planks, const CFrameDrillSettings& settings,
                                        const Vec3D& point, const CFrameDrillView& view);

// Through-drillings of two planks where their middle planes cross: A's plane at half
// its height (entered through its front) or at half its width (entered through its
// top), tried against B's in the same order; the first pair whose crossing line runs
// square to both entry faces within 1 degree and meets both inside gets one drilling
// each. 2 when drilled, 0 when no pair fits.
int DrillIntersectionOfMiddleLines(IFramePlankHandler& a, IFramePlankHandler& b, const CFrameDrillSettings& settings);

// For every plank and every part: the part's bodies cut by the plank's side of the
// settings, and one drilling at the middle of each cut piece that overlaps the side
// (diameter <= 0: the piece's smaller size minus the diameter). `parts` are the
// elements that stand for the picked parts. The number added.
int DrillWithPickedParts(CFramePlankList& planks, const std::vector<HostElementRecord>& parts,
                         const CFrameDrillSettings& settings);
