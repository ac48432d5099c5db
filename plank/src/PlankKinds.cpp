// The registry of plank kinds.
#include "Plank/PlankKinds.hpp"

#include "Plank/PlankContainer.hpp"
#include "Plank/PlankLog.hpp"
#include "Plank/PlankReadOnly.hpp"
#include "Plank/PlankTimber.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "Core/KindRegistry.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/LibParts.hpp"

// The built-in plank kinds, one row each in the order they are asked (the order of
// FramePart's first places): the factory, the handler it opens, its library part
// and its kind bit. Adding a kind is one row here and its two classes.
#define SP_PLANK_KINDS(X)                                                       \
  X(CFrameTypePlank, CFramePlankHandlerPlank, kTimberPlankGuid, kElemKindPlank) \
  X(CFrameTypeLog, CFramePlankHandlerLog, kLogGuid, kElemKindLog)               \
  X(CFrameTypeLogCol, CFramePlankHandlerLogCol, kLogColumnGuid, kElemKindLog)

#define SP_PLANK_KIND_FACTORY(Type, Handler, guidText, kindBit)                               \
  std::pair<API_Guid, UInt32> Type::GetLibPartGuid() const {                                  \
    static const API_Guid guid = GS::Guid::Parse(guidText);                                   \
    return {guid, kindBit};                                                                   \
  }                                                                                           \
  std::unique_ptr<IFramePlankHandler> Type::CreateHandler(const HostElementRecord* element,   \
                                                          const CFrameCmdContext* context) {  \
    auto handler = std::make_unique<Handler>();                                               \
    handler->kindMask = kindBit;                                                              \
    handler->cmdContext = context;                                                            \
    handler->OpenElem(element);                                                               \
    return handler;                                                                           \
  }
SP_PLANK_KINDS(SP_PLANK_KIND_FACTORY)
#undef SP_PLANK_KIND_FACTORY

namespace {

// The element layer object's library part is one of the fixed parts, which every
// registry knows from its construction: no module's registry is needed to tell it.
const CFrameKindRegistry& FixedParts() {
  static const CFrameKindRegistry fixed;
  return fixed;
}

}  // namespace

void AddBuiltInPlankTypes(std::vector<std::unique_ptr<IFrameType>>& types) {
#define SP_PLANK_KIND_ADD(Type, Handler, guidText, kindBit) types.push_back(std::make_unique<Type>());
  SP_PLANK_KINDS(SP_PLANK_KIND_ADD)
#undef SP_PLANK_KIND_ADD
}

IFrameType* FindPlankType(Int32 libInd) {
  if (libInd <= 0) return nullptr;
  const kl::LibPartGuidMap& map = kl::GetLibPartGuidMap();
  for (const std::unique_ptr<IFrameType>& type : FrameTypes())
    if (kl::IsLibPartIndexOfGuid(map, libInd, GS::Guid(type->GetLibPartGuid().first))) return type.get();
  return nullptr;
}

// Host elements read as planks: a roof always, another element when it has a plank
// box; objects of the plank kinds' library parts are left to their kinds, and element
// layers to the elements (their box serves converting them, not reading them as
// planks: a copied or changed layer must reach the element step as a layer).
std::unique_ptr<IFramePlankHandler> CreateHostElemHandler(const HostElementRecord& element) {
  if (element.header.typeID == HostElemType::Roof) return std::make_unique<CFramePlankHandlerRoof>(element);
  if (element.header.typeID == HostElemType::Object) {
    if (FindPlankType(element.object.libInd) != nullptr) return nullptr;
    if (FixedParts().IsLibPartOf(element.object.libInd, FramePart::Element)) return nullptr;
    // An object without a parameter list is no steel section; a read of its
    // parameters the host refused is no answer and fails the open.
    try {
      if (!CanOpenAsAcElem(element)) return nullptr;
    } catch (const kl::CAcadException& e) {
      if (e.errorCode == APIERR_BADPARS) return nullptr;
      throw;
    }
  } else if (!CanOpenAsAcElem(element)) {
    return nullptr;
  }
  return std::make_unique<CFramePlankHandlerAcElem>(element);
}
