// The projection page's settings blocks: "FEPR" (200 bytes, version 0), the page's
// popups, checks, layer and marker, and "FEPD" (80 bytes, version 0), the options of
// a projection with a dimension line.
//
// "FEPR", little-endian:
//     0  int32   projection type: 0 zero depth, 1 infinite
//     4  int32   projection place: 0 the element's front side, 1 its back side
//     8  byte    "Automatic update"; 9..15 zero
//    16  int32   first fill setting (the fill pattern); 0 leaves the control
//    20  int32   second fill setting; 0 leaves the control
//    24  int32   fill pen; 0 leaves the control
//    28  int32   fill background pen; 0 leaves the control
//    32  int32   the fills' layer (attribute index); 36..39 zero
//    40  char64  that layer's name, UTF-8, zero-terminated
//   104  char31  marker id text, at most 30 bytes and a zero
//   135  byte    "Marker ID:" checked
//   136  char64  "id" of the chosen free projection, empty for the first entry
// "FEPD": the dimension preset's name (64 bytes) at 0; bytes 64, 65, 66 the min,
// middle and max dimension points; 72 "Create projections", 73 "Selection limits
// dimension line and projected pieces", 74 "Extend selection to whole element
// layer", 75 and 76 the selection's minimum and maximum point on the line.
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

constexpr const char* kProjSettingsTag = "FEPR";
constexpr std::size_t kProjSettingsSize = 200;
constexpr const char* kProjDimSettingsTag = "FEPD";
constexpr std::size_t kProjDimSettingsSize = 80;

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
  static CFrameProjToolSettings Load();
  void Store() const;
};

struct CFrameProjDimSettings {
  std::string presetName;  // at most 63 bytes
  UInt8 minPoint = 0, midPoint = 1, maxPoint = 0;
  UInt8 createProjections = 1;
  UInt8 limitBySelection = 1;
  UInt8 wholeLayer = 0;
  UInt8 selectionMin = 1, selectionMax = 1;

  using Bytes = std::array<unsigned char, kProjDimSettingsSize>;
  static CFrameProjDimSettings FromBytes(const void* data, std::size_t length);
  Bytes ToBytes() const;
  static CFrameProjDimSettings Load();
  void Store() const;
  // Bytes 64 to 66 all 0: no dimension line is made.
  bool WantsDimLine() const { return minPoint != 0 || midPoint != 0 || maxPoint != 0; }
};
