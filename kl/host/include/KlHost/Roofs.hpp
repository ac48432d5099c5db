// Roofs as planes, and roofs lifted for the length of an operation.
//
// CAcadRoofHolder collects the planes of roofs: a single-plane roof is one entry,
// a multi-plane roof one entry per plane part the host decomposes it into. Each
// entry keeps the plane's element record and its outline polygon. The holder owns
// its entries. GetPlaneRoofX gives a single-plane roof's plane data and refuses
// every other roof kind.
//
// CAcadLiftRoofHandler moves roofs up by a height while an operation changes the
// levels of the elements under them, and puts every changed roof back to its saved
// record when the operation ends (RestoreLevels, also run by the destructor). A roof
// is changed at most once per handler; a multi-plane roof is lifted with its main
// slope. Changes are host changes: lift and restore inside an undoable command.
// The handler never throws: refusals are returned, other problems go to Report.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/LayerStates.hpp"
#include "KlgeoPoly/Poly.hpp"

namespace kl {

class CAcadRoofHolder : public API_ElementDecomposerInterface {
 public:
  class CRoofData {
   public:
    CRoofData() = default;
    CRoofData(const CRoofData&) = delete;
    CRoofData& operator=(const CRoofData&) = delete;
    virtual ~CRoofData() = default;
    // Copies the element and builds the outline from the memo's polygon; 0.
    virtual GSErrCode OnSaveRoof(const HostElementRecord& element, const HostElementMemo& memo);

    HostElementRecord element{};
    CklgeoPoly outline;
  };

  CAcadRoofHolder() = default;
  CAcadRoofHolder(const CAcadRoofHolder&) = delete;
  CAcadRoofHolder& operator=(const CAcadRoofHolder&) = delete;
  virtual ~CAcadRoofHolder() = default;  // entries go through their own virtual destructors

  // Adds the roof's planes. Throws CAcadException: APIERR_BADID "Roof excpected" for
  // an element that is no roof, APIERR_BADID "Decompose failed" when the host
  // refuses to decompose a multi-plane roof, the host's error "OnSaveRoof failed"
  // when a single-plane roof's memo cannot be read or saved.
  void AddRoof(const HostElementRecord& roof);

  // The host's call for each plane part: a new entry saved from the part; a
  // non-zero result (APIERR_MEMFULL for a standard exception) drops the entry.
  virtual GSErrCode AddRoofPart(const API_Guid& guid, const API_ElemPartId& partId, const HostElementRecord& partElem,
                                const HostElementMemo& partMemo);
  // A new empty entry; subclasses may make their own entry type.
  virtual CRoofData* NewRoofData();

  GSErrCode GeneratePartElement(const API_Guid& guid, const API_ElemPartId& partId, const HostElementRecord& partElem,
                                const HostElementMemo& partMemo) override {
    return AddRoofPart(guid, partId, partElem, partMemo);
  }

  std::vector<std::unique_ptr<CRoofData>> roofs;  // one per roof plane, in the order added
};

// The single-plane roof's plane data (slope angle first, then the pivot line).
// Throws CAcadException APIERR_GENERAL with the roof's GUID for any other roof kind.
const HostRoofPart& GetPlaneRoofX(const HostElementRecord& roof);

class CAcadLiftRoofHandler {
 public:
  struct LiftedRoof {
    HostElementMask mask;     // marks only the roof's level
    HostElementRecord saved;  // the record before the lift
  };

  CAcadLiftRoofHandler() = default;
  CAcadLiftRoofHandler(const CAcadLiftRoofHandler&) = delete;
  CAcadLiftRoofHandler& operator=(const CAcadLiftRoofHandler&) = delete;
  // Restores the levels, then puts the remembered layer states back. Reports made
  // here reach this class's Report only: a subclass that reports otherwise calls
  // RestoreLevels in its own destructor.
  virtual ~CAcadLiftRoofHandler();

  // Shows the first report of the handler's life in an error box; later ones are dropped.
  virtual void Report(int errorCode, const char* text);
  // Whether the roof may be lifted at all; true.
  virtual bool AcceptRoof(const HostElementRecord& roof);

  // Lifts the project's roofs (with elements: only the roofs that cut them as solid
  // operators or are linked to them) by h / cos(slope). A refused change or read
  // names the roof in failedGuid and returns the host's error; a failed list or
  // relation query returns its error; roofs lifted before stay lifted and remembered.
  GSErrCode LiftRoofs(double h, API_Guid& failedGuid, const std::vector<API_Guid>* elements);
  // Puts every lifted roof back to its saved record, once per lift. Every roof is
  // tried; each problem is reported and the first one's error returned (a roof
  // deleted meanwhile is skipped).
  GSErrCode RestoreLevels();

  double lift = 0.0;
  CAcadLayerStates layerStates;
  std::map<GS::Guid, LiftedRoof> liftedRoofs;
  bool reported = false;

 private:
  bool restorePending_ = false;  // a roof was changed since the last restore
};

// Checks the planes of a multi-plane roof against its main slope.
class CAcadLiftRoofHandlerDecomp : public API_ElementDecomposerInterface {
 public:
  explicit CAcadLiftRoofHandlerDecomp(double main) : mainAngle(main) {}
  // Sets differs for a single-plane part whose slope is more than 1 degree off the main angle; 0.
  GSErrCode CheckRoofPart(const API_Guid& guid, const API_ElemPartId& partId, const HostElementRecord& partElem,
                          const HostElementMemo& partMemo);
  GSErrCode GeneratePartElement(const API_Guid& guid, const API_ElemPartId& partId, const HostElementRecord& partElem,
                                const HostElementMemo& partMemo) override {
    return CheckRoofPart(guid, partId, partElem, partMemo);
  }

  bool differs = false;
  double mainAngle = 0.0;
};

}  // namespace kl
