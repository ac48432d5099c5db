// The services of layer generation and the shipped steps
// (Elements/GenerationServices.hpp).
#include "Elements/GenerationServices.hpp"

#include <cstring>

#include "Boards/BoardAppearance.hpp"
#include "Boards/BoardOwner.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Program.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemChecks.hpp"
#include "Elements/ElemCorners.hpp"
#include "Elements/ElemElevation.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemMarkings.hpp"
#include "Elements/ElemOptions.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemRenum.hpp"
#include "Elements/LayerBoarding.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/Relations.hpp"

namespace {

// The installed steps, in the program's registry.
struct SGenerationEntry {
  IFrameGenerationSteps* steps = nullptr;
};
IFrameGenerationSteps*& InstalledSteps() { return Program().Get<SGenerationEntry>().steps; }

}  // namespace

Int32 CFrameProjSettings::ResolveLayer() {
  if (layerName.empty()) return -1;
  HostAttributeRecord record{};
  if (!kl::GetLayerByName(layerName.c_str(), record)) return -1;
  const Int32 index = record.header.index;
  kl::ResetAttribute(record);
  if (CFrameOpEnv* env = CFrameOpEnv::Newest()) env->CheckLayer(index, false, false);
  return index;
}

void CFrameDrawingList::CollectStory(Int16 storyIndex) {
  story = storyIndex;
  objects.clear();
  collected = true;
  const kl::CElemListHolder& all = GetOpEnvX().GetAllObjects();
  for (std::size_t i = 0; i < all.Count(); ++i) {
    HostElementRecord object{};
    all.GetElemX(i, object);
    if (object.header.floorInd == storyIndex) objects.push_back(object.header.guid);
  }
}

void CFramePlankMap::AddRelatedPlanks(const API_Guid& plank, const CFrameRelationSet& relations,
                                      const kl::GuidSet& layers) {
  for (const auto& [key, relation] : relations.Relations()) {
    if (relation.type != kRelDrawingCopy) continue;
    CFrameElemBase* copy = GetElemX(relation.guid, kElemKindPlank | kElemKindBoard | kElemKindLog | kElemKindHost);
    if (copy == nullptr) continue;
    for (const auto& [k2, back] : copy->GetRelations().Relations())
      if (back.type == kRelInDrawing && layers.count(back.guid) != 0) {
        entries_[plank].related.push_back(relation.guid);
        break;
      }
  }
}

void CFramePlankMap::Keep(const API_Guid& plank) {
  auto it = entries_.find(plank);
  if (it != entries_.end()) it->second.kept = true;
}

std::size_t CFramePlankMap::DeleteUnused() {
  std::size_t queued = 0;
  CFrameOpEnv& env = GetOpEnvX();
  for (const auto& [plank, entry] : entries_) {
    if (entry.kept) continue;
    for (const API_Guid& object : entry.related) {
      env.DeleteElem(object);
      ++queued;
    }
  }
  return queued;
}

// --- the shipped steps ----------------------------------------------------------------

void CFrameElemGenerationSteps::ApplyOptions(CFrameElem& layer, int phase) { ApplyLayerOptions(layer, phase); }

void CFrameElemGenerationSteps::ApplyCorners(CFrameElem& master, CFrameElem& layer,
                                             const std::vector<CklgeoPoly>& forced) {
  ::ApplyCorners(master, layer, forced);
}

void CFrameElemGenerationSteps::AddInsulationPanel(CFrameElem& layer, const CklgeoPoly& outline, double zoff,
                                                   double thickness, const XMLItem& settings) {
  layer.Boarding().AddInsulation(layer, outline, zoff, thickness, settings);
}

// The script's planks are made (Elements/ElemScriptPlanks.hpp).
void CFrameElemGenerationSteps::CreatePlanksFromTable(CFrameElemLua& host, CFrameLayerPlanks& maker, double zOffset) {
  host.CreatePlanksFromScript(maker, zOffset);
}

// The markings are made (Elements/ElemMarkings.hpp).
void CFrameElemGenerationSteps::MakeElemMarkings(CFrameElem& layer, const XMLItem& markings) {
  ::MakeElemMarkings(layer, markings);
}

// A layer's planks and an element's boards numbered from the element's ID
// (Elements/ElemRenum.hpp).
void CFrameElemGenerationSteps::RenumberPlanks(CFrameElem& layer) { RenumberLayerPlanks(layer, 1); }

void CFrameElemGenerationSteps::RenumBoards(CFrameElemParent& element) { RenumberElementBoards(element); }

// The layer's plain boards are coloured apart (Boards/BoardAppearance.hpp).
void CFrameElemGenerationSteps::ApplyBoardPens(CFrameElem& layer) {
  const std::vector<CFrameBoardPanel*> boards =
      CollectLayerBoards(GetOpEnvX().Context(), layer.GetGuid(), layer.Relations());
  ::ApplyBoardPens(GetOpEnvX().Context(), boards, LayerFacePlane(layer),
                   ElemTypes().Root().GetChildByPath("elem/settings/boardpens"), GetOpEnvX().GetPenTable());
}

void CFrameElemGenerationSteps::UpdateElevation(CFrameElem& master, CFrameDrawingList* drawings,
                                                CFrameProjSettings& settings, const XMLItem& projections,
                                                CFramePlankMap& map) {
  if (drawings != nullptr && settings.drawingContext) {
    CFrameProjEnv env;
    env.printOrder.CollectStory(settings.story);
    UpdateElemElevation(master, &env, settings, projections, map);
  }
  // The drawings would show again every plank still there: their objects stay.
  CFrameContainerBase& container = GetOpEnvX().GetContainer();
  for (const auto& [plank, entry] : map.Entries()) {
    CFrameElemBase* handler = container.Find(plank);
    if (handler == nullptr || handler->DeleteState() == kDeleteNone) map.Keep(plank);
  }
}

// The collision check (Elements/ElemChecks.hpp).
bool CFrameElemGenerationSteps::CheckPlankCollisions(CFrameElemParent& element) {
  return CheckElementCollisions(element);
}

// The boards (Elements/LayerBoarding.hpp).
void CFrameElemGenerationSteps::DeleteBoards(CFrameElem& layer, int flags) {
  layer.Boarding().DeleteBoards(layer, flags);
}

void CFrameElemGenerationSteps::RebuildBoards(CFrameElem& layer, CFrameElem* studLayer) {
  layer.Boarding().CreateBoards(true, layer, studLayer);
}

std::vector<API_Guid> CFrameElemGenerationSteps::SaveBoards(CFrameElem& layer) {
  return layer.Boarding().SaveBoards(layer, true);
}

IFrameGenerationSteps& GenerationSteps() {
  IFrameGenerationSteps* steps = InstalledSteps();
  if (steps == nullptr) kl::ThrowAcadException(kFrameError, "Element generation: its steps are not installed");
  return *steps;
}

void SetGenerationSteps(IFrameGenerationSteps* steps) { InstalledSteps() = steps; }
