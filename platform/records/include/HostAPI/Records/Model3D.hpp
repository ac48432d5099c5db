// The host's 3D model as the add-on reads it: an element's 3D information and the
// components of its bodies. Part of HostAPI/Records.hpp; include that header.
//
// Body indices are the 3D model's own (1-based, over every element of the floor
// plan database); HostElementGet3DInfo names an element's range fbody..lbody.
// Every other component is read by its 1-based index within its body
// (header.bodyIndex names the body):
//   a body's faces (Host3DPolygon) list their contours as polygon edges
//   fpedg..lpedg; a polygon-edge value 0 separates two contours, v > 0 is edge v
//   run from vert1 to vert2, v < 0 edge -v run from vert2 to vert1; every face
//   runs counter-clockwise seen from the side its normal (vector ivect, or the
//   opposite of vector -ivect) points to; coordinates are body coordinates, and
//   tranmat takes them to model coordinates: p' = R p + t with R the 3x3 block of
//   rows tranmat[0..2][0..2] and t the column tranmat[0..2][3].
#pragma once
#include <cstddef>
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records/Basics.hpp"

#ifndef SP_REC_AT
#define SP_REC_AT(view, field, at) \
  static_assert(offsetof(view, field) == (at), #view "::" #field " at " #at)
#endif

struct HostElem3DInfo {
  Int32 fbody;         // 0: first body index; lbody < fbody when the element has no body
  Int32 lbody;         // 4
  UInt8 r0[8];
  API_Box3D bounds;    // 16: model coordinates
};
SP_REC_AT(HostElem3DInfo, bounds, 16);
static_assert(sizeof(HostElem3DInfo) == 64, "3D information is 64 bytes");

namespace Host3DKind {
constexpr Int32 Body = 1, Polygon = 2, PolyEdge = 3, Edge = 4, Vertex = 5, Vector = 6;
}

// Face status bits.
namespace Host3DStatus {
constexpr UInt32 Invisible = 0x01;  // a face that closes the body but is not drawn or cut
}

struct Host3DComponentHeader {
  Int32 typeID;        // 0: Host3DKind
  Int32 index;         // 4: 1-based within the body (bodies: the 3D model's body index)
  Int32 bodyIndex;     // 8: the body of a face, edge, vertex or vector
  UInt8 r0[4];
};

struct Host3DBody {
  Host3DComponentHeader head;
  Int32 nPgon;         // 16: faces
  Int32 nPedg;         // 20: polygon edges
  Int32 nEdge;         // 24
  Int32 nVert;         // 28
  Int32 nVect;         // 32
  UInt32 status;       // 36
  API_Guid elemGuid;   // 40: the element the body belongs to
  double tranmat[3][4];  // 56: body to model coordinates
};

struct Host3DPolygon {
  Host3DComponentHeader head;
  UInt32 status;       // 16: Host3DStatus bits
  Int32 ivect;         // 20: the normal: vector ivect, or the opposite of vector -ivect
  Int32 fpedg;         // 24: first polygon edge
  Int32 lpedg;         // 28: last polygon edge
  Int32 material;      // 32: surface material attribute index
  UInt8 r0[4];
};

struct Host3DPolyEdge {
  Host3DComponentHeader head;
  Int32 pedg;          // 16: signed edge index; 0 separates contours
  UInt8 r0[4];
};

struct Host3DEdge {
  Host3DComponentHeader head;
  Int32 vert1;         // 16
  Int32 vert2;         // 20
  Int32 pgon1;         // 24: the faces on either side; 0 when none
  Int32 pgon2;         // 28
  UInt32 status;       // 32
  UInt8 r0[4];
};

struct Host3DVertex {
  Host3DComponentHeader head;
  double x, y, z;      // 16
};

struct Host3DVector {
  Host3DComponentHeader head;
  double x, y, z;      // 16: unit length
};

union Host3DComponent {
  Host3DComponentHeader header;
  Host3DBody body;
  Host3DPolygon pgon;
  Host3DPolyEdge pedg;
  Host3DEdge edge;
  Host3DVertex vert;
  Host3DVector vect;
  UInt8 bytes[160];
};
static_assert(sizeof(Host3DComponent) == 160, "3D component is 160 bytes");
SP_REC_AT(Host3DBody, nPgon, 16);
SP_REC_AT(Host3DBody, elemGuid, 40);
SP_REC_AT(Host3DBody, tranmat, 56);
SP_REC_AT(Host3DPolygon, ivect, 20);
SP_REC_AT(Host3DEdge, vert1, 16);
SP_REC_AT(Host3DVertex, x, 16);
SP_REC_AT(Host3DVector, x, 16);
