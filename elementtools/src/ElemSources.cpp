// The element source list (ElemSources.hpp).
#include "ElementTools/ElemSources.hpp"

#include "Core/DialogHelpers.hpp"
#include "Core/FrameSettings.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/Relations.hpp"

namespace {

// The element drawing's frame and its layer.
constexpr Int32 kRelFramesLayer = 4002;
// Flag bits of an owner relation that does not count (attached from outside, listed
// under the master layer).
constexpr UInt8 kOwnerNotCounting = 0x3;
// Host filter bits: shown on the floor plan (6) or anywhere shown (2).
constexpr UInt32 kFilterFloorPlan = 6;
constexpr UInt32 kFilterShown = 2;

bool IsSourceType(Int32 type) {
  return type == HostElemType::Wall || type == HostElemType::Slab || type == HostElemType::Roof;
}

}  // namespace

int SourceKindOf(Int32 hostType) {
  if (hostType == HostElemType::Roof) return 1;
  if (hostType == HostElemType::Slab) return 2;
  return 0;
}

bool CFrameElemSources::Classify(const HostElementRecord& element, API_Guid& target, GSErrCode* error) {
  if (error != nullptr) *error = NoError;
  CFrameElemRelations relations;
  if (!relations.OpenElem(element, false)) {
    // No relations, or relations whose image was refused (an orphan, left where it
    // is): the object stands for no element. A read the host failed says nothing of
    // the object and is the caller's failure.
    if (error != nullptr && relations.error != kl::kErrChunkImageRefused) *error = relations.error;
    return false;
  }
  for (const auto& [key, r] : relations.relations.Relations()) {
    const bool decides = r.type == kRelInDrawing || r.type == kRelFramesLayer ||
                         (r.type == kRelMemberOf && (r.flag2 & kOwnerNotCounting) == 0);
    if (!decides) continue;
    HostElementRecord read{};
    const GSErrCode err = kl::GetElemByGuid(0, r.guid, read);
    if (err != NoError) {
      if (error != nullptr && err != APIERR_BADID && err != APIERR_DELETED) *error = err;
      return false;
    }
    target = r.guid;
    return true;
  }
  return false;
}

bool CFrameElemSources::Filter(const HostElementRecord& element, GSErrCode& error) {
  const Int32 type = element.header.typeID;
  if (IsSourceType(type)) return true;
  if (type != HostElemType::Object) return false;
  if (mode_ == 2 && services_.Kinds().IsLibPartOf(element.object.libInd, FramePart::Board)) return false;
  if (services_.Kinds().IsLibPartOf(element.object.libInd, FramePart::Element)) return true;
  // Only the following modes list the element an object stands for.
  if (following_ || (mode_ != 1 && mode_ != 2)) return false;
  API_Guid target{};
  // An object whose relations or element cannot be read fails the list: left out, its
  // element would be missing from a command that then reports success.
  if (!Classify(element, target, &error)) return false;
  following_ = true;
  try {
    error = AddElemByGuid(0, target);
  } catch (...) {
    following_ = false;
    throw;
  }
  following_ = false;
  if (error == APIERR_BADID || error == APIERR_DELETED) error = NoError;
  return false;
}

bool CollectElemSources(const CFrameServices& services, std::vector<API_Guid>& out, Int32 type, Int32 alertText,
                        bool fallback, int mode) {
  out.clear();
  CFrameElemSources list(services, mode);
  const GSErrCode err = list.FillFromSelection(type == 6 ? 0 : type, false, true, false, true);
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "the selection cannot be read");
  if (list.Count() == 0 && fallback) {
    const UInt32 bits = GetCurrWindowType() == HostDatabaseType::FloorPlan ? kFilterFloorPlan : kFilterShown;
    if (type != 0) {
      list.Fill(type == 6 ? HostElemType::Object : type, bits, true);
    } else {
      kl::CElemListHolder all;
      AddStructuralElems(all, bits);
      for (std::size_t i = 0; i < all.Count(); ++i) {
        HostElementRecord e{};
        if (all.GetElem(i, e) == NoError) list.AddElem(e);
      }
    }
  }
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const kl::CElemListHolder::CElem* item = list.GetItem(i);
    if (type == 6) {
      // Element layer objects only.
      // One that cannot be read fails the command: left out, the command would work
      // on part of the selection and report success.
      HostElementRecord e{};
      const GSErrCode read = list.GetElem(i, e);
      if (read == APIERR_BADID || read == APIERR_DELETED) continue;
      if (read != NoError) kl::ThrowAcadExceptionGuid(read, item->guid, "the selection cannot be read");
      if (e.header.typeID != HostElemType::Object || !services.Kinds().IsLibPartOf(e.object.libInd, FramePart::Element))
        continue;
    }
    out.push_back(item->guid);
  }
  if (!out.empty()) return true;
  if (alertText != 0) kl::MsgBox(0, services.Format(alertText).c_str(), nullptr);
  return false;
}
