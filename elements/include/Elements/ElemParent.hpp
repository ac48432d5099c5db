// CFrameElemParent: a whole element (a framed wall, floor or roof panel), its
// layers opened from any one of them; CFrameElemParentList: the elements a
// command opened, each layer at most once.
//
// Guarantees:
//   - opening from any layer of an element gives the same layers in the same
//     order: ascending signed distance of each layer's origin from the master
//     layer's plane, equal distances ordered by GUID;
//   - the master is the layer whose "iElemTypeId" is the "ref" of the type's last
//     core layer definition, else the layer at that definition's position, else
//     the first layer (also for an empty ref or an unknown type);
//   - Save writes every layer or throws: a layer the host refuses fails the whole
//     command (the environment's command rolls back), never some layers saved and
//     one not. Saved layers are linked both ways by relations 4003 and grouped in
//     one host group; layers in a group already are not regrouped.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "KlHost/Groups.hpp"
#include "KlHost/GuidSet.hpp"
#include "Plank/RenumElem.hpp"

// Open flags.
constexpr Int32 kElemOpenPlanks = 0x1;
constexpr Int32 kElemOpenPlanksEditing = 0x2;
constexpr Int32 kElemOpenSkipFlagged = 0x4;
// Bottom and top of an element closer than this are one level: the element lies flat.
constexpr double kZRangeTolerance = 0.0005;

class CFrameElemFromLinesCollect;
class CFramePlankMap;

class CFrameElemParent : public IFrameRenumElem {
 public:
  CFrameElemParent() = default;
  ~CFrameElemParent() override { Close(); }
  CFrameElemParent(const CFrameElemParent&) = delete;
  CFrameElemParent& operator=(const CFrameElemParent&) = delete;

  // Opens the element of a layer (with related: its layers named by 4003 too),
  // skipping layers already in the filter (which takes the new ones); false when
  // no layer was new. A 4003 link is followed only to an element layer that links
  // back: a link to nothing, to no layer or to a layer of another element is refused
  // on the first layer (its relations kept as stored) and not followed, and a layer's
  // link to itself is refused on that layer. The layers keep the command's context
  // (CFrameElem::Open). Throws what opening a layer throws.
  bool Open(const CFrameCmdContext& ctx, const API_Guid& guid, bool related = true, kl::GuidSet* filter = nullptr,
            Int32 openFlags = 0);
  // Empties the type, the layers, the group and the planks-opened flag.
  void Close();
  // The context the element was opened or made in (its first layer's). Throws
  // kl::CAcadException without layers.
  const CFrameCmdContext& Ctx() const;

  // The master layer (see the head comment) and its index; null without layers.
  CFrameElem* GetMasterElem(int* index = nullptr);
  // Throws kl::CAcadException "GetMasterElemX() - no element, type id=%s".
  CFrameElem& GetMasterElemX(int* index = nullptr);
  CFrameElem* FindLayerByGuid(const API_Guid& guid, int* index = nullptr);
  // The master's ID text; empty without layers.
  std::string GetId();
  // With two or more layers and a composite type id on the master, that id; else
  // the master's "iElemTypeId"; empty without a master.
  std::string GetElemTypeId();
  // Opens the planks of every layer once, then gives each plank its owner layer
  // (the first 1003 relation without flag bits 0 and 1, when it names a layer of
  // this element).
  void OpenPlanks(bool forEditing, bool skipFlagged);
  // The projection objects of the element's planks and boards (every layer's boards,
  // the master layer's planks) as the drawings find them again, into the map: reused
  // where they still show a plank, the rest deleted after (LayerDriver.cpp).
  void CollectReusablePlanks(const CFrameCmdContext& ctx, CFrameElem& master, CFramePlankMap& map);
  // The drawings' extent of the element's planks and boards: the projection objects
  // that show them (by relations 1002 whose object's 2002, or failing that 1003,
  // points to the layer), their GUIDs in layer order, then relation order, into
  // `found` (emptied first); with `story` the first one's floor. True when any was
  // found. The drawing that regenerates takes its story from them, and makes its
  // items anew when there are none (LayerDriver.cpp).
  bool CollectPlankExtents(const CFrameCmdContext& ctx, std::vector<API_Guid>& found, Int16* story = nullptr);

  // The master's flags (false without layers): continuous top and bottom, boards
  // left out of board renumbering, IDs only for pieces with an empty ID, and a
  // non-zero "iManualPlankId" (false without the parameter).
  bool IsContinuous();
  bool GetNoBoardRenum();
  bool IsRenumEmptyOnly();
  bool HasManualPlankId();
  // The z of the lower and upper edge of the master's outline box in element
  // coordinates: the origin's z plus the box's y extremes times the element y
  // axis's z (the element x is taken as level, as "iRotY" lays it on walls and
  // roofs); true when they differ by more than kZRangeTolerance. False (both 0)
  // without layers.
  bool GetZRange(double& bottom, double& top);
  // The total thickness: the largest minus the smallest signed distance of every
  // layer's faces (its origin, and its origin moved by "iThickness" along its
  // normal) from the first layer's plane; 0 without layers.
  double GetThickness();
  // The plank entries of the opened plank lists plus the boards, over all layers.
  std::size_t CountItems();

  // Setters of every layer; each answers whether any layer changed. The manual
  // plank id flag is "iManualPlankId" 0 or 1. The host layer name (at most 127
  // bytes, cut on a character boundary) is taken only when a host layer of that
  // name exists and it differs from the stored name other than in letter case.
  // The renumbering option is the byte for IDs only on pieces with an empty ID.
  bool SetManualPlankId(bool manual);
  bool SetHostLayerName(const char* name);
  bool SetRenumOption(bool emptyIdOnly);

  // Replaces every layer's 4003 relations by one to each other layer; a damaged
  // element keeps its links as stored (RefuseDamaged).
  void LinkLayers();

  // --- damaged data (ElemDamage.cpp) ---
  // The first layer with a refused part of its stored data, or null when every layer
  // read as sound.
  CFrameElem* DamagedLayer() const;
  // Whether the element is damaged; when it is, logs once per command that `work` is
  // refused for it, naming the element, the layer and the block.
  bool RefuseDamaged(const CFrameCmdContext& ctx, const char* work);
  // The same for the runs not handed their command's context (the layers' relinking
  // on save, the generation steps' renumbering): the context the layer was opened in.
  bool RefuseDamaged(const char* work);
  // Checks the planks and boards the layers list (see Open): one whose owner relation
  // names a layer of another element is the other's (CFrameElem::ForeignMembers), one
  // whose own relations do not read is an orphan left as it is, and an element layer
  // listed as a member (a cycle of the links) is never one; each refuses the listing
  // layer's relations.
  void CheckMembers(const CFrameCmdContext& ctx);
  // Saves every layer (see the head comment); throws.
  void Save();
  // Writes the ID text into every layer's memo without saving; the number of layers.
  int SetLayerIds(const char* id);
  // Selects the host objects of every layer (kl::CAcadElemSelect with the option
  // flags). A layer the host cannot read or a selection it refuses throws
  // kl::CAcadException APIERR_GENERAL: a command that ends by selecting the element
  // it made fails whole rather than leaving it made but not selected.
  void SelectInHost(Int32 flags);

  // --- geometry from the source elements (ElemModelGeo.cpp) ---
  // Every layer's SetContinuous; true when any changed.
  bool SetContinuous(bool on, bool apply);
  // Every layer's model geometry computed anew from the sources with its own
  // settings, and the sources added to its set. Throws kl::CAcadException
  // APIERR_GENERAL "Source element polygons are split or empty (%d pcs)" (with the
  // first source's GUID) when a layer's outline is not exactly one polygon, and
  // what the computation throws. Each layer's stored floor-plan cut plane in use is
  // then checked against its new outline (CFrameElem::SetCutPlane2D with the check).
  void RebuildFromSources(const std::vector<API_Guid>& sources, const Vec3D* planDirection = nullptr);
  // Every layer's model geometry tilted to the angle (radians, as TiltAngle).
  void SetTiltAngle(double angle);
  // The geometry of a new element drawn along the segment begin -> end: the walls
  // the collector finds along it, collected once for the whole element (a wall is
  // collected only once, and every layer stands on the same walls), give every
  // layer its outline and become its sources (RebuildFromSources); each layer is
  // then placed along the segment at its settings' default angle. Without walls the
  // layers take the segment between their settings' levels (SetFromLine). The
  // walls found, in the collector's order.
  std::vector<API_Guid> SetGeoFromSegment(const API_Coord& begin, const API_Coord& end,
                                          CFrameElemFromLinesCollect& collect);
  // The same with the walls already collected along the segment (a caller that
  // needs them before the layers exist: the roofs they lift, the wall's slant).
  void SetGeoFromSegment(const API_Coord& begin, const API_Coord& end, const std::vector<API_Guid>& along);

  // --- weight and stamp texts (ElemWeight*.cpp) ---
  // Every layer whose settings calculate added to the accumulator, the door and
  // window bytes taken from the override where the mask marks them; the report to
  // the log window when internal information is dumped. True when a layer was
  // calculated.
  bool CalcWeight(const CFrameCmdContext& ctx, CFrameElemWeight& weight,
                  const CFrameElemWeightSettings* override = nullptr, const CFrameElemWeightSettings* mask = nullptr);
  // Replaces "#id#", "#elemtype#", "#floorname#", "#floornum#", "#weightkg#" and
  // "#weightlb#" in the text, left to right, the inserted text not scanned again;
  // the weight only when a weight tag is present. `calculated` (when given) tells
  // whether a weight calculation ran.
  void ReplaceStampTags(const CFrameCmdContext& ctx, std::string& text, bool* calculated = nullptr);
  // --- cut plane and layer switches (ElemCutPlane.cpp) ---
  // Every layer's SetCutPlane2D (without the check) / SetProjCutPlane; true when
  // any changed.
  bool SetCutPlane2D(const CFrameElemCutPlane& setting);
  bool SetProjCutPlane(const CFrameElemCutPlane& setting);
  // The host layer of every layer object checked by the environment, hidden or
  // locked ones reported.
  void CheckLayers();
  // Every layer's flag that leaves its boards out of board renumbering; true when
  // any layer changed.
  bool SetManualBoardIds(bool manual);

  // --- attaching planks and boards (ElemAttach.cpp) ---
  // The plank joins every layer of this element that a relation of the set names,
  // in set order (erase: those relations leave the set); the sibling (given, or the
  // first plank of the layer's own of the same kind) shows how. Projection copies
  // are made for the first layer only. True when it joined any layer.
  bool AttachToLayers(const CFrameCmdContext& ctx, IFramePlankHandler& plank, std::vector<CFrameRelation>& relations,
                      IFramePlankHandler* sibling, const std::vector<IFramePlankHandler*>* siblingCopies, int flags,
                      CFrameAttachContext* context, bool erase);
  // The plank (or board) leaves this element: its relations to every layer of the
  // element and theirs to it go (both sides), and its copies in the element's
  // drawings are deleted; the plank itself stays where it is. True when any relation
  // went. The layers are not saved.
  bool DetachPlank(const CFrameCmdContext& ctx, IFramePlankHandler& plank);

  // IFrameRenumElem: elements compare by their first layer's GUID.
  int Compare(IFrameRenumElem& other) override;
  void GetRenumInfo(CFrameRenumInfo& info) override;
  const HostElementRecord& GetElemRecord() override;
  bool SetElemId(CFrameRenumInfo& info, const char* id) override;
  CFrameElemBase* GetElemBase() override { return nullptr; }

  // --- new elements (ElemCreate.cpp) ---
  // The element anew in memory: one new layer per layer definition of the type
  // (unsaved), each with a copy of the settings whose offset at byte 72 is reduced
  // by the "spacepre" and "thickness" of the layers before it (and its own
  // "spacepre"), its layer type from the definition's "type" (at most 31 bytes),
  // the catalogue's and the type's "settings/newelem" and the type's options (each
  // with "state" "1"). A duplicate "type" is logged once per repeat. Several
  // layers get SetMasterSlave; a type without layer definitions makes none. Throws
  // kl::CAcadException APIERR_BADPARS when the catalogue has no such type, and what
  // a new layer throws (the library part not loaded).
  void CreateLayers(const CFrameCmdContext& ctx, const char* elemTypeId, const CFrameElemSettings& settings,
                    bool keepGroup = false);
  // The master gets the composite type id (at most 31 bytes) and "iZoffFront3D" /
  // "iZoffBack3D", the sums of the layer thicknesses before and after it; new
  // layers join the element's host group (unless keepGroup); the type's
  // "settings/masterelem" or "settings/slaveelem" is applied to each layer;
  // "iElemTypeIdShow" is the type's id on the master, empty on the others.
  void SetMasterSlave(const char* compositeTypeId, bool keepGroup = false);
  // The options of the type node ("options/option[@id]") into the layer's option
  // XML, each switched on ("state" "1"), its text taken when it has one.
  static void ApplyTypeOptions(CFrameElem& layer, const XMLItem& elemType);

  // --- copies (ElemCopy.cpp) ---
  // This element anew from the source (opened with its planks) on the copies of
  // its layers (in layer order): each copy opened, given the source layer's type,
  // settings record and option XML, its source links dropped, and the source
  // layer's planks and boards: the batch's copy of one where `items` names one,
  // else a clone moved with the layer, each saved and related to the copy; their
  // GUIDs into `made` (when given). The ID (master's ID + " - Copy", or
  // " - Mirrored" inside a mirror) goes into every layer's memo; the layers are
  // not saved. Throws what opening or saving throws.
  void CopyFrom(const CFrameCmdContext& ctx, CFrameElemParent& source, const std::vector<API_Guid>& copies,
                std::map<API_Guid, API_Guid, kl::GuidLess>& items, kl::GuidSet* made = nullptr);

  // --- retyping (ElemRetype.cpp) ---
  // With checkOnly, whether giving the element the type would change anything
  // (false also when the new type has no master). Otherwise the layers are matched
  // to the new type's around the master: surplus layers are listed for deletion
  // with their planks and boards, missing ones start as copies of the master's
  // data and outline, every layer takes its definition and type and moves (with
  // its planks and boards) to its distance from the master; a multi-layer element
  // (before or after) is saved and updated. Answers false. Throws the
  // GetMasterElemX error (nothing changed) when either type has no master.
  bool ChangeElemType(const CFrameCmdContext& ctx, const char* newTypeId, bool checkOnly);
  // With checkOnly, whether the layer's type text or stored definition differs from
  // the definition; otherwise takes both (the type at most 31 bytes) and answers false.
  static bool SetLayerDef(CFrameElem& layer, const CFrameElemTypeLayer& def, bool checkOnly);
  // The layer's GUID and everything hanging on its own planks and boards (4000 and
  // 4004 without flag bits 0 and 1, with their relation trees) into the list.
  static void ListForDelete(CFrameElem& layer, kl::GuidSet& deleteList);
  // Whether the two planks, each in its layer's element coordinates, run in
  // opposite directions.
  static bool IsPlankReversed(CFrameElem& sourceLayer, const CFrameElemPlanks::CPlank& sourcePlank,
                              CFrameElem& targetLayer, const CFrameElemPlanks::CPlank& targetPlank);

  std::string typeId;
  CFrameElemTypeDef typeDef;
  std::vector<std::unique_ptr<CFrameElem>> layers;
  kl::CAcadElemGroup group;
  bool planksOpened = false;
  Int32 openFlags = 0;

 private:
  bool RefuseDamaged(const CFrameCmdContext* ctx, const char* work);
};

class CFrameElemParentList {
 public:
  // Opens the element of the layer with the list's filter, so no layer is opened
  // twice by one list, and appends it; false (nothing kept) when no layer was new.
  // plankMode 1 or 2 then opens the planks (2: for editing), skipping flagged
  // relations with plankOption.
  bool AddElem(const CFrameCmdContext& ctx, const API_Guid& guid, bool related = true, int plankMode = 0,
               bool plankOption = false);
  void Clear();

  std::vector<std::unique_ptr<CFrameElemParent>> elems;
  kl::GuidSet opened;
  kl::GuidSet ownerSet;  // for the list owner's use
  Int32 ownerWord = 0;
};
