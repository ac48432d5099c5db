// Projection copies of boards and their 2D ID: a board in a drawing (iProjCode 10)
// that shows its master board (relation 2000) through a camera (iProjCamAngle,
// iProjCamRot, iProjCamTilt) at a zoom (iProjZoom), at its own 2D position; how a
// copy is made, follows its master, and moves its master back.
//
// Guarantees:
//   - a master moved by m moves each copy by (m · camera x, m · camera y) × zoom in
//     its drawing, and a copy moved by d in its drawing moves its master by d / zoom
//     along the camera axes; a copy the user moved itself is not moved again;
//   - a copy mirrored in this operation without the states before it is left where
//     it is, with "MasterToProj: no previous projection - please update element
//     manually" logged;
//   - an orphan copy (no master found) is reported by ResolveProjMaster as none.
#pragma once
#include <memory>

#include "Boards/BoardPanel.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/PlankProjection.hpp"

// The projection code of a board copy.
constexpr int kBoardProjCode = 10;
// Handler marks: the change was made on the projection copy; the copy was mirrored
// by the current operation (as the plank update's marks).
constexpr UInt32 kBoardFlagChangedOnCopy = kElemFlagProjMoved;
constexpr UInt32 kBoardFlagCopyMirrored = kElemFlagProjMirrored;
// The item kind of a board's 2D ID.
constexpr int kBoardIdItemKind = 16;

// The story's level: in a command from its environment's story list (a story it
// does not list throws std::out_of_range, never reads as 0), else (null) from the host.
double BoardStoryLevel(const CFrameCmdContext* ctx, Int16 floor);
// iProjCode is 10.
bool IsBoardProjCopy(CFrameBoardPanel& board);
// The camera of a copy: view v = (-cos A, -sin A, 0), x = (-sin A, cos A, 0) turned
// about v by iProjCamRot, v turned about that x by -iProjCamTilt, y = x × v.
void GetBoardProjCamAxes(CFrameBoardPanel& board, FrameVec& x, FrameVec& y, FrameVec& view);
// iProjZoom; below 0.001 it is 1.
double GetBoardProjZoom(CFrameBoardPanel& board);
// (position x, position y, story level + level), the level from the board's command.
FrameVec GetBoardOrigin3D(CFrameBoardPanel& board);
// The board itself for an ordinary board; the master board a copy's first relation
// 2000 names, opened in the command's container; null for an orphan.
CFrameBoardPanel* ResolveProjMaster(const CFrameCmdContext& ctx, CFrameBoardPanel& board);
// The same in the command the board works for (null outside a command).
CFrameBoardPanel* ResolveProjMaster(CFrameBoardPanel& board);
// Puts the copy at the master's absolute level: its level is the master's plus the
// difference of their stories' levels, which iProjLevelOff keeps.
void SyncLevelWith(CFrameBoardPanel& copy, CFrameBoardPanel& master);
// The camera axes and 10 for a copy, else 0.
int GetBoardProjAxes(CFrameBoardPanel& board, FrameVec& x, FrameVec& y, FrameVec& view);
// The board's plane polygon; for a copy the view plane through the master's origin
// (its own when the master is not found) with the unit square as outline.
void GetBoardPlanePoly(CFrameBoardPanel& board, CPlanePoly& out);
// The board's outline mapped vertex by vertex into the target plane's coordinates.
bool GetBoardOutlineIn(CFrameBoardPanel& board, const CPlanePoly& target, CklgeoPoly& out);

// The board takes the source's ID, the parameters of the copy group (each only
// when it differs), its outline (normalised) and its layer, material, cut fill and
// pens.
void CopyBoardFrom(CFrameBoardPanel& board, CFrameBoardPanel& source);
// Brings the copy up to date with its master (code 10 only); the earlier states may
// be null.
void BoardMasterToProj(const CFrameCmdContext& ctx, int code, CFrameBoardPanel& copy, CFrameBoardPanel& master,
                       CFrameBoardPanel* masterBefore, CFrameBoardPanel* copyBefore);

// Duplicates the master (a created board) in the command's container, makes the
// duplicate its copy in the view on the story, placed at the master's origin seen
// in the view times the zoom, creates it and links the two (1000, or 1002 with
// inElementDrawing, on the master; 2000 on the copy).
CFrameBoardPanel& MakeBoardProjectionCopy(const CFrameCmdContext& ctx, CFrameBoardPanel& master,
                                          const ProjViewRecord& view, Int16 story, bool inElementDrawing = false);
