// The machining kinds: their descriptors, the factory over the type codes and the
// type names.
#include <string>

#include "Core/LangRecord.hpp"
#include "KlHost/ResStrings.hpp"
#include "Plank/McBase.hpp"

namespace {

// Entry of code 0 in the type-name list: "0 Unknown (%d)".
constexpr Int32 kUnknownTypeEntry = 30;
// The type-name list is the entry after the main list of the language.
constexpr Int32 kTypeNameListOffset = 1;

Int32 TypeEntry(int code) {
  switch (code) {
#define SP_MC_CODE(code, Name, Class, entry) \
  case code:                                 \
    return entry;
#include "Plank/McKinds.def"
#undef SP_MC_CODE
    default:
      return kUnknownTypeEntry;
  }
}

}  // namespace

#define SP_MC_CLASS(Class, symmetry, sort, sortPar, sortPar2, endFaces, side, sidePar, bitPar)                   \
  std::unique_ptr<CFrameMcBase> Class::Clone() const { return std::make_unique<Class>(*this); }              \
  const SFrameMcKind& Class::Kind() const {                                                                    \
    static const SFrameMcKind kind{#Class, symmetry, sort, sortPar, sortPar2, endFaces, side, sidePar, bitPar}; \
    return kind;                                                                                               \
  }
#include "Plank/McKinds.def"
#undef SP_MC_CLASS

std::unique_ptr<CFrameMcBase> CFrameMcBase::CreateByType(int code) {
  std::unique_ptr<CFrameMcBase> mc;
  switch (code) {
    case 0:
      return nullptr;
#define SP_MC_CODE(code, Name, Class, entry) \
  case code:                                 \
    mc = std::make_unique<Class>();          \
    break;
#include "Plank/McKinds.def"
#undef SP_MC_CODE
    default:
      mc = std::make_unique<CFrameMcUnknown>();
      break;
  }
  mc->par[0] = code;
  if (code == int(McCode::TenonSide)) mc->par[12] = 1;  // a joint to side is made with its rotation bit set
  return mc;
}

std::string CFrameMcBase::TypeText(int code) {
  const Int32 entry = TypeEntry(code);
  char text[256];
  Int32 list = EnvOwn().LangRecord().strBase + kTypeNameListOffset;
  if (kl::LoadResString(text, sizeof text, list, entry) == nullptr) list = kStrBaseEnglish + kTypeNameListOffset;
  kl::LoadResStringF(text, sizeof text, list, entry, code);
  return text;
}
