// Planks leaving a layer and planks carried into a copied layer: a plank released
// from its element, the planks and boards of a source layer copied into the layer
// that copies it, and a plank's frame carried from one layer's frame to another's.
//
// Guarantees:
//   - releasing a plank takes with it the elements that hang on it (its drawing and
//     projection copies, its relation tree stopped at the layer; cycles of
//     relations end, each element is followed once), never a plank another layer
//     of the element still owns: that layer's ownership and the plank's other
//     relations stay;
//   - copying through one copy map makes each source plank and board once, however
//     many times a layer is copied through it; a plank of another layer or element
//     listed in the source (relation flag bit 0) is not copied;
//   - the source layer, its planks and boards are never written.
#pragma once
#include <map>
#include <vector>

#include "Elements/Elem.hpp"
#include "Elements/ElemCopy.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/Relations.hpp"

class CFrameElemParent;
class IFrameElemPlankMap;

// Change bits a released plank and the elements released with it get.
constexpr UInt32 kReleaseChangeBits = 0xfff;
constexpr UInt32 kReleaseTreeBits = 0x10fff;
// Kind bits of a 1003 relation (its two flag bytes, flag 1 low) that make it no
// ownership: an attachment or a listing of another kind.
constexpr UInt32 kOwnershipKindBits = 0x3eb;

// Releases the plank from the layer: the elements of its relation tree (stopped at
// the layer) are deleted with it, it leaves its host group, the layer's plank list
// and the layer's relation to it, and its ownership of this layer; when no other
// layer of the element owns it, every 1003 relation to a layer of the element goes.
// The plank is marked changed. The plank map, when given, forgets the released
// elements. Needs an open environment. True.
bool ReleasePlank(CFrameElem& layer, IFramePlankHandler& plank, IFrameElemPlankMap* plankMap = nullptr);
// Releases the plank from the element's layers: with an empty set from every
// layer; otherwise only from the layers that a drawing copy of the plank in the set
// (relation 1002 to it, whose element relates back to the layer) shows. True when
// any layer released it.
bool ReleasePlank(CFrameElemParent& element, IFramePlankHandler& plank, const kl::GuidSet& drawings,
                  IFrameElemPlankMap* plankMap = nullptr);

// A plank's axis, begin and end (and its section's up vector) carried from the
// source layer's frame into the target layer's: relative to the source origin,
// turned out of the source axes and into the target's, from the target origin.
struct SPlankTransfer {
  FrameVec axis, begin, end, up;
};
SPlankTransfer TransformPlankFrameTo(const CFrameElemGeo& source, const CFrameElemGeo& target,
                                     const CFramePlankFrame& plank);
// The same for the plank's own frame between the two layers' model geometries.
SPlankTransfer TransformPlankFrameTo(CFrameElem& source, CFrameElem& target, IFramePlankHandler& plank);

// What a host copy tells of the elements it copied: the relation records that name
// each copied element, and a flag word per copied element.
struct SFrameCopyContext {
  std::map<API_Guid, std::vector<CFrameRelation>, kl::GuidLess> relations;
  std::map<API_Guid, UInt32, kl::GuidLess> entries;
};
// The flag of a copied element named by exactly one relation.
constexpr UInt32 kCopySingleRelation = 0x8000;
// When the context names the element by exactly one relation record: its entry
// (when it has one) gets kCopySingleRelation and the element is added to the list.
// True then.
bool MarkSingleRelation(SFrameCopyContext& context, const API_Guid& guid, std::vector<API_Guid>& list);

// How a copy places what it clones: the mirror plane when the copy mirrors.
struct SPlankCopyHow {
  const CPlanePoly* mirror = nullptr;
  SFrameCopyContext* context = nullptr;  // MarkSingleRelation's, when given
  std::vector<API_Guid>* marked = nullptr;
};

// The planks and boards of the source layer carried into the target layer (see the
// head comment): each plank not yet in the map is cloned (the batch's own copy when
// the map holds one already is taken as it is), placed on the target layer (mirrored
// about the plane, else carried by TransformPlankFrameTo), its links to the source's
// layers and projections dropped, and listed in the target with the source entry's
// relation flags; the boards likewise, each owned by the target (4004 and 1003).
// The planks and boards listed are added to `made` when given. Saves the target's
// changed planks and the boards; the clones take the classifications and
// properties of their sources.
void CopyPlanksTo(const CFrameCmdContext& ctx, CFrameElem& source, CFrameElem& target, CopiedItemMap& map,
                  const SPlankCopyHow& how, const CFrameElemParent& sourceElement, kl::GuidSet* made);
