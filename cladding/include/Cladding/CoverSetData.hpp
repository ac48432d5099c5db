// The set data "FRCG" of a weatherboard set, kept on its holder plank (the first
// plank of the set): the side settings it was made with, the face's plane and
// coordinate system, the set's group GUID and the face's lines. The other planks of
// the set, and the set's openings and walls, reach the holder by relation 5101.
//
// Block "FRCG", version 0, little-endian, 304 + 64 n bytes:
//     0  CFrameCoverSide (152)
//   152  face origin (3 doubles), 176 wall GUID, 192 x axis, 216 y axis,
//   240  plane normal (3 doubles), 264 plane offset d, 272 8 reserved bytes
//   280  n (uint32), 284 padding, 288 the group GUID
//   304  n line entries of 64 bytes: x1 y1 x2 y2, source GUID (32), flag (48),
//        kind (49), 6 padding bytes, jamb depth (56)
//
// Guarantees:
//   - a block is read only when its version is 0 and its length is exactly
//     304 + 64 n, n checked in 64 bits against the bytes present (no count can make
//     the check wrap or a read run past the block);
//   - the type id and material name read from a block end within their fields.
#pragma once
#include <memory>
#include <vector>

#include "Cladding/CoverLines.hpp"
#include "Cladding/CoverSide.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ChunkStore.hpp"

constexpr char kCoverSetTag[4] = {'F', 'R', 'C', 'G'};
constexpr std::size_t kCoverSetHeaderSize = 304;
constexpr std::size_t kCoverSetLineSize = 64;

// Weatherboard relations.
constexpr Int32 kRelCoverMember = 5100;  // holder plank -> each plank of its set, itself included
constexpr Int32 kRelCoverHolder = 5101;  // each plank, opening and wall of the set -> the holder
constexpr Int32 kRelCoverSource = 5102;  // holder -> each opening and owner wall of the set

// One stored set as read back.
struct CoverHolderRecord {
  API_Guid holder{};  // the element the block was read from
  CFrameCoverSide side{};
  CFrameCoverPlane plane;
  API_Guid groupGuid{};
  std::vector<CFrameCoverLine> lines;  // their first 64 bytes from the entries

  // True when the store holds a readable block; the header is kept even when the
  // lines are refused.
  bool Read(const API_Guid& guid, const kl::CAcadChunkStore& store);
};
using CoverHolderPtr = std::shared_ptr<CoverHolderRecord>;

// The block's bytes.
std::vector<unsigned char> BuildCoverSetData(const CFrameCoverSide& side, const CFrameCoverPlane& plane,
                                             const std::vector<CFrameCoverLine>& lines, const API_Guid& groupGuid);
// Stores the block as "FRCG" version 0, replacing an earlier one.
void WriteCoverSetData(kl::CAcadChunkStore& store, const CFrameCoverSide& side, const CFrameCoverPlane& plane,
                       const std::vector<CFrameCoverLine>& lines, const API_Guid& groupGuid);

// The set data that concerns an element: its own block, else the block of the
// element its first 5101 relation names (none when that element cannot be read).
bool GetCoverDataOfElem(CoverHolderRecord& record, const API_Guid& element);
