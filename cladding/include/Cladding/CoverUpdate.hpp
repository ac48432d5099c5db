// Weatherboards follow their walls and openings: the automatic update at the end of
// a batch of the user's edits, and the page's "Recreate all" / "Recreate selected".
// Both rebuild the faces of covered openings from the settings stored with each set
// (its holder's "FRCG"), never from the page, and then generate them again.
//
// Guarantees:
//   - an opening without weatherboards never gets any from an update or a recreate;
//   - a set whose "Automatic update" is off is neither rebuilt nor deleted by the
//     update, its other side being rebuilt as usual;
//   - each set keeps the side it was made on: the side is read with the wall's
//     direction before the change;
//   - when a holder plank is deleted, its set's data passes to the first other
//     living member, to which the set's planks, openings and walls then point
//     (their relations to the deleted holder removed);
//   - a plank edited by hand starts nothing.
#pragma once
#include <vector>

#include "Core/ChangeHandler.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"

class CFrameCmdContext;

// The update step: the batch's records; planks to delete go to deleteList when no
// set is rebuilt, else through the command's scope.
void ApplyCoverChanges(const CFrameCmdContext& ctx, const CFrameChangeHandler::ChangeMap& changes,
                       kl::GuidSet& deleteList);
// The listed elements' covered openings (every window and door of the floor plan
// without a list) rebuilt; the number of openings.
int RecreateCovers(const CFrameCmdContext& ctx, const std::vector<API_Guid>* list);

// The element's sets: every plank of each set its 5101 relations name into
// deleteSet; with openings given and the element read without error, the element
// itself into openings.
void CollectCoverOfElem(const HostElementRecord& element, GSErrCode readError, kl::GuidSet& deleteSet,
                        kl::GuidSet* openings);
// The opening into openings when it has weatherboards.
void AddOpeningIfCovered(const HostElementRecord& opening, kl::GuidSet& openings);
// The deleted holder's set data and role pass to its first other living member.
void HandOverCoverHolder(const API_Guid& plank, const CFrameChangeRecord& change);
