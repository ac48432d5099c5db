// What ties fascia beams to their roof: four blocks of element user data (version 1,
// integers little-endian), and the automatic update that follows a changed roof.
//
//   "REDO" on a roof: u64 1 automatic update on, 0 off (no block: off);
//   "REDB" on a roof: u64 n, then the GUIDs of its n beams in the order first recorded;
//   "REDF" on a roof: the ids of the types laid on it, each followed by a newline,
//          then a zero byte;
//   "BEDR" on a beam: u64 n, then n 48-byte edge records (SEdgeRef).
//
// Guarantees:
//   - counted blocks are checked against their length before anything is allocated;
//     a short block throws "CMemReader eof"; "REDF" is read to its first zero or end;
//   - a roof records only its own beams;
//   - "REDB" is removed only where one exists;
//   - re-applying checks every id of "REDF" first: one that names no type shows its
//     box once and leaves "REDB" and the beams as they were;
//   - every step runs in the caller's operation environment; beams are deleted
//     through its delete list.
#pragma once
#include <string>
#include <vector>

#include "Cladding/FasciaRoofs.hpp"
#include "Core/ChangeHandler.hpp"
#include "HostAPI/Records.hpp"

class CFrameCmdContext;
class CFrameFasciaList;

// --- the blocks as bytes ------------------------------------------------------------
std::vector<unsigned char> BuildGuidListBlock(const std::vector<API_Guid>& guids);
std::vector<API_Guid> ParseGuidListBlock(const unsigned char* data, std::size_t length);
std::vector<unsigned char> BuildFasciaIdsBlock(const std::vector<std::string>& ids);
std::vector<std::string> ParseFasciaIdsBlock(const unsigned char* data, std::size_t length);
std::vector<unsigned char> BuildEdgeRefsBlock(const std::vector<SEdgeRef>& refs);
std::vector<SEdgeRef> ParseEdgeRefsBlock(const unsigned char* data, std::size_t length);

// --- the blocks on elements ----------------------------------------------------------
bool ReadAutoUpdateFlag(const HostElementRecord& roof);
// Writes "REDO" (re-storing the user data, so the roof counts as modified).
void WriteAutoUpdateFlag(const HostElementRecord& roof, bool on);
std::vector<API_Guid> ReadRoofBeamList(const HostElementRecord& roof);
std::vector<std::string> ReadRoofFasciaIds(const HostElementRecord& roof);
std::vector<SEdgeRef> ReadBeamEdgeRefs(const HostElementRecord& beam);
// Removes "REDB" when the roof has one; true when it had.
bool RemoveRoofBeamList(const HostElementRecord& roof);

// Writes the beam's "BEDR": its records and the edge's references whose roof outline
// holds the beam's start or end.
void LinkBeamToEdge(const SRoofEdge& edge, const HostElementRecord& beam);
// Merges the created beams into "REDB" and the type's id into "REDF" of the roof.
void RecordRoofFascias(const std::vector<API_Guid>& created, const HostElementRecord& roof, const std::string& id);
// A beam of the list whose "BEDR" matches one of the edge's references: taken out of
// the list, its record in beam.
bool FindReusableBeam(std::vector<API_Guid>& reusable, const SRoofEdge& edge, HostElementRecord& beam);
// Every listed element that still exists and is a beam goes on the delete list.
void DeleteListedBeams(const CFrameCmdContext& ctx, const std::vector<API_Guid>& guids);
// "Delete Fascias": each listed roof's beams deleted and its "REDB" removed.
void DeleteRoofFascias(const CFrameCmdContext& ctx, const std::vector<API_Guid>& elements);

// The update step at the end of a notification batch: every changed roof with
// automatic update on gets its fascias laid again, its old beams reused where their
// edge records match. The edit code is the batch's ("DRAG", "MIRR", "ROTZ", "GENE").
void ApplyFasciaChanges(const CFrameCmdContext& ctx, CFrameFasciaList& list,
                        const CFrameChangeHandler::ChangeMap& changes, UInt32 editCode);
