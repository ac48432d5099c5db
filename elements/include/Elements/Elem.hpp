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
//   - a layer's plank list holds each plank once, the already-seen check a set;
//   - a plank record keeps its address while it is listed.
#pragma once
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemBlocks.hpp"
#include "Elements/ElemGeo.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/Relations.hpp"
#include "Plank/RenumElem.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameElem;
class CFrameElemParent;
class CFrameElemWeight;
struct CFrameElemWeightSettings;
class CFrameLayerBoarding;
class IFramePlankHandler;
struct SFrameElemUpdateArea;
struct CFrameAttachContext;
namespace kl {
class CAcadElemSelect;
}

// The host object of a layer. The layer saves it itself: it is never registered in
// an environment's container.
class CFrameElemObject : public CFrameElemBase {
 protected:
  bool PrepareSave(bool, bool) override { return true; }
  void AfterSave(int) override {}
  int UpdateBeforeSave() override { return kSaveNothing; }
};

// The planks of one layer, in the order of the layer's relations.
//
// Every record keeps its address while it is listed, whatever is appended or
// removed around it: edge lists, rule planks and the operations adapter hold
// CPlank pointers. A record leaves the list only through Remove/RemoveIf/clear,
// and every watcher forgets it before it is freed.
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
    // The projection settings a script gave the plank ("xmlsettingsproj"); empty when none.
    XMLItem projSettings;

    // Relation flag bit 0 or 1 set: the plank belongs to another layer or element.
    bool IsExternal() const { return (relation.flag2 & 0x3) != 0; }
    // Rebuilds the outline and the line from the plank's body on the plane of geo
    // (the layer's element-coordinate geometry). False, record unchanged, without a
    // plank or when the body gives no single outline on the plane.
    bool UpdateFromBody(const CFrameElemGeo& geo);
    bool UpdateOutlineFromBody(const CFrameElemGeo& geo) { return UpdateFromBody(geo); }
    // The plank's centre line on the layer plane: the stored line, which
    // UpdateFromBody lays along the middle of the plank's section.
    Seg2D GetCentreLine() const { return Seg2D{x1, y1, x2, y2}; }
  };

  // Something that holds CPlank pointers of a list (edge lists, a rule's planks):
  // told of every record before it is freed.
  class IWatcher {
   public:
    virtual ~IWatcher() = default;
    virtual void ForgetPlank(const CPlank& record) = 0;
  };

  // The records, each at a fixed address; indexing and iteration in list order.
  class CList {
   public:
    template <class List, class Record>
    class Iter {
     public:
      using iterator_category = std::random_access_iterator_tag;
      using value_type = CPlank;
      using difference_type = std::ptrdiff_t;
      using pointer = Record*;
      using reference = Record&;
      Iter() = default;
      Iter(List* list, std::size_t i) : list_(list), i_(i) {}
      Record& operator*() const { return (*list_)[i_]; }
      Record* operator->() const { return &(*list_)[i_]; }
      Record& operator[](difference_type n) const { return (*list_)[std::size_t(difference_type(i_) + n)]; }
      Iter& operator++() { ++i_; return *this; }
      Iter operator++(int) { Iter t = *this; ++i_; return t; }
      Iter& operator--() { --i_; return *this; }
      Iter operator--(int) { Iter t = *this; --i_; return t; }
      Iter& operator+=(difference_type n) { i_ = std::size_t(difference_type(i_) + n); return *this; }
      Iter& operator-=(difference_type n) { i_ = std::size_t(difference_type(i_) - n); return *this; }
      Iter operator+(difference_type n) const { Iter t = *this; return t += n; }
      Iter operator-(difference_type n) const { Iter t = *this; return t -= n; }
      difference_type operator-(const Iter& o) const { return difference_type(i_) - difference_type(o.i_); }
      bool operator==(const Iter& o) const { return i_ == o.i_; }
      bool operator!=(const Iter& o) const { return i_ != o.i_; }
      bool operator<(const Iter& o) const { return i_ < o.i_; }
      std::size_t Index() const { return i_; }

     private:
      List* list_ = nullptr;
      std::size_t i_ = 0;
    };
    using iterator = Iter<CList, CPlank>;
    using const_iterator = Iter<const CList, const CPlank>;

    explicit CList(CFrameElemPlanks& owner) : owner_(owner) {}
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    CPlank& operator[](std::size_t i) { return *items_[i]; }
    const CPlank& operator[](std::size_t i) const { return *items_[i]; }
    CPlank& front() { return *items_.front(); }
    CPlank& back() { return *items_.back(); }
    const CPlank& back() const { return *items_.back(); }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, items_.size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, items_.size()); }

    // Appends the record; its address holds until it is removed.
    CPlank& push_back(CPlank record);
    // The index of the record in the list; size() when it is not listed.
    std::size_t IndexOf(const CPlank* record) const;
    // Removes the records for which pred holds, keeping the order of the others;
    // the watchers forget each first. The number removed.
    std::size_t RemoveIf(const std::function<bool(const CPlank&)>& pred);
    bool Remove(const CPlank* record);
    // Removes the record at pos; the position after it.
    iterator erase(iterator pos) {
      Remove(&*pos);
      return pos;
    }
    void clear();

   private:
    CFrameElemPlanks& owner_;
    std::vector<std::unique_ptr<CPlank>> items_;
  };

  CFrameElemPlanks() : planks_(*this) {}
  CFrameElemPlanks(const CFrameElemPlanks&) = delete;
  CFrameElemPlanks& operator=(const CFrameElemPlanks&) = delete;

  // Fills the list from the layer's 4000 relations (with skipFlagged only those
  // whose second flag byte has neither bit 0 nor bit 1): each live timber plank of
  // the layer's command once; a plank met again is skipped with its log line.
  void Open(CFrameElem& layer, bool forEditing, bool skipFlagged);
  // Adds a plank of the environment that a script request made (a cut's second
  // piece) as a record of the layer, with its 4000 relation's flags when the layer
  // has one. A plank listed already is skipped with the open's log line; null then.
  CPlank* AddPlank(CFrameElem& layer, IFramePlankHandler& handler);
  void Clear();
  void ClearPlanks() { Clear(); }
  const CList& Planks() const { return planks_; }
  CList& Planks() { return planks_; }
  // Whether a record of the list holds the handler (as it was when appended).
  bool Lists(const IFramePlankHandler* handler) const;
  bool forEditing = false;

  // Watchers are told of records leaving the list; a watcher unwatches before it goes.
  void Watch(IWatcher* watcher);
  void Unwatch(IWatcher* watcher);

 private:
  friend class CList;
  void Listed(const CPlank& record);
  void Forget(const CPlank& record);

  CList planks_;
  std::unordered_map<const IFramePlankHandler*, int> seen_;
  std::vector<IWatcher*> watchers_;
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

  // Binds the layer to its host object and loads it in the command's context, which
  // the layer keeps for its later reads (its planks, its boarding). Throws
  // kl::CAcadException: the element cannot be read or is no object
  // (APIERR_BADINDEX), it is another part ("CFrameElem::Open, bad object type"),
  // its parameters or outline do not read.
  void Open(const CFrameCmdContext& ctx, const API_Guid& guid);
  // Loads what the bound record and parameters hold: type node, geometry (the
  // mirror flag taken into the geometry), relations, data blocks, boards. The
  // layer keeps the context as Open does.
  void Load(const CFrameCmdContext& ctx);
  // Back to an unbound layer: record zeroed, parameters discarded, planks deleted.
  void Reset();
  // Saves the layer (see the head comment); throws.
  void Save();
  // The element data's three blocks into the layer's own data blocks (Save does it).
  void SaveElemData();
  // A new layer of the element layer part at the command's current story, with the
  // settings record (tests and commands that make elements before the palette can).
  // The layer keeps the context as Open does.
  void New(const CFrameCmdContext& ctx, const char* typeId, const CFrameElemSettings& settings);
  // The context the layer was opened, loaded or made in: it outlives the layer (an
  // opened layer never outlives its command). Throws kl::CAcadException when the
  // layer was never opened.
  const CFrameCmdContext& Ctx() const;

  const API_Guid& GetGuid() const { return object_.Guid(); }
  // The layer's ID as its record and memo hold it.
  std::string GetIdText() { return object_.GetId(); }
  bool IsNew() const;
  // "iElemTypeId" (empty without the parameter).
  std::string GetElemTypeId();
  HostElementRecord& Elem() { return object_.Elem(); }
  kl::CParamHandler& Params() { return object_.GetParams(); }
  CFrameElemObject& Object() { return object_; }
  CFrameRelationSet& Relations() { return object_.GetRelations(); }
  CFrameElemData& Data() { return data_; }
  // The GUIDs of the layer's source elements (its element data's sources).
  const kl::GuidSet& GetSourceElemGuids() const { return data_.sources; }

  // --- damaged data (ElemDamage.cpp) ---
  // What of the layer's stored data was refused when it was read: its element data
  // blocks, its relations ("FRRE": a block that does not read, a link to a layer of
  // another element, a plank or board it lists that is owned elsewhere or whose own
  // relations do not read). Each refused part is kept as stored.
  std::vector<SFrameElemRefusal> Refusals() const;
  bool Damaged() const { return !data_.refused.empty() || !refused_.empty(); }
  // Notes a refused part of the layer's relations, logged once per command naming
  // the layer and the block.
  void RefuseRelations(const std::string& reason);
  // Planks and boards the layer lists that another element's layer owns: left out of
  // the layer's plank list and boards, never regenerated, renumbered or deleted as
  // the layer's.
  const kl::GuidSet& ForeignMembers() const { return foreign_; }
  void AddForeignMember(const API_Guid& guid) { foreign_.insert(guid); }

  const CFrameElemGeo& ModelGeo() const { return modelGeo_; }
  // The layer's tilt from the horizontal (its geometry's TiltAngle).
  double GetTiltAngle() const;
  // The model geometry to change; the element geometry is emptied.
  CFrameElemGeo& ModelGeoForEdit();
  // The element geometry, built from the model geometry on first use ("iRotY").
  const CFrameElemGeo& GetElemCoordGeo();

  // The layer's own definition when its layer node is set, else the first of the
  // type of its "iElemTypeId"; throws XMLException "Element type definition for
  // \"%s\" is missing" when that type has none.
  CFrameElemTypeLayer GetLayerDef();
  // The kind of the layer's definition: its referenced layer node, else its layer
  // node, else the first child of the type node's "layers". 0 a framing layer, 1 a
  // node named "boarding", 2 a boarding whose "board" child has "panelingref".
  // The node used is given out (empty when there is none: kind 0).
  int GetLayerKind(XMLItem* used = nullptr) const;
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
  // The boarding record (Elements/LayerBoarding.hpp), made on first use with the
  // boards the layer owns collected in the layer's context.
  CFrameLayerBoarding& Boarding();
  // Boards() read again from the layer's relations (after boards were linked or
  // removed).
  void RefreshBoards();
  // A boarding layer's boards rebuilt, following the studs of the element's layer
  // its definition's "studs" names (none without one) (LayerDriver.cpp).
  void CreateBoardingLayer(const CFrameCmdContext& ctx);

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

  // --- weight (ElemWeight*.cpp) ---
  // The layer's weight settings: its stored copy when valid and overridden (the
  // answer is then the copy's override weight), else the type's settings of
  // "iElemTypeId" marked valid, with the stored copy's calc and override bytes
  // when it has one (answer 0).
  double GetWeightSettings(CFrameElemWeightSettings& out);
  // Adds the layer's framing, boards, insulation and openings to the accumulator.
  // Throws std::runtime_error "Element has no polygon" for a layer without one.
  void CalcWeight(const CFrameCmdContext& ctx, const CFrameElemWeightSettings& settings, CFrameElemWeight& weight);

  // --- cut plane (ElemCutPlane.cpp) ---
  // Takes the floor-plan cut plane: with check, a use whose height in force (the
  // own height, else the story's floor-plan cut plane) is not strictly inside the
  // layer's z range is cleared. Writes "iUseCutPlane2D" and "iCutPlaneGlobZ" (-999
  // without an own height in force) where they differ, stores the setting and
  // hands it to the layer's own planks and boards (4000/4004, flag bits 0 and 1
  // clear). True when the stored setting or any plank changed.
  bool SetCutPlane2D(const CFrameElemCutPlane& setting, bool check);
  // Stores the projections' cut plane and hands it to the plan copies (free view
  // looking along the vertical) of the layer's own planks; true when the stored
  // setting changed.
  bool SetProjCutPlane(const CFrameElemCutPlane& setting);
  // The 3D box of the first contour of every outline polygon, and of the same
  // points moved by thickness along the normal; zero without vertices.
  API_Box3D GetBox3D(double thickness);

  // --- attaching planks and boards (ElemAttach.cpp, Elements/ElemAttach.hpp) ---
  // The plank or board joins the layer: listed, owned (4000 or 4004, 1003 back),
  // in the group of the layer's planks and drawn where the sibling is drawn. False
  // when the plank list refuses it (the plank as it was) or it has no place.
  bool AttachPlank(const CFrameCmdContext& ctx, IFramePlankHandler& plank, CFrameAttachContext* context,
                   UInt8 relationFlags, IFramePlankHandler* sibling,
                   const std::vector<IFramePlankHandler*>* siblingCopies, int flags,
                   CFrameElemPlanks::CPlank** entry = nullptr);

  // --- saw cuts (ElemSawCuts.cpp, Elements/ElemSawCuts.hpp) ---
  // Saw-cut objects along the merged outlines of the layer's boards in every
  // element drawing that shows them, grown by sawMove; only the drawings of the
  // given projections when any is given. Each object made is added to collected;
  // true when any was made. Throws kl::CAcadException "Creating saw line failed".
  bool CreateSawCuts(const CFrameCmdContext& ctx, const std::vector<IFramePlankHandler*>& projections,
                     kl::CAcadElemSelect& collected, double sawMove);

  XMLItem typeNode;
  CFrameElemTypeLayer layerDef;
  CFrameElemParent* owner = nullptr;
  double orderKey = 0;

 private:
  // The steps of AttachPlank, in its order: listed (false when the list refuses the
  // plank), in the layer's planks' group, owned (the master answered, toMaster when
  // the master gets its own relation), other owners tidied, drawn.
  bool ListAttached(IFramePlankHandler& plank, Int32 ownType, UInt8 relationFlags, CFrameElemPlanks::CPlank** entry);
  void JoinPlanksGroup(const CFrameCmdContext& ctx, IFramePlankHandler& plank, Int32 ownType, UInt8 relationFlags);
  CFrameElem* OwnAttached(IFramePlankHandler& plank, Int32 ownType, UInt8 relationFlags, bool& toMaster);
  void TidyAttachedOwners(const CFrameCmdContext& ctx, IFramePlankHandler& plank, Int32 ownType,
                          const CFrameElem* master, CFrameAttachContext* context);
  void DrawAttached(const CFrameCmdContext& ctx, IFramePlankHandler& plank, CFrameAttachContext* context,
                    UInt8 relationFlags, IFramePlankHandler* sibling,
                    const std::vector<IFramePlankHandler*>* siblingCopies, int flags);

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
  std::unique_ptr<CFrameLayerBoarding> boarding_;
  std::vector<SFrameElemRefusal> refused_;  // of the relations
  kl::GuidSet foreign_;
  const CFrameCmdContext* ctx_ = nullptr;  // of the command that opened the layer
};

// Logs the line once per command (the notes of the context's scope): the key names
// the element, the block and what was refused.
void LogElemRefusalOnce(const CFrameCmdContext& ctx, const API_Guid& element, const std::string& key,
                        const std::string& line);
