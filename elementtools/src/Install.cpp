// Start-up of the element tools (Install.hpp).
#include "ElementTools/Install.hpp"

#include "Boards/SawCutCollector.hpp"
#include "ElementTools/BoardNailingCommand.hpp"
#include "ElementTools/BoardProfileCommand.hpp"
#include "ElementTools/ElemBoardTool.hpp"
#include "ElementTools/ElemCompositeDlg.hpp"
#include "ElementTools/ElemCornerDlg.hpp"
#include "ElementTools/ElemCornerTool.hpp"
#include "ElementTools/ElemDialogSeams.hpp"
#include "ElementTools/ElemLayerDlg.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemPrefsDlg.hpp"
#include "ElementTools/ElemProjCommands.hpp"
#include "ElementTools/ElemProjSettings.hpp"
#include "ElementTools/ProjDimPrefsDlg.hpp"
#include "ElementTools/ElemWeightCommands.hpp"
#include "ElementTools/LayerOffsetsDlg.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Palettes/MainSelect.hpp"
#include "Palettes/PlankCommands.hpp"
#include "Plank/OpEnv.hpp"
#include "Script/LuaHandler.hpp"

void InstallElementTools(const CFrameServices& services) {
  // The services outlive the palette and every dialog the seams below open.
  const CFrameServices* held = &services;
  InstallElemPalette(services);
  // Page 1's "Own element types...": the composite dialog "Custom Elements".
  ElemDialogs().composite = [held](CFrameElemTemplates& store, std::string& selected) {
    return ShowElemCompositeDlg(*held, store, selected);
  };
  // "Edit/New type..." of the composite dialog's layer list: the layer dialog.
  CFrameElemCompositeDlg::LayerDialogEntry() = [held](CFrameElemTemplates& store, std::string& id, bool* deleted) {
    return RunElemLayerDlg(*held, store, id, deleted);
  };
  // Page 1's "Own layer offsets...": the offsets dialog over the list, saving on OK so a
  // write that fails keeps it open (the run around it then keeps or restores the list).
  ElemDialogs().layerOffsets = [held](CFrameCustomLayerOffsets& list,
                                      std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& chosen,
                                      const LayerOffsetsSave& save) {
    CFrameCustomLayerOffsetsDlg dialog(*held, list, &save);
    dialog.currentId = chosen != nullptr ? chosen->id : std::string();
    const bool ok = dialog.Invoke();
    chosen = dialog.GroupShown();
    return ok;
  };
  // The corner page's "Custom corners...": the corner dialog over the page's picks. The
  // page's run reloads, snapshots and saves the list; the dialog saves on OK as well, so
  // a write that fails keeps it open with the message.
  SetCornerDialogRun([held](CFrameElemCorners& list, const SFrameCornerPick& pick) {
    const ElemCornersSave save = [&list](std::string& error) { return list.Save(&error, false); };
    CFrameElemCornerDlg dialog(*held, list, pick, &save);
    return dialog.Invoke();
  });
  // The boards page's commands of other libraries: the panel profile items ("To fill
  // etc.", "Pick profile", "Set shape", the paneling popup), and "Nailings for
  // selection..." and "Remove nailings" (item 18): the nailing dialog, then the nailing
  // command.
  SetBoardPageCommand([held](Int32 item, bool remove) {
    switch (item) {
      case CFrameElemBoardTool::kToFill:
      case CFrameElemBoardTool::kPickProfile:
      case CFrameElemBoardTool::kSetShape:
      case CFrameElemBoardTool::kPaneling:
        RunBoardProfileCommand(*held, item);
        break;
      case CFrameElemBoardTool::kNailings:
        RunBoardNailingCommand(*held, remove);
        break;
      default:
        break;
    }
  });
  // Page 1's "More settings...": the element settings dialog "Element's settings".
  ElemDialogs().prefs = [held](CFrameElemSettings& record) { return ShowElemPrefsDlg(*held, record); };
  // Page 1's "Weight..." and "Mark center of gravity for selection": the weight dialog.
  ElemDialogs().weight = [held](std::string& result) { return EditLayerWeights(*held, result); };
  ElemDialogs().markCenter = [held](std::string& result) { return MarkCenterOfGravity(*held, result); };
  // Page 4's "with dimension line": the projection dimension dialog on "FEPD".
  ProjDimDialogEntry() = [held](SFrameProjDimPrefs& record, XMLItem& preset) {
    return RunProjDimPrefsDlg(*held, record, &preset);
  };
  // The boards page's saw move, as set on the page, for the saw lines a machine script
  // lists: the outlines lie where "Create saw cuts" put the cuts.
  SawCutHooks().sawMove = &PageSawMove;
  // The main palette's "Elem. object" for element layers alone: the host elements
  // each element was made from, as its master layer keeps them.
  MainSelectHooks().elementSources = [&services](const API_Guid& layer, std::vector<API_Guid>& sources) {
    std::unique_ptr<CFrameOpEnv> env;
    const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(env, services, true).Context();
    CFrameElemParent element;
    if (!element.Open(ctx, layer, true)) return;
    CFrameElem* master = element.GetMasterElem();
    if (master == nullptr) return;
    for (const API_Guid& g : master->Data().sources) {
      HostElementRecord e{};
      if (kl::GetElemByGuid(0, g, e) == NoError) sources.push_back(g);
    }
  };
  // The plank page's machining tools: the tool's script run by an element script host
  // of no element (it opens one of its own when the script asks), its gsStatus the
  // page's status text.
  McToolScriptEntry() = [](const CFrameCmdContext& ctx, const XMLItem& tool) {
    CFrameElemParentLua host(ctx);
    host.RunFromXml(tool);
    lua_getglobal(host.State(), "gsStatus");
    std::size_t size = 0;
    const char* text = lua_isstring(host.State(), -1) ? lua_tolstring(host.State(), -1, &size) : nullptr;
    std::string status = text != nullptr ? std::string(text, size) : std::string();
    lua_pop(host.State(), 1);
    return status;
  };
}
