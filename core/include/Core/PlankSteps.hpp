// What the base services ask of the plank model, which lies above them: the parts
// of CFrameSettings' element notifications and of the change step that read or
// write planks, the plank line the log names an element by, and the plank kinds'
// library parts. The base reaches the plank model only through these entries; the
// plank model fills them wherever it is linked in (InstallPlankSteps,
// Plank/Install.hpp, run as the environment's code is loaded) and again at the
// add-on's start. An empty entry answers as if there were no planks: no weatherboard link
// and no copy source is found, a batch's changes are dropped unapplied, the log
// names no plank line and no plank kind has a library part. The entries behind the
// faces of core classes whose work is the plank model's (the change handler's steps,
// GetTypes, ApplyToPlank, CallObserver) are not optional: an empty one makes the
// face throw std::logic_error naming it, which fails the command that called it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/Records.hpp"

class CFrameBlocksXml;
class CFrameChangeHandler;
class CFrameElemBase;
class CFramePlankHandlerPlank;
class IFrameChangePlanks;
class IFrameRenumElem;
class IFrameType;
struct CFrameMaterial;

struct CFramePlankSteps {
  // The change handler's work on planks (Core/ChangeHandler.hpp); null: not installed.
  IFrameChangePlanks* changes = nullptr;
  // Whether the relations block of the wall, window or door holds a weatherboard link.
  std::function<bool(const HostElementRecord& element)> hasCoverLink;
  // The source of a new object whose add-on data were written for another element
  // and whose parameters equal that element's but for those its kind ignores in a
  // copy: its record into `source` and its parameters into `memo`.
  std::function<bool(const HostElementRecord& element, HostElementRecord& source, HostElementMemo& memo)>
      findCopySource;
  // The follow-up of a batch with pending changes as one undoable command of the
  // add-on; the changes are cleared, and when the command fails the log names the
  // `changed` elements to update manually.
  std::function<void(CFrameChangeHandler& changes, const std::vector<API_Guid>& changed)> applyBatch;
  // The bottom line of the element's plank in the open environment, start x and y
  // and end x and y into `line`; false outside one and for elements that are no planks.
  std::function<bool(const API_Guid& guid, double line[4])> plankLine;
  // The library parts of the plank kinds this module has, in the kinds' order, into
  // at most four places of `kinds`.
  std::function<void(GS::Guid* kinds)> kindGuids;
  // The plank kinds' factories, the timber plank first (CFrameSettings::GetTypes).
  std::function<const std::vector<std::unique_ptr<IFrameType>>&()> frameTypes;
  // The material written into the timber plank (CFrameMaterial::ApplyToPlank).
  std::function<void(const CFrameMaterial& material, CFramePlankHandlerPlank& plank)> applyMaterial;
  // The materials file's observer called for an element about to be saved
  // (CFrameBlocksXml::CallObserver).
  std::function<int(CFrameBlocksXml& blocks, CFrameElemBase& element, int reason)> callObserver;
  // Renumbering (Core/RenumElems.hpp). The item that numbers a library-part object:
  // its plank handler, or for a projection copy the plank it shows; null when the
  // object is no plank. `skip` leaves the object out of the run. Throws when an
  // object of a plank kind cannot be opened.
  std::function<IFrameRenumElem*(const HostElementRecord& object, bool& skip)> renumPlank;
  // The layer a renumbered item is a member of; false when it has none.
  std::function<bool(IFrameRenumElem& item, API_Guid& layer)> renumOwnerLayer;
  // The ID the item's handler keeps; false when the item has no handler.
  std::function<bool(IFrameRenumElem& item, std::string& id)> renumStoredId;
  // The ID with the item's [name] placeholders filled.
  std::function<std::string(const std::string& id, IFrameRenumElem& item)> renumExpandIds;
};

// The entries in use.
CFramePlankSteps& PlankSteps();
// Throws std::logic_error: the entry that `face` needs is not installed.
[[noreturn]] void ThrowMissingPlankStep(const char* face);
