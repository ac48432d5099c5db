// The plank model's answers to the renumbering engine (Plank/RenumPlank.hpp): a
// plank object is numbered through its handler (a projection copy through the
// plank it shows), owned by the layer it is a member of, and its ID placeholders
// are filled from its parameters.
#include "Plank/RenumPlank.hpp"

#include <string>

#include "Core/FrameSettings.hpp"
#include "Core/PlankSteps.hpp"
#include "Core/RenumElems.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankKinds.hpp"
#include "Plank/Relations.hpp"

namespace {

// A string parameter named by a placeholder is read with at most this many characters.
constexpr std::size_t kParamTextMax = 256;

// A plank whose stored geometry was refused has no position to rank by: it keeps its
// ID, takes no place in the order (the others are numbered as if it were not there)
// and the log says so.
bool KeepsItsId(IFramePlankHandler& plank) {
  if (!plank.GeometryRefused()) return false;
  const API_Guid guid = plank.Guid();
  Settings().LogF(&guid, "Plank \"%s\" keeps its ID: its geometry was refused, so the renumbering gives it no place",
                  plank.GetId().c_str());
  return true;
}

IFrameRenumElem* RenumPlank(const HostElementRecord& element, bool& skip) {
  skip = false;
  IFramePlankHandler* plank = GetPlankX(element.header.guid, true);
  if (plank == nullptr && FindPlankType(element.object.libInd) != nullptr)
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, element.header.guid,
                               "CFrameRenumElems::Renumber: the plank cannot be opened");
  if (plank != nullptr && plank->IsProjection(nullptr) != 0) {
    // A projection copy is numbered through the plank it shows.
    IFramePlankHandler* master = nullptr;
    for (const auto& rel : plank->GetRelations().Relations())
      if (rel.second.type == kRelMaster) {
        master = GetPlankX(rel.second.guid, true);
        break;
      }
    skip = master == nullptr || master->GeometryRefused();  // said where the plank itself is numbered
    return skip ? nullptr : master;
  }
  skip = plank != nullptr && KeepsItsId(*plank);
  return skip ? nullptr : plank;
}

bool OwnerLayer(IFrameRenumElem& object, API_Guid& layer) {
  CFrameElemBase* base = object.GetElemBase();
  if (base == nullptr) return false;
  for (const auto& entry : base->GetRelations().Relations()) {
    const CFrameRelation& r = entry.second;
    if (r.type == kRelMemberOf && (r.flag1 & 3) == 0) {
      layer = r.guid;
      return true;
    }
  }
  return false;
}

bool StoredId(IFrameRenumElem& object, std::string& id) {
  CFrameElemBase* base = object.GetElemBase();
  if (base == nullptr) return false;
  id = base->GetId();
  return true;
}

std::string ExpandIds(const std::string& id, IFrameRenumElem& object) {
  CFrameElemBase* base = object.GetElemBase();
  return ExpandIdPlaceholders(id, base != nullptr ? base->ToPlank() : nullptr);
}

}  // namespace

void InstallPlankRenumSteps() {
  CFramePlankSteps& steps = PlankSteps();
  steps.renumPlank = RenumPlank;
  steps.renumOwnerLayer = OwnerLayer;
  steps.renumStoredId = StoredId;
  steps.renumExpandIds = ExpandIds;
}

std::string ExpandIdPlaceholders(const std::string& text, IFramePlankHandler* plank) {
  if (plank == nullptr) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t close = text[i] == '[' ? text.find(']', i + 1) : std::string::npos;
    if (close != std::string::npos) {
      const std::string name = text.substr(i + 1, close - i - 1);
      bool filled = false;
      std::string value;
      if (name == "parentid" && RenumHooks().parentPlank) {
        if (IFramePlankHandler* parent = RenumHooks().parentPlank(*plank)) {
          value = parent->GetId();
          filled = true;
        }
      }
      if (!filled && plank->IsObject()) {
        char buffer[kParamTextMax + 1] = "";
        if (plank->GetParams().GetStr(name.c_str(), buffer, sizeof buffer)) {
          value = buffer;
          filled = true;
        }
      }
      if (filled) {
        out += value;
        i = close;
        continue;
      }
    }
    out += text[i];
  }
  if (out.size() > kRenumIdMax) out.resize(kRenumIdMax);
  return out;
}

