// Element records: the header, per-type views, the record and its change mask.
// Part of HostAPI/Records.hpp; include that header.
#pragma once
#include <cstddef>
#include <cstring>
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records/Basics.hpp"

#ifndef SP_REC_AT
#define SP_REC_AT(view, field, at) \
  static_assert(offsetof(view, field) == (at), #view "::" #field " at " #at)
#endif

// ---------------------------------------------------------------------------
// Element types (the numbers of the header's typeID).
namespace HostElemType {
constexpr Int32 Zombie = 0, Wall = 1, Column = 2, Beam = 3, Window = 4, Door = 5, Object = 6, Lamp = 7,
                Slab = 8, Roof = 9, Mesh = 10, Dimension = 11, RadialDimension = 12, LevelDimension = 13,
                AngleDimension = 14, Text = 15, Label = 16, Zone = 17, Hatch = 18, Line = 19, PolyLine = 20,
                Arc = 21, Circle = 22, Spline = 23, Hotspot = 24, CutPlane = 25, Camera = 26, CamSet = 27,
                Group = 28, SectElem = 29, Drawing = 30, Picture = 31, Detail = 32, Elevation = 33,
                InteriorElevation = 34, Worksheet = 35, Hotlink = 36, CurtainWall = 37, Shell = 43,
                Skylight = 44, Morph = 45;
// Types past the named ones exist (child elements such as 74); the host accepts up to Last.
constexpr Int32 Last = 80;
}  // namespace HostElemType

// ---------------------------------------------------------------------------
// HostElementHeader: the first 112 bytes of every element record.
struct HostElementHeader {
  Int32 typeID;          // 0: element type (HostElemType)
  UInt32 variationID;    // 4: four-character variation code, e.g. 'WAEN'
  UInt8 reserved0[8];    // 8
  API_Guid guid;         // 16: the element's identity
  UInt64 modiStamp;      // 32: grows with every change of the element
  API_Guid groupGuid;    // 40: the group the element belongs to; null for none
  API_Guid hotlinkGuid;  // 56: the hotlink instance the element came from; null for own elements
  Int16 floorInd;        // 72: story index
  Int16 reserved1;       // 74
  Int32 layer;           // 76: layer attribute index
  UInt8 hasMemo;         // 80: the element carries memo data
  UInt8 markFlags;       // 81: the host's per-element mark byte; a change mask covering it rewrites the element
  UInt8 reserved2[14];   // 82
  API_Guid linkGuid;     // 96: a further identity the host keeps with some elements
};
static_assert(sizeof(HostElementHeader) == 112, "element header is 112 bytes");
static_assert(offsetof(HostElementHeader, variationID) == 4, "variation at 4");
static_assert(offsetof(HostElementHeader, guid) == 16, "guid at 16");
static_assert(offsetof(HostElementHeader, modiStamp) == 32, "modification stamp at 32");
static_assert(offsetof(HostElementHeader, groupGuid) == 40, "group guid at 40");
static_assert(offsetof(HostElementHeader, hotlinkGuid) == 56, "hotlink guid at 56");
static_assert(offsetof(HostElementHeader, floorInd) == 72, "story at 72");
static_assert(offsetof(HostElementHeader, layer) == 76, "layer at 76");
static_assert(offsetof(HostElementHeader, hasMemo) == 80, "has-memo at 80");
static_assert(offsetof(HostElementHeader, markFlags) == 81, "mark byte at 81");
static_assert(offsetof(HostElementHeader, linkGuid) == 96, "link guid at 96");

constexpr int kElementRecordSize = 4856;

// --- per-type views of HostElementRecord (offsets are record offsets) -------
//
// Each view is declared by its field list alone: one line per named field with its
// type, name, record offset and how a change mask treats it. The list generates the
// view (every field at its offset, the header at 0, the bytes between left unnamed),
// an assert that each field really sits at its offset, and the view's field table
// (HostRecordFields<View>) that change masks and field look-ups read. Adding a
// field is one line in its view's list.
//
// Mask use: Whole - a change mask that marks the field's first byte takes the whole
// field; Bytes - a change mask takes the field byte by byte, as it takes unnamed bytes
// (polygon sizes that mirror the memo, flag words, fields masks never named).

namespace HostFieldMask {
constexpr UInt8 Bytes = 0, Whole = 1;
}  // namespace HostFieldMask

// One named field of a view.
struct HostRecordField {
  const char* name;
  UInt16 offset;
  UInt16 size;
  UInt8 mask;   // HostFieldMask
  UInt8 reals;  // the doubles the field is made of (a coordinate 2, a box 4); 0 for other fields
};

// How many doubles a field's type is made of; 0 for every type that is not numbers
// of that kind alone.
template <class T>
struct HostFieldReals {
  static constexpr UInt8 count = 0;
};
template <>
struct HostFieldReals<double> {
  static constexpr UInt8 count = 1;
};
template <size_t N>
struct HostFieldReals<double[N]> {
  static constexpr UInt8 count = UInt8(N);
};
template <>
struct HostFieldReals<API_Coord> {
  static constexpr UInt8 count = 2;
};
template <>
struct HostFieldReals<API_Coord3D> {
  static constexpr UInt8 count = 3;
};
template <>
struct HostFieldReals<API_Box> {
  static constexpr UInt8 count = 4;
};

// The field table of a view: HostRecordFields<View>::list, count entries.
template <class View>
struct HostRecordFields;

// True when the fields lie one after another past the header, none overlapping the
// next, all inside the record.
constexpr bool HostFieldsInOrder(const HostRecordField* f, int count) {
  int end = int(sizeof(HostElementHeader));
  for (int i = 0; i < count; ++i) {
    if (f[i].offset < end) return false;
    end = f[i].offset + f[i].size;
  }
  return end <= kElementRecordSize;
}

template <class T>
using SpFieldType = T;  // lets a list write array types (char[256]) in place

#define SP_FIELD_MEMBER(View, T, name, at, mask) \
  struct {                                       \
    UInt8 gap_##name[at];                        \
    SpFieldType<T> name;                         \
  };
#define SP_FIELD_ASSERT(View, T, name, at, mask) SP_REC_AT(View, name, at);
#define SP_FIELD_ENTRY(View, T, name, at, mask) \
  HostRecordField{#name, UInt16(at), UInt16(sizeof(SpFieldType<T>)), HostFieldMask::mask, \
                  HostFieldReals<SpFieldType<T>>::count},
#define SP_FIELD_COUNT(View, T, name, at, mask) +1

// Declares View from its field list LIST(F, View).
#define SP_HOST_VIEW(View, LIST)                                             \
  struct View {                                                              \
    union {                                                                  \
      HostElementHeader head;                                                \
      LIST(SP_FIELD_MEMBER, View)                                            \
    };                                                                       \
  };                                                                         \
  LIST(SP_FIELD_ASSERT, View)                                                \
  static_assert(sizeof(View) <= kElementRecordSize, #View " fits the record"); \
  template <>                                                                \
  struct HostRecordFields<View> {                                            \
    static constexpr int count = 0 LIST(SP_FIELD_COUNT, View);               \
    static constexpr HostRecordField list[count] = {LIST(SP_FIELD_ENTRY, View)}; \
  };                                                                         \
  static_assert(HostFieldsInOrder(HostRecordFields<View>::list, HostRecordFields<View>::count), \
                #View "'s fields follow each other without overlap")

// Walls (1).
#define SP_WALL_FIELDS(F, V)                                                                  \
  F(V, Int16, pen, 112, Whole)                                                                \
  F(V, Int32, ltypeInd, 116, Whole)                                                           \
  F(V, Int32, structureKind, 124, Whole)     /* 0 basic, 1 composite, 2 profiled */          \
  F(V, Int32, buildingMaterial, 128, Whole)  /* basic structure's building material */       \
  F(V, Int32, composite, 132, Whole)         /* composite structure's attribute */            \
  F(V, Int32, profile, 136, Whole)                                                            \
  F(V, Int32, profile2, 140, Whole)          /* the second profile reference of a profiled wall */ \
  F(V, Int32, refMat, 152, Whole)            /* reference-side surface override */            \
  F(V, UInt8, refMatOverridden, 156, Bytes)                                                   \
  F(V, Int32, oppMat, 160, Whole)            /* opposite-side surface override */             \
  F(V, UInt8, oppMatOverridden, 164, Bytes)                                                   \
  F(V, Int32, sideMat, 168, Whole)           /* edge surface override */                      \
  F(V, UInt8, sideMatOverridden, 172, Bytes)                                                  \
  F(V, UInt8, flipped, 184, Bytes)           /* mirrored on its reference line */             \
  F(V, double, height, 200, Whole)                                                            \
  F(V, double, bottomOffset, 208, Whole)     /* from the story level */                       \
  F(V, double, logHeight, 216, Whole)        /* height of one log course of a log wall; 0 for other walls */ \
  F(V, double, thickness, 224, Whole)                                                         \
  F(V, double, thickness1, 232, Whole)       /* at the end of a tapered wall; 0 or thickness otherwise */ \
  F(V, double, offset, 248, Whole)           /* reference line to the wall's base line */     \
  F(V, double, angle, 256, Whole)            /* arc angle of a curved wall; 0 straight */     \
  F(V, Int32, referenceLineLocation, 264, Whole)                                              \
  F(V, double, slantAngle, 272, Whole)       /* lean from the horizontal, radians; 0 reads as pi/2 (upright) */ \
  F(V, double, slantAngle2, 280, Whole)      /* the other face's lean; 0 reads as slantAngle */ \
  F(V, API_Coord, begC, 312, Whole)          /* reference line start */                       \
  F(V, API_Coord, endC, 328, Whole)          /* reference line end */
SP_HOST_VIEW(HostWallPart, SP_WALL_FIELDS);

// The wall's slant angle from the horizontal towards its left (the side its body
// lies on unless flipped): pi/2 stands upright, and so does 0, the value of a record
// made without the field.
inline double HostWallSlant(const HostWallPart& w) { return w.slantAngle == 0.0 ? 1.5707963267948966 : w.slantAngle; }
// The other face's slant: its own when set, else the first face's.
inline double HostWallSlant2(const HostWallPart& w) { return w.slantAngle2 == 0.0 ? HostWallSlant(w) : w.slantAngle2; }

// Columns (2).
#define SP_COLUMN_FIELDS(F, V)                                                    \
  F(V, Int16, pen, 112, Whole)                                                    \
  F(V, Int32, ltypeInd, 116, Whole)                                               \
  F(V, API_Coord, origoPos, 176, Whole)                                           \
  F(V, double, height, 192, Whole)                                                \
  F(V, double, bottomOffset, 200, Whole)                                          \
  F(V, double, coreWidth, 208, Whole)          /* informative; segments carry the section */ \
  F(V, double, coreDepth, 216, Whole)                                             \
  F(V, UInt8, isSlanted, 224, Whole)           /* slanted: its axis leans from the vertical */ \
  F(V, double, ownRotation, 232, Whole)        /* its own turn in plan, added to the axis rotation */ \
  F(V, double, axisRotationAngle, 240, Whole)  /* radians */                      \
  F(V, Int32, nSegments, 248, Whole)           /* segment records in the memo */
SP_HOST_VIEW(HostColumnPart, SP_COLUMN_FIELDS);

// Beams (3).
#define SP_BEAM_FIELDS(F, V)                                                             \
  F(V, Int16, pen, 112, Whole)                                                           \
  F(V, Int32, ltypeInd, 116, Whole)                                                      \
  F(V, Int16, refPen, 120, Whole)       /* reference line pen */                         \
  F(V, Int16, sectPen, 122, Whole)      /* section pen */                                \
  F(V, Int32, sectLtype, 124, Whole)    /* section line type */                          \
  /* cut fill: background pen, pen, their override flags (8 bytes in that order) */      \
  F(V, Int16, cutFillBgPen, 128, Whole)                                                  \
  F(V, Int16, cutFillPen, 130, Whole)                                                    \
  F(V, UInt8, overrideCutFillBgPen, 132, Bytes)                                          \
  F(V, UInt8, overrideCutFillPen, 133, Bytes)                                            \
  F(V, Int32, displayOption, 136, Whole)                                                 \
  F(V, Int32, viewDepthLimitation, 140, Whole)                                           \
  F(V, UInt8, isHoleContourOn, 144, Bytes)                                               \
  F(V, Int32, holeKind, 148, Whole)                                                      \
  F(V, double, holeHeight, 152, Whole)                                                   \
  F(V, double, holeLevel, 160, Whole)                                                    \
  F(V, double, holeWidth, 168, Whole)                                                    \
  F(V, API_Coord, begC, 176, Whole)                                                      \
  F(V, API_Coord, endC, 192, Whole)                                                      \
  F(V, double, level, 208, Whole)                                                        \
  F(V, double, offset, 216, Whole)                                                       \
  F(V, UInt8, isSlanted, 224, Whole)    /* its axis rises from begC by slantAngle */     \
  F(V, double, slantAngle, 232, Whole)  /* radians; counts only when slanted */          \
  F(V, double, profileAngle, 240, Whole) /* the section's turn about the axis, radians */ \
  F(V, Int32, nSegments, 248, Whole)                                                     \
  F(V, UInt8, isFlipped, 252, Bytes)                                                     \
  F(V, UInt8, isAutoOnStoryVisibility, 253, Bytes)                                       \
  /* story visibility: all stories above, all below, the home story; how many above */  \
  F(V, UInt8, showAllAbove, 254, Bytes)                                                  \
  F(V, UInt8, showAllBelow, 255, Bytes)                                                  \
  F(V, UInt8, showOnHome, 256, Bytes)                                                    \
  F(V, Int16, showRelAbove, 258, Whole)                                                  \
  F(V, Int16, showRelHome, 260, Whole)                                                   \
  F(V, Int16, homeStoryDifference, 262, Whole) /* home story offset */                   \
  F(V, Int32, newCreationMode, 264, Whole)
SP_HOST_VIEW(HostBeamPart, SP_BEAM_FIELDS);

// Windows, doors and skylights: placed library parts that live in an owner.
#define SP_OPENING_FIELDS(F, V)                                                           \
  F(V, Int32, ltypeInd, 116, Whole)                                                       \
  F(V, Int32, mat, 120, Whole)                                                            \
  F(V, UInt8, useOwnLtype, 153, Bytes)                                                    \
  F(V, Int32, libInd, 200, Whole)           /* library-part index */                      \
  F(V, UInt8, reflected, 212, Bytes)        /* mirrored */                                \
  F(V, UInt8, oside, 213, Bytes)            /* opening side */                            \
  F(V, UInt8, refSide, 214, Bytes)          /* reference side */                          \
  F(V, API_Guid, linkedGuid, 232, Whole)    /* another element tied to it; null for none */ \
  F(V, double, width, 248, Whole)                                                         \
  F(V, double, height, 256, Whole)                                                        \
  F(V, double, revealDepth, 264, Whole)                                                   \
  F(V, double, sill, 272, Whole)            /* the "wido_sill" value */                   \
  F(V, Int32, revealDepthLocation, 280, Whole) /* where revealDepth is measured from: 1 the far side */ \
  F(V, API_Guid, owner, 320, Whole)         /* the wall (or roof) it belongs to */        \
  F(V, double, objLoc, 336, Whole)          /* position along the owner's reference line */ \
  F(V, double, lower, 344, Whole)           /* sill level */
SP_HOST_VIEW(HostOpeningPart, SP_OPENING_FIELDS);

// Objects and lamps: free library-part instances. The attribute fields (pen, line
// type, material, section fill and its pens) count only where the matching use-own
// switch is set; otherwise the library part's own values draw the object.
#define SP_OBJECT_FIELDS(F, V)                                                            \
  F(V, Int16, pen, 112, Whole)                                                            \
  F(V, Int32, ltypeInd, 116, Whole)                                                       \
  F(V, Int32, mat, 120, Whole)                                                            \
  F(V, Int32, cutFill, 124, Bytes)          /* section (cut) fill attribute index */      \
  F(V, Int16, cutFillPen, 128, Bytes)       /* the section fill's three pens */           \
  F(V, Int16, cutFillBgPen, 130, Bytes)                                                   \
  F(V, Int16, cutLinePen, 132, Bytes)                                                     \
  F(V, UInt8, useOwnPen, 136, Bytes)        /* use-own switches: pens, line type, material */ \
  F(V, UInt8, useOwnLtype, 137, Bytes)                                                    \
  F(V, UInt8, useOwnMat, 138, Bytes)                                                      \
  F(V, UInt8, reflected, 139, Bytes)        /* mirror flag */                             \
  F(V, UInt8, fixedSize, 140, Bytes)        /* 1: A and B absolute, 0: ratios of the part's defaults; \
                                               the flag after the mirror flag, set before creation */ \
  F(V, double, angle, 144, Whole)           /* radians */                                 \
  F(V, double, level, 152, Whole)                                                         \
  F(V, double, xRatio, 160, Whole)          /* size A */                                  \
  F(V, double, yRatio, 168, Whole)          /* size B */                                  \
  F(V, UInt8, sizeFlag, 176, Bytes)         /* the first flag after the sizes; new planks set it */ \
  F(V, double, extra1, 208, Whole)          /* three further doubles the host keeps per object */ \
  F(V, double, extra2, 216, Whole)                                                        \
  F(V, double, extra3, 224, Whole)                                                        \
  /* show-on-floors range: floors above and below the home floor, each side with an     \
     "all floors" switch that makes it unlimited */                                       \
  F(V, Int16, showFloorsAbove, 232, Whole)                                                \
  F(V, Int16, showFloorsBelow, 234, Whole)                                                \
  F(V, UInt8, showAllAbove, 236, Bytes)                                                   \
  F(V, UInt8, showAllBelow, 237, Bytes)                                                   \
  F(V, UInt8, drwIndex, 238, Whole)         /* drawing order; 'OFR0' brings to the front (14) */ \
  F(V, Int32, libInd, 276, Whole)                                                         \
  F(V, API_Coord, pos, 288, Whole)
SP_HOST_VIEW(HostObjectPart, SP_OBJECT_FIELDS);

// Slabs (8): the outline is the memo polygon.
#define SP_SLAB_FIELDS(F, V)                                                           \
  F(V, Int16, pen, 112, Whole)                                                         \
  F(V, Int32, structureKind, 124, Whole)                                               \
  F(V, Int32, buildingMaterial, 128, Whole)                                            \
  F(V, Int32, composite, 132, Whole)                                                   \
  F(V, double, level, 176, Whole)          /* top of the slab relative to its story */ \
  F(V, double, thickness, 184, Whole)                                                  \
  F(V, double, offsetFromTop, 192, Whole)                                              \
  F(V, Int32, nContours, 200, Bytes)       /* polygon size as in the memo */           \
  F(V, Int32, nCoords, 204, Bytes)                                                     \
  F(V, Int32, nArcs, 208, Bytes)
SP_HOST_VIEW(HostSlabPart, SP_SLAB_FIELDS);

// Roofs (9): the outline is the memo polygon.
#define SP_ROOF_FIELDS(F, V)                                                                     \
  F(V, Int32, roofClass, 120, Whole)          /* 0 single-plane, 1 multi-plane */                \
  F(V, Int32, structureKind, 128, Whole)                                                         \
  F(V, Int32, buildingMaterial, 132, Whole)                                                      \
  F(V, Int32, composite, 136, Whole)                                                             \
  F(V, double, level, 144, Whole)             /* the value a roof lift changes */                \
  F(V, double, thickness, 152, Whole)                                                            \
  F(V, double, slopeAngle, 160, Whole)        /* single-plane data begins with the slope angle */ \
  F(V, API_Coord, baseLineBeg, 168, Whole)    /* single-plane pivot line */                      \
  F(V, API_Coord, baseLineEnd, 184, Whole)                                                       \
  F(V, double, eavesOverhang, 200, Whole)     /* multi-plane roofs */                            \
  F(V, Int32, levelCount, 208, Whole)         /* multi-plane: levels of the slope (0 none) */    \
  F(V, double, mainSlope, 216, Whole)         /* multi-plane: the first level's slope angle */   \
  /* multi-plane: the slope over pivot edge i of the first contour; 0 (and edges past the     \
     eighth) take the main slope */                                                              \
  F(V, double[8], edgeSlopes, 224, Whole)                                                        \
  F(V, Int32, overrideMat, 304, Whole)                                                           \
  F(V, UInt8, overrideMatOn, 308, Bytes)                                                         \
  /* single-plane: 0 the plate rises to the left of its pivot line (begin to end), 1 to its right */ \
  F(V, UInt8, risesRight, 312, Whole)
SP_HOST_VIEW(HostRoofPart, SP_ROOF_FIELDS);

// Zones (17): the outline is the memo polygon.
#define SP_ZONE_FIELDS(F, V)                                             \
  F(V, API_Coord, pos, 176, Whole)     /* reference point */             \
  F(V, char[256], roomName, 192, Whole) /* UTF-8 */                      \
  F(V, char[32], roomNo, 448, Whole)                                     \
  F(V, Int32, libInd, 812, Whole)      /* zone stamp library part */
SP_HOST_VIEW(HostZonePart, SP_ZONE_FIELDS);

// Hotspots (24): a point.
#define SP_HOTSPOT_FIELDS(F, V)      \
  F(V, Int16, pen, 112, Whole)       \
  F(V, API_Coord, pos, 176, Whole)   \
  F(V, double, height, 192, Whole)   /* above the story level */
SP_HOST_VIEW(HostHotspotPart, SP_HOTSPOT_FIELDS);

// Sections (25): the section line and its depth lines are the memo's sectionLine
// (begin, end) and sectionDepth (the depth lines' points; the first lies on the side
// the section looks at). The section's view database has the element's GUID.
#define SP_CUTPLANE_FIELDS(F, V)                                                          \
  F(V, Int16, pen, 112, Whole)            /* the marker line's pen */                     \
  F(V, Int32, ltypeInd, 116, Whole)                                                       \
  F(V, UInt8, vertLimited, 124, Whole)    /* 1: the cut holds only what lies within zMin..zMax */ \
  F(V, UInt8, showDepth, 125, Whole)      /* the depth lines are drawn in plan */          \
  F(V, double, zMin, 128, Whole)          /* vertical limits, absolute */                  \
  F(V, double, zMax, 136, Whole)                                                          \
  F(V, double, markerSize, 144, Whole)    /* the marker's arrow length in plan, m */       \
  F(V, char[32], cutId, 152, Bytes)       /* the marker's text, UTF-8 */
SP_HOST_VIEW(HostCutPlanePart, SP_CUTPLANE_FIELDS);

// Elements of section, elevation and detail views (29).
#define SP_SECTELEM_FIELDS(F, V)                                                        \
  F(V, API_Guid, parentGuid, 176, Bytes)  /* the section, elevation or detail element */ \
  F(V, Int32, parentType, 192, Bytes)
SP_HOST_VIEW(HostSectElemPart, SP_SECTELEM_FIELDS);

// Drawings (30). On a layout a drawing shows its content at `magnification` paper
// metres per unit of content: a captured point p at origin + p × magnification, a
// view's model point p at origin + p × magnification / the view's scale; its memo
// polygon (when it has one) clips it, in layout coordinates.
#define SP_DRAWING_FIELDS(F, V)                                                                       \
  /* where the captured content's origin lies: a captured point p shows at p + origin */              \
  F(V, API_Coord, origin, 176, Whole)                                                                 \
  F(V, Int32, nameType, 368, Whole)       /* 2: the name is `name`; 0: the source's own name */       \
  F(V, Int16, drawingFlags, 632, Bytes)                                                               \
  F(V, Int64, drawingSource, 640, Whole)                                                              \
  F(V, double, magnification, 648, Whole)                                                             \
  F(V, double, drawingScale, 664, Whole)                                                              \
  F(V, Int32, sourceKind, 688, Whole)                                                                 \
  F(V, Int32, drawingIndex, 692, Whole)                                                               \
  F(V, UInt8, isCut, 699, Bytes)                                                                      \
  F(V, API_Box, bounds, 776, Whole)                                                                   \
  F(V, char[128], name, 808, Bytes)       /* UTF-8, terminated */                                     \
  F(V, char[128], secondText, 936, Bytes) /* UTF-8, terminated */                                     \
  F(V, API_Guid, viewGuid, 1064, Whole)   /* the navigator view shown; zero: the captured content */
SP_HOST_VIEW(HostDrawingPart, SP_DRAWING_FIELDS);

// --- 2D elements: each type has its own layout --------------------------------

// Lines (19).
#define SP_LINE_FIELDS(F, V)                                 \
  F(V, Int16, pen, 112, Whole)                               \
  F(V, Int32, ltypeInd, 116, Whole)                          \
  F(V, double, lineWidth, 176, Whole)  /* 0: the pen's width */ \
  F(V, API_Coord, begC, 184, Whole)                          \
  F(V, API_Coord, endC, 200, Whole)                          \
  F(V, UInt8, drwIndex, 216, Whole)    /* drawing order */
SP_HOST_VIEW(HostLinePart, SP_LINE_FIELDS);

// Arcs (21) and circles (22): circular when ratio is 1, else elliptic.
#define SP_ARC_FIELDS(F, V)                                                         \
  F(V, Int16, pen, 112, Whole)                                                      \
  F(V, Int32, ltypeInd, 116, Whole)                                                 \
  F(V, double, lineWidth, 176, Whole)                                               \
  F(V, UInt8, drwIndex, 184, Whole)                                                 \
  F(V, UInt8, whole, 185, Whole)        /* a full circle or ellipse (circles always) */ \
  F(V, UInt8, reflected, 186, Whole)    /* an elliptic arc mirrored on its main axis */ \
  F(V, API_Coord, origC, 200, Whole)    /* centre */                                \
  F(V, double, r, 216, Whole)           /* radius (of the main axis for ellipses) */ \
  F(V, double, mainAxisDir, 224, Whole) /* radians */                               \
  F(V, double, ratio, 232, Whole)       /* other axis / main axis */                \
  F(V, double, begAng, 240, Whole)      /* radians, counter-clockwise from the main axis */ \
  F(V, double, endAng, 248, Whole)
SP_HOST_VIEW(HostArcPart, SP_ARC_FIELDS);

// Texts (15). A text with a box (boxWidth and boxHeight above 0) stands in it: the
// anchor code c (0..8) ties point (c mod 3, c div 3) of the box (columns left to
// right, rows bottom to top, each half the box apart) to loc, and its lines fill
// the box from the top. A text without a box is as large as its lines; one of
// anchor 0 without paragraphs has its first line's base line through loc. Box sizes,
// indents and tab stops are mm on paper, or mm in the model when fixedSize is set.
// With multiStyle set the memo's paragraphs (HostMemoMask::TextParagraphs) style
// its lines, lineCount of them.
#define SP_TEXT_FIELDS(F, V)                                                          \
  F(V, Int16, pen, 112, Whole)                                                        \
  F(V, Int16, faceBits, 114, Whole)      /* 1 bold, 2 italic, 4 underline */          \
  F(V, Int16, font, 116, Whole)          /* font attribute index */                   \
  F(V, Int32, anchor, 120, Whole)        /* 0..8; other codes tie the box's point 0 */ \
  F(V, Int32, just, 124, Whole)          /* 0 left, 1 centre, 2 right, 3 full */      \
  F(V, double, size, 128, Whole)         /* letter height: mm on paper, or mm in the model */ \
  F(V, double, angle, 136, Whole)        /* radians */                                \
  F(V, double, widthFactor, 144, Whole)                                               \
  F(V, double, spacingFactor, 152, Whole)                                             \
  F(V, double, boxWidth, 160, Whole)     /* mm (see above); 0: as wide as the lines */ \
  F(V, double, boxHeight, 168, Whole)                                                 \
  F(V, UInt8, keepLines, 176, Whole)     /* 1: lines break at their line feeds only */ \
  F(V, UInt8, multiStyle, 177, Whole)    /* 1: the memo's paragraphs style the lines */ \
  F(V, Int32, lineCount, 180, Whole)     /* lines of a multi-style text */             \
  F(V, UInt8, paperSized, 184, Whole)    /* 1: size is in mm on paper */              \
  F(V, UInt8, drwIndex, 185, Whole)                                                   \
  F(V, UInt8, fixedSize, 186, Whole)     /* 1: box, indents and tab stops in model mm */ \
  F(V, UInt8, fixedWidth, 187, Whole)    /* 1: the box keeps its width when edited */ \
  F(V, API_Coord, loc, 192, Whole)       /* anchor point */
SP_HOST_VIEW(HostTextPart, SP_TEXT_FIELDS);

// Labels (16): the fields of a text, then the label's own.
#define SP_LABEL_FIELDS(F, V)                                                                 \
  SP_TEXT_FIELDS(F, V)                                                                        \
  F(V, Int16, font2, 370, Whole)         /* the label text's font */                          \
  F(V, Int16, faceBits2, 372, Whole)                                                          \
  F(V, double, size2, 376, Whole)                                                             \
  F(V, Int16, pen2, 392, Whole)          /* the leader line's pen */                          \
  F(V, Int16, pen3, 422, Whole)          /* the frame's pen */                                \
  F(V, API_Guid, parent, 424, Whole)     /* the element it is attached to; null: a free label */
SP_HOST_VIEW(HostLabelPart, SP_LABEL_FIELDS);

// Hatches (18): the outline is the memo polygon.
#define SP_HATCH_FIELDS(F, V)                                                  \
  F(V, Int16, contPen, 112, Whole)       /* outline pen */                     \
  F(V, Int32, contLtype, 116, Whole)     /* outline line type */               \
  F(V, Int32, fillInd, 120, Whole)       /* fill attribute index */            \
  F(V, Int16, fillPen, 124, Whole)                                             \
  F(V, Int16, bkgPen, 126, Whole)        /* 0: transparent */                  \
  F(V, UInt8, contVis, 128, Whole)       /* the outline is drawn */            \
  F(V, UInt8, drwIndex, 129, Whole)                                            \
  F(V, double, contWidth, 136, Whole)                                          \
  F(V, Int32, nCoords, 264, Bytes)       /* polygon size as in the memo */     \
  F(V, Int32, nSubPolys, 268, Bytes)                                           \
  F(V, Int32, nArcs, 272, Bytes)
SP_HOST_VIEW(HostHatchPart, SP_HATCH_FIELDS);

// Polylines (20): the points are the memo polygon's first contour (open unless it
// ends where it began).
#define SP_POLYLINE_FIELDS(F, V)                 \
  F(V, Int16, pen, 112, Whole)                   \
  F(V, Int32, ltypeInd, 116, Whole)              \
  F(V, double, lineWidth, 176, Whole)            \
  F(V, UInt8, drwIndex, 184, Whole)              \
  F(V, Int32, nCoords, 264, Bytes)               \
  F(V, Int32, nSubPolys, 268, Bytes)             \
  F(V, Int32, nArcs, 272, Bytes)
SP_HOST_VIEW(HostPolyLinePart, SP_POLYLINE_FIELDS);

// Linear dimensions (11): the measured points are the memo's dimension points
// (HostMemoMask::DimensionPoints, HostDimPoint), pointCount of them. The line runs
// through refC along direction; each point's value text stands over its segment.
#define SP_DIMENSION_FIELDS(F, V)                                                          \
  F(V, Int16, linePen, 112, Bytes)      /* the dimension line */                            \
  F(V, Int32, cumulative, 124, Bytes)   /* 1: each value measured from the first point */    \
  F(V, Int32, witnessKind, 132, Bytes)  /* points' default: 0 none, 1 to the point, 2 fixed length */ \
  F(V, double, witnessGap, 136, Bytes)  /* points' default: the witness line's gap or length, mm on paper */ \
  F(V, Int16, textPen, 144, Bytes)                                                          \
  F(V, Int16, font, 146, Bytes)                                                             \
  F(V, double, textSize, 152, Bytes)    /* mm on paper */                                   \
  F(V, Int32, dirCode, 160, Bytes)      /* 1 horizontal, 2 vertical, 3 any other direction */ \
  F(V, Int32, pointCount, 164, Bytes)   /* the memo's dimension points */                   \
  F(V, API_Coord, refC, 168, Whole)     /* a point of the dimension line */                 \
  F(V, API_Coord, direction, 184, Whole) /* along the line; its length scales the text offset */ \
  F(V, UInt8, staticDim, 200, Bytes)    /* 1: points never follow the elements they measure */ \
  F(V, Int16, faceBits, 294, Bytes)                                                         \
  F(V, Int32, markerType, 440, Bytes)   /* 1 oblique tick, 2 dot, 3 open arrow, 4 closed arrow */ \
  F(V, Int16, markerPen, 446, Bytes)                                                        \
  F(V, double, markerSize, 448, Bytes)  /* mm on paper */
SP_HOST_VIEW(HostDimensionPart, SP_DIMENSION_FIELDS);

// Direction codes of a linear dimension (HostDimensionPart::dirCode).
namespace HostDimDir {
constexpr Int32 Horizontal = 1, Vertical = 2, Free = 3;
}  // namespace HostDimDir

// Angle dimensions (14): the angle at centre from arm1 to arm2 (counter-clockwise),
// drawn as an arc of the radius with its value at textPoint.
#define SP_ANGLEDIMENSION_FIELDS(F, V)                                  \
  F(V, Int16, linePen, 112, Bytes)                                      \
  F(V, Int16, witnessPen, 142, Bytes)                                   \
  F(V, double, markerSize, 144, Bytes)                                  \
  F(V, Int16, textPen, 300, Bytes)                                      \
  F(V, double, textSize, 304, Bytes)                                    \
  F(V, double, radius, 840, Bytes)                                      \
  F(V, API_Coord, centre, 848, Whole)    /* the first stored point */   \
  F(V, API_Coord, arm1, 864, Whole)      /* the second: on the first arm */ \
  F(V, API_Coord, arm2, 880, Whole)      /* the third: on the second arm */ \
  F(V, API_Coord, textPoint, 896, Whole) /* where the value stands */
SP_HOST_VIEW(HostAngleDimensionPart, SP_ANGLEDIMENSION_FIELDS);

// The first GUID after the header: the owner of child elements (type 74 and the like).
#define SP_CHILD_FIELDS(F, V) F(V, API_Guid, owner, 112, Bytes)
SP_HOST_VIEW(HostChildPart, SP_CHILD_FIELDS);

// The header's fields a change mask takes whole (type, GUID and stamp never change
// through a mask; hasMemo and markFlags are single bytes).
constexpr HostRecordField kHostHeaderMaskFields[] = {
    {"variationID", offsetof(HostElementHeader, variationID), 4, HostFieldMask::Whole, 0},
    {"groupGuid", offsetof(HostElementHeader, groupGuid), 16, HostFieldMask::Whole, 0},
    {"hotlinkGuid", offsetof(HostElementHeader, hotlinkGuid), 16, HostFieldMask::Whole, 0},
    {"floorInd", offsetof(HostElementHeader, floorInd), 2, HostFieldMask::Whole, 0},
    {"layer", offsetof(HostElementHeader, layer), 4, HostFieldMask::Whole, 0},
    {"linkGuid", offsetof(HostElementHeader, linkGuid), 16, HostFieldMask::Whole, 0}};

union HostElementRecord {
  HostElementHeader header;
  HostWallPart wall;
  HostColumnPart column;
  HostBeamPart beam;
  HostOpeningPart window;  // windows
  HostOpeningPart door;    // doors, the same view
  HostOpeningPart opening; // either of the two, and skylights
  HostObjectPart object;   // objects and lamps
  HostSlabPart slab;
  HostRoofPart roof;
  HostZonePart zone;
  HostHotspotPart hotspot;
  HostCutPlanePart cutPlane;
  HostSectElemPart sectElem;
  HostDrawingPart drawing;
  HostChildPart child;
  HostLinePart line;
  HostArcPart arc;         // arcs and circles
  HostTextPart text;
  HostLabelPart label;
  HostHatchPart hatch;
  HostPolyLinePart polyLine;
  HostDimensionPart dimension;
  HostAngleDimensionPart angleDimension;
  UInt8 bytes[kElementRecordSize];
};
static_assert(sizeof(HostElementRecord) == 4856, "element record is 4856 bytes");

// A change mask has the element record's layout; a non-zero byte marks that byte
// as changed (callers set the first byte of a field, or all of them, to 255).
using HostElementMask = HostElementRecord;

// Filter bits of HostElementFilter and HostElementGetList.
namespace HostFilter {
constexpr UInt32 IsEditable = 0x1;    // on a layer that is neither locked nor another user's
constexpr UInt32 OnVisLayer = 0x2;    // on a shown layer
constexpr UInt32 OnActFloor = 0x4;    // on the current story
constexpr UInt32 HasMemo = 0x8;
constexpr UInt32 InMyGroup = 0x10;    // belongs to a group
}  // namespace HostFilter

// Platform signs of data blocks: this platform's byte order, and big-endian data.
constexpr UInt16 kPlatformSignHere = 0x5757;
constexpr UInt16 kPlatformSignBigEndian = 0x4D4D;
