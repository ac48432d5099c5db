// The groove tool: its settings block "TBGR", what the page shows of it, the
// groove parameters it hands to the grooving operation, the I-beam split levels
// and the page's command.
//
// The block "TBGR" (272 bytes, version 0, little-endian; all zero when absent):
//   0 byte dimensioning by oversize (0: forced dimensions), 1 byte search female
//   parts grown by the oversizes, 2 byte always perpendicular groove, 3 byte
//   separate right oversize, 4 byte target surface (0 automatic, 1..6 the sides),
//   5 byte groove type (0..7), 6..7 zero, 8 top, 16 bottom, 24 left oversize,
//   32 forced width, 40 forced height (0: the male plank's own), 48 move in Z,
//   56 move in Y, 64 force depth (0: none), 72 oversize ends, 80 right oversize
//   (the left one while byte 3 is off), 88..151 zero, 152 three I-beam part
//   oversizes of 40 bytes (top, middle, bottom part): top, bottom, left, right
//   doubles, separate right byte, 7 zero bytes.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "Operations/Grooves.hpp"

class CFrameConfigStore;
class CFramePlankList;
class CFrameServices;
class IFramePlankHandler;

constexpr const char* kGrooveSettingsTag = "TBGR";

struct CFrameIBeamOversizes {
  double top = 0, bottom = 0, left = 0, right = 0;
  bool separateRight = false;
  // The right oversize in force: the left one unless set apart.
  double Right() const { return separateRight ? right : left; }
};

struct CFrameGroToolSettings {
  static constexpr std::size_t kSize = 272;
  static constexpr std::size_t kIBeamOffset = 152;
  static constexpr std::size_t kIBeamPartSize = 40;
  enum IBeamPart { kTopPart = 0, kMiddlePart = 1, kBottomPart = 2 };

  bool byOversize = false;  // radio "Dimensioning by oversize:"; off: "Force dimensions:"
  bool search = false;
  bool perpendicular = false;
  bool separateRight = false;
  unsigned char targetSurface = 0;
  unsigned char grooveType = 0;
  double top = 0, bottom = 0, left = 0, right = 0;
  double width = 0, height = 0;
  double moveZ = 0, moveY = 0;
  double depth = 0;
  double ends = 0;
  CFrameIBeamOversizes parts[3];

  // The right oversize in force: the left one unless set apart.
  double Right() const { return separateRight ? right : left; }

  // The block's bytes; the stored right oversize is the one in force.
  std::array<unsigned char, kSize> ToBytes() const;
  // Zeroes the record and reads at most kSize bytes over it.
  void FromBytes(const void* data, std::size_t size);
};

// The configuration's "TBGR" block (zero record when none).
CFrameGroToolSettings ReadGrooveToolSettings(const CFrameConfigStore& config);
void WriteGrooveToolSettings(CFrameConfigStore& config, const CFrameGroToolSettings& settings);

// The page after a refresh: the stored record with target surface "Automatic" and
// groove type "Normal" shown whatever was stored.
CFrameGroToolSettings RefreshGroovePage(const CFrameConfigStore& config);

// What the grooving operation receives: groove parameters of kind 2, the offsets
// of the groove body (the oversizes, or with forced dimensions the forced sizes
// and no side oversizes; 0 sizes keep the male plank's own) and the offsets for
// finding the female parts (the plain target body unless searching is on).
void GrooveParamsFromTool(const CFrameGroToolSettings& settings, CFrameGrooveParams& params,
                          CFramePlankBodyOffsets& grooveOffsets, CFramePlankBodyOffsets& searchOffsets);

// The levels an I-beam profile splits at: the distinct y values of the profile
// (closer than 0.0005 count as one), sorted; more than four are cut to the lowest,
// the two nearest to half height and the highest. Empty unless exactly four remain.
std::vector<double> IBeamSplitLevels(const std::vector<double>& profileYs);

// The page's "Do": the record stored, the list's targets grooved by its operators in
// one undo step, in the command the list was filled in (else one over the
// services). `status` becomes "Male joints %d, female joints %d".
GSErrCode GrooveToolDo(const CFrameServices& services, const CFrameGroToolSettings& settings, CFramePlankList& planks,
                       std::string* status, bool silent = false);

// The planks of an I-beam grooving: each tool target (entry role 0x1) that is a
// timber plank with a section profile of four levels (IBeamSplitLevels) becomes
// its bottom flange, web and top flange, each a new plank along the target's axis
// sized to its band of the profile grown by that part's oversizes (parts[] in the
// order top, middle, bottom part) and listed with the target's flags. A host
// column-like element is first taken as a temporary plank of its geometry (used
// when that has a profile). Every part and temporary plank is registered in the
// container of `in` (Container()) under no GUID and flagged never to be saved:
// the target itself is neither changed nor deleted. Other entries, targets of
// other profiles and targets none of whose bands can be sized go to `out` as
// they are. `made` receives the handlers registered here.
void SplitIBeamTargets(const CFramePlankList& in, CFramePlankList& out, const CFrameIBeamOversizes parts[3],
                       std::vector<IFramePlankHandler*>* made = nullptr);

// The page's "Do I-beam": as GrooveToolDo with the targets split into their parts
// first (the part oversizes being those of the record). The parts are dropped
// from the environment before it closes, on every way out.
GSErrCode GrooveToolDoIBeam(const CFrameServices& services, const CFrameGroToolSettings& settings,
                            CFramePlankList& planks, std::string* status, bool silent = false);
