// CFrameElem: one layer of an element, a "FrameElement" library-part object with
// its own plane, outline, type and stored element data; CFrameElemPlanks: the
// planks its relations 4000 name.
//
// Guarantees:
//   - a layer opens only from an object of the element layer part; what it read
//     (header, parameters, data blocks) is its state until it saves;
//   - the element geometry is a cache of the model geometry: empty until asked
//     for, emptied by every change of the model geometry (ModelGeoForEdit);
//   - a save writes the layer whole or throws: the object (created or changed),
//     its data blocks and its relations go to the host through one handler, which
//     refuses a layer the environment refuses and counts a refused save, so that
//     the command fails as one step;
//   - a mirrored object opens with the same outline in the model and is saved
//     un-mirrored;
//   - a layer's plank list holds each plank once, the already-seen check a set.
#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemBlocks.hpp"
#include "Elements/ElemGeo.hpp"
#include "HostAPI/Records.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/Relations.hpp"
#include "Plank/RenumElem.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameElem;
class CFrameElemParent;
class IFramePlankHandler;
struct SFrameElemUpdateArea;

// The host object of a layer. The layer saves it itself: it is never registered in
// an environment's container.
class CFrameElemObject : public CFrameElemBase {
 protected:
  bool PrepareSave(bool, bool) override { return true; }
  void AfterSave(int) override {}
  int UpdateBeforeSave() override { return kSaveNothing; }
};

// The planks of one layer, in the order of the layer's relations.
class CFrameElemPlanks {
 public:
  struct CPlank {
    std::string group;  // "iElemGroup"
    IFramePlankHandler* handler = nullptr;
    CFrameElem* owner = nullptr;  // the layer that owns it (its 1003 relation), else the listing layer
    CFrameRelation relation;      // the 4000 relation it was found through
    Int32 lockMask = 0;           // from "iElemLocked"
    // The plank on the layer plane (element coordinates), from its body: its
    // outline and its line from the body's start to its end point.
    CklgeoPoly outline;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool hasOutline = false;

    // Relation flag bit 0 or 1 set: the plank belongs to another layer or element.
    bool IsExternal() const { return (relation.flag2 & 0x3) != 0; }
    // Rebuilds the outline and the line from the plank's body on the plane of geo
    // (the layer's element-coordinate geometry). False, record unchanged, without a
    // plank or when the body gives no single outline on the plane.
    bool UpdateFromBody(const CFrameElemGeo& geo);
  };

  // Fills the list from the layer's 4000 relations (with skipFlagged only those
  // whose second flag byte has neither bit 0 nor bit 1): each live timber plank of
  // the outermost environment once; a plank met again is skipped with its log line.
  void Open(CFrameElem& layer, bool forEditing, bool skipFlagged);
  // Adds a plank of the environment that a script request made (a cut's second
  // piece) as a record of the layer, with its 4000 relation's flags when the layer
  // has one. A plank listed already is skipped with the open's log line; null then.
  CPlank* AddPlank(CFrameElem& layer, IFramePlankHandler& handler);
  void Clear();
  const std::vector<CPlank>& Planks() const { return planks_; }
  std::vector<CPlank>& Planks() { return planks_; }
  bool forEditing = false;

 private:
  std::vector<CPlank> planks_;
  std::set<IFramePlankHandler*> seen_;
};

// The lock mask of a plank's "iElemLocked": a value with bit 0x1000 is a mask
// already; 1 gives 15, 2 gives 5, 3 gives 10, anything else 0.
Int32 GetPlankLockMask(double elemLocked);

class CFrameElem : public IFrameRenumElem {
 public:
  explicit CFrameElem(CFrameElemParent* owner = nullptr);
  ~CFrameElem() override;
  CFrameElem(const CFrameElem&) = delete;
  CFrameElem& operator=(const CFrameElem&) = delete;

  // Binds the layer to its host object and loads it. Throws kl::CAcadException: the
  // element cannot be read or is no object (APIERR_BADINDEX), it is another part
  // ("CFrameElem::Open, bad object type"), its parameters or outline do not read.
  void Open(const API_Guid& guid);
  // Loads what the bound record and parameters hold: type node, geometry (the
  // mirror flag taken into the geometry), relations, data blocks, boards.
  void Load();
  // Back to an unbound layer: record zeroed, parameters discarded, planks deleted.
  void Reset();
  // Saves the layer (see the head comment); throws.
  void Save();
  // A new layer of the element layer part at the record's story, with the
  // settings record (tests and commands that make elements before the palette can).
  void New(const char* typeId, const CFrameElemSettings& settings);

  const API_Guid& GetGuid() const { return object_.Guid(); }
  bool IsNew() const;
  // "iElemTypeId" (empty without the parameter).
  std::string GetElemTypeId();
  HostElementRecord& Elem() { return object_.Elem(); }
  kl::CParamHandler& Params() { return object_.GetParams(); }
  CFrameElemObject& Object() { return object_; }
  CFrameRelationSet& Relations() { return object_.GetRelations(); }
  CFrameElemData& Data() { return data_; }

  const CFrameElemGeo& ModelGeo() const { return modelGeo_; }
  // The model geometry to change; the element geometry is emptied.
  CFrameElemGeo& ModelGeoForEdit();
  // The element geometry, built from the model geometry on first use ("iRotY").
  const CFrameElemGeo& GetElemCoordGeo();

  // The layer's own definition when its layer node is set, else the first of the
  // type of its "iElemTypeId"; throws XMLException "Element type definition for
  // \"%s\" is missing" when that type has none.
  CFrameElemTypeLayer GetLayerDef();
  // Compare only: whether the type data differ (texts, type nodes by their XML
  // text, "iElemTypeId", "iElemTypeIdShow", "iShowElemType"). Otherwise takes the
  // other layer's type data and answers false.
  bool CopyElemTypeFrom(CFrameElem& other, bool compareOnly);
  bool TakeTypeFrom(CFrameElem& other, bool compareOnly) { return CopyElemTypeFrom(other, compareOnly); }

  // The planks, opened once.
  CFrameElemPlanks& OpenPlanks(bool forEditing, bool skipFlagged);
  CFrameElemPlanks* Planks() { return planks_.get(); }
  // The boards (4004 relations), in relation order.
  const std::vector<API_Guid>& Boards() const { return boards_; }

  // IFrameRenumElem: layers compare by GUID.
  int Compare(IFrameRenumElem& other) override;
  void GetRenumInfo(CFrameRenumInfo& info) override;
  const HostElementRecord& GetElemRecord() override { return object_.Elem(); }
  CFrameElemBase* GetElemBase() override { return nullptr; }

  // --- geometry from the source elements (ElemModelGeo.cpp) ---
  // The model geometry computed anew from the sources with the settings
  // (CalcModelGeoFromSources of ElemModelGeo.hpp); the element geometry is emptied.
  void CalcModelGeoFromSources(const std::vector<API_Guid>& sources, const CFrameElemSettings& settings,
                               const Vec3D* planDirection = nullptr);
  // Recomputes the outline from the layer's sources in the layer's own plane. True
  // when the outline changed; `area` then holds where (plane coordinates of the new
  // model geometry) with `value`; unchanged sources give false and no area. Throws
  // kl::CAcadException with the host's error and "CalcElemGeo" when a section fails.
  bool CalcElemGeo(int value, SFrameElemUpdateArea& area);
  // Stores the continuous flag and bridges (on) or cuts back (off) the outline's
  // single polygon; true when the outline changes (with apply) or would change.
  // Several polygons log "Split source polygon unsupported"; a cut that would split
  // logs "Cannot reset continuous - resulting polygon would split into %d pieces".
  bool SetContinuous(bool on, bool apply);

  XMLItem typeNode;
  CFrameElemTypeLayer layerDef;
  CFrameElemParent* owner = nullptr;
  double orderKey = 0;

 private:
  void LoadElemData();
  // GetLayerDef, or none when the layer's type has no definition.
  CFrameElemTypeLayer TryLayerDef();
  void ThrowIfNotLayerPart(const HostElementRecord& element) const;

  CFrameElemGeo modelGeo_;
  CFrameElemGeo elemGeo_;
  CFrameElemObject object_;
  CFrameElemData data_;
  std::unique_ptr<CFrameElemPlanks> planks_;
  std::vector<API_Guid> boards_;
};
