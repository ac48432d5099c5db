// Duplicating elements with what hangs on them.
//
// Every step's failure is reported: the result is the first step that failed
// (creating the element, an opening's memo or creation, the solid operations,
// links, classifications and properties), while the steps after it are still
// attempted so that as much as possible of the copy exists. Copying solid
// operations stops at the first refused link, as later ones would repeat it.
#include <cstring>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"

namespace kl {
namespace {

// Copies elements and their attachments by creating new ones through the host and then repeating
// the source's relations on them. DuplicateElem creates the element first, since openings, solid
// operations and links all need the new guid, and ends by calling CopySolidOpsAndLinks.
// Classifications with properties, and connected elements, are separate calls for the caller to
// make once the target exists. Errors are mostly gathered with Keep while work goes on;
// CopyConnectedElems instead stops at its first error.
constexpr Int32 kConnectedType = 74;  // elements the host keeps hanging on another one

// Later errors never replace an earlier one: after NoError, A, B the result is A.
void Keep(GSErrCode& first, GSErrCode err) {
  if (first == NoError && err != NoError) first = err;
}

}  // namespace

// The record comes in with the source's guid and is the one the host creates from, so afterwards
// it describes the copy. A null memo makes the function fetch and dispose its own; a memo passed
// in remains the caller's to dispose.
GSErrCode DuplicateElem(HostElementRecord& record, const HostElementMemo* memo) {
  // Saved now because after HostElementCreate the record's guid is used as that of the new
  // element, while the solid operations and links still have to be read from the source.
  const API_Guid source = record.header.guid;
  // Remains empty when the caller supplies a memo, which lets each exit dispose it without asking
  // whose memo was used.
  HostElementMemo own{};
  if (memo == nullptr) {
    GSErrCode err = HostElementGetMemo(&source, &own, HostMemoMask::All);
    if (err != NoError) {
      DisposeElemMemo(own);
      return err;
    }
    memo = &own;
  }
  // Both lists stay empty for anything but a wall, and the loop over openings then does nothing.
  CAcadGuidList windows, doors;
  GSErrCode first = NoError;
  if (record.header.typeID == HostElemType::Wall) {
    Keep(first, windows.FillWallOpenings(source, HostElemType::Window));
    Keep(first, doors.FillWallOpenings(source, HostElemType::Door));
  }
  // The copy must not count as part of the hotlink its source came from.
  std::memset(&record.header.hotlinkGuid, 0, sizeof record.header.hotlinkGuid);
  // HostElementCreate takes a memo it may write to, while the caller's is const. Only the struct
  // is copied: its handles are still those of the original memo, so memoCopy must not be disposed
  // as well.
  HostElementMemo memoCopy = *memo;
  GSErrCode err = HostElementCreate(&record, &memoCopy);
  // Without a new element there is nothing to attach openings or links to, so this failure ends
  // the call.
  if (err != NoError) {
    DisposeElemMemo(own);
    return err;
  }
  for (const CAcadGuidList* list : {&windows, &doors}) {
    for (std::size_t i = 0; i < list->Count(); ++i) {
      HostElementRecord opening{};
      // Each step runs only if the one before it succeeded, but a failed opening does not keep the
      // next one from being tried.
      GSErrCode step = list->GetElem(i, opening);
      HostElementMemo openingMemo{};
      if (step == NoError) step = HostElementGetMemo(&opening.header.guid, &openingMemo, HostMemoMask::All);
      if (step == NoError) {
        // The opening is read from the source wall and still names it as owner; unchanged, its
        // copy would not belong to the new wall.
        opening.opening.owner = record.header.guid;
        std::memset(&opening.header.guid, 0, sizeof opening.header.guid);
        step = HostElementCreate(&opening, &openingMemo);
      }
      // Reached on failure too, so a memo that was filled before a later step failed is still
      // released.
      DisposeElemMemo(openingMemo);
      Keep(first, step);
    }
  }
  Keep(first, CopySolidOpsAndLinks(record.header.guid, source, true));
  DisposeElemMemo(own);
  return first;
}

// Gives the new element the same operators, operations and flags as the old one has as target.
// Element links follow only if copyLinks is set and no solid operation failed.
GSErrCode CopySolidOpsAndLinks(const API_Guid& newGuid, const API_Guid& oldGuid, bool copyLinks) {
  GSHandle operators = nullptr;
  GSErrCode err = HostSolidGetOperators(&oldGuid, &operators);
  const std::size_t n = operators != nullptr ? std::size_t(BMGetHandleSize(operators)) / sizeof(API_Guid) : 0;
  for (std::size_t i = 0; i < n && err == NoError; ++i) {
    const API_Guid op = reinterpret_cast<const API_Guid*>(*operators)[i];
    Int32 operation = 0;
    UInt32 flags = 0;
    err = HostSolidLinkGetOperation(&oldGuid, &op, &operation);
    if (err == NoError) err = HostSolidLinkGetFlags(&oldGuid, &op, &flags);
    if (err == NoError) err = HostSolidLinkCreate(&newGuid, &op, operation, flags);
  }
  BMKillHandle(&operators);
  if (err != NoError || !copyLinks) return err;
  // Element links: every link is tried; the first that cannot be copied is reported.
  GSHandle linked = nullptr;
  // A failed query becomes the first error, and a null list simply gives no links to copy.
  GSErrCode first = HostElementLinkGetLinked(&oldGuid, &linked);
  const std::size_t m = linked != nullptr ? std::size_t(BMGetHandleSize(linked)) / sizeof(API_Guid) : 0;
  for (std::size_t i = 0; i < m; ++i) {
    const API_Guid to = reinterpret_cast<const API_Guid*>(*linked)[i];
    UInt32 value = 0;
    GSErrCode step = HostElementLinkGetValue(&oldGuid, &to, &value);
    if (step == NoError) step = HostElementLinkCreate(&newGuid, &to, value);
    Keep(first, step);
  }
  BMKillHandle(&linked);
  return first;
}

// Replaces the target's classifications by the source's, then makes the source's properties
// available on the target and sets their values. Classifications the target had before are lost.
GSErrCode CopyElemClassAndProps(const API_Guid& target, const API_Guid& source) {
  GSErrCode first = NoError;
  GSHandle pairs = nullptr;
  GSErrCode err = HostElementGetClassifications(&target, &pairs);
  Keep(first, err);
  std::size_t n = pairs != nullptr ? std::size_t(BMGetHandleSize(pairs)) / sizeof(HostClassificationPair) : 0;
  // Removal comes before adding, so that none of the target's former classifications remain beside
  // the source's.
  for (std::size_t i = 0; i < n; ++i)
    Keep(first, HostElementRemoveClassification(&target, &reinterpret_cast<const HostClassificationPair*>(*pairs)[i].item));
  // Released here because the same variable receives the source's list next.
  BMKillHandle(&pairs);
  Keep(first, HostElementGetClassifications(&source, &pairs));
  n = pairs != nullptr ? std::size_t(BMGetHandleSize(pairs)) / sizeof(HostClassificationPair) : 0;
  for (std::size_t i = 0; i < n; ++i)
    Keep(first, HostElementAddClassification(&target, &reinterpret_cast<const HostClassificationPair*>(*pairs)[i].item));
  BMKillHandle(&pairs);

  GSHandle definitions = nullptr, values = nullptr;
  err = HostElementGetPropertyDefinitions(&source, 0, &definitions);
  // A null handle counts as no definitions, and the value query below then gets a null pointer
  // instead of dereferencing the handle.
  const Int32 count = definitions != nullptr ? Int32(BMGetHandleSize(definitions) / GSSize(sizeof(API_Guid))) : 0;
  if (err == NoError)
    err = HostElementGetPropertyValues(&source, count > 0 ? reinterpret_cast<const API_Guid*>(*definitions) : nullptr,
                                       count, &values);
  if (err != NoError) {
    BMKillHandle(&definitions);
    BMKillHandle(&values);
    return err;
  }
  for (Int32 i = 0; i < count; ++i) {
    const API_Guid& def = reinterpret_cast<const API_Guid*>(*definitions)[i];
    bool available = false;
    GSErrCode step = HostElementIsPropertyAvailable(&target, &def, &available);
    // Must precede HostElementSetProperties, which needs the properties to exist on the target.
    // One that cannot be made available is reported, and the others are still tried.
    if (step == NoError && !available) step = HostPropertyDefinitionMakeAvailable(&target, &def);
    Keep(first, step);
  }
  // Only the source's own values are copied; defaults stay defaults on the target.
  std::vector<API_Property> own;
  const std::size_t nv = values != nullptr ? std::size_t(BMGetHandleSize(values)) / sizeof(API_Property) : 0;
  for (std::size_t i = 0; i < nv; ++i) {
    const API_Property& p = reinterpret_cast<const API_Property*>(*values)[i];
    if (p.valueUsed != 0 && p.status == HostPropertyStatus::Normal) own.push_back(p);
  }
  // With nothing to copy the host is still called, with a null pointer and a count of 0.
  Keep(first, HostElementSetProperties(&target, own.empty() ? nullptr : own.data(), Int32(own.size())));
  BMKillHandle(&definitions);
  BMKillHandle(&values);
  return first;
}

// Creates a copy of each connected element under newOwner and adds it to list. After an error the
// copies already made stay in the model, and the remaining elements are not tried.
GSErrCode CopyConnectedElems(const API_Guid& newOwner, const API_Guid& source, CElemListHolder& list) {
  GSHandle guids = nullptr;
  GSErrCode err = HostElementGetConnected(&source, kConnectedType, &guids, 0, 0, nullptr);
  if (err != NoError) {
    BMKillHandle(&guids);
    return err;
  }
  const std::size_t n = guids != nullptr ? std::size_t(BMGetHandleSize(guids)) / sizeof(API_Guid) : 0;
  for (std::size_t i = 0; i < n && err == NoError; ++i) {
    HostElementRecord rec{};
    rec.header.typeID = kConnectedType;
    rec.header.guid = reinterpret_cast<const API_Guid*>(*guids)[i];
    // A connected element that cannot be read fails the copy instead of being left out.
    err = ACAPI_Element_Get(&rec, 0);
    if (err != NoError) break;
    // An element of another type is passed over without an error, since child.owner below is set
    // on the assumption of this type.
    if (rec.header.typeID != kConnectedType) continue;
    HostElementMemo memo{};
    err = HostElementGetMemo(&rec.header.guid, &memo, HostMemoMask::All);
    if (err != NoError) {
      // A failed read may have filled part of the memo, so it is disposed here as well.
      DisposeElemMemo(memo);
      break;
    }
    // The copy starts without the source's identity and without its group, hotlink and link, which
    // would otherwise tie it to the source's relations.
    std::memset(&rec.header.guid, 0, sizeof rec.header.guid);
    std::memset(&rec.header.groupGuid, 0, sizeof rec.header.groupGuid);
    std::memset(&rec.header.hotlinkGuid, 0, sizeof rec.header.hotlinkGuid);
    std::memset(&rec.header.linkGuid, 0, sizeof rec.header.linkGuid);
    rec.child.owner = newOwner;
    err = HostElementCreate(&rec, &memo);
    DisposeElemMemo(memo);
    // Only elements that were really created enter the list; a refused AddElem also ends the loop.
    if (err == NoError) err = list.AddElem(rec);
  }
  BMKillHandle(&guids);
  return err;
}

}  // namespace kl
