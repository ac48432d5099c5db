// The operation kinds: cut (1), tenon (4), lap (5), side cut (6) and groove (7).
// What each kind does on reversal, mirroring, undo and re-application; the records'
// bytes are described in OpBlock.hpp.
#pragma once
#include "Plank/JointParams.hpp"
#include "Plank/OpBase.hpp"

// Each kind here fills in the hooks of a common base: the constructor hands the base its entry of
// the kind table, CEditData fixes the size of its settings, and AutoUpdateOffset names the place
// of its automatic-update field. A hook that a kind leaves out keeps the base's behaviour, so a
// new kind must be checked hook by hook, not copied from its neighbour.
class CFrameOpCut : public CFrameOpBase {
 public:
  // The cut settings (80 bytes at record offset 8).
  using CEditData = CFrameOpEditData<kOpCut, 80>;
  // The lookup's result is dereferenced at once, so the kind table must hold an entry for this
  // kind before an object is made. The same goes for the other four constructors.
  CFrameOpCut() : CFrameOpBase(*FindOpKind(kOpCut)) {}
  int GetEnd(IFramePlankHandler& plank) override;
  void GetListInfo(IFramePlankHandler& plank, CFrameOpListRow& row) override;
  int OnReversed(IFramePlankHandler& plank) override;
  int OnMirroredAcross(IFramePlankHandler& plank) override;
  bool AcceptsMachining(const CFrameMcBase& changed, const CFrameMcBase& other) override;
  int RemapTargets(IFramePlankHandler& newPlank, IFramePlankHandler& sourcePlank, CFrameOpCopyCtx& ctx) override;
  // A changed machining drops this operation's own automatic-update mark. Tenon, lap and side cut
  // react the same way; the groove defines its reaction out of line.
  void OnMachiningChanged() override { ClearOwnAutoUpdate(); }

 protected:
  int DoApply(CFrameOpApplyCtx& ctx, const CFrameOpEditBase* edit) override;
  std::size_t AutoUpdateOffset() const override { return oprec::kCutAutoUpdate; }
};

class CFrameOpTenon : public CFrameOpBase {
 public:
  using CEditData = CFrameOpEditData<kOpTenon, sizeof(CFrameJointParams)>;
  CFrameOpTenon() : CFrameOpBase(*FindOpKind(kOpTenon)) {}
  // The joint parameters of the master record.
  CFrameJointParams GetParams() const;
  // GetParams answers by value, so editing its result leaves the record as it was; a change must
  // be handed back here.
  void SetParams(const CFrameJointParams& params);
  int GetEnd(IFramePlankHandler& plank) override;
  void GetListInfo(IFramePlankHandler& plank, CFrameOpListRow& row) override;
  bool IsSameType(CFrameOpBase& other) override;
  int OnReversed(IFramePlankHandler& plank) override;
  int OnMirroredAcross(IFramePlankHandler& plank) override;
  void UndoEffect(CFrameMcList& list, int flags) override;
  int RemapTargets(IFramePlankHandler& newPlank, IFramePlankHandler& sourcePlank, CFrameOpCopyCtx& ctx) override;
  void OnMachiningChanged() override { ClearOwnAutoUpdate(); }

 protected:
  int DoApply(CFrameOpApplyCtx& ctx, const CFrameOpEditBase* edit) override;
  // The parameters are embedded in the record, so the offset is the block's start plus the
  // member's place within it. Moving members of CFrameJointParams shifts this offset with them,
  // and a change of its size also changes CEditData.
  std::size_t AutoUpdateOffset() const override {
    return oprec::kTenonParams + offsetof(CFrameJointParams, autoupdate);
  }
};

class CFrameOpLap : public CFrameOpBase {
 public:
  // The lap settings (56 bytes at record offset 16).
  using CEditData = CFrameOpEditData<kOpLap, 56>;
  CFrameOpLap() : CFrameOpBase(*FindOpKind(kOpLap)) {}
  int GetEnd(IFramePlankHandler& plank) override;
  void GetListInfo(IFramePlankHandler& plank, CFrameOpListRow& row) override;
  int OnReversed(IFramePlankHandler& plank) override;
  int OnMirroredAcross(IFramePlankHandler& plank) override;
  // Tenon and lap replace the base's undo step; cut, side cut and groove inherit it.
  void UndoEffect(CFrameMcList& list, int flags) override;
  int RemapTargets(IFramePlankHandler& newPlank, IFramePlankHandler& sourcePlank, CFrameOpCopyCtx& ctx) override;
  void OnMachiningChanged() override { ClearOwnAutoUpdate(); }

 protected:
  int DoApply(CFrameOpApplyCtx& ctx, const CFrameOpEditBase* edit) override;
  std::size_t AutoUpdateOffset() const override { return oprec::kLapAutoUpdate; }
};

class CFrameOpSideCut : public CFrameOpBase {
 public:
  using CEditData = CFrameOpEditData<kOpSideCut, 160>;
  CFrameOpSideCut() : CFrameOpBase(*FindOpKind(kOpSideCut)) {}
  // Replaces the record by a copy of the 160 bytes and, with a plank, adds the
  // target {plank, id, 0} (no duplicate test).
  void SetData(const unsigned char* bytes, const API_Guid* plank, Int32 id);
  // The answer is 0 for whatever plank is given, which is not looked at. This kind also inherits
  // the base's handling of reversal, mirroring and target remapping.
  int GetEnd(IFramePlankHandler&) override { return 0; }
  void GetListInfo(IFramePlankHandler& plank, CFrameOpListRow& row) override;
  bool AcceptsMachining(const CFrameMcBase& changed, const CFrameMcBase& other) override;
  void OnMachiningChanged() override { ClearOwnAutoUpdate(); }

 protected:
  int DoApply(CFrameOpApplyCtx& ctx, const CFrameOpEditBase* edit) override;
  std::size_t AutoUpdateOffset() const override { return oprec::kSideCutAutoUpdate; }
};

class CFrameOpGro : public CFrameOpBase {
 public:
  // The groove record.
  using CEditData = CFrameOpEditData<kOpGroove, 152>;
  CFrameOpGro() : CFrameOpBase(*FindOpKind(kOpGroove)) {}
  int GetEnd(IFramePlankHandler& plank) override;
  void GetListInfo(IFramePlankHandler& plank, CFrameOpListRow& row) override;
  // Reversal and mirroring share one implementation, so an edit to OnMirroredAcross changes both.
  // Cut, tenon and lap declare the two separately.
  int OnReversed(IFramePlankHandler& plank) override { return OnMirroredAcross(plank); }
  int OnMirroredAcross(IFramePlankHandler& plank) override;
  bool AcceptsMachining(const CFrameMcBase& changed, const CFrameMcBase& other) override;
  // Clears the automatic-update byte of the master record, the own or the master's.
  int RemapTargets(IFramePlankHandler& newPlank, IFramePlankHandler& sourcePlank, CFrameOpCopyCtx& ctx) override;
  void OnMachiningChanged() override;

 protected:
  int DoApply(CFrameOpApplyCtx& ctx, const CFrameOpEditBase* edit) override;
  std::size_t AutoUpdateOffset() const override { return oprec::kGroAutoUpdate; }
};
