// Free projections of an element drawing: sections through an element along a
// line the user drew on one of the drawing's views, built from a preset of the
// element data ("elem/settings/presettings/freeprojections/projection", found by its
// "id") and kept with the master layer as CFrameFreeProjHandlerSettings records
// (Elements/ElemBlocks.hpp). Every refresh of the drawing rebuilds each stored one.
//
// Guarantees:
//   - a preset is found by comparing "id", never by a path made from the id; a
//     preset that is gone builds the projection with an empty definition (all
//     layers, no turn, zoom 1);
//   - a plank or board is taken when the section plane crosses its body or touches
//     it from one side: its corners' signed distances from the plane, each within
//     1e-5 of 0 counting as 0, do not all share one sign. One lying in the plane or
//     wholly on one side is not;
//   - "rotate" turns the view by its degrees about the view direction, reduced into
//     [0, 360) ("450" turns by 90, "360" by 0); "depth" 0 marks a section only;
//   - the placement step makes the view where the user picked it (its box's lower
//     left at the picked point), relates its copies to the drawing's frame, places
//     the section marker and appends the record to the master layer, all in the
//     caller's command: what throws leaves the command to undo.
#pragma once
#include <string>

#include "Drawings/ProjDrawing.hpp"
#include "Elements/ElemBlocks.hpp"
#include "Elements/ElemSection.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameElemParent;

// The preset of this id (ids compared as they are); empty when none has it.
XMLItem FindFreeProjPreset(const std::string& id);

// The layer frame of the master: origin and unit axes (x, y, normal) in the model.
struct SFreeProjLayerFrame {
  FrameVec origin, x{1, 0, 0}, y{0, 1, 0}, n{0, 0, 1};
  FrameVec ToModelDir(const double v[3]) const { return x * v[0] + y * v[1] + n * v[2]; }
  void ToLayerDir(const FrameVec& d, double v[3]) const {
    v[0] = d.Dot(x);
    v[1] = d.Dot(y);
    v[2] = d.Dot(n);
  }
};
SFreeProjLayerFrame FreeProjLayerFrame(CFrameElem& master);

// The section's place as stored: the signed distance of the plane from the layer's
// origin along the layer axis nearest its normal, in that axis's component, the
// other two 0. False (v zero) when the normal is not a direction.
bool NearestAxisOffsetToPlane(const SFreeProjLayerFrame& frame, const FrameVec& point, const FrameVec& normal,
                              double v[3]);

class CFrameFreeProjHandler : public IFrameProjChild {
 public:
  // The camera: the view looks along `direction` (unit) with `xAxis` (unit, at right
  // angles to it) across; the section plane passes through `point` with the
  // direction as its normal. The view's up is x axis × direction.
  void SetCamera(const FrameVec& xAxis, const FrameVec& direction, const FrameVec& point);

  // Fills the group from the definition (empty: all layers, no turn, zoom 1) on the
  // storey: the planks and boards of the layers taken that the plane cuts, the
  // group's dimension lines. Projection id 0 takes the element's next free one
  // (std::runtime_error "No free projection IDs - cannot add" when none is left).
  // The group's settings are `settings`, their layer the first plank's when 0.
  void Build(const CFrameCmdContext& ctx, CFrameElemParent& parent, CFrameElem& master, Int16 story,
             const XMLItem& definition, int projectionId, const CFrameProjSettings& settings);

  // Rebuilds a stored free projection in a refresh of the element's drawing: the
  // camera from the record, the preset by its id, built on the run's storey, then
  // placed where a copy of one of its planks stands (FindPlankRef) or, else, at the
  // stored offset from `view` (the drawing's view the section was drawn on); its
  // copies made or reused (CreateProjElems) and its dimension lines drawn. False,
  // nothing made and the fault logged, for a record whose direction or x axis is no
  // direction. True when it changed the model.
  bool CreatePreset(CFrameElemParent& parent, CFrameElem& master, CFrameProjEnv& env,
                    const CFrameProjSettings& settings, const CFrameFreeProjHandlerSettings& record,
                    const CFrameProjGroup& view, CFramePlankMap& map, const API_Guid& frame);

  // IFrameProjChild: the group's.
  void SetPos(double x, double y, double width, double height, bool honourManual) override {
    group.SetPos(x, y, width, height, honourManual);
  }
  void GetPos(double& x, double& y) const override { group.GetPos(x, y); }
  void GetSize(double& width, double& height) const override { group.GetSize(width, height); }
  XMLItem GetLayoutNode() const override { return definition; }

  // The layer origin drawn where the group stands now.
  API_Coord DrawnOrigin(CFrameElem& master) const;

  CFrameProjGroup group;
  XMLItem definition;
  FrameVec xAxis{1, 0, 0}, viewDir{0, 1, 0}, planePoint;
};

// What the section command hands the placement step besides the handler.
struct SFreeProjSource {
  Int32 viewNumber = 0;            // the drawing view the section was drawn on (0: none)
  const CFrameDrawingFrame* view = nullptr;  // how that view draws the model (null: no offsets)
  bool marker = false;             // place a section marker
  API_Coord begin{}, end{}, side{};  // the section line as drawn and the side point
  HostElementRecord anchor{};      // the picked projection plank (the marker's floor and layer)
  std::string markerText;
};

// The placement step of a new free projection (the body of the undoable command of
// PickProjPosition): the view's box put with its lower left at (x, y); its copies
// made and related to the master's drawing frame (4001) when it has one; the
// marker placed when asked; the record (preset id, projection id, view number,
// offsets from the view, marker, section position, direction and x axis in the
// layer's coordinates) appended to the master's free projections and the element
// saved. Throws what its steps throw.
void PlaceFreeProjection(CFrameCmdContext& ctx, CFrameFreeProjHandler& handler, CFrameElemParent& parent,
                         const SFreeProjSource& source, double x, double y);
