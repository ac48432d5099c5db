// Attribute records and definitions.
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
// Attributes.
namespace HostAttrType {
constexpr Int32 Pen = 1, Layer = 2, Linetype = 3, FilltypeOld = 4, Composite = 5, Material = 6, LayerComb = 7,
                ZoneCat = 8, Font = 10, Profile = 11, PenTable = 12, BuildingMaterial = 17, Last = 17;
constexpr Int32 Filltype = 4;
}  // namespace HostAttrType

// Layer flag bits (HostAttributeRecord.flags for layers).
// Hidden: the layer's elements are not shown; Locked: they cannot be changed;
// NotMine: another team member holds the layer; HiddenApart: a second hiding switch
// the host keeps apart from Hidden (a command that shows a hidden layer for its own
// use may clear both, and gives both back at its end).
namespace HostLayerFlag {
constexpr Int16 Hidden = 0x1, Locked = 0x2, NotMine = 0x4, HiddenApart = 0x10;
}

struct HostAttrHead {
  Int32 typeID;        // 0
  Int32 index;         // 4: 1-based
  Int16 flags;         // 8: layers: HostLayerFlag bits
  UInt8 r0[6];
  char name[256];      // 16: 8-bit in the host's default character code
};

struct HostPenAttr {
  HostAttrHead head;   // 0..271
  double red, green, blue;  // 272
  double width;        // 296: mm
};

struct HostLayerAttr {
  HostAttrHead head;
  Int32 setting;       // 272: the integer after the header; 0 is the layer's plain state
  UInt8 r0[28];
  Int32 conClassId;    // 304: the layer's intersection group
};

struct HostLineTypeAttr {
  HostAttrHead head;
  double period;       // 272
  double height;       // 280
  Int32 nItems;        // 288
};

struct HostFillAttr {
  HostAttrHead head;
  double hXSpac;       // 272
  double hYSpac;       // 280
  double hAngle;       // 288
  Int32 fillKind;      // 296: 0 solid, 1 hatch, 2 empty
};

struct HostCompositeAttr {
  HostAttrHead head;
  UInt8 r0[40];
  Int16 nSkins;        // 312
  Int16 nLines;        // 314
  double totalThickness;  // 320
};

struct HostMaterialAttr {
  HostAttrHead head;
  double red, green, blue;  // 272: surface colour 0..1
  double transparency; // 296
  UInt8 r0[656];
  void* texture;       // 960: owned by the record
};

struct HostFontAttr {
  HostAttrHead head;
  double ascent;       // 272: of a 1 mm font
  double descent;      // 280
  double charWidth;    // 288: average advance of a 1 mm font
  UInt8 r0[16];
  double capHeight;    // 312: height of capitals of a 1 mm font
  double internalLeading;  // 320: space above the capitals inside the ascent
  UInt8 r1[8];
  double externalLeading;  // 336: space the font asks between lines
  Int16 substitute;    // 344: index of the font drawn in its place; 0 none
};

struct HostBuildingMatAttr {
  HostAttrHead head;
  UInt8 r0[60];
  Int32 cutFill;       // 332
  Int16 cutFillPen;    // 336
  UInt8 r1[2];
  Int32 material;      // 340: surface material index
  Int32 priority;      // 344
};

struct HostPenTableAttr {
  HostAttrHead head;
  UInt8 r0[32];
  Int32 tableValue;    // 304
};

// Every attribute's identity, in the record's last 16 bytes (no view reaches them).
struct HostAttrIdentity {
  UInt8 r0[1368];
  API_Guid guid;       // 1368: stable for the attribute's type and index
};

union HostAttributeRecord {
  HostAttrHead header;
  HostAttrIdentity identity;
  HostPenAttr pen;
  HostLayerAttr layer;
  HostLineTypeAttr linetype;
  HostFillAttr filltype;
  HostCompositeAttr composite;
  HostMaterialAttr material;
  HostFontAttr font;
  HostBuildingMatAttr buildingMaterial;
  HostPenTableAttr penTable;
  UInt8 bytes[1384];
};
static_assert(sizeof(HostAttributeRecord) == 1384, "attribute record is 1384 bytes");
SP_REC_AT(HostAttrIdentity, guid, 1368);
static_assert(sizeof(HostMaterialAttr) <= 1368 && sizeof(HostCompositeAttr) <= 1368 && sizeof(HostLayerAttr) <= 1368 &&
                  sizeof(HostBuildingMatAttr) <= 1368 && sizeof(HostPenTableAttr) <= 1368,
              "no view reaches the identity");
SP_REC_AT(HostAttrHead, index, 4);
SP_REC_AT(HostAttrHead, flags, 8);
SP_REC_AT(HostAttrHead, name, 16);
SP_REC_AT(HostPenAttr, red, 272);
SP_REC_AT(HostLayerAttr, setting, 272);
SP_REC_AT(HostLayerAttr, conClassId, 304);
SP_REC_AT(HostCompositeAttr, nSkins, 312);
SP_REC_AT(HostMaterialAttr, red, 272);
SP_REC_AT(HostMaterialAttr, texture, 960);
SP_REC_AT(HostFontAttr, ascent, 272);
SP_REC_AT(HostFontAttr, capHeight, 312);
SP_REC_AT(HostFontAttr, internalLeading, 320);
SP_REC_AT(HostFontAttr, externalLeading, 336);
SP_REC_AT(HostFontAttr, substitute, 344);
SP_REC_AT(HostBuildingMatAttr, cutFill, 332);
SP_REC_AT(HostBuildingMatAttr, material, 340);
SP_REC_AT(HostPenTableAttr, tableValue, 304);

// One skin of a composite: 16 bytes.
struct HostSkin {
  Int32 buildingMaterial;
  Int32 fillInd;       // 4: the skin's cut fill (attribute type 4); the host answers its building material's
  double thickness;
};
static_assert(sizeof(HostSkin) == 16, "skin is 16 bytes");

// A vector image: what a profile attribute draws as its section, item by item in
// drawing order. Each item owns a run of the image's points: a line its two ends,
// a hotspot its point, a hatch its boundary (in order, the first point not
// repeated at the end).
namespace HostImageItemKind {
constexpr Int32 Line = 1, Arc = 2, Text = 3, Hotspot = 4, Hatch = 6;
}  // namespace HostImageItemKind

struct HostImageItem {
  Int32 kind;        // 0: HostImageItemKind
  Int32 firstPoint;  // 4: index of its first point among the image's points
  Int32 nPoints;     // 8
  Int32 fillInd;     // 12: hatches: the fill attribute
  Int16 pen;         // 16
  UInt8 r0[14];      // 18
};
static_assert(sizeof(HostImageItem) == 32, "image item is 32 bytes");

// An image in host memory: the caller disposes both handles.
struct HostProfileImage {
  GSHandle items;   // 0: HostImageItem records
  GSHandle points;  // 8: API_Coord
};
static_assert(sizeof(HostProfileImage) == 16, "profile image is 16 bytes");

// A 2D transformation of the host's: x' = m[0] x + m[1] y + m[2], y' = m[3] x + m[4] y + m[5].
struct HostTransform2D {
  double m[6];
};
static_assert(sizeof(HostTransform2D) == 48, "2D transformation is 48 bytes");

// Attribute definition: the variable-size part of an attribute (112 bytes).
struct HostAttributeDefinition {
  UInt8 r0[88];
  GSHandle skins;      // 88: composites: HostSkin records
  GSHandle items;      // 96: line types, fills: their pattern items; profiles: the image's HostImageItem records
  GSHandle points;     // 104: profiles: the image's points (API_Coord)
};
static_assert(sizeof(HostAttributeDefinition) == 112, "attribute definition is 112 bytes");
static_assert(offsetof(HostAttributeDefinition, skins) == 88, "skin handle at 88");
static_assert(offsetof(HostAttributeDefinition, points) == 104, "image points at 104");
