// The machining kinds: their descriptors, the factory over the type codes and the
// type names.
#include <string>

#include "Core/LangRecord.hpp"
#include "KlHost/ResStrings.hpp"
#include "Plank/McBase.hpp"
#include "SpText/CheckedFormat.hpp"

namespace {

// Entry of code 0 in the type-name list: "0 Unknown (%d)".
constexpr Int32 kUnknownTypeEntry = 30;
constexpr const char* kUnknownTypeEnglish = "0 Unknown (%d)";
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

#define SP_MC_CLASS(Class, symmetry, sort, sortPar, sortPar2, endFaces, side, sidePar, bitPar, traits)             \
  std::unique_ptr<CFrameMcBase> Class::Clone() const { return std::make_unique<Class>(*this); }                  \
  const SFrameMcKind& Class::Kind() const {                                                                        \
    static const SFrameMcKind kind{#Class, symmetry, sort, sortPar, sortPar2, endFaces, side, sidePar, bitPar, traits}; \
    return kind;                                                                                                   \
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
  // Only the unknown kind's name takes the code ("0 Unknown (%d)"); the others
  // hold no conversion. A name from the language's list is used when it has
  // exactly those conversions, else the English list's, else the built-in text,
  // so a translator's stray '%' is never read as a conversion.
  const Int32 entry = TypeEntry(code);
  const bool unknown = entry == kUnknownTypeEntry;
  const char* conversions = unknown ? "d" : "";
  char text[256];
  const Int32 lists[] = {EnvOwn().LangRecord().strBase + kTypeNameListOffset, kStrBaseEnglish + kTypeNameListOffset};
  std::string fallback;
  for (const Int32 list : lists) {
    if (kl::LoadResString(text, sizeof text, list, entry) == nullptr) continue;
    if (FormatHasConversions(text, conversions)) return FormatChecked(text, text, conversions, code);
    if (fallback.empty()) fallback = text;
  }
  if (unknown) return FormatChecked(kUnknownTypeEnglish, kUnknownTypeEnglish, "d", code);
  // A name with a stray '%' is shown as written rather than lost.
  if (!fallback.empty()) return fallback;
  return FormatChecked("string #%d/%d not found", "", "dd", int(lists[1]), int(entry));
}
