// The generation steps of the tests: the shipped steps, each call recorded first
// (kind, layer GUID, phase or point) so a test can ask what generation did.
#pragma once
#include <string>
#include <vector>

#include "Elements/Elem.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/GenerationServices.hpp"

// What the recording steps received, one record per call.
struct SFrameGenerationCall {
  std::string what;                // the step's name, e.g. "ApplyOptions"
  API_Guid layer{};                // the layer it ran on (null for element-wide steps)
  int phase = -1;                  // ApplyOptions' phase, DeleteBoards' flags, ApplyCorners' forced areas
  double x = 0, y = 0;             // ApplyCorners' first forced area's box corner; a panel's box corner
  double w = 0, h = 0;             // a panel's box size
  double zoff = 0, thickness = 0;  // a panel's
  API_Guid other{};                // ApplyCorners' master, RebuildBoards' stud layer
};

class CFrameRecordingGenerationSteps : public CFrameElemGenerationSteps {
 public:
  void ApplyOptions(CFrameElem& layer, int phase) override {
    Note("ApplyOptions", &layer, phase);
    CFrameElemGenerationSteps::ApplyOptions(layer, phase);
  }
  void ApplyCorners(CFrameElem& master, CFrameElem& layer, const std::vector<CklgeoPoly>& forced) override {
    KlgeoBox box{};
    if (!forced.empty()) forced.front().GetVertexBounds(box);
    Note("ApplyCorners", &layer, int(forced.size()), box.xMin, box.yMin, master.GetGuid());
    CFrameElemGenerationSteps::ApplyCorners(master, layer, forced);
  }
  void AddInsulationPanel(const CFrameCmdContext& ctx, CFrameElem& layer, const CklgeoPoly& outline, double zoff,
                          double thickness, const XMLItem& settings) override {
    KlgeoBox box{};
    outline.GetVertexBounds(box);
    Note("AddInsulationPanel", &layer, -1, box.xMin, box.yMin);
    calls.back().w = box.xMax - box.xMin;
    calls.back().h = box.yMax - box.yMin;
    calls.back().zoff = zoff;
    calls.back().thickness = thickness;
    CFrameElemGenerationSteps::AddInsulationPanel(ctx, layer, outline, zoff, thickness, settings);
  }
  void CreatePlanksFromTable(CFrameElemLua& host, CFrameLayerPlanks& maker, double zOffset) override {
    Note("CreatePlanksFromTable", host.Layer());
    CFrameElemGenerationSteps::CreatePlanksFromTable(host, maker, zOffset);
  }
  void MakeElemMarkings(CFrameElem& layer, const XMLItem& markings) override {
    Note("MakeElemMarkings", &layer);
    CFrameElemGenerationSteps::MakeElemMarkings(layer, markings);
  }
  void RenumberPlanks(CFrameElem& layer) override {
    Note("RenumberPlanks", &layer);
    CFrameElemGenerationSteps::RenumberPlanks(layer);
  }
  void RenumBoards(CFrameElemParent& element) override {
    Note("RenumBoards", element.GetMasterElem());
    CFrameElemGenerationSteps::RenumBoards(element);
  }
  void ApplyBoardPens(const CFrameCmdContext& ctx, CFrameElem& layer) override {
    Note("ApplyBoardPens", &layer);
    CFrameElemGenerationSteps::ApplyBoardPens(ctx, layer);
  }
  void UpdateElevation(const CFrameCmdContext& ctx, CFrameElem& master, CFrameDrawingList* drawings,
                       CFrameProjSettings& settings, const XMLItem& projections, CFramePlankMap& map) override {
    Note("UpdateElevation", &master);
    CFrameElemGenerationSteps::UpdateElevation(ctx, master, drawings, settings, projections, map);
  }
  bool CheckPlankCollisions(CFrameElemParent& element) override {
    Note("CheckPlankCollisions", element.GetMasterElem());
    return CFrameElemGenerationSteps::CheckPlankCollisions(element);
  }
  void DeleteBoards(const CFrameCmdContext& ctx, CFrameElem& layer, int flags) override {
    Note("DeleteBoards", &layer, flags);
    CFrameElemGenerationSteps::DeleteBoards(ctx, layer, flags);
  }
  void RebuildBoards(const CFrameCmdContext& ctx, CFrameElem& layer, CFrameElem* studLayer) override {
    Note("RebuildBoards", &layer, -1, 0, 0, studLayer != nullptr ? studLayer->GetGuid() : API_Guid{});
    CFrameElemGenerationSteps::RebuildBoards(ctx, layer, studLayer);
  }
  std::vector<API_Guid> SaveBoards(const CFrameCmdContext& ctx, CFrameElem& layer) override {
    Note("SaveBoards", &layer);
    return CFrameElemGenerationSteps::SaveBoards(ctx, layer);
  }

  // The calls of one step, in order.
  std::vector<SFrameGenerationCall> Calls(const char* what) const {
    std::vector<SFrameGenerationCall> out;
    for (const SFrameGenerationCall& call : calls)
      if (call.what == what) out.push_back(call);
    return out;
  }
  // At most kMaxCalls are kept: the older half goes when it is full.
  static constexpr std::size_t kMaxCalls = 4096;
  std::vector<SFrameGenerationCall> calls;

 private:
  void Note(const char* what, const CFrameElem* layer, int phase = -1, double x = 0, double y = 0,
            const API_Guid& other = API_Guid{}) {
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
};

// The tests' recording steps, one for the test program (installed by the element fixture).
inline CFrameRecordingGenerationSteps& RecordingGenerationSteps() {
  static CFrameRecordingGenerationSteps steps;
  return steps;
}
