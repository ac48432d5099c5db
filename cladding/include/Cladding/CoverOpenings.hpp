// The outline of a window or door in its wall, as weatherboards are laid around it:
// lines in face coordinates (x along the wall, the opening's position its centre; y
// upward from the wall's bottom, its lower edge level the bottom), the same outline
// as a polygon, and the frame data from which each side's jamb depth follows.
//
// By default the outline is the wall hole's rectangle from the opening's size and
// its library part's "gs_wallhole_nominal" and "gs_tolerance_..." parameters; the
// types file's openings script ("cover/openings_script", chunk "Coverscript") may
// give any opening's outline and frame data instead:
//
//   GetOpeningData(guidText) -> true when the script gives the outline
//   gFrameThick, gFrameAnchor, gFrameMove   all three numbers: the frame data
//   gForceType                              5 door lines, other values window lines
//   gPoints                                 {{x=, y=}, ...} relative to the opening's
//                                           position and lower edge, in order
//
// Guarantees:
//   - the chunk is loaded once per command, from the data folder's file (trusted:
//     its notices name the file);
//   - before every call of GetOpeningData the four frame globals go back to what
//     loading the chunk left them: a value set at load time stays a default, one
//     left by the previous opening is never read for the next;
//   - a failing call is noted once per command and the opening gets its rectangle.
#pragma once
#include <string>
#include <vector>

#include "Cladding/CoverLines.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "Script/LuaHandler.hpp"

class CFrameCmdContext;
class CFrameCoverXml;

struct CFrameCoverOpeningFrame {
  double thickness = 0;  // of the frame across the wall
  double position = 0;   // depth of the frame in the wall, from the side the anchor names
  UInt8 anchor = 0;
  UInt8 scriptData = 0;  // 1: the script gave thickness, position and anchor
  Int32 forcedKind = 0;  // element type the lines are to have (5 door); 0 unset
};

// The openings script of one command.
class CFrameCoverOpeningScript {
 public:
  CFrameCoverOpeningScript(const CFrameCmdContext& ctx, CFrameCoverXml& types);
  ~CFrameCoverOpeningScript();
  CFrameCoverOpeningScript(const CFrameCoverOpeningScript&) = delete;
  CFrameCoverOpeningScript& operator=(const CFrameCoverOpeningScript&) = delete;

  // Runs GetOpeningData for the opening; true when it answered true. The lines are
  // emptied and, when it gave points, filled (face coordinates, source and kind set).
  // Throws XMLException "Bad script: %s" for a chunk that does not load and
  // kl::CAcadException "Bad polygon from coverplanks Lua-script" for points that
  // make no polygon.
  bool GetEdgesLua(const HostElementRecord& opening, CFrameCoverOpeningFrame& frame,
                   std::vector<CFrameCoverLine>& lines, bool& gavePoints);

  CFrameLuaHandler& Lua() { return lua_; }

 private:
  bool LoadChunk();
  void RestoreDefaults();

  const CFrameCmdContext& ctx_;
  CFrameCoverXml& types_;
  CFrameLuaHandler lua_;
  bool tried_ = false;
  bool loaded_ = false;
  bool failureNoted_ = false;
  int defaults_[4] = {0, 0, 0, 0};  // registry references of the globals' load-time values
};

// The opening's outline: true with its lines, polygon and frame data; false when it
// yields none (the script answered true without points and no fallback is asked).
// Throws kl::CAcadException "Not an opening" for other elements, and the parameter
// handler's error when the opening's parameters cannot be read.
bool GetOpeningEdgesX(CFrameCoverOpeningScript& script, const HostElementRecord& opening,
                      CFrameCoverOpeningFrame& frame, std::vector<CFrameCoverLine>& lines, CklgeoPolyList& polys,
                      bool rectangleFallback);
