// Host elements read as planks. CFramePlankHandlerRoof wraps a single-plane roof,
// CFramePlankHandlerAcElem any other host element that converts to a plank box
// (walls, windows and doors, columns, beams, slabs, steel sections; PlankBox.hpp).
// Operations use them as operators and limits: they give a plank frame and take
// part in renumbering and comparisons, and refuse everything that would change
// the element.
//
// Guarantees:
//   - kind mask 8 and the read-only flag; never a machining list, never saved,
//     never duplicated or made into a projection: those requests throw
//     kl::CAcadException 0x8106038A naming the handler class and the operation;
//   - properties answer 0 and false, texts empty, weights nothing;
//   - two read-only handlers of one kind are ordered by their elements' GUIDs,
//     the same from run to run; they compare equal only for the same element.
#pragma once
#include <memory>

#include "Plank/PlankHandler.hpp"
#include "KlgeoPoly/Poly.hpp"

// The answers shared by both read-only kinds.
class CFramePlankHandlerReadOnly : public IFramePlankHandler {
 public:
  CFramePlankHandlerReadOnly();

  bool GetProp(int, double& value) override {
    value = 0;
    return false;
  }
  bool SetProp(int, double) override { return false; }
  void GetTextProp(int, std::string& out) override { out.clear(); }
  void GetWeightInfo(CFrameWeightInfo& info) override { info = CFrameWeightInfo{}; }
  double GetEndAllowance(int) override { return 0; }
  double GetSideClearance(int) override { return 0; }
  bool Reverse() override { return false; }
  void GetMcTbl(CFrameMcList&) override {}
  void PutMcTbl(CFrameMcList&) override {}
  void ClearEndType(bool) override {}
  // By element GUID: 0 for the same element, 1 against no handler.
  int CompareSameKind(IFramePlankHandler* other, int mode) override;

  // Requests that would change or copy the element: refused.
  [[noreturn]] HostElementMask& GetElemMask() { ThrowReadOnlyAs("GetElemMask"); }
  [[noreturn]] void Duplicate() { ThrowReadOnlyAs("Duplicate"); }
  std::unique_ptr<CFrameElemBase> DuplicateElem(UInt32) override { Duplicate(); }
  [[noreturn]] void ProjInit() { ThrowReadOnlyAs("ProjInit"); }
  int IsProjection() const { return 0; }

  // Throws 0x8106038A "<class>::<operation> - operation not supported for this elem
  // type (is read-only). Limit operation elements.".
  [[noreturn]] void ThrowReadOnlyAs(const char* operation) const;

 protected:
  bool PrepareSave(bool, bool) override { return false; }
  int UpdateBeforeSave() override { return kSaveNothing; }
};

class CFramePlankHandlerRoof : public CFramePlankHandlerReadOnly {
 public:
  // Opens the roof's record and reads its outline from its memo.
  explicit CFramePlankHandlerRoof(const HostElementRecord& roof);

  const char* TypeName() const override { return "CFramePlankHandlerRoof"; }
  // The roof's plane as a plank running up the slope from the outline's nearest
  // point to the pivot line to its farthest, as wide as the outline along the
  // pivot line. Throws for a roof that is not single-plane (APIERR_GENERAL), one
  // nearly vertical (0x81060001 "Roof angle too close to 90 deg") and one without
  // outline (0x81060001 "CFramePlankHandlerRoof::GetBottomLine3D not inited").
  void GetBottomLine3D(CFramePlankFrame& frame) override;

  const CklgeoPoly& Outline() const { return outline_; }

 private:
  CklgeoPoly outline_;
};

class CFramePlankHandlerAcElem : public CFramePlankHandlerReadOnly {
 public:
  // Refuses (0x8106038A naming "CFramePlankHandlerAcElem") an element without a
  // plank box.
  explicit CFramePlankHandlerAcElem(const HostElementRecord& element);

  const char* TypeName() const override { return "CFramePlankHandlerAcElem"; }
  // The element's plank box as a frame; an element that no longer converts throws
  // APIERR_NOTSUPPORTED with its GUID.
  void GetBottomLine3D(CFramePlankFrame& frame) override;
};

// Whether the element has a plank box, so that an AcElem handler opens on it.
bool CanOpenAsAcElem(const HostElementRecord& element);
