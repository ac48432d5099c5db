// CFrameBoardPanel: one board panel (a sheathing sheet, a profiled paneling sheet or
// an insulation slab), a library-part object of the board part whose outline is a
// polygon on a plane; its size, material, machinings and display live in the
// object's parameters. It is a plank kind, so whatever works on planks (opening in
// an environment and saving at its close, renumbering, machining lists, cuts) works
// on boards. CFrameTypeBoard is its factory.
//
// Guarantees:
//   - an open handler holds an unmirrored board object (a mirrored one is turned
//     over onto its other face when opened) or an object not created yet; an
//     object of another part is refused with "CFrameBoardPanel::PostOpen, not a
//     board";
//   - the outline is kept normalised: its box starts at (0, 0) of the plane, the
//     object's position carrying the offset, so the board stays where it was;
//   - a save writes iPolygon only when the outline's area changed, and every number
//     only when it changed (0.00001; array cells 0.0001);
//   - CompareSameKind is a strict weak order on quantised keys; a handler of
//     another kind is ordered by its type name and GUID, never by address;
//   - two boards whose ReadCompareBytes are equal compare 0, and between two pure
//     boards CompareSameKind depends on nothing but their bytes.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "KlgeoSpace/PlanePoly.hpp"
#include "SpXml/XMLItem.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankProjection.hpp"

// The board library part's main GUID.
constexpr const char* kBoardPanelGuid = "{4C1329E6-90D9-4203-972D-7B096B3D93E6}";
const API_Guid& BoardPanelGuid();

// Board kinds (GetBoardKind).
constexpr int kBoardKindPlain = 1;
constexpr int kBoardKindProfiled = 100;
constexpr int kBoardKindInsulation = 200;

class CFrameBoardPanel : public IFramePlankHandler {
 public:
  CFrameBoardPanel();
  ~CFrameBoardPanel() override;

  const char* TypeName() const override { return "CFrameBoardPanel"; }

  // --- the plank-handler interface ---
  // The board as a plank: along its outline's width, its thickness wide, its
  // outline's height high, through the middle of its thickness.
  void GetBottomLine3D(CFramePlankFrame& frame) override;
  bool GetProp(int kind, double& value) override;
  bool SetProp(int, double) override { return false; }
  // Kind 1 the material id (a board without iMatId throws); others empty.
  void GetTextProp(int kind, std::string& out) override;
  // GetTextProp, true for the one kind a board has a text for.
  bool GetPropText(int kind, std::string& out) {
    GetTextProp(kind, out);
    return kind == 1;
  }
  void GetWeightInfo(CFrameWeightInfo& info) override;
  double GetSideClearance(int) override { return 0; }
  double GetTolerance() const { return 0.0001; }
  // Turns the board end for end; it occupies the same space afterwards.
  bool Reverse() override;
  void GetMcTbl(CFrameMcList& list) override;
  void PutMcTbl(CFrameMcList& list) override;
  // Trims the outline's left and right ends (negative values shorten).
  void MoveBegEnd(CFramePlankBody* body, double beginMove, double endMove) override;
  void ClearEndType(bool) override {}
  int CompareSameKind(IFramePlankHandler* other, int mode) override;
  // What CompareSameKind reads of the board, as bytes (IFrameRenumElem): its sizes and
  // outline as quantised there, its material and package texts, its machining
  // arrays. Pure while "iMc" holds numbers and "iMcStr" texts (the first board's
  // kinds say how both arrays are read).
  bool ReadCompareBytes(std::string& bytes, bool& pure) override;
  const char* const* CopyIgnoredParams() override;
  const char* const* GetCopyIgnoreParams() { return CopyIgnoredParams(); }
  std::unique_ptr<CFrameElemBase> DuplicateElem(UInt32 copyFlags) override;

  // --- board data ---
  // GetBoardKind: 100 profiled (iPanelProfDX above 0.0001), else by iTypeCode: below
  // 100 plain (1), above 199 insulation (200), else 100.
  int GetBoardKind();
  // iPanelProfDX above 0.0005.
  bool IsProfiled();
  // (iPanelX, iPanelY) from the corner iPanelAnchor names (3 lower right, 7 upper
  // left, 9 upper right, else lower left).
  void GetPanelAnchor(double& x, double& y);

  // --- display ---
  // Takes the source board's display (cut-plane use, 2D ID, pens, fill, colour,
  // font, panel block, dimension and diagonal lines, projection cut and zoom: each
  // parameter only where it differs and both parts have it), then its story, host
  // layer and group. A drawing's new board copy takes its neighbour's this way.
  void CopyDisplaySettings(CFrameBoardPanel& source);
  // The source's value of one parameter, where both boards have it and it differs;
  // throws when the copy fails.
  void TakeParamFrom(CFrameBoardPanel& source, const char* name);
  // The display parameters CopyDisplaySettings copies, null-terminated.
  static const char* const* DisplayParams();

  // --- geometry ---
  // The plane and axes from the placement; with reload the outline is read from
  // iPolygon (kFrameError "polygon err code=%d/%d" when it cannot be finished) and
  // normalised.
  void UpdatePlane(bool reload);
  // The outline as iPolygon stores it; false when it cannot be finished.
  bool ReadPolygonParam(CklgeoPoly& out);
  // Moves the outline's box to (0, 0), and the object and machinings so that the
  // board stays in place; offsets up to 0.00001 are left.
  void NormalizeOutline();
  // Replaces the outline and normalises it.
  void SetOutline(const CklgeoPoly& outline);
  // What the user entered in the host, taken over by the board just reopened
  // (ApplyBoardHostEdits, Boards/BoardUpdate.hpp).
  void ApplyHostEdits();
  // Clears the mirrored flag and turns the board over onto its other face.
  void Unmirror();
  // Mirrors the board in a vertical plane; false (logged, unchanged) otherwise.
  bool Mirror(const CFrameCmdContext& ctx, const PlaneEq& plane);
  // Places the board so that begin and end lie in the middle of its thickness,
  // its y axis towards `up`.
  void SetPlacement(const FrameVec& begin, const FrameVec& end, const FrameVec& up);
  // Cuts off the part on the side the plane's normal points to; every further
  // piece becomes a new board appended to `added`. False when the plane misses
  // the board or nothing would remain.
  bool CutByPlane(const PlaneEq& plane, std::vector<CFrameBoardPanel*>& added);
  // Mode -1 keeps the parts inside the polygon (plane coordinates), 0 splits along
  // it (outside parts first; false when nothing lies outside), any other removes
  // the parts inside.
  bool CutByPolygon(int mode, const CklgeoPoly& polygon, std::vector<CFrameBoardPanel*>& added);
  // Another plane polygon projected along its normal onto this board, then
  // CutByPolygon.
  bool CutByPlanePoly(int mode, const CPlanePoly& other, std::vector<CFrameBoardPanel*>& added);
  // Rewrites the saw-line columns of iPolygon (4: 0.1 when the edge to the next
  // vertex gets a saw line, that is it belongs to a hole or runs not parallel to
  // the pattern direction within 1 degree; 5 and 6: -0.05 when the incoming or
  // outgoing edge run on past the vertex cuts into the board, else 0.05). Fewer
  // than three rows or seven columns leave the table as it is.
  void CalcSawLineFlags();
  // Trims at the vertical line x = box left - begin (keeping the right) and x = box
  // right + end (keeping the left); a cut that misses or leaves several pieces
  // changes nothing.
  void TrimEnds(double begin, double end);

  // --- new boards ---
  // A new board object for the layer's story and host layer: object defaults of
  // the board part, iThickness and iTypeCode (200 for insulation, else 1).
  void InitNewBoard(Int16 floor, Int32 layer, double thickness, bool insulation);
  // Places the board on a plane (its origin, x axis and normal; the board's y
  // axis is normal x x), moved by offset along the normal, with the outline.
  void SetPlaneFromLayer(const CPlanePoly& plane, const CklgeoPoly& outline, double offset);

  // --- paneling (BoardPaneling.cpp) ---
  // Sets the board from a "paneling" node: iPanelProfDX from "height", iTypeCode
  // 100, iUseRgb3D 0, iPanelRot from "rot" (degrees; kept when absent), iMatId from
  // "id", iThickness from "thickness" and, when the part has iPanelProf, the profile
  // table of the panels; a "settings" child goes to the element converter. Throws
  // XMLException for a repeat ("height") not finite or below 0.001, a panel whose y1
  // exceeds y2, a paneling no thicker than 1 mm, and missing attributes.
  void SetFromXml(const XMLItem& paneling);
  // The board's paneling as XML: false when the board is not profiled or its
  // profile is broken (logged). `panelings` is the data file's "elem/panelings"
  // node (may be empty): the panel ids of the definition whose "id" is iMatId.
  bool ToPanelingXml(const CFrameCmdContext& ctx, const XMLItem& panelings, XMLItem& out);

  // --- gaps (BoardAppearance.cpp) ---
  // Cuts a strip of gap / 2 off every edge of each listed board that another listed
  // board in the same plane shares; GUIDs that are no board are passed over. A cut
  // that would split a board is skipped and logged. The number of boards changed.
  static int AddGap(const CFrameCmdContext& ctx, const std::vector<API_Guid>& guids, double gap);

  // --- projection copies (BoardProjection.cpp, Boards/BoardProjection.hpp) ---
  // Makes this board, a duplicate of the master board, its projection copy
  // (iProjCode 10) in the view (kind 10 only) on the floor.
  bool ProjInit(const ProjViewRecord& view, IFramePlankHandler& master, Int16 floor) override;
  // 10 for a projection copy, filling the record when one is given; else 0.
  int IsProjection(CFrameProjGeom* record) override;
  int GetProjection(CFrameProjGeom* record = nullptr) { return IsProjection(record); }
  // The board's origin: (position x, position y, story level + level); true.
  bool GetOrigin3D(FrameVec& out);
  // iProjZoom; below 0.001 it is 1.
  double GetProjZoom();
  // The board's plane polygon; for a copy the view plane through the master's
  // origin with the unit square as outline (GetBoardPlanePoly).
  void GetPlanePoly(CPlanePoly& out);
  // The outline mapped vertex by vertex into the target plane's coordinates.
  bool GetOutlineIn(const CPlanePoly& target, CklgeoPoly& out);
  // Applies a move or edit made on the copy to its master; false when the copy is
  // no projection copy.
  static bool ProjToMaster(const CFrameCmdContext& ctx, CFrameBoardPanel& master, CFrameBoardPanel& copy,
                           CFrameBoardPanel& copyBefore, CFrameBoardPanel* further);
  // The board's 2D ID item in a drawing: only with iShowID2D, its ID (the part
  // after the last iShowIDSep), a text box of height iFontSize × 0.0115 and width
  // characters × height × 0.8 centred at the outline box's centre moved by the ID
  // offsets, the drawing line's normal as reference direction, kind 16.
  void AddId2DItem(Int64 owner, IFrameCleanupProj::ItemList& items, const CLine2D& line, const KlgeoBox& box);
  // Moves the 2D ID by (dx, dy) when apply is set (iID2Xoff, iID2Yoff and the
  // item's box); the distance from the item's box to its centre moved by the
  // offsets read before and (dx, dy), 0 inside.
  double MoveId2D(IFrameCleanupProj::CFrameCleanupProjItem& item, double dx, double dy, bool apply);

  CPlanePoly& PlanePoly() { return plane_; }
  const CklgeoPoly& Outline() const { return plane_.outline; }

  // The second flag byte of the layer's relation to this board (4004), filled when
  // a layer collects its boards; 0 for a board opened by itself.
  UInt8 layerRelationFlags = 0;
  // PrepareSave does nothing while set.
  bool skipPrepareSave = false;
  // The board shows saw lines (iSawLines not 0 at its last save).
  bool sawLinesShown = false;

 protected:
  void PostOpen() override;
  bool PrepareSave(bool doSave, bool checkDelete) override;

 private:
  double StoryLevel() const;
  bool WriteOutlineIfChanged();
  void WriteSizes();
  void WritePanelNorm();
  void WriteDiaLine();
  void WriteSawLines(bool outlineChanged);
  void TakePieces(CklgeoPolyResultList& pieces, std::vector<CFrameBoardPanel*>& added);

  CPlanePoly plane_;
  CklgeoPoly lastWritten_;
  // iSawLines and iPanelRot as opened: a change of either asks for new saw lines.
  double openedSawLines_ = 0, openedPanelRot_ = 0;
  bool openedKnown_ = false;
};

// Applies the new-board settings ("newelemboard", or "neweleminsu" for an
// insulation board; NewBoardSettingsName) to the board: the global node's children,
// then the layer type's override node's, so the layer type wins; either may be
// empty. The element model looks the nodes up in the element data file.
const char* NewBoardSettingsName(CFrameBoardPanel& board);
void ApplyNewBoardSettings(CFrameBoardPanel& board, const XMLItem& global, const XMLItem& layerOverride);

// The child "paneling" of `panelings` whose "id" attribute is the id (compared as
// a value, never put into a path), or the empty node.
XMLItem FindPanelingById(const XMLItem& panelings, const char* id);

// One panel of a profile table (iPanelProf), read by whole triples.
struct CFramePanelProfile {
  // The size row keeps SetFromXml's order: height first, thickness second.
  double height = 0, thickness = 0;
  double y1 = 0, y2 = 0, x1 = 0, x2 = 0;
  struct Point {
    double x, y;
    int m;
  };
  std::vector<Point> points;
};
// The panels of a profile table. A table that does not end on a whole triple, a
// code that is no finite whole number in int's range, or a panel without its end
// triple ends the reading as broken: false, with what is wrong in `why`. Header
// codes other than -101, -102, -103 are skipped, each noted in `skipped`.
bool ReadPanelProfile(const std::vector<double>& values, std::vector<CFramePanelProfile>& panels, std::string& why,
                      std::vector<int>* skipped = nullptr);

// Two outlines cover the same area: the same vertices in the same order at once,
// else by the polygon comparison.
bool SameOutlineArea(const CklgeoPoly& a, const CklgeoPoly& b);

// The board kind of any plank handler: a board's GetBoardKind, 0 for other kinds.
int GetBoardKind(IFramePlankHandler& plank);

class CFrameTypeBoard : public IFrameType {
 public:
  std::pair<API_Guid, UInt32> GetLibPartGuid() const override;
  std::unique_ptr<IFramePlankHandler> CreateHandler(const HostElementRecord* element, const CFrameCmdContext* context) override;
};
