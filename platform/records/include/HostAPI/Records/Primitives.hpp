// Shape primitives: how the host draws an element's plan look, one primitive at a
// time, through HostElementDrawPrimitives. Part of HostAPI/Records.hpp.
//
// The host calls the caller's function once per primitive, in drawing order:
//   Line, Arc, Text: the record alone (par1: a Text's 8-bit content, zero-terminated,
//     in the host's default character code; par2: the same as UTF-16, zero-terminated);
//   PolyLine: par1 = const API_Coord*, points 0..nCoords (nCoords + 1 of them);
//   Polygon: par1 = const API_Coord* coords (1-based, each contour closed by a
//     repeat of its first point, as memo polygons), par2 = const Int32* pends
//     (nSubPolys + 1 entries), par3 = const HostPolyArc* arcs (nArcs entries);
//   PictureBeg: an image the host cannot hand out as primitives (placed pictures,
//     some library-part symbols); the record's box says where it is;
//   HatchBorderBeg / HatchLinesBeg announce the fill of the polygons that follow
//     until the matching ...End.
// A non-zero result of the caller's function stops the drawing and is the host
// call's result.
#pragma once
#include <cstddef>
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records/Basics.hpp"

#ifndef SP_REC_AT
#define SP_REC_AT(view, field, at) \
  static_assert(offsetof(view, field) == (at), #view "::" #field " at " #at)
#endif

namespace HostPrimKind {
constexpr Int32 Point = 1, Line = 2, Arc = 3, Text = 4, PolyLine = 5, Triangle = 6, Polygon = 7,
                PictureBeg = 8, HatchBorderBeg = 10, HatchBorderEnd = 11, HatchLinesBeg = 12,
                HatchLinesEnd = 13;
}

struct HostPrimHeader {
  Int32 typeID;        // 0: HostPrimKind
  Int32 layer;         // 4: layer attribute index
  API_Guid elemGuid;   // 8: the element being drawn
  Int16 pen;           // 24
  UInt8 drwIndex;      // 26: drawing order
  UInt8 r0;
  Int32 ltypeInd;      // 28: line type attribute index (0: solid)
  double lineWidth;    // 32: mm; 0 = the pen's width
};

struct HostPrimLine {
  HostPrimHeader head;
  API_Coord c1;        // 40
  API_Coord c2;        // 56
};

struct HostPrimArc {
  HostPrimHeader head;
  API_Coord origC;     // 40
  double r;            // 56: main axis radius
  double mainAxisDir;  // 64: radians
  double ratio;        // 72: other axis / main axis (1 circular)
  double begAng;       // 80: radians, counter-clockwise from the main axis
  double endAng;       // 88
  UInt8 whole;         // 96: full circle or ellipse
  UInt8 reflected;     // 97
  UInt8 r0[6];
};

struct HostPrimText {
  HostPrimHeader head;
  Int16 font;          // 40: font attribute index
  Int16 faceBits;      // 42
  Int32 just;          // 44
  double size;         // 48: letter height in mm on paper
  double angle;        // 56: radians
  API_Coord loc;       // 64: anchor point
  double widthFactor;  // 80
  double spacingFactor;  // 88
};

struct HostPrimPolyLine {
  HostPrimHeader head;
  Int32 nCoords;       // 40: points 0..nCoords in par1
  UInt8 r0[4];
};

struct HostPrimPolygon {
  HostPrimHeader head;
  Int32 nCoords;       // 40
  Int32 nSubPolys;     // 44
  Int32 nArcs;         // 48
  Int32 fillInd;       // 52: fill attribute index
  Int16 fillPen;       // 56
  Int16 bkgPen;        // 58
  UInt8 filled;        // 60: 1 a filled area, 0 an outline only
  UInt8 r0[3];
};

// Picture begin: the box of what could not be drawn as primitives.
struct HostPrimPicture {
  HostPrimHeader head;
  API_Box box;         // 40
};

// Hatch begin records (HatchBorderBeg, HatchLinesBeg): the fill in effect.
struct HostPrimHatch {
  HostPrimHeader head;
  Int32 fillInd;       // 40
  Int16 fillPen;       // 44
  Int16 bkgPen;        // 46
};

union HostPrimElement {
  HostPrimHeader header;
  HostPrimLine line;
  HostPrimArc arc;
  HostPrimText text;
  HostPrimPolyLine pline;
  HostPrimPolygon poly;
  HostPrimPicture picture;
  HostPrimHatch hatch;
  UInt8 bytes[128];
};
static_assert(sizeof(HostPrimElement) == 128, "primitive record is 128 bytes");
SP_REC_AT(HostPrimHeader, pen, 24);
SP_REC_AT(HostPrimHeader, lineWidth, 32);
SP_REC_AT(HostPrimLine, c1, 40);
SP_REC_AT(HostPrimArc, begAng, 80);
SP_REC_AT(HostPrimText, loc, 64);
SP_REC_AT(HostPrimPolygon, filled, 60);

// The caller's primitive function.
typedef GSErrCode (*HostShapePrimsFn)(const HostPrimElement* prim, const void* par1, const void* par2,
                                      const void* par3);
