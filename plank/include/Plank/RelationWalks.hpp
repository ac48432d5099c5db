// The walks over element relations that open the related elements' handlers in
// the environment (Plank/RelationWalks.cpp): the elements deleted together with an
// element, the related elements a selection grows to, and the deletion of a list
// with them. The relation records and the tree of an element's relations as
// stored are Plank/Relations.hpp, which needs no environment.
#pragma once
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"

class CFrameElemBase;

// The elements to delete together with the handler's element, into `out`: the
// copies in element drawings (1002) and, for a projection copy (2000), the
// master's copies (1000, 1002) and the master itself. A plank's copy follows its
// master only when the plank's "delete related with the projection" property is
// set and the relation does not keep the master (kRelKeepMaster). A master whose
// relations cannot be read throws kl::CAcadException (a vanished one is passed over).
void CollectRelated(CFrameElemBase& handler, kl::GuidSet& out);
// CollectRelated on the element's handler in the outermost environment; nothing
// when none is open or the element has no handler there.
void CollectRelatedOfGuid(const API_Guid& guid, kl::GuidSet& out);
// CollectRelated for each element of the set, the results merged into it.
void CollectRelatedOfSet(kl::GuidSet& set);
// Deletes the listed elements in one host call; with includeRelated, each one's
// related elements (CollectRelated) with them: an element whose relations cannot
// be read fails the call before anything is deleted (a vanished one has none).
// With an environment open, their handlers there are marked queued for deletion
// first. Answers the host's error.
GSErrCode CollectElemRelationsForList(kl::CElemListHolder& list, bool includeRelated);
// Adds the element and every element related to it (but by 5102); members,
// masters, drawing links and layer links (1003, 2000..2002, 3000, 4000..4004)
// are followed in turn. Each element is followed once, so cycles end.
void CollectRelatedRecursive(const API_Guid& guid, kl::GuidSet& out);
