// The projection page's settings block "FEPR" (200 bytes, version 0): the page's
// popups, checks, layer and marker. The options of a projection with a dimension
// line, "FEPD", are the projection dimension dialog's record (SFrameProjDimPrefs).
//
// "FEPR", little-endian:
//     0  int32   projection type: 0 zero depth, 1 infinite
//     4  int32   projection place: 0 the element's front side, 1 its back side
//     8  byte    "Automatic update"; 9..15 zero
//    16  int32   first fill setting (the fill pattern); 0 leaves the control
//    20  int32   second fill setting (the outline's line type); 0 leaves the control
//    24  int32   fill pen; 0 leaves the control
//    28  int32   fill background pen; 0 leaves the control
//    32  int32   the fills' layer (attribute index); 36..39 zero
//    40  char64  that layer's name, UTF-8, zero-terminated
//   104  char31  marker id text, at most 30 bytes and a zero
//   135  byte    "Marker ID:" checked
//   136  char64  "id" of the chosen free projection, empty for the first entry
//
// Stored blocks are outside input: at most the record's size is read over the
// defaults (a shorter block fills only its length), every text is terminated within
// its field after reading and kept to its field on writing, cut on a character
// boundary.
#pragma once
#include <array>
#include <cstddef>
#include <string>

#include "GSRoot/Definitions.hpp"

class CFrameConfigStore;

constexpr const char* kProjSettingsTag = "FEPR";
constexpr std::size_t kProjSettingsSize = 200;

struct CFrameProjToolSettings {
  Int32 type = 0;
  Int32 place = 0;
  UInt8 autoUpdate = 0;
  Int32 fill1 = 0, fill2 = 0, fillPen = 0, bkgPen = 0;
  Int32 layer = 0;
  std::string layerName;   // at most 63 bytes
  std::string markerId;    // at most 30 bytes
  UInt8 markerOn = 0;
  std::string freeProjId;  // at most 63 bytes

  using Bytes = std::array<unsigned char, kProjSettingsSize>;
  // The defaults of a missing block: zero, the fill settings and pens those of the
  // host's fill tool (left zero when the host does not answer).
  static CFrameProjToolSettings Defaults();
  // The record from stored bytes over the defaults.
  static CFrameProjToolSettings FromBytes(const void* data, std::size_t length, const CFrameProjToolSettings& defaults);
  Bytes ToBytes() const;
  // The stored block over the defaults.
  static CFrameProjToolSettings Load(const CFrameConfigStore& config);
  void Store(CFrameConfigStore& config) const;
};
