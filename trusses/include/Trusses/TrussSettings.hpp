// CFrameTrussSettings: the truss page's settings, the 184-byte tool settings block
// "FTAE" of the main configuration file (little-endian, lengths in model units). The
// generation of trusses reads the thickness, the pens and line types of the plan's
// contour and middle line, the 3D wire switches and the material.
#pragma once
#include <cstddef>

#include "GSRoot/Definitions.hpp"

class CFrameConfigStore;

constexpr const char* kTrussSettingsTag = "FTAE";

struct CFrameTrussSettings {
  double thickness = 0;  // the truss objects' B size
  double level = 0;      // from project zero
  Int32 levelRef = 0;    // reference code of the page's level input
  UInt8 reserved0[4] = {};
  Int32 lineContour = 0;  // line types and pens of the plan's contour and middle line
  Int32 penContour = 0;
  Int32 lineMid = 0;
  Int32 penMid = 0;
  Int32 wireBeam = 0;   // 3D: 0 solid, 1 wire frame
  Int32 wireOther = 0;
  Int32 material = 0;   // surface material index
  UInt8 reserved1[4] = {};
  char layerName[128] = {};  // zero-terminated

  static constexpr std::size_t kSize = 184;
  static constexpr double kDefaultThickness = 0.042;

  // Zero, then thickness 0.042 and wire frame for the rest, then from the object
  // tool's defaults when the host gives them: the level (the default object's
  // elevation plus its story's level), its contour line type and pen, its material
  // and its layer's name.
  static void SetDefaults(CFrameTrussSettings& settings);
  // The stored block copied over the record, at most its own size; false when there
  // is no block of version 0. The block is not trusted: the layer name is cut to its
  // field, a length or level that is no number keeps the record's value, a reference
  // code outside 0 to 16 becomes 1.
  bool ReadBlock(const CFrameConfigStore& config);
  void StoreBlock(CFrameConfigStore& config) const;
};

static_assert(sizeof(CFrameTrussSettings) == CFrameTrussSettings::kSize, "the truss settings block is 184 bytes");
static_assert(offsetof(CFrameTrussSettings, levelRef) == 16 && offsetof(CFrameTrussSettings, lineContour) == 24 &&
                  offsetof(CFrameTrussSettings, wireOther) == 44 && offsetof(CFrameTrussSettings, material) == 48 &&
                  offsetof(CFrameTrussSettings, layerName) == 56,
              "truss settings layout");
