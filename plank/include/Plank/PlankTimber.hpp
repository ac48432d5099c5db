// CFramePlankHandlerPlank: the timber plank, a library-part object whose whole
// geometry, material, machinings and projection state live in its parameters.
// CFrameTypePlank: its factory, recognising the timber-plank library part.
//
// Guarantees:
//   - an open handler always holds an unmirrored timber-plank object (or an
//     element not created yet); anything else is refused at opening. The one
//     exception is a projection copy opened while the host delivers its own mirror
//     of it: it keeps its flag and carries kElemFlagProjMirrored, so that the
//     update mirrors the master instead;
//   - widths and heights are never written below 0.0001, and a number is written
//     only when it changes by 0.00001 or more;
//   - every save writes the placement in its normal form;
//   - a missing material is no error: the plank keeps what it has.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "Plank/PlankHandler.hpp"
#include "Plank/PlankPlacement.hpp"
#include "KlHost/StoryInfo.hpp"

struct CFrameMaterial;

constexpr const char* kTimberPlankGuid = "{B42736C9-1A6B-4166-BC7C-6F3634E90C73}";
// Duplicate: keep a mirrored copy mirrored.
constexpr UInt32 kDuplicateKeepMirror = 0x8000;
// The handler flag a duplicate takes over from its source.
constexpr UInt32 kElemFlagCarriedToCopies = 0x20000000;
// A reinforcing plank made from a reinforcement machining of its parent.
constexpr UInt32 kElemFlagReinforcePlank = 0x40000;
// Widths and heights are never written below this.
constexpr double kMinPlankSize = 0.0001;

class CFramePlankHandlerPlank : public IFramePlankHandler {
 public:
  CFramePlankHandlerPlank();
  ~CFramePlankHandlerPlank() override;

  const char* TypeName() const override { return "CFramePlankHandlerPlank"; }
  void GetBottomLine3D(CFramePlankFrame& frame) override;
  bool GetProp(int kind, double& value) override;
  bool SetProp(int kind, double value) override;
  void GetTextProp(int kind, std::string& out) override;
  void GetWeightInfo(CFrameWeightInfo& info) override;
  double GetSideClearance(int) override { return 0.001; }
  bool Reverse() override;
  void GetMcTbl(CFrameMcList& list) override;
  void PutMcTbl(CFrameMcList& list) override;
  void MoveBegEnd(CFramePlankBody* body, double beginMove, double endMove) override;
  void ClearEndType(bool) override {}
  int CompareSameKind(IFramePlankHandler* other, int mode) override;
  // The strict comparison of two timber planks (0: the same piece); another kind
  // compares equal.
  virtual int ComparePlankParams(IFramePlankHandler& other);
  // Set by ComparePlankParams when the planks differ only in their machinings.
  static bool LastDifferenceInMachinings();
  // While held, ComparePlankParams reads what it compares of this plank once.
  void HoldCompareData(bool hold) override;
  // What ComparePlankParams compares (the machinings without their ids): pure in
  // the plain comparison mode, where no turned copy is tried, and while the plank's
  // arrays hold the kind of cells they are made for.
  bool ReadCompareBytes(std::string& bytes, bool& pure) override;

  // Section sizes: the parameter when present and not 0, else the object's A / B.
  double GetWidth();
  double GetHeight();
  // False when the value was raised to the minimum size.
  bool SetWidth(double width);
  bool SetHeight(double height);
  std::string GetMatId();
  // iMatIdBase and true when it is set, else iMatId and false.
  bool GetMatIdBase(std::string& id);
  // With a variant: base and variant; without: the base alone.
  void SetMatId(const char* base, const char* variant);
  void SetProfBlock(double block, double y1, double y2);
  bool IsShownOnFloor(Int16 floor);
  // The ID label's look, the floor, group, pen and line type of another plank.
  void CopyIdSettingsFrom(CFramePlankHandlerPlank& other);
  // A new plank on the floor and layer, with the material when given, and the
  // materials file's "plankdefaults" applied.
  void InitNewPlank(Int16 floor, Int32 layer, const CFrameMaterial* material);
  // Takes a new material with what it implies for the parameters; an unknown id
  // changes nothing.
  void SetMaterial(const char* id, const char* variant);
  // The same on this plank and on its copies; a copy that cannot be opened keeps
  // its material and is logged.
  void SetMaterialAll(const char* id, const char* variant);
  // The names a copy's comparison with its source ignores; marks the use-own-
  // material switch in the mask.
  static const char* const* GetCopyIgnoredParams(HostElementMask* mask);
  const char* const* CopyIgnoredParams() override { return GetCopyIgnoredParams(nullptr); }

  // Placement edits (see CFramePlankPlacement).
  CFramePlankPlacement Placement() { return CFramePlankPlacement(*this, Stories()); }
  void SetBegEnd(const FrameVec& begin, const FrameVec& end, const FrameVec& up, bool maySwap) {
    Placement().SetBegEnd(begin, end, up, maySwap);
  }
  void SetFixLen(double length) { Placement().SetFixLen(length); }
  void Unmirror() { Placement().Unmirror(); }

  // A copy to be created as a new element: this plank's record without its GUID
  // and its parameters; a mirrored copy is unmirrored unless kDuplicateKeepMirror
  // is given; the copy carries this plank's kElemFlagCarriedToCopies. Throws
  // kl::CAcadException when the parameters cannot be copied.
  void DuplicateInto(CFramePlankHandlerPlank& target, UInt32 flags);
  std::unique_ptr<CFramePlankHandlerPlank> Duplicate(UInt32 flags);
  std::unique_ptr<CFrameElemBase> DuplicateElem(UInt32 copyFlags) override { return Duplicate(copyFlags); }
  // A scratch copy on a copy of the record and parameters; never registered.
  std::unique_ptr<CFramePlankHandlerPlank> ScratchCopy();
  // A new, unsaved plank in place of a host element, from its plank box (see
  // Core/PlankBox.hpp); null when the element has none.
  static std::unique_ptr<CFramePlankHandlerPlank> FromColumnParams(const HostElementRecord& element, Int32 layer,
                                                                   const CFrameMaterial* material,
                                                                   int verticalAlignment, bool standing);

  // --- projection copies (PlankProjection.cpp) ---
  // This duplicate of the master becomes its copy in the view on the drawing
  // floor; a master of another kind answers false.
  bool ProjInit(const ProjViewRecord& view, IFramePlankHandler& master, Int16 floor) override;
  int IsProjection(CFrameProjGeom* record) override;
  bool PrepareProjUpdate(kl::GuidSet* guids, bool repair) override;
  // The copy's level keeps the master's height above the master's home floor;
  // iProjLevelOff the difference of the two floors' levels.
  void SetProjLevel(CFramePlankHandlerPlank& master);
  // kProjFree with the free view's axes; 0 for a model plank (nothing filled) and
  // for a fixed view (X the body's axis, Y its height axis, D = Y × X).
  int GetProjAxes(const CFramePlankBody& masterBody, FrameVec& x, FrameVec& y, FrameVec& d);
  // Column 9 of iProjTbl; 1 below 0.001.
  double GetProjScale();
  void GetFreeViewAxes(FrameVec& x, FrameVec& y, FrameVec& d);
  // Column `column` (1-based) of iProjTbl; throws kl::CAcadException naming the
  // parameter when the table has no such column.
  double ProjTblValue(int column);
  // The master this copy holds relation 2000 to, or null.
  API_Guid ProjMasterGuid();
  // Runs the master's update before saving (machinings recalculated).
  int RecalcBeforeSave() { return UpdateBeforeSave(); }
  // Its placement's fault (CFramePlankPlacement::GeometryFault).
  std::string GeometryFault() override;

  // A reinforcing plank's parent: its element and its handler (owned elsewhere).
  API_Guid parentGuid{};
  IFramePlankHandler* parentPlank = nullptr;

 protected:
  void PostOpen() override;
  bool PrepareSave(bool doSave, bool checkDelete) override;

 private:
  kl::CAcadStoryInfo& Stories();
  std::unique_ptr<kl::CAcadStoryInfo> stories_;
  struct CPieceKey;
  std::unique_ptr<CPieceKey> pieceKey_;
  std::unique_ptr<CPieceKey> ReadPieceKey();
};

class CFrameTypePlank : public IFrameType {
 public:
  std::pair<API_Guid, UInt32> GetLibPartGuid() const override;
  std::unique_ptr<IFramePlankHandler> CreateHandler(const HostElementRecord* element, const CFrameCmdContext* context) override;
};

// The timber-plank library part's GUID.
const API_Guid& TimberPlankGuid();
