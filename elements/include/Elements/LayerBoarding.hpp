// CFrameLayerBoarding: the boards of one element layer (sheathing, panelings and
// the insulation panels of a framing layer), and the boarding of a boarding layer
// from its definition with the layout search (Boards/BoardLayout.hpp).
//
// Guarantees:
//   - the record lists only boards whose owner relation (1003) names its layer, so
//     a host copy of a layer, which carries its source's relations until it is
//     relinked, never takes, keeps or deletes its source's boards;
//   - a regeneration reads and checks the whole definition (its node, every board
//     type, every paneling a type refers to) before a board is deleted: a broken
//     definition fails the command with the reason and every board stays;
//   - a locked board (iElemLocked not 0) survives regeneration; its area is taken
//     out of what the search covers;
//   - new boards lie on the layer's face plane, each of the cheapest type that
//     covers it (the first type as the fallback); they form one host group when
//     there are two or more;
//   - the record does not own its boards: the container of the outermost
//     operation environment does; a refused save or deletion throws, so the command
//     fails as one step.
#pragma once
#include <string>
#include <vector>

#include "Boards/BoardLayout.hpp"
#include "Boards/BoardTypes.hpp"
#include "Elements/Elem.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameBoardPanel;
class CFrameElem;
class CFrameElemParent;

// Parts of a layer polygon narrower than this get no boards.
constexpr double kBoardingNarrowWidth = 0.01;

// The boarding definition of a layer, read and checked whole.
struct CFrameBoardingDefinition {
  XMLItem node;  // the "boarding" node
  bool overlap = false;
  int strategy = kLayoutEnumerate;
  double stagger = 0;  // above 0: laid as a deck (RunDeckLayout)
  std::vector<CFrameBoardType> types;
  // Per type, the paneling node its "panelingref" names (empty without one).
  std::vector<XMLItem> panelings;
};

// The boarding node of the layer: the layer's own definition node, its referenced
// node, its type's "layers/boarding", or the catalogue type of its iElemTypeId,
// the first of these holding a "board" child; empty when none does.
XMLItem FindBoardingNode(CFrameElem& layer);
// Reads the definition: false when the layer has no boarding node or no "board"
// child. Throws for a board type that does not read (Boards/BoardTypes.hpp) and
// XMLException "Path %s is missing." for a paneling reference that names nothing.
bool ReadBoardingDefinition(CFrameElem& layer, CFrameBoardingDefinition& out);

// The stud lines of the stud layer's planks in the face plane of a boarding layer:
// planks of the stud layer itself running along the face's y axis (within 1
// degree), reaching within 0.01 of the stud layer's face nearer the boarding layer's
// middle (so a lining over another lining finds the studs through it), whose
// outline meets the area's box; a stud within half its width of the
// area's left or right end is moved onto it. Throws std::runtime_error "Internal
// error: boarding without planks" when the stud layer's planks are not open.
std::vector<CFrameBoardingStud> MakeLayerStuds(CFrameElem& studLayer, const CPlanePoly& face,
                                               const CklgeoPoly& area, double thickness);
// The members of the stud layer running across the studs (plates, headers, sills,
// noggings) in the same face plane, by the same reach: the rails that back the parts
// of a joint between studs' ends. Throws like MakeLayerStuds.
std::vector<CFrameBoardingRail> MakeLayerRails(CFrameElem& studLayer, const CPlanePoly& face,
                                               const CklgeoPoly& area, double thickness);
// The layer's face plane in element coordinates (its outline in plane coordinates).
CPlanePoly LayerFacePlane(CFrameElem& layer);

class CFrameLayerBoarding {
 public:
  // The boards of the layer (see the head comment); group taken over from them.
  void CollectBoards(CFrameElem& layer);
  // Rebuilds the boards: with deleteOld DeleteBoards(layer, 3) first (after the
  // definition was read and checked). False when the layer has no polygon or no
  // definition; nothing is made then.
  bool CreateBoards(const CFrameCmdContext& ctx, bool deleteOld, CFrameElem& layer, CFrameElem* studLayer);
  // Reads the definition and boards the layer's areas, deleting nothing; false when
  // the layer has no polygon or no definition.
  bool CreateFromDefinition(const CFrameCmdContext& ctx, CFrameElem& layer, CFrameElem* studLayer);
  // The stud of one plank of the stud layer (MakeLayerStuds' rules), with studFace the
  // stud layer's face nearer the boarding layer's middle; false when the plank makes none.
  static bool MakeStud(CFrameBoardingStud& stud, const PlaneEq& studFace, const CFrameElemPlanks::CPlank& plank,
                       const CPlanePoly& face, const CklgeoPoly& area);
  // Boards one area polygon (element coordinates of the layer).
  void BoardPolygon(const CFrameCmdContext& ctx, const CklgeoPoly& area, CFrameElem& layer, CFrameElem* studLayer);
  // Saves the new boards, links each with the layer (4004 and its 1003) and, with
  // group, gathers them in the record's group (made when there are two or more).
  // The GUIDs of the boards saved.
  std::vector<API_Guid> SaveBoards(const CFrameCmdContext& ctx, CFrameElem& layer, bool group);
  // Flags 1: the boards' dependent elements (their copies and drawing items) go;
  // 2: the boards themselves go unless locked. A boarding layer's definition is
  // read and checked first when boards are to go (flag 2): a broken one throws and
  // nothing is deleted.
  void DeleteBoards(const CFrameCmdContext& ctx, CFrameElem& layer, int flags);
  // An insulation panel over the outline (element coordinates), moved by zoff along
  // the layer normal, of the thickness (the layer's when 0), with the new
  // insulation's settings and then the rule's own (`settings`, may be empty); saved
  // with its relations, in no group.
  CFrameBoardPanel& AddInsulation(const CFrameCmdContext& ctx, CFrameElem& layer, const CklgeoPoly& outline,
                                  double zoff, double thickness, const XMLItem& settings = XMLItem());

  // The layer's insulation panels out of the planks that reach into them (members
  // laid after the panels, such as the studs and headers of lintels): a panel keeps
  // what is left of it, the further pieces of one cut in two become panels of
  // their own, a panel with nothing left goes. Changed and new panels are saved;
  // true when any changed.
  bool TrimInsulation(const CFrameCmdContext& ctx, CFrameElem& layer, const std::vector<IFramePlankHandler*>& planks);

  std::vector<CFrameBoardPanel*> boards;
  API_Guid group{};
  CFrameBoardingDefinition definition;
  CFrameElemParent* parent = nullptr;
  int layerIndex = 0;

 private:
  // Boards every area of the layer's polygon from the definition read.
  bool BoardAreas(const CFrameCmdContext& ctx, CFrameElem& layer, CFrameElem* studLayer);
  CFrameBoardPanel& NewBoard(const CFrameCmdContext& ctx, CFrameElem& layer, bool insulation);
  void CreateBoard(const CFrameCmdContext& ctx, CFrameElem& layer, const CklgeoPoly& piece);
  CFrameLayoutNeighbour NeighbourJoints(CFrameElem& layer, int index, const CPlanePoly& face);
};
