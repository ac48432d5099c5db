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

struct HostWallPart {
  HostElementHeader head;
  Int16 pen;                   // 112
  UInt8 r0[2];
  Int32 ltypeInd;              // 116
  UInt8 r1[4];
  Int32 structureKind;         // 124: 0 basic, 1 composite, 2 profiled
  Int32 buildingMaterial;      // 128: basic structure's building material
  Int32 composite;             // 132: composite structure's attribute
  Int32 profile;               // 136
  UInt8 r2[12];
  Int32 refMat;                // 152: reference-side surface override
  UInt8 refMatOverridden;      // 156
  UInt8 r3[3];
  Int32 oppMat;                // 160: opposite-side surface override
  UInt8 oppMatOverridden;      // 164
  UInt8 r4[3];
  Int32 sideMat;               // 168: edge surface override
  UInt8 sideMatOverridden;     // 172
  UInt8 r5[11];
  UInt8 flipped;               // 184: the wall is mirrored on its reference line
  UInt8 r6[15];
  double height;               // 200
  double bottomOffset;         // 208: from the story level
  UInt8 r7[8];
  double thickness;            // 224
  double thickness1;           // 232: at the end of a trapezoid wall; equal to thickness otherwise
  UInt8 r8[8];
  double offset;               // 248: reference line to the wall's base line
  double angle;                // 256: arc angle of a curved wall; 0 straight
  Int32 referenceLineLocation; // 264
  UInt8 r9[44];
  API_Coord begC;              // 312: reference line start
  API_Coord endC;              // 328: reference line end
};

struct HostColumnPart {
  HostElementHeader head;
  UInt8 r0[64];
  API_Coord origoPos;          // 176
  double height;               // 192
  double bottomOffset;         // 200
  double coreWidth;            // 208: informative; segments carry the section
  double coreDepth;            // 216
  UInt8 r1[16];
  double axisRotationAngle;    // 240: radians
  Int32 nSegments;             // 248: segment records in the memo
  UInt8 r2[4];
};

struct HostBeamPart {
  HostElementHeader head;
  UInt8 r0[64];
  API_Coord begC;              // 176
  API_Coord endC;              // 192
  double level;                // 208
  double offset;               // 216
  UInt8 r1[24];
  Int32 nSegments;             // 248
  UInt8 r2[4];
};

// Windows, doors and skylights: placed library parts that live in an owner.
struct HostOpeningPart {
  HostElementHeader head;
  UInt8 r0[4];
  Int32 ltypeInd;              // 116
  Int32 mat;                   // 120
  UInt8 r1[29];
  UInt8 useOwnLtype;           // 153
  UInt8 r2[46];
  Int32 libInd;                // 200: library-part index
  UInt8 r3[8];
  UInt8 reflected;             // 212: mirrored
  UInt8 oside;                 // 213: opening side
  UInt8 refSide;               // 214: reference side
  UInt8 r4[17];
  API_Guid linkedGuid;         // 232: another element the opening is tied to; null for none
  double width;                // 248
  double height;               // 256
  double revealDepth;          // 264
  double sill;                 // 272: the "wido_sill" value
  UInt8 r5[40];
  API_Guid owner;              // 320: the wall (or roof) the opening belongs to
  double objLoc;               // 336: position along the owner's reference line
  double lower;                // 344: sill level
};

// Objects and lamps: free library-part instances.
struct HostObjectPart {
  HostElementHeader head;
  Int16 pen;                   // 112
  UInt8 r0[2];
  Int32 ltypeInd;              // 116
  Int32 mat;                   // 120
  UInt8 r1[13];
  UInt8 useOwnLtype;           // 137
  UInt8 r2;
  UInt8 reflected;             // 139
  UInt8 fixedSize;             // 140: 1 = A and B are absolute sizes, 0 = ratios of the part's defaults
  UInt8 r3[3];
  double angle;                // 144: radians
  double level;                // 152
  double xRatio;               // 160: size A
  double yRatio;               // 168: size B
  UInt8 r4[100];
  Int32 libInd;                // 276
  UInt8 r5[8];
  API_Coord pos;               // 288
};

struct HostSlabPart {
  HostElementHeader head;
  Int16 pen;                   // 112
  UInt8 r0[10];
  Int32 structureKind;         // 124
  Int32 buildingMaterial;      // 128
  Int32 composite;             // 132
  UInt8 r1[40];
  double level;                // 176: top of the slab relative to its story
  double thickness;            // 184
  double offsetFromTop;        // 192
  Int32 nContours;             // 200: polygon size as in the memo
  Int32 nCoords;               // 204
  Int32 nArcs;                 // 208
  UInt8 r2[4];
};

struct HostRoofPart {
  HostElementHeader head;
  UInt8 r0[8];
  Int32 roofClass;             // 120: 0 single-plane, 1 multi-plane
  UInt8 r1[4];
  Int32 structureKind;         // 128
  Int32 buildingMaterial;      // 132
  Int32 composite;             // 136
  UInt8 r2[4];
  double level;                // 144: the value a roof lift changes
  double thickness;            // 152
  double slopeAngle;           // 160: single-plane data begins with the slope angle
  API_Coord baseLineBeg;       // 168: single-plane pivot line
  API_Coord baseLineEnd;       // 184
  double eavesOverhang;        // 200: multi-plane roofs
  Int32 levelCount;            // 208: multi-plane roofs: levels of the slope (0 = none defined)
  UInt8 r3[4];
  double mainSlope;            // 216: multi-plane roofs: the first level's slope angle
  // 224: multi-plane roofs: the slope angle of the plane over pivot edge i of the
  // outline's first contour; 0 takes the main slope (so do edges past the eighth).
  double edgeSlopes[8];
  UInt8 r3b[16];
  Int32 overrideMat;           // 304
  UInt8 overrideMatOn;         // 308
  UInt8 r4[3];
};

struct HostZonePart {
  HostElementHeader head;
  UInt8 r0[64];
  API_Coord pos;               // 176: reference point
  char roomName[256];          // 192: UTF-8
  char roomNo[32];             // 448
  UInt8 r1[332];
  Int32 libInd;                // 812: zone stamp library part
};

// Hotspots (24): a point.
struct HostHotspotPart {
  HostElementHeader head;
  Int16 pen;                   // 112
  UInt8 r0[62];
  API_Coord pos;               // 176
  double height;               // 192: above the story level
};

struct HostSectElemPart {
  HostElementHeader head;
  UInt8 r0[64];
  API_Guid parentGuid;         // 176: the section, elevation or detail element
  Int32 parentType;            // 192
  UInt8 r1[4];
};

struct HostDrawingPart {
  HostElementHeader head;
  UInt8 r0[64];
  API_Coord origin;            // 176: where the captured content's origin lies; a captured
                               // point p shows at p + origin (0, 0: where it was drawn)
  UInt8 r0b[440];
  Int16 drawingFlags;          // 632
  UInt8 r1[6];
  Int64 drawingSource;         // 640
  double magnification;        // 648
  UInt8 r2[8];
  double drawingScale;         // 664
  UInt8 r3[16];
  Int32 sourceKind;            // 688
  Int32 drawingIndex;          // 692
  UInt8 r4[3];
  UInt8 isCut;                 // 699
  UInt8 r5[76];
  API_Box bounds;              // 776
};

// --- 2D elements: each type has its own layout --------------------------------

// Lines (19).
struct HostLinePart {
  HostElementHeader head;
  Int16 pen;                   // 112
  UInt8 r0[2];
  Int32 ltypeInd;              // 116
  UInt8 r1[56];
  double lineWidth;            // 176: 0 = the pen's width
  API_Coord begC;              // 184
  API_Coord endC;              // 200
  UInt8 drwIndex;              // 216: drawing order
  UInt8 r2[7];
};

// Arcs (21) and circles (22): circular when ratio is 1, else elliptic.
struct HostArcPart {
  HostElementHeader head;
  Int16 pen;                   // 112
  UInt8 r0[2];
  Int32 ltypeInd;              // 116
  UInt8 r1[56];
  double lineWidth;            // 176
  UInt8 drwIndex;              // 184
  UInt8 whole;                 // 185: a full circle or ellipse (circles always)
  UInt8 reflected;             // 186: an elliptic arc mirrored on its main axis
  UInt8 r2[13];
  API_Coord origC;             // 200: centre
  double r;                    // 216: radius (of the main axis for ellipses)
  double mainAxisDir;          // 224: radians
  double ratio;                // 232: other axis / main axis
  double begAng;               // 240: radians, counter-clockwise from the main axis
  double endAng;               // 248
};

// Texts (15). Labels (16) share the text fields up to byte 207.
struct HostTextPart {
  HostElementHeader head;
  Int16 pen;                   // 112
  Int16 faceBits;              // 114: 1 bold, 2 italic, 4 underline
  Int16 font;                  // 116: font attribute index
  UInt8 r0[6];
  Int32 just;                  // 124: 0 left, 1 centre, 2 right, 3 full
  double size;                 // 128: letter height in mm (on paper) or m (model size)
  double angle;                // 136: radians
  double widthFactor;          // 144
  double spacingFactor;        // 152
  UInt8 r1[24];
  UInt8 paperSized;            // 184: 1 = size is in mm on paper
  UInt8 drwIndex;              // 185
  UInt8 r2[6];
  API_Coord loc;               // 192: anchor point
};

// Labels (16): the text fields of HostTextPart, then the label's own.
struct HostLabelPart {
  HostTextPart text;           // 112..207 as for texts
  UInt8 r0[162];
  Int16 font2;                 // 370: the label text's font
  Int16 faceBits2;             // 372
  UInt8 r1[2];
  double size2;                // 376
  UInt8 r2[8];
  Int16 pen2;                  // 392: the leader line's pen
  UInt8 r3[28];
  Int16 pen3;                  // 422: the frame's pen
  UInt8 r4[2];
  API_Guid parent;             // 424: the element the label is attached to; null for a free label
};

// Hatches (18): the outline is the memo polygon.
struct HostHatchPart {
  HostElementHeader head;
  Int16 contPen;               // 112: outline pen
  UInt8 r0[2];
  Int32 contLtype;             // 116: outline line type
  Int32 fillInd;               // 120: fill attribute index
  Int16 fillPen;               // 124
  Int16 bkgPen;                // 126: 0 = transparent
  UInt8 contVis;               // 128: the outline is drawn
  UInt8 drwIndex;              // 129
  UInt8 r1[6];
  double contWidth;            // 136
  UInt8 r2[120];
  Int32 nCoords;               // 264: polygon size as in the memo
  Int32 nSubPolys;             // 268
  Int32 nArcs;                 // 272
  UInt8 r3[4];
};

// Polylines (20): the points are the memo polygon's first contour (not closed unless it ends where it began).
struct HostPolyLinePart {
  HostElementHeader head;
  Int16 pen;                   // 112
  UInt8 r0[2];
  Int32 ltypeInd;              // 116
  UInt8 r1[56];
  double lineWidth;            // 176
  UInt8 drwIndex;              // 184
  UInt8 r2[79];
  Int32 nCoords;               // 264
  Int32 nSubPolys;             // 268
  Int32 nArcs;                 // 272
  UInt8 r3[4];
};

// The first GUID after the header: the owner of child elements (type 74 and the like).
struct HostChildPart {
  HostElementHeader head;
  API_Guid owner;              // 112
};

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
  HostSectElemPart sectElem;
  HostDrawingPart drawing;
  HostChildPart child;
  HostLinePart line;
  HostArcPart arc;         // arcs and circles
  HostTextPart text;
  HostLabelPart label;
  HostHatchPart hatch;
  HostPolyLinePart polyLine;
  UInt8 bytes[kElementRecordSize];
};
static_assert(sizeof(HostElementRecord) == 4856, "element record is 4856 bytes");

// A change mask has the element record's layout; a non-zero byte marks that byte
// as changed (callers set the first byte of a field, or all of them, to 255).
using HostElementMask = HostElementRecord;

SP_REC_AT(HostWallPart, structureKind, 124);
SP_REC_AT(HostWallPart, buildingMaterial, 128);
SP_REC_AT(HostWallPart, composite, 132);
SP_REC_AT(HostWallPart, refMat, 152);
SP_REC_AT(HostWallPart, refMatOverridden, 156);
SP_REC_AT(HostWallPart, oppMat, 160);
SP_REC_AT(HostWallPart, oppMatOverridden, 164);
SP_REC_AT(HostWallPart, sideMat, 168);
SP_REC_AT(HostWallPart, sideMatOverridden, 172);
SP_REC_AT(HostWallPart, flipped, 184);
SP_REC_AT(HostWallPart, height, 200);
SP_REC_AT(HostWallPart, bottomOffset, 208);
SP_REC_AT(HostWallPart, thickness, 224);
SP_REC_AT(HostWallPart, thickness1, 232);
SP_REC_AT(HostWallPart, offset, 248);
SP_REC_AT(HostWallPart, begC, 312);
SP_REC_AT(HostWallPart, endC, 328);
SP_REC_AT(HostColumnPart, origoPos, 176);
SP_REC_AT(HostColumnPart, axisRotationAngle, 240);
SP_REC_AT(HostColumnPart, nSegments, 248);
SP_REC_AT(HostBeamPart, begC, 176);
SP_REC_AT(HostBeamPart, level, 208);
SP_REC_AT(HostBeamPart, nSegments, 248);
SP_REC_AT(HostOpeningPart, ltypeInd, 116);
SP_REC_AT(HostOpeningPart, mat, 120);
SP_REC_AT(HostOpeningPart, useOwnLtype, 153);
SP_REC_AT(HostOpeningPart, libInd, 200);
SP_REC_AT(HostOpeningPart, reflected, 212);
SP_REC_AT(HostOpeningPart, oside, 213);
SP_REC_AT(HostOpeningPart, refSide, 214);
SP_REC_AT(HostOpeningPart, linkedGuid, 232);
SP_REC_AT(HostOpeningPart, width, 248);
SP_REC_AT(HostOpeningPart, sill, 272);
SP_REC_AT(HostOpeningPart, owner, 320);
SP_REC_AT(HostOpeningPart, objLoc, 336);
SP_REC_AT(HostOpeningPart, lower, 344);
SP_REC_AT(HostObjectPart, pen, 112);
SP_REC_AT(HostObjectPart, ltypeInd, 116);
SP_REC_AT(HostObjectPart, mat, 120);
SP_REC_AT(HostObjectPart, useOwnLtype, 137);
SP_REC_AT(HostObjectPart, reflected, 139);
SP_REC_AT(HostObjectPart, fixedSize, 140);
SP_REC_AT(HostObjectPart, angle, 144);
SP_REC_AT(HostObjectPart, level, 152);
SP_REC_AT(HostObjectPart, xRatio, 160);
SP_REC_AT(HostObjectPart, yRatio, 168);
SP_REC_AT(HostObjectPart, libInd, 276);
SP_REC_AT(HostObjectPart, pos, 288);
SP_REC_AT(HostSlabPart, structureKind, 124);
SP_REC_AT(HostSlabPart, level, 176);
SP_REC_AT(HostRoofPart, roofClass, 120);
SP_REC_AT(HostRoofPart, structureKind, 128);
SP_REC_AT(HostRoofPart, buildingMaterial, 132);
SP_REC_AT(HostRoofPart, composite, 136);
SP_REC_AT(HostRoofPart, level, 144);
SP_REC_AT(HostRoofPart, slopeAngle, 160);
SP_REC_AT(HostRoofPart, levelCount, 208);
SP_REC_AT(HostRoofPart, mainSlope, 216);
SP_REC_AT(HostRoofPart, edgeSlopes, 224);
SP_REC_AT(HostRoofPart, overrideMat, 304);
SP_REC_AT(HostRoofPart, overrideMatOn, 308);
SP_REC_AT(HostZonePart, libInd, 812);
SP_REC_AT(HostHotspotPart, pos, 176);
SP_REC_AT(HostSectElemPart, parentGuid, 176);
SP_REC_AT(HostDrawingPart, origin, 176);
SP_REC_AT(HostDrawingPart, drawingFlags, 632);
SP_REC_AT(HostDrawingPart, drawingSource, 640);
SP_REC_AT(HostDrawingPart, magnification, 648);
SP_REC_AT(HostDrawingPart, drawingScale, 664);
SP_REC_AT(HostDrawingPart, sourceKind, 688);
SP_REC_AT(HostDrawingPart, drawingIndex, 692);
SP_REC_AT(HostDrawingPart, isCut, 699);
SP_REC_AT(HostDrawingPart, bounds, 776);
SP_REC_AT(HostLinePart, ltypeInd, 116);
SP_REC_AT(HostLinePart, begC, 184);
SP_REC_AT(HostLinePart, endC, 200);
SP_REC_AT(HostArcPart, origC, 200);
SP_REC_AT(HostArcPart, r, 216);
SP_REC_AT(HostArcPart, ratio, 232);
SP_REC_AT(HostArcPart, begAng, 240);
SP_REC_AT(HostTextPart, faceBits, 114);
SP_REC_AT(HostTextPart, font, 116);
SP_REC_AT(HostTextPart, just, 124);
SP_REC_AT(HostTextPart, size, 128);
SP_REC_AT(HostTextPart, paperSized, 184);
SP_REC_AT(HostTextPart, loc, 192);
SP_REC_AT(HostLabelPart, font2, 370);
SP_REC_AT(HostLabelPart, faceBits2, 372);
SP_REC_AT(HostLabelPart, size2, 376);
SP_REC_AT(HostLabelPart, pen2, 392);
SP_REC_AT(HostLabelPart, pen3, 422);
SP_REC_AT(HostHatchPart, fillInd, 120);
SP_REC_AT(HostHatchPart, nCoords, 264);
SP_REC_AT(HostPolyLinePart, nCoords, 264);
SP_REC_AT(HostChildPart, owner, 112);
static_assert(sizeof(HostWallPart) <= kElementRecordSize && sizeof(HostDrawingPart) <= kElementRecordSize &&
                  sizeof(HostZonePart) <= kElementRecordSize,
              "views fit in the record");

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
