// IFramePlankHandler: one view of every piece of timber, whatever host object
// carries it (timber planks, logs, log columns, board panels and, read-only, roofs
// and other host elements): its frame, properties and texts, its machining list,
// its renumbering identity and the comparisons that group equal planks.
// IFrameType: the factory of one plank kind, recognising its library part by GUID.
//
// Kinds override what their own behaviour needs; what is shared lives here.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Plank/ElemBase.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/RenumElem.hpp"
#include "KlHost/GuidSet.hpp"

class CFrameMcList;
class CFramePlankBody;
class CPlanePoly;
struct CFrameProjGeom;
struct ProjViewRecord;

// The error code of an operation a kind cannot perform (read-only kinds), with the
// text "IFramePlankHandler::%s - operation not supported for this elem type (is
// read-only). Limit operation elements."
constexpr GSErrCode kErrReadOnlyKind = GSErrCode(0x8106038a);

// GetProp kinds.
enum EFramePlankProp : int {
  kPropPriority = 0,
  kPropProjOnly = 1,
  kPropForceUpdateProj = 2,
  kPropProjDelRelated = 3,
  kPropCnc = 4,
  kPropInDimensions = 5,
  kPropInWeight = 6,
  kPropInCutList = 7,
  kPropBeginExtension = 8,
  kPropHasBaseMaterial = 9,
  kPropFlagBit0 = 10,
  kPropNotFlagBit1 = 11,
};

// GetTextProp kinds.
enum EFramePlankTextProp : int {
  kTextPropQuality = 0,
  kTextPropMaterialId = 1,
  kTextPropSizeOrMaterial = 2,
  kTextPropUsage = 3,
};

// Handler flags of the update before saving.
constexpr UInt32 kElemFlagEndCutsResolved = 0x2;
constexpr UInt32 kElemFlagSkipDryRun = 0x20000;
constexpr UInt32 kElemFlagObserverChanged = 0x100000;
constexpr UInt32 kElemFlagInUpdate = 0x200000;
// Marks of the projection update on a copy.
constexpr UInt32 kElemFlagProjMoved = 0x10;        // the master's begin moved because of this copy
constexpr UInt32 kElemFlagProjMirrored = 0x80000;  // the host mirrored this copy
// The plank's dimension drawing was rebuilt in this operation: the automatic update
// that follows leaves the drawing alone.
constexpr UInt32 kElemFlagProjRebuilt = 0x40;

// Density factor, whether it is known, and the cross-section area.
struct CFrameWeightInfo {
  double density = 0;
  bool known = false;
  double area = 0;
};

class IFramePlankHandler : public IFrameRenumElem, public CFrameElemBase {
 public:
  IFramePlankHandler();
  ~IFramePlankHandler() override;

  // The class's type name: kinds compare by it before anything else.
  virtual const char* TypeName() const = 0;

  // Renumbering: compares in the element-geometry mode of the newest environment
  // (0 without one; see CompareMode).
  int Compare(IFrameRenumElem& other) override;
  static int CompareMode();
  void GetRenumInfo(CFrameRenumInfo& info) override;
  const HostElementRecord& GetElemRecord() override { return Elem(); }
  bool SetElemId(CFrameRenumInfo& info, const char* id) override;
  CFrameElemBase* GetElemBase() override { return this; }
  IFramePlankHandler* ToPlank() override { return this; }

  // Where the plank lies.
  virtual void GetBottomLine3D(CFramePlankFrame& frame) = 0;
  // True when the kind is known (EFramePlankProp).
  virtual bool GetProp(int kind, double& value) = 0;
  virtual bool SetProp(int kind, double value) { return false; }
  // EFramePlankTextProp; the text into `out`.
  virtual void GetTextProp(int kind, std::string& out) = 0;
  virtual void GetWeightInfo(CFrameWeightInfo& info) = 0;
  // The extra length an end (1 begin, 2 end) needs for machining.
  virtual double GetEndAllowance(int end) { return 0; }
  // Clearance a side machining keeps: 0 the begin, 1 the sides, 2 the end.
  virtual double GetSideClearance(int kind) = 0;
  // Swaps begin and end; false when the kind cannot.
  virtual bool Reverse() = 0;
  // Fills the list from the element / writes the list into the element.
  virtual void GetMcTbl(CFrameMcList& list) = 0;
  virtual void PutMcTbl(CFrameMcList& list) = 0;
  // Moves the ends along the axis; refused by kinds that cannot (read-only).
  virtual void MoveBegEnd(CFramePlankBody* body, double beginMove, double endMove);
  // Resets the kind's own end shape at one end (logs); nothing for other kinds.
  virtual void ClearEndType(bool begin) = 0;
  virtual int CompareSameKind(IFramePlankHandler* other, int mode) = 0;
  // The plank's dimension drawing (relation 1001) is to follow it. With a set: a
  // drawing that shows this plank alone goes into it with its parts (to delete),
  // true; `repair` first breaks the relations between the plank and the drawing
  // and its projection copies. Without a set, or when the drawing also shows other
  // planks: "iForceUpdateProj" becomes 1 and the drawing's title gets the "EDITED,
  // UPDATE" prefix once; true when the title changed. False for a plank whose
  // drawing this operation rebuilt (kElemFlagProjRebuilt), without a drawing, or
  // when the drawing has no relations.
  virtual bool PrepareProjUpdate(kl::GuidSet* guids, bool repair) { return false; }
  // Makes this plank, a duplicate of the master, the master's projection copy on
  // the drawing floor; false when the kind cannot be projected.
  virtual bool ProjInit(const ProjViewRecord& view, IFramePlankHandler& master, Int16 floor) { return false; }
  // The projection kind of a copy (kProjFree fills the record when one is given);
  // 0 for a plank that is no projection copy.
  virtual int IsProjection(CFrameProjGeom* record) { return 0; }

  // The length of the plank frame.
  double GetLength();
  // A length as the plank shows it: "iLengthFormat" "mm" gives whole millimetres,
  // anything else the host's working length unit.
  std::string FormatLength(double value);
  // The ID shown in drawings and lists. With the ID template "iIDContent" it is built
  // from the template's [tokens] (the ID cut after the last separator - the given
  // one, else "iShowIDSep" - into element part and plank ID) and the answer is
  // true; without one, the ID (with the length when "iShowLen" is 1) and false.
  bool GetDisplayId(std::string& text, const char* separator);
  // The machining list for editing: read on the first call; every call marks it
  // modified.
  CFrameMcList& GetMcList();
  // The machining list for reading: read on the first call like GetMcList, but
  // not marked modified, so a save does not write it back.
  const CFrameMcList& ReadMcList();
  bool McListLoaded() const { return mcList_ != nullptr; }
  // Writes a modified list.
  void SaveMcList();
  // Writes a modified list and drops it; the next GetMcList reads it again.
  void SaveAndFreeMcList();
  // Drops the list without writing it.
  void FreeMcList();
  // By type name, then by CompareSameKind.
  int CompareTyped(IFramePlankHandler& other, int mode);

  // What makes the plank's geometry, as it is now, unusable (a size or placement
  // value that is no finite number or lies beyond kPlankMaxExtent, a negative size);
  // empty when it can be used. Kinds without a stored placement answer empty.
  virtual std::string GeometryFault() { return std::string(); }
  // A held plank had a stored part refused (its geometry, its machining table, its
  // data blocks or its operations block; each logged once): it takes no part in
  // operations, and what was refused stays as stored. A plank not yet created is
  // never held. The geometry's verdict is the stored geometry's, taken when the
  // plank is opened and again when it is written, so that neither a command's
  // change of the plank nor a partner lookup recomputes it.
  bool IsHeld();
  // The stored geometry is refused (logged once): its GeometryFault, or a length
  // that is not positive (which a command's save would turn into the plank's
  // deletion, so it is refused only as stored).
  bool GeometryRefused();
  // The plank's length, width and height are those it had when it was opened or
  // last written (within kSameLength); false for a plank not yet created or whose
  // size could not be taken.
  bool KeepsStoredSize();
  // Nothing of the plank is saved for the rest of its handler's life (until it is
  // opened again): its machinings' fit at save found it would drop what the plank
  // stores. The caller logs why.
  void RefuseSave() { saveRefused_ = true; }
  bool SaveRefused() const { return saveRefused_; }

  // The box of the frame's eight corners.
  void GetBounds3D(API_Box3D& box);
  // The plane boxes {min u, min v, max u, max v} of the frame's corners in two
  // plane systems.
  void GetBounds2D(const CPlanePoly& a, const CPlanePoly& b, API_Box& boxA, API_Box& boxB);

  // The kind's update before a save, run now (a script changed the parameters).
  int RunUpdateBeforeSave() { return UpdateBeforeSave(); }

  // Throws kErrReadOnlyKind naming the operation.
  [[noreturn]] static void ThrowReadOnly(const char* operation);

 protected:
  bool PrepareSave(bool doSave, bool checkDelete) override;
  int UpdateBeforeSave() override;
  // The stored geometry is what was written.
  void AfterSave(int result) override;
  // Takes the stored geometry (TakeStoredGeometry) and ends a refused save.
  void PostOpen() override;

 private:
  // The geometry as the element stores it: its fault, and its size when usable.
  struct StoredGeometry {
    bool taken = false;
    bool sized = false;
    std::string fault;
    double length = 0, width = 0, height = 0;
  };
  void TakeStoredGeometry();

  std::unique_ptr<CFrameMcList> mcList_;
  bool mcListModified_ = false;
  StoredGeometry stored_;
  bool saveRefused_ = false;
};

class IFrameType {
 public:
  virtual ~IFrameType() = default;
  // The kind's library-part GUID and kind bit.
  virtual std::pair<API_Guid, UInt32> GetLibPartGuid() const = 0;
  // A new handler opened on the record (null: an empty one), working from the start
  // of its opening for the command of the context (null: for none).
  virtual std::unique_ptr<IFramePlankHandler> CreateHandler(const HostElementRecord* element,
                                                            const CFrameCmdContext* context) = 0;
};

// The index of the loaded library part with the GUID; throws kl::CAcadException
// 0x81060001 "Cannot find Sparvik library part (%s) from loaded libraries. Please
// add Sparvik library to loaded libraries." when none is loaded.
Int32 CheckLibPartLoadedX(const API_Guid& guid);
// 0 when two planks of a list are equal (see the .cpp for the order of keys); the
// ignore mask has the element record's layout.
int ComparePlanksForGrouping(IFramePlankHandler& first, IFramePlankHandler& second,
                             const std::vector<std::string>& skipParams, const HostElementMask* ignore);
// Lengths, then widths, then heights; the first difference not below the tolerance
// answers its sign.
int ComparePlankSizes(IFramePlankHandler& first, IFramePlankHandler& second, double tolerance);
// What ComparePlankSizes reads of one plank: its bottom line's length, W and H.
struct CFramePlankSizes {
  double length = 0, width = 0, height = 0;
};
CFramePlankSizes ReadPlankSizes(IFramePlankHandler& plank);
// ComparePlankSizes on sizes read before.
int ComparePlankSizes(const CFramePlankSizes& first, const CFramePlankSizes& second, double tolerance);
