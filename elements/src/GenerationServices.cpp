// The services of layer generation and the shipped steps
// (Elements/GenerationServices.hpp).
#include "Elements/GenerationServices.hpp"

#include <cmath>
#include <cstring>

#include "Boards/BoardAppearance.hpp"
#include "Boards/BoardOwner.hpp"
#include "Boards/BoardPanel.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Program.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemChecks.hpp"
#include "Elements/ElemCorners.hpp"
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
  ElemDrawingEntry drawing = nullptr;
};
IFrameGenerationSteps*& InstalledSteps() { return Program().Get<SGenerationEntry>().steps; }

}  // namespace

// --- the shipped steps ----------------------------------------------------------------

void CFrameElemGenerationSteps::ApplyOptions(CFrameElem& layer, int phase) { ApplyLayerOptions(layer, phase); }

void CFrameElemGenerationSteps::ApplyCorners(CFrameElem& master, CFrameElem& layer,
                                             const std::vector<CklgeoPoly>& forced) {
  ::ApplyCorners(master, layer, forced);
}

void CFrameElemGenerationSteps::AddInsulationPanel(const CFrameCmdContext& ctx, CFrameElem& layer,
                                                   const CklgeoPoly& outline, double zoff, double thickness,
                                                   const XMLItem& settings) {
  layer.Boarding().AddInsulation(ctx, layer, outline, zoff, thickness, settings);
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

namespace {

// The board's material's own pen list ("settings/boardpens" of its material in the
// materials data); empty when it has none.
XMLItem MaterialPens(CFrameBoardPanel& board) {
  char material[64] = {};
  if (!board.GetParams().GetStr("iMatId", material, sizeof material) || material[0] == '\0') return XMLItem();
  int source = 0;
  const XMLItem own = Blocks().GetSetting("boardpens", false, material, &source);
  return source == 2 ? own : XMLItem();
}

void SetIfDiffers(CFrameBoardPanel& board, const char* name, double value) {
  double old = 0;
  if (board.GetParams().GetNum(name, old) && std::fabs(old - value) < 0.00001) return;
  board.GetParams().SetNum(name, value);
}

}  // namespace

// The layer's plain boards are coloured apart (Boards/BoardAppearance.hpp). The pen
// list is their material's own, so that gypsum and OSB show in their own colours,
// else the element data's; the layer's first plain board tells the material. An
// insulation panel whose material has a pen list shows the first pen's colour.
void CFrameElemGenerationSteps::ApplyBoardPens(const CFrameCmdContext& ctx, CFrameElem& layer) {
  const std::vector<CFrameBoardPanel*> boards = CollectLayerBoards(ctx, layer.GetGuid(), layer.Relations());
  XMLItem pens = ElemTypes().Root().GetChildByPath("elem/settings/boardpens");
  bool plainSeen = false;
  for (CFrameBoardPanel* board : boards) {
    if (board == nullptr) continue;
    const int kind = board->GetBoardKind();
    if (kind == kBoardKindPlain && !plainSeen) {
      plainSeen = true;
      const XMLItem own = MaterialPens(*board);
      if (!own.IsEmpty()) pens = own;
    } else if (kind == kBoardKindInsulation) {
      const XMLItem own = MaterialPens(*board);
      const XMLItem pen = own.IsEmpty() ? XMLItem() : own.GetChildByName("pen");
      if (pen.IsEmpty()) continue;
      SetIfDiffers(*board, "iUseRgb3D", 1);
      SetIfDiffers(*board, "iRed", pen.GetAttrDouble("r", 0));
      SetIfDiffers(*board, "iGreen", pen.GetAttrDouble("g", 0));
      SetIfDiffers(*board, "iBlue", pen.GetAttrDouble("b", 0));
    }
  }
  ::ApplyBoardPens(ctx, boards, LayerFacePlane(layer), pens, ctx.Scope().GetPenTable());
}

void CFrameElemGenerationSteps::UpdateElevation(const CFrameCmdContext& command, CFrameElem& master,
                                                CFrameDrawingList* drawings, CFrameProjSettings& settings,
                                                const XMLItem& projections, CFramePlankMap& map) {
  // The drawing step takes the command's own context, as its scope hands it out.
  CFrameCmdContext& ctx = command.Scope().Context();
  if (drawings != nullptr && settings.drawingContext) {
    const ElemDrawingEntry entry = GetElemDrawingEntry();
    if (entry == nullptr) kl::ThrowAcadException(kFrameError, "Element drawings: the drawing step is not installed");
    entry(ctx, master, *drawings, settings, projections, map);
  }
  // The drawings would show again every plank still there: their objects stay.
  CFrameContainerBase& container = ctx.Container();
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
void CFrameElemGenerationSteps::DeleteBoards(const CFrameCmdContext& ctx, CFrameElem& layer, int flags) {
  layer.Boarding().DeleteBoards(ctx, layer, flags);
}

void CFrameElemGenerationSteps::RebuildBoards(const CFrameCmdContext& ctx, CFrameElem& layer, CFrameElem* studLayer) {
  layer.Boarding().CreateBoards(ctx, true, layer, studLayer);
}

std::vector<API_Guid> CFrameElemGenerationSteps::SaveBoards(const CFrameCmdContext& ctx, CFrameElem& layer) {
  return layer.Boarding().SaveBoards(ctx, layer, true);
}

IFrameGenerationSteps& GenerationSteps() {
  IFrameGenerationSteps* steps = InstalledSteps();
  if (steps == nullptr) kl::ThrowAcadException(kFrameError, "Element generation: its steps are not installed");
  return *steps;
}

void SetGenerationSteps(IFrameGenerationSteps* steps) { InstalledSteps() = steps; }

void SetElemDrawingEntry(ElemDrawingEntry entry) { Program().Get<SGenerationEntry>().drawing = entry; }

ElemDrawingEntry GetElemDrawingEntry() { return Program().Get<SGenerationEntry>().drawing; }
