// The services of layer generation and their recording stand-ins
// (Elements/GenerationServices.hpp).
#include "Elements/GenerationServices.hpp"

#include <cstring>

#include "Boards/BoardAppearance.hpp"
#include "Boards/BoardOwner.hpp"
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
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/Relations.hpp"

namespace {

IFrameGenerationSteps*& InstalledSteps() {
  static IFrameGenerationSteps* steps = nullptr;
  return steps;
}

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

// --- the recording steps --------------------------------------------------------------

void CFrameRecordingGenerationSteps::Note(const char* what, const CFrameElem* layer, int phase, double x, double y,
                                          const API_Guid& other) {
  SFrameGenerationCall call;
  call.what = what;
  if (layer != nullptr) call.layer = layer->GetGuid();
  call.phase = phase;
  call.x = x;
  call.y = y;
  call.other = other;
  if (calls.size() >= kMaxCalls) calls.erase(calls.begin(), calls.begin() + kMaxCalls / 2);
  calls.push_back(call);
}

std::vector<SFrameGenerationCall> CFrameRecordingGenerationSteps::Calls(const char* what) const {
  std::vector<SFrameGenerationCall> out;
  for (const SFrameGenerationCall& call : calls)
    if (call.what == what) out.push_back(call);
  return out;
}

void CFrameRecordingGenerationSteps::ApplyOptions(CFrameElem& layer, int phase) {
  Note("ApplyOptions", &layer, phase);
  ApplyLayerOptions(layer, phase);
}

void CFrameRecordingGenerationSteps::ApplyCorners(CFrameElem& master, CFrameElem& layer,
                                                  const std::vector<CklgeoPoly>& forced) {
  KlgeoBox box{};
  if (!forced.empty()) forced.front().GetVertexBounds(box);
  Note("ApplyCorners", &layer, int(forced.size()), box.xMin, box.yMin, master.GetGuid());
  ::ApplyCorners(master, layer, forced);
}

void CFrameRecordingGenerationSteps::AddInsulationPanel(CFrameElem& layer, const CklgeoPoly& outline, double zoff,
                                                        double thickness, const XMLItem& settings) {
  KlgeoBox box{};
  outline.GetVertexBounds(box);
  Note("AddInsulationPanel", &layer, -1, box.xMin, box.yMin);
  calls.back().w = box.xMax - box.xMin;
  calls.back().h = box.yMax - box.yMin;
  calls.back().zoff = zoff;
  calls.back().thickness = thickness;
  layer.Boarding().AddInsulation(layer, outline, zoff, thickness, settings);
}

// The script's planks are made as well as recorded (Elements/ElemScriptPlanks.hpp).
void CFrameRecordingGenerationSteps::CreatePlanksFromTable(CFrameElemLua& host, CFrameLayerPlanks& maker,
                                                           double zOffset) {
  Note("CreatePlanksFromTable", host.Layer());
  host.CreatePlanksFromScript(maker, zOffset);
}

// The markings are made as well as recorded (Elements/ElemMarkings.hpp).
void CFrameRecordingGenerationSteps::MakeElemMarkings(CFrameElem& layer, const XMLItem& markings) {
  Note("MakeElemMarkings", &layer);
  ::MakeElemMarkings(layer, markings);
}

// Renumbering is carried out as well as recorded: a layer's planks and an
// element's boards numbered from the element's ID (Elements/ElemRenum.hpp).
void CFrameRecordingGenerationSteps::RenumberPlanks(CFrameElem& layer) {
  Note("RenumberPlanks", &layer);
  RenumberLayerPlanks(layer, 1);
}

void CFrameRecordingGenerationSteps::RenumBoards(CFrameElemParent& element) {
  Note("RenumBoards", element.GetMasterElem());
  RenumberElementBoards(element);
}

// The layer's plain boards are coloured apart as well as recorded (Boards/BoardAppearance.hpp).
void CFrameRecordingGenerationSteps::ApplyBoardPens(CFrameElem& layer) {
  Note("ApplyBoardPens", &layer);
  const std::vector<CFrameBoardPanel*> boards = CollectLayerBoards(layer.GetGuid(), layer.Relations());
  ::ApplyBoardPens(boards, LayerFacePlane(layer), ElemTypes().Root().GetChildByPath("elem/settings/boardpens"),
                   GetOpEnvX().GetPenTable());
}

void CFrameRecordingGenerationSteps::UpdateElevation(CFrameElem& master, CFrameDrawingList* drawings,
                                                     CFrameProjSettings& settings, const XMLItem& projections,
                                                     CFramePlankMap& map) {
  Note("UpdateElevation", &master);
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

// The collision check is carried out as well as recorded (Elements/ElemChecks.hpp).
bool CFrameRecordingGenerationSteps::CheckPlankCollisions(CFrameElemParent& element) {
  Note("CheckPlankCollisions", element.GetMasterElem());
  return CheckElementCollisions(element);
}

// The boards are carried out as well as recorded (Elements/LayerBoarding.hpp).
void CFrameRecordingGenerationSteps::DeleteBoards(CFrameElem& layer, int flags) {
  Note("DeleteBoards", &layer, flags);
  layer.Boarding().DeleteBoards(layer, flags);
}

void CFrameRecordingGenerationSteps::RebuildBoards(CFrameElem& layer, CFrameElem* studLayer) {
  Note("RebuildBoards", &layer, -1, 0, 0, studLayer != nullptr ? studLayer->GetGuid() : API_Guid{});
  layer.Boarding().CreateBoards(true, layer, studLayer);
}

std::vector<API_Guid> CFrameRecordingGenerationSteps::SaveBoards(CFrameElem& layer) {
  Note("SaveBoards", &layer);
  return layer.Boarding().SaveBoards(layer, true);
}

IFrameGenerationSteps& GenerationSteps() {
  if (InstalledSteps() != nullptr) return *InstalledSteps();
  return RecordingGenerationSteps();
}

void SetGenerationSteps(IFrameGenerationSteps* steps) { InstalledSteps() = steps; }

CFrameRecordingGenerationSteps& RecordingGenerationSteps() {
  static CFrameRecordingGenerationSteps steps;
  return steps;
}
