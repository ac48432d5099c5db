// The command "dnal" (DemoNailCommand.hpp).
#include "Demo/DemoNailCommand.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Boards/BoardOwner.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/NailingCommand.hpp"
#include "Boards/NailingPresets.hpp"
#include "Core/FrameSettings.hpp"
#include "Demo/DemoCutCommand.hpp"
#include "Demo/DemoFloorCommands.hpp"
#include "Demo/DemoElementLayers.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

// The elements "dnal" nails: the outer walls and the inner wall of the ground floor.
constexpr std::size_t kNailedElements = 4;

// GUIDs gathered by role over all the nailed walls, not kept per wall. They are plain values, so
// they stay usable after the elements opened to collect them are closed.
struct SDemoWalls {
  std::vector<API_Guid> sheathing, gypsum, framing;
};

// The boards of the walls' outer and inner boarding layers and the planks of their
// cores, by the layers' types.
SDemoWalls CollectWalls(const std::vector<API_Guid>& walls) {
  SDemoWalls out;
  // Takes at most the first kNailedElements walls, so which ones are nailed depends on the order
  // FindDemoElementLayers answers: of six walls, the last two are left out.
  for (std::size_t w = 0; w < walls.size() && w < kNailedElements; ++w) {
    CFrameElemParent element;
    element.Open(walls[w], true);
    for (auto& layer : element.layers) {
      // A layer without a type gets an empty string, since a std::string cannot be built from
      // null; it then matches no kind and is skipped.
      const char* type = layer->GetLayerDef().GetAttr("type", false);
      const std::string kind = type != nullptr ? type : "";
      if (kind == "core") {
        // Planks without a handler have no GUID to offer and are left out.
        for (const auto& record : layer->OpenPlanks(false, true).Planks())
          if (record.handler != nullptr) out.framing.push_back(record.handler->Guid());
        continue;
      }
      // Picks the list that the layer's boards go into; null means a layer of another type, which
      // adds nothing.
      std::vector<API_Guid>* boards = kind == "boarding_ext" ? &out.sheathing
                                      : kind == "boarding_int" ? &out.gypsum
                                                               : nullptr;
      if (boards == nullptr) continue;
      for (CFrameBoardPanel* board : CollectLayerBoards(layer->GetGuid(), layer->Relations()))
        boards->push_back(board->Guid());
    }
  }
  return out;
}

// Replaces the host's selection with the elements of both lists. An element whose header gives no
// selection entry is dropped without an error.
void Select(const std::vector<API_Guid>& first, const std::vector<API_Guid>& second) {
  std::vector<API_Neig> neigs;
  for (const std::vector<API_Guid>* list : {&first, &second})
    for (const API_Guid& guid : *list) {
      HostElementRecord record{};
      kl::GetElemByGuidX(0, guid, record);
      API_Neig neig{};
      if (kl::ElemHeadToNeig(neig, record.header)) neigs.push_back(neig);
    }
  GSErrCode err = HostSelectionClear();
  // Runs only if clearing worked. With both lists empty, the selection is just left cleared.
  if (err == NoError && !neigs.empty()) err = HostSelectionSelect(neigs.data(), Int32(neigs.size()), true);
  if (err != NoError) kl::ThrowAcadException(err, "dnal: selecting the boards failed");
}

GSErrCode DemoNailCommandHandler(GSHandle, GSPtr, bool silentMode) {
  return GuardedDemoStep("DemoNailCommandHandler", [&] { return NailDemoBoards(silentMode); });
}

}  // namespace

// Nails in two runs, the sheathing to the framing and then the gypsum to the framing, each with
// its own preset.
GSErrCode NailDemoBoards(bool silent) {
  SDemoWalls walls;
  CFrameNailingPresets presets;
  CFrameNailingPresets::Preset sheathing, gypsum;
  try {
    presets.Load();
    sheathing = presets.Find(kDemoSheathingPreset);
    gypsum = presets.Find(kDemoGypsumPreset);
    // Both presets are checked before the first run, so a missing gypsum preset cannot stop the
    // work after the sheathing is nailed. If both are missing, the message names the sheathing's.
    if (sheathing == nullptr || gypsum == nullptr)
      kl::ThrowAcadException(kFrameError, "dnal: the preset \"%s\" is missing",
                             sheathing == nullptr ? kDemoSheathingPreset : kDemoGypsumPreset);
    // Ends with the try block, so the reading environment is closed before anything is selected or
    // nailed.
    CFrameDemoReadEnv read;
    walls = CollectWalls(FindDemoElementLayers("dnal"));
  } catch (const kl::CAcadException& e) {
    if (silent)
      Settings().LogException(e, "dnal");
    else
      Settings().AlertException(e, "dnal");
    return kl::ErrorCodeOr(e, kFrameError);
  }
  // RunNailingCommand is given no elements, only a preset and a mode; the boards and framing reach
  // it through the selection, which must therefore be set before each run.
  Select(walls.sheathing, walls.framing);
  GSErrCode err = RunNailingCommand(*sheathing, EFrameNailingMode::Nail, silent);
  if (err != NoError) return err;
  Select(walls.gypsum, walls.framing);
  err = RunNailingCommand(*gypsum, EFrameNailingMode::Nail, silent);
  // An error here returns with the gypsum and framing selected; nothing in this function takes
  // back the first run.
  if (err != NoError) return err;
  // Leaves the boards of both sides selected, without the framing, once both runs have succeeded.
  Select(walls.sheathing, walls.gypsum);
  return NoError;
}

GSErrCode RegisterDemoNailCommand() {
  return ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoNailCommandCode, kDemoNailCommandVersion,
                                     &DemoNailCommandHandler);
}
