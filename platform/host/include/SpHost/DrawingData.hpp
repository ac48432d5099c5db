// Drawing data: the content of a Drawing element, as the host's drawing capture
// ('BIDF' .. 'EIDF') hands it out and as Memo::drawingData keeps it.
//
// One block of bytes in this platform's byte order, read and written field by field
// (no alignment is assumed):
//   UInt32  version             kDrawingDataVersion
//   Int32   element count       n >= 0
//   double  drawing scale       the scale the capture was begun with
//   API_Box box                 extent of the captured elements (all 0 when n = 0)
//   n times:
//     HostElementRecord         4856 bytes: the element as it was created (with its GUID)
//     Int32 coords              entries of the memo polygon's coordinates, entry 0 included (0: no polygon)
//     Int32 pends               entries of its contour ends, entry 0 included
//     Int32 arcs                arc edges
//     Int32 text bytes          the text content's length in bytes (UTF-8, no terminator)
//     API_Coord[coords], Int32[pends], HostPolyArc[arcs], char[text bytes]
// Nothing follows the last element. Elements keep their creation order, which is
// their drawing order.
//
// Held (Memo::drawingData) and saved, a block is packed: version kPackedDrawingDataVersion,
// the same but for each element's record, which is written as
//     Int32   record bytes      0 ..= 4856: the record up to its last byte that is not 0
//     char[record bytes]        (the rest of the record is zeros)
// A captured line's record is a few hundred bytes of its 4856: a layout's drawings
// are megabytes unpacked. The host hands the block out unpacked, as the capture did.
#pragma once
#include <string>
#include <vector>

#include "SpHost/Model.hpp"

namespace SpHost {

constexpr UInt32 kDrawingDataVersion = 1;
constexpr UInt32 kPackedDrawingDataVersion = 2;

struct DrawingData {
  double scale = 0.0;
  API_Box box{};
  std::vector<Element> elements;  // record, memo polygon (without vertex ids) and text content
};

// The block of the given elements; box as stated.
std::vector<char> EncodeDrawingData(const std::vector<Element>& elements, double scale, const API_Box& box);

// The packed form of a block as the capture writes it. Any other bytes (packed
// already, of another version, or not a whole block) are returned as they are:
// reading them reports what is wrong with them.
std::vector<char> PackDrawingData(std::vector<char> bytes);
// The block as the capture wrote it, of its packed form; other bytes as they are.
std::vector<char> UnpackDrawingData(const std::vector<char>& bytes);

// Reads a block, packed or not. Every count and size is checked against the bytes present and every
// polygon for indices in range; on failure `out` is left as it was and `error` (when
// given) names what is wrong and where ("element 2: polygon: ...").
bool DecodeDrawingData(const std::vector<char>& bytes, DrawingData& out, std::string* error = nullptr);

}  // namespace SpHost
