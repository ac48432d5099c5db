// The cut-and-join tool: its settings block "TBCJ", the interaction that picks the
// cutting place and collects the planks to cut (PickCuttingPlace, shared with the
// element and machining palettes), and the page's two commands, cut and join.
//
// The block "TBCJ" (80 bytes, version 0, little-endian) is CFrameCutSettings:
//   0 int32 joint type (1 "Perpendicular cut", 2 "Perpendicular to drawing plane",
//   3 "Simple scarf"), 4 int32 cut type (1 "Click", 2 "Draw line"), 8 double gap,
//   16 byte automatic update, 17..23 zero, 24 double A, 32 double B, 40 double drill
//   diameter, 48 int32 drill count, 52 int32 side, 56 double mid drill distance,
//   64..79 zero. The page writes only the first three fields: the others, which the
//   operation cut dialog sets, are stored as zero. A stored block shorter than 80
//   bytes is ignored (the page shows "Perpendicular cut", "Draw line", gap 0).
//
// Guarantees:
//   - a second tool operation is refused silently while the first waits for its
//     input (the palettes' busy counter); the counter and the interactive-input flag
//     are cleared however the command ends;
//   - each command is one undo step, all or nothing: a failed host call part-way
//     leaves the model as it was; finding nothing to cut or join makes no step.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "Operations/CutJoin.hpp"

class CFrameCmdContext;
class CFrameConfigStore;
class CFramePlankList;
class CFrameServices;
class CFrameTextCatalogue;

constexpr const char* kCutJoinSettingsTag = "TBCJ";
constexpr std::size_t kCutJoinSettingsSize = sizeof(CFrameCutSettings);

// The plank flags the cut page passes to PickCuttingPlace.
constexpr UInt32 kCutToolPlankFlags = 0x1007;
// The target flags of the join command.
constexpr UInt32 kJoinToolTargetFlags = 0x2005;

// What the page shows and reads: popup 4's entry, the cut type radios, item 8.
struct CFrameCutToolPage {
  Int32 jointEntry = 1;  // 1 or 2 (the popup offers the first two joint types)
  Int32 cutType = 2;     // 1 "Click" (radio 6), 2 "Draw line" (radio 7)
  double gap = 0;
};

// A zeroed settings record with the page's three fields.
CFrameCutSettings CutToolSettingsFromPage(const CFrameCutToolPage& page);
// The block's bytes.
std::array<unsigned char, kCutJoinSettingsSize> CutToolSettingsBytes(const CFrameCutSettings& settings);
// The configuration's "TBCJ" block into settings; false (settings unchanged) when
// there is none or it is shorter than 80 bytes.
bool ReadCutToolSettings(const CFrameConfigStore& config, CFrameCutSettings& settings);
void WriteCutToolSettings(CFrameConfigStore& config, const CFrameCutSettings& settings);

// The page after a refresh: the defaults, replaced by a stored block of full size;
// a joint type the popup does not offer shows entry 1, cut type 1 selects radio 6,
// anything else radio 7.
CFrameCutToolPage RefreshCutToolPage(const CFrameConfigStore& config);
// The popup's entries: the first two names of the joint type list.
std::vector<std::string> CutToolJointNames(const CFrameTextCatalogue& texts);
// The targets text: "Cut or join selected planks" with a selection, else
// "Searching all planks from the cutting place".
std::string CutToolTargetsText(const CFrameTextCatalogue& texts);

// Asks for the cutting place and fills `planks` with the planks to cut, opened in
// the command's context. False when another tool operation runs, nothing could be
// found (message), the input was cancelled, or nothing selected in a section
// (message). `pointer` given: no input is asked; the points already in data are used.
bool PickCuttingPlace(const CFrameCmdContext& ctx, CFramePlankList& planks, CFrameCutJoinData& data, UInt32 flags,
                      const void* pointer);

// The page's "Cut": stores "TBCJ", picks the place, cuts in one undo step (Shift
// held keeps pieces left too short), in the caller's command when one runs, else
// in one over the services. `status` becomes "Cut %d pcs" after a cut. `silent`
// logs a failure instead of alerting.
GSErrCode CutToolDoCut(const CFrameServices& services, const CFrameCutToolPage& page, std::string* status,
                       bool silent = false);
// The page's "Join": the targets (collect fills the list; null takes the host
// selection), stores "TBCJ", joins collinear planks in one undo step. `status`
// becomes "Joined %d pcs" after a join.
GSErrCode CutToolDoJoin(const CFrameServices& services, const CFrameCutToolPage& page, std::string* status,
                        const std::function<bool(CFramePlankList&)>& collect = nullptr, bool silent = false);
