// The settings of weatherboards as the page keeps them and as every set stores them.
//
// CFrameCoverSide is one wall side's settings (152 bytes, little-endian): the page's
// block "FCAE" holds two of them, every face copies one, and every set's "FRCG"
// header begins with the one it was made with. CFrameCoverToolSettings is "FCAE":
// written with 448 bytes, read back with at most its first 440 (the storey index and
// its found flag after them are recomputed from the storey's name, never read).
//
// Guarantees:
//   - every text field read from a stored block ends within its field (the bytes
//     after the first zero are ignored, a field without one is cut at its end);
//   - a name written into a field is cut on a UTF-8 character boundary, so a stored
//     name never ends in half a character;
//   - a block shorter than 440 bytes reads as zero-filled after its end.
#pragma once
#include <cstddef>
#include <string>

#include "GSRoot/Definitions.hpp"

class CFrameServices;

// Placement of side 1 (the exterior), FCAE offset 304 and each side's offset 144.
constexpr Int32 kCoverPlaceAsOpening = 1;  // "As in door/window": the opening's side decides
constexpr Int32 kCoverPlaceLeft = 2;       // "Left from ref line"
constexpr Int32 kCoverPlaceRight = 3;      // "Right from ref line"

struct CFrameCoverSide {
  char typeId[64];       // a covertype's "id"; empty: no weatherboards on this side
  double distance;       // of the boards from the wall surface (negative allowed)
  char material[64];     // the surface material's name
  UInt8 reserved1[2];
  UInt8 updateOff;       // 1: the set stays out of the automatic update
  UInt8 sideFlag;        // 1 in the side-1 (exterior) record, 0 in the side-2 record
  UInt8 reserved2[4];
  Int32 placement;       // the side-1 placement the set was made with
  Int32 materialIndex;   // host material attribute; 0 leaves the planks' material

  std::string TypeId() const;
  std::string Material() const;
  void SetTypeId(const std::string& id);
  void SetMaterial(const std::string& name);
};
static_assert(sizeof(CFrameCoverSide) == 152, "a weatherboard side record is 152 bytes");

struct CFrameCoverToolSettings {
  CFrameCoverSide side1;   // "Weatherboards type 1/exterior:"
  CFrameCoverSide side2;   // "Weatherboards type 2/interior:"
  Int32 placement;         // 304: kCoverPlace...
  UInt8 updateOff;         // 308: "Automatic update" cleared
  UInt8 reserved1[3];
  char storeyName[128];    // 312: UTF-8
  Int16 storeyIndex;       // 440: recomputed from the name
  UInt8 storeyFound;       // 442: recomputed
  UInt8 reserved2[5];

  std::string StoreyName() const;
  void SetStoreyName(const std::string& name);
};
static_assert(sizeof(CFrameCoverToolSettings) == 448, "the FCAE block is 448 bytes");

constexpr const char* kCoverToolTag = "FCAE";
constexpr std::size_t kCoverToolReadSize = 440;

// Copies text into a field of `size` bytes, cut on a UTF-8 character boundary so
// that it and its terminating zero fit; the rest of the field is zeroed.
void CopyUtf8Field(char* field, std::size_t size, const std::string& text);
// The text of a field, ending within it.
std::string FieldText(const char* field, std::size_t size);

// The stored block: the first 440 bytes zeroed, then at most 440 bytes copied; each
// side's material index is taken anew from its name (the default object material
// when the host has no material of that name); the storey is looked up afresh.
void ReadCoverToolSettings(const CFrameServices& services, CFrameCoverToolSettings& settings);
// The storey named in the record among the host's storeys (case-insensitive): its
// index and the found flag.
void FindCoverSettingsStorey(CFrameCoverToolSettings& settings);
// Stores the record as "FCAE" (448 bytes).
void WriteCoverToolSettings(const CFrameServices& services, const CFrameCoverToolSettings& settings);
// The host's material of that name; else the material of the host's default object
// settings.
Int32 CoverMaterialIndex(const std::string& name);
