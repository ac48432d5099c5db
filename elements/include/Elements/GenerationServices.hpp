// The services that layer generation hands its work to beyond making planks: the
// element options and corners, markings, renumbering, the element's drawings, the
// boards of boarding layers, the projection objects a regeneration reuses and the
// collision check after it.
//
// Guarantees:
//   - generation reaches each service only through IFrameGenerationSteps (one
//     object, installed by the module at its start and emptied at its unload),
//     so a later implementation replaces one entry without touching the driver;
//   - with no steps installed, generation fails its command with a logged error
//     and changes nothing;
//   - the shipped steps (CFrameElemGenerationSteps) run the layer's options and
//     corners (a layer without options or corners is left as it was),
//     renumbering (ElemRenum.hpp), the collision check (ElemChecks.hpp), a
//     script's creation table (ElemScriptPlanks.hpp), the plates' markings
//     (ElemMarkings.hpp) and the boards and insulation panels (LayerBoarding.hpp);
//     they place a drawing only in a projection context.
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "Elements/Elem.hpp"
#include "Elements/ProjRun.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameElem;
class CFrameElemLua;
class CFrameElemParent;
class CFrameLayerPlanks;

class IFrameGenerationSteps {
 public:
  virtual ~IFrameGenerationSteps() = default;
  // The layer's switched-on options of a phase: 0 "prespacing", 1 the others after
  // the rules, 2 those re-applied on a refresh.
  virtual void ApplyOptions(CFrameElem& layer, int phase) = 0;
  // The element's corner types on the layer before the first spacing of an
  // outline polygon, with the polygon's forced areas.
  virtual void ApplyCorners(CFrameElem& master, CFrameElem& layer, const std::vector<CklgeoPoly>& forced) = 0;
  // An insulation panel of the layer: its outline (element coordinates), offset
  // along the layer normal and thickness, and the rule's "settings" (may be empty)
  // over the new insulation's.
  virtual void AddInsulationPanel(const CFrameCmdContext& ctx, CFrameElem& layer, const CklgeoPoly& outline,
                                  double zoff, double thickness, const XMLItem& settings) = 0;
  // The planks a layer's script rule put into its creation table (gtblCreate) and
  // the operations of gxmlOperations, made through the layer's plank maker at the
  // rule's z offset (Elements/ElemScriptPlanks.hpp).
  virtual void CreatePlanksFromTable(CFrameElemLua& host, CFrameLayerPlanks& maker, double zOffset) = 0;
  virtual void MakeElemMarkings(CFrameElem& layer, const XMLItem& markings) = 0;
  // The layer's planks renumbered as its save with renumbering does.
  virtual void RenumberPlanks(CFrameElem& layer) = 0;
  virtual void RenumBoards(CFrameElemParent& element) = 0;
  virtual void ApplyBoardPens(const CFrameCmdContext& ctx, CFrameElem& layer) = 0;
  // The element's drawings placed from the master layer (projections may be empty).
  virtual void UpdateElevation(const CFrameCmdContext& ctx, CFrameElem& master, CFrameDrawingList* drawings,
                               CFrameProjSettings& settings, const XMLItem& projections, CFramePlankMap& map) = 0;
  // True when the element's planks collide.
  virtual bool CheckPlankCollisions(CFrameElemParent& element) = 0;
  // Boards of a boarding layer: removed (flags as the caller's), rebuilt from
  // the layer whose studs they follow (null when none), saved (the GUIDs made).
  virtual void DeleteBoards(const CFrameCmdContext& ctx, CFrameElem& layer, int flags) = 0;
  virtual void RebuildBoards(const CFrameCmdContext& ctx, CFrameElem& layer, CFrameElem* studLayer) = 0;
  virtual std::vector<API_Guid> SaveBoards(const CFrameCmdContext& ctx, CFrameElem& layer) = 0;
};

// The steps of the shipped add-on: each entry does its work and nothing more.
// UpdateElevation, given a projection context (a drawing list and
// settings.drawingContext), also makes the master layer's elevation drawing through
// the element drawing entry the drawings library installs (InstallDrawings); with
// none installed it throws kl::CAcadException kFrameError "Element drawings: the
// drawing step is not installed", failing the command whole. The plank map's
// entries whose plank is still alive are kept, so a refresh never deletes the
// projection objects of planks it left.
class CFrameElemGenerationSteps : public IFrameGenerationSteps {
 public:
  void ApplyOptions(CFrameElem& layer, int phase) override;
  void ApplyCorners(CFrameElem& master, CFrameElem& layer, const std::vector<CklgeoPoly>& forced) override;
  void AddInsulationPanel(const CFrameCmdContext& ctx, CFrameElem& layer, const CklgeoPoly& outline, double zoff,
                          double thickness, const XMLItem& settings) override;
  void CreatePlanksFromTable(CFrameElemLua& host, CFrameLayerPlanks& maker, double zOffset) override;
  void MakeElemMarkings(CFrameElem& layer, const XMLItem& markings) override;
  void RenumberPlanks(CFrameElem& layer) override;
  void RenumBoards(CFrameElemParent& element) override;
  void ApplyBoardPens(const CFrameCmdContext& ctx, CFrameElem& layer) override;
  void UpdateElevation(const CFrameCmdContext& ctx, CFrameElem& master, CFrameDrawingList* drawings,
                       CFrameProjSettings& settings, const XMLItem& projections, CFramePlankMap& map) override;
  bool CheckPlankCollisions(CFrameElemParent& element) override;
  void DeleteBoards(const CFrameCmdContext& ctx, CFrameElem& layer, int flags) override;
  void RebuildBoards(const CFrameCmdContext& ctx, CFrameElem& layer, CFrameElem* studLayer) override;
  std::vector<API_Guid> SaveBoards(const CFrameCmdContext& ctx, CFrameElem& layer) override;
};

// The steps in use. Throws kl::CAcadException kFrameError "Element generation: its
// steps are not installed" while none are: the command that asked fails whole,
// with the error in the log, rather than generating part of an element.
IFrameGenerationSteps& GenerationSteps();
// The element drawing entry: makes or refreshes the master layer's drawing on the
// settings' story. Filled by the drawings library at the module's start.
using ElemDrawingEntry = void (*)(CFrameCmdContext& ctx, CFrameElem& master, CFrameDrawingList& drawings,
                                  CFrameProjSettings& settings, const XMLItem& projections, CFramePlankMap& map);
void SetElemDrawingEntry(ElemDrawingEntry entry);
ElemDrawingEntry GetElemDrawingEntry();

// Installs the steps (null: none); the caller keeps ownership and empties the
// entry before the object goes (the module: at its start and its unload).
void SetGenerationSteps(IFrameGenerationSteps* steps);
