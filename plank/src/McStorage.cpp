// The machining list read from and written into the plank's "iMc" and "iMcStr".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/PlankFace.hpp"
#include "Core/Program.hpp"
#include "Plank/PlankHandler.hpp"
#include "KlHost/ParamArray.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpEnv.hpp"
#include "KlHost/ParamHandler.hpp"

namespace {

constexpr const char* kNumbersParam = "iMc";
constexpr const char* kTextsParam = "iMcStr";
// A plank shorter than this (without a "plankminlen" setting) is deleted at save.
constexpr double kDefaultMinLength = 0.001;

// The plank kinds already logged for lacking the arrays.
struct SLoggedKindsEntry {
  std::set<std::string> kinds;
};

std::set<std::string>& LoggedKinds() { return Program().Get<SLoggedKindsEntry>().kinds; }

// Binds both arrays; a plank kind without them is logged the first time only.
bool BindArrays(IFramePlankHandler& owner, kl::CParamArrayRef& numbers, kl::CParamArrayRef& texts) {
  kl::CParamHandler& params = owner.GetParams();
  if (params.GetArrayParam(kNumbersParam, numbers) && params.GetArrayParam(kTextsParam, texts)) return true;
  if (LoggedKinds().insert(owner.TypeName()).second)
    Settings().LogF(&owner.Guid(), "Plank kind %s has no array parameters %s and %s: its machinings are not kept",
                    owner.TypeName(), kNumbersParam, kTextsParam);
  return false;
}

// "plankminlen" of the plank's material or of the data file.
double MinPlankLength(IFramePlankHandler& owner) {
  char matId[256] = "";
  const bool hasMaterial = owner.GetParams().GetStr("iMatId", matId, sizeof matId) && matId[0] != '\0';
  const XMLItem node = Blocks().GetSetting("plankdefaults", false, hasMaterial ? matId : nullptr, nullptr);
  return node.IsEmpty() ? kDefaultMinLength : node.GetAttrDouble("plankminlen", kDefaultMinLength);
}

bool OnLongSide(const CFrameMcBase& mc) {
  const std::optional<PlankFace> side = mc.GetFace();
  return side && IsLongFace(*side);
}

// The columns of "iMc" as the plank's library part declares them; 0 when the part
// cannot be read (the count is then not checked).
// Read once per command for each part.
Int32 DeclaredColumns(IFramePlankHandler& owner) {
  const Int32 libInd = owner.Elem().object.libInd;
  if (CFrameOpEnv* env = CFrameOpEnv::Newest(); env != nullptr)
    return env->Caches().PartArrayColumns(libInd, kNumbersParam);
  kl::CParamHandler part(true);
  kl::CParamArrayRef numbers;
  if (!part.OpenLibPart(libInd) || !part.GetArrayParam(kNumbersParam, numbers)) return 0;
  return numbers.Columns();
}

// A row whose type code truncates to 0 (no machining) from another value: the list
// cannot read it, and writing the list without it would lose it at the next save.
bool NamesNoMachining(double code) { return std::isfinite(code) && McInt(code) == 0 && code != 0.0; }

// What keeps the table from being read as a whole; empty when it reads. The rows
// are laid out in the columns the plank's library part declares: a table of other
// columns holds its numbers in other places. A row is read as a machining by its
// type code truncated to an integer: a code that is no number cannot be placed
// among the rows at all, and an id that is no number would lose its machining's
// operation. (A code that truncates to 0 is only that row's: it is kept aside.)
std::string TableFault(kl::CParamArrayRef& numbers, const kl::CParamArrayRef& texts, Int32 declared) {
  char text[160];
  const Int32 rows = numbers.Rows();
  if (declared != 0 && numbers.Columns() != declared) {
    std::snprintf(text, sizeof text, "%s has %d columns where its part stores rows in %d", kNumbersParam,
                  int(numbers.Columns()), int(declared));
    return text;
  }
  if (rows > kMcMaxRows) {
    std::snprintf(text, sizeof text, "%s has %d rows, above the most a plank may carry, %d", kNumbersParam, int(rows),
                  kMcMaxRows);
    return text;
  }
  for (Int32 row = 0; row < rows; ++row) {
    const double code = numbers.GetNum(row, 0);
    if (!std::isfinite(code)) {
      std::snprintf(text, sizeof text, "%s row %d: the type code %g names no machining", kNumbersParam, int(row), code);
      return text;
    }
    for (const int column : {kMcIdPar, kMcOpPar}) {
      const double id = column < numbers.Columns() ? numbers.GetNum(row, column) : 0.0;
      if (std::isfinite(id)) continue;
      std::snprintf(text, sizeof text, "%s row %d: the %s id %g is no number", kNumbersParam, int(row),
                    column == kMcIdPar ? "machining" : "operation", id);
      return text;
    }
    const std::size_t length = std::char_traits<char16_t>::length(texts.GetStrW(row, 0));
    if (length > kMcMaxOptionsLength) {
      std::snprintf(text, sizeof text, "%s row %d: an options text of %zu characters, above the longest kept, %zu",
                    kTextsParam, int(row), length, kMcMaxOptionsLength);
      return text;
    }
  }
  return std::string();
}

}  // namespace

void CFrameMcList::ResetMissingArraysLog() { LoggedKinds().clear(); }

void CFrameMcList::LoadFromParams(IFramePlankHandler* owner, double offset) {
  Clear();
  owner_ = owner;
  kl::CParamArrayRef numbers, texts;
  if (!BindArrays(*owner, numbers, texts)) return;
  const std::string fault = TableFault(numbers, texts, DeclaredColumns(*owner));
  if (!fault.empty()) {
    refused_ = true;
    owner->LogRefusedPart("machining table", fault.c_str());
    return;
  }
  const Int32 rows = numbers.Rows();
  machinings_.reserve(std::size_t(std::max(rows, 0)));
  Int32 refusedIds = 0, firstRefused = 0, firstKept = 0;
  double firstRefusedId = 0, firstKeptCode = 0;
  for (Int32 row = 0; row < rows; ++row) {
    const double code = numbers.GetNum(row, 0);
    if (NamesNoMachining(code)) {
      if (keptRows_.empty()) firstKept = row, firstKeptCode = code;
      SKeptRow kept;
      for (Int32 k = 0; k < numbers.Columns(); ++k) kept.numbers.push_back(numbers.GetNum(row, k));
      if (const GS::UniChar* text = texts.GetStrW(row, 0)) kept.text = reinterpret_cast<const char16_t*>(text);
      keptRows_.push_back(std::move(kept));
      continue;
    }
    std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateFromParamRow(numbers, texts, row);
    if (mc == nullptr) continue;
    // An id no counter gives (not a number, infinite, negative, past the limit) is
    // not taken: the machining has none, and new ids never build on it. Its row
    // keeps the stored value until the machining itself is written again.
    if (mc->usesId != 0 && !IsStoredMachiningId(mc->par[kMcIdPar])) {
      if (refusedIds++ == 0) {
        firstRefused = row;
        firstRefusedId = mc->par[kMcIdPar];
      }
      mc->par[kMcIdPar] = 0;
    }
    if (offset != 0 && OnLongSide(*mc)) mc->Move(offset, 0, true);
    mc->stateCode = kMcStateRead;
    machinings_.push_back(std::move(mc));
  }
  // The list is read again after every save: the plank's handler logs this once.
  if (refusedIds > 0) {
    char text[160];
    std::snprintf(text, sizeof text, "%d in %s out of range, the first in row %d: %g", int(refusedIds), kNumbersParam,
                  int(firstRefused), firstRefusedId);
    owner->LogRefusedPart("machining ids", text);
  }
  if (!keptRows_.empty()) {
    char text[160];
    std::snprintf(text, sizeof text, "%d in %s name no machining, the first in row %d: type code %g",
                  int(keptRows_.size()), kNumbersParam, int(firstKept), firstKeptCode);
    owner->LogRefusedPart("machining rows", text);
  }
  owner->GetOps().SetLargestMachiningIdAtLoad(GetMaxId());
}

EFrameMcSave CFrameMcList::SaveToParams(IFramePlankHandler* owner, double offset) {
  owner_ = owner;
  if (refused_) return EFrameMcSave::kWritten;  // the stored rows stay as they are
  if (owner->SaveRefused()) return EFrameMcSave::kFitRefused;
  // Machinings an operation's removal marked while the list was in the middle of
  // a removal of its own go now: their operation is gone and was told already.
  RemoveMarked(false);
  const CFramePlankBody body(owner);
  Sort();
  if ((body.frame.E - body.frame.S).Length() < MinPlankLength(*owner)) {
    owner->MarkDeleted(false);
    return EFrameMcSave::kPlankDeleted;
  }
  kl::CParamArrayRef numbers, texts;
  if (!BindArrays(*owner, numbers, texts)) return EFrameMcSave::kWritten;

  // Plain machinings another one absorbs go; the pass goes on with the one that
  // took the removed one's place.
  for (std::size_t i = 0; i < machinings_.size();) {
    const CFrameMcBase& mc = *machinings_[i];
    if (mc.stateCode == kMcStateRead && mc.OpId() == 0 && RemoveIfAbsorbed(i, false) != nullptr) continue;
    ++i;
  }

  // Every machining is fitted to the plank once. Pieces the fits split off are
  // appended to this list; a piece was cut to the plank when it was split off, and
  // fitted again it could be split again, without end. The machinings that do not
  // fit go, and their operations hear of it, once every fit has answered: a fit
  // that would take everything the plank stores is refused before anything goes.
  CFrameMcFitContext fit(*this);
  std::vector<const CFrameMcBase*> dropped;
  std::size_t kept = 0, readDropped = 0;
  for (std::size_t i = 0; i < machinings_.size(); ++i) {
    CFrameMcBase& mc = *machinings_[i];
    if (mc.notStored != 0 || fit.IsPiece(&mc)) continue;
    if (mc.FitsInPlank(body, fit)) {
      ++kept;
      continue;
    }
    fit.Drop(&mc);
    dropped.push_back(&mc);
    if (mc.stateCode == kMcStateRead) ++readDropped;
  }
  if (kept == 0 && readDropped > 0 && owner->KeepsStoredSize()) {
    std::string id;
    if (owner->HasParams()) id = owner->GetId();
    Settings().LogF(&owner->Guid(),
                    "Plank \"%s\": the fit would drop all %d machinings of a plank whose size did not change: "
                    "not saved",
                    id.c_str(), int(dropped.size()));
    owner->RefuseSave();
    return EFrameMcSave::kFitRefused;
  }
  for (const CFrameMcBase* mc : dropped) {
    const auto at = std::find_if(machinings_.begin(), machinings_.end(), [&](const auto& m) { return m.get() == mc; });
    // Its operation hears of it like of every other removal.
    if (at != machinings_.end()) RemoveAt(std::size_t(at - machinings_.begin()), true);
  }
  // The pieces take their places: rows are stored in sort order.
  Sort();

  Int32 stored = Int32(keptRows_.size());
  for (const auto& mc : machinings_)
    if (mc->notStored == 0) ++stored;
  numbers.Resize(stored + 1);
  texts.Resize(stored + 1);
  Int32 row = 0;
  for (const auto& mc : machinings_) {
    if (mc->notStored != 0) continue;
    if (offset != 0 && OnLongSide(*mc)) {
      std::unique_ptr<CFrameMcBase> shifted = mc->Clone();
      shifted->usesId = mc->usesId;
      shifted->Move(-offset, 0, true);
      shifted->WriteParamRow(numbers, texts, row);
    } else {
      mc->WriteParamRow(numbers, texts, row);
    }
    ++row;
  }
  // The rows no machining reads, as they were stored (exactly: a value written
  // within the cell tolerance of another would not be the stored one).
  for (const SKeptRow& kept : keptRows_) {
    for (Int32 k = 0; k < numbers.Columns() && std::size_t(k) < kept.numbers.size(); ++k)
      if (numbers.GetNum(row, k) != kept.numbers[std::size_t(k)]) numbers.SetNum(row, k, kept.numbers[std::size_t(k)]);
    texts.SetStrIfChanged(row, 0, reinterpret_cast<const GS::UniChar*>(kept.text.c_str()));
    ++row;
  }

  numbers.Resize(row + 1);
  texts.Resize(row + 1);
  for (Int32 k = 0; k < numbers.Columns(); ++k) numbers.SetNumIfChanged(row, k, 0.0);
  texts.SetStrIfChanged(row, 0, u"");
  return EFrameMcSave::kWritten;
}
