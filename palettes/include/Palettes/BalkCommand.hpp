// The balk joint tool: its settings block "TBBA", what the page shows and enables,
// the groove parameters it hands to the grooving operation and the page's command.
//
// The block "TBBA" (168 bytes, version 0, little-endian): 0 int32 kind (1 narrow
// the balk, 2 balk intact), 4..15 zero, 16 border top, 24 border bottom, 32 border
// on the sides, 40 oversize top, 48 oversize bottom, 56 oversize left, 64 length
// oversize of the cut (zero), 72 length oversize of the balk narrowing, 80 zero,
// 81 byte use material specific defaults, 82 byte search female parts grown by the
// oversizes, 83..87 zero, 88 force depth, 96..103 zero, 104 oversize right (the
// side oversize again), 112..167 zero. A stored block of 167 bytes or fewer is not
// shown: the page keeps its defaults, material defaults checked.
#pragma once
#include <array>
#include <cstddef>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "Operations/Grooves.hpp"

class CFrameConfigStore;
class CFramePlankList;
class CFrameServices;

constexpr const char* kBalkSettingsTag = "TBBA";
constexpr std::size_t kBalkSettingsSize = 168;

struct CFrameBalkToolPage {
  Int32 typeEntry = 1;  // popup 10: 1 "Narrow the balk", 2 "Balk intact"
  double cutTop = 0, cutBottom = 0, cutSides = 0;
  double oversizeLength = 0, oversizeTop = 0, oversizeBottom = 0, oversizeSides = 0;
  bool materialDefaults = true;  // check box 25
  bool search = false;           // check box 28
  double depth = 0;              // item 30
};

// Which items take input.
struct CFrameBalkItemStates {
  bool cutFields = true;       // 12, 14, 16 and 18 ("Oversize length:")
  bool oversizeFields = true;  // 20, 22 and 24
};

std::array<unsigned char, kBalkSettingsSize> BalkToolBytes(const CFrameBalkToolPage& page);
// The page after a refresh: the defaults, replaced by the configuration's stored
// block of full size.
CFrameBalkToolPage RefreshBalkPage(const CFrameConfigStore& config);
// The page's values stored as "TBBA".
void WriteBalkToolSettings(CFrameConfigStore& config, const CFrameBalkToolPage& page);
// Material defaults checked: every value field off; else "Balk intact" leaves the
// cut fields and "Oversize length:" off.
CFrameBalkItemStates BalkItemStates(const CFrameBalkToolPage& page);
// The parameters from the page (the side oversize on both sides).
void BalkParamsFromPage(const CFrameBalkToolPage& page, CFrameGrooveParams& params);
// With material defaults checked: the "balkborder" (Narrow the balk) or "balkcut"
// (Balk intact) settings of the material of the object's, else the general ones,
// into the page's values. False (the page unchanged) when there is none.
bool ApplyBalkMaterialDefaults(CFrameBalkToolPage& page, const char* materialId);

// The page's "Do": "TBBA" stored, the balks (list flag kGroEntryOperator) joined
// into the female parts (kGroEntryTarget) in one undo step, in the command the list
// was filled in (else one over the services). `status` becomes "Male joints %d,
// female joints %d".
GSErrCode BalkToolDo(const CFrameServices& services, const CFrameBalkToolPage& page, CFramePlankList& planks,
                     std::string* status, bool silent = false);
