// kl::CParamHandler: read and write access to a library-part object's parameters.
//
// A handler is opened on an element's parameter list, on a memo, on a copy of
// another list or on a library part's defaults. Parameters are found by name
// through a hash index built once per open (ASCII letters folded, other bytes as they
// stand), values are read and written in place in the parameter list, and the list
// is written back to the element in one host call when the handler is closed in
// edit mode.
//
// An element's list is read in place from the host's own storage where the host
// lends it (a lease): the records are then not one block and not the handler's, so
// `Memo().params` is null until a write (or MemoWithList) makes the handler a copy of
// its own, and the lease goes back to the host. A list that was never written is not
// handed back at Close.
//
// Invariants while open: the handler's list is either count records read in place
// (leased, its own lease or its lender's) or count x 1600 == size of the memo's
// parameter handle; the name index, when present, is at most half full and holds one record pointer per
// folded name, the first in the list, so that of several records whose folded names
// are equal the first is found, as by FindAddPar; every byte read from a record
// (names, texts, array cells) is read within the record or the array data's handle.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "GSRoot/CharConv.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

class CParamArrayRef;

// Codes the handler raises that the host does not name.
constexpr GSErrCode kErrEditRefused = GSErrCode(0x8106038A);
constexpr GSErrCode kErrCopyKinds = GSErrCode(0x810601F5);

class IParamHandlerBase {
 public:
  virtual GSErrCode GetErrCode() const = 0;
  virtual const char* GetErrContext() const = 0;
  virtual char* GetLibPartNameV(char* buffer, std::size_t size) = 0;
  virtual bool NeedEdit() = 0;
  virtual bool SetNumV(const char* name, double value, Int32 row, Int32 column) = 0;
  virtual bool SetStrW(const char* name, const GS::UniChar* text) = 0;
  virtual bool SetStrV(const char* name, const char* text) = 0;
  // The record to write: the handler's list becomes its own first (see OwnList).
  virtual HostAddParType* FindParamV(const char* name) = 0;
  // The record to read only: nothing is copied, a list read in place stays so.
  virtual const HostAddParType* FindParamReadV(const char* name) = 0;
  virtual GSErrCode GetMemoCopyV(HostElementMemo* memo, double* a, double* b) = 0;

 protected:
  ~IParamHandlerBase() = default;
};

class CParamHandler : public IParamHandlerBase {
 public:
  enum OpenKind : Int32 { Closed = 0, OnElement = 1, OnMemo = 2, OnLibPart = 3 };
  static constexpr double kNumTolerance = 1e-5;  // SetNumIfChanged: values closer are equal

  CParamHandler() = default;
  explicit CParamHandler(bool discardOnDestruction) : discardOnDestruction_(discardOnDestruction) {}
  virtual ~CParamHandler();
  CParamHandler(const CParamHandler&) = delete;
  CParamHandler& operator=(const CParamHandler&) = delete;

  // --- opening and closing ---------------------------------------------------
  bool OpenElem(const HostElementRecord& element, bool edit, bool editOnDemand);
  bool OpenElem(Int32 type, const API_Guid& guid, bool edit, bool editOnDemand);
  // Takes the memo over (its handles belong to the handler when owned).
  bool OpenMemo(const HostElementMemo& memo, bool owned, Int32 libInd);
  // A private copy of source's list; parameters whose names match a pattern keep
  // this handler's current values (same library part, matched by position).
  bool OpenMemoCopy(const HostElementMemo& source, Int32 libInd, const char* const* patterns = nullptr);
  // A private copy of source's list and ID text, as OpenMemoCopy of its
  // MemoWithList() gives, read from wherever source's records are: a source reading
  // its list in place (leased) keeps doing so instead of taking a copy of its own.
  bool OpenCopyOf(const CParamHandler& source, Int32 libInd);
  // Source's list read in place instead of copied, for a state that is mostly
  // only read: the caller keeps the memo alive and unchanged while the handler is
  // open on it. The first write (a setter, SetIdText, an array reference's write, FindParamV)
  // takes a private copy first, so the source never changes; records reached
  // through FindParam or Record are only to be read meanwhile.
  bool OpenMemoView(const HostElementMemo& source, Int32 libInd);
  // Open on a list it does not own and has not copied yet.
  bool IsView() const { return view_; }
  // Reads its records in place from the host's storage (its own lease or its
  // lender's): the records are not one block, and are read only.
  bool IsLeased() const { return leased_ != nullptr; }
  // Whether the handler holds a parameter list at all (in a handle or leased).
  bool HasList() const { return leased_ != nullptr || memo_.params != nullptr; }
  // A view that reads `lender`'s list in place (see LendTo), as OpenMemoView on a
  // list of its own would; false (and closed, APIERR_BADPARS) when the lender cannot lend.
  bool BorrowFrom(CParamHandler& lender, Int32 libInd);
  // A view becomes a private copy of its list (the index rebuilt: record pointers
  // taken before are stale); false, with APIERR_MEMFULL, when memory runs out.
  // A handler whose list is lent gives each borrower a copy of its own first, so
  // that what it writes next reaches none of them. Every write calls it first.
  bool OwnList();
  // Lending: `reader`, a view whose list holds what this handler's list holds,
  // reads this handler's list in place instead (its own source may then go). The
  // lender keeps its list and every record pointer into it; before its first write,
  // and when it closes or goes, each borrower takes a copy of its own. False (and
  // nothing changes) for a reader that is no view or a lender that is one.
  bool LendTo(CParamHandler& reader);
  bool HasBorrowers() const { return !borrowers_.empty(); }
  bool IsBorrowing() const { return lender_ != nullptr; }
  // The host's stamp of the element's list this handler opened on (OpenElem) and has
  // not written since; 0 otherwise (any other opening, a write, a host that keeps none).
  UInt64 ElemParamsStamp() const { return stamp_; }
  // A copy of other's list (in one handle of its own), its ID text and placement.
  bool AssignFrom(const CParamHandler& other);
  // What AssignFrom gives, read in place where that saves the copy: an element's
  // list that `other` reads unwritten through a lease is leased again (the host's
  // records, unchanged until given back whatever `other` writes); a list `other`
  // can lend is borrowed (BorrowFrom: copied when `other` first writes or goes);
  // anything else is copied as AssignFrom does.
  bool ShareFrom(CParamHandler& other);
  bool OpenLibPart(Int32 libInd);
  bool OpenLibPartX(Int32 libInd);
  // Writes the list back when opened on an element (or given a record) in edit
  // mode; true when nothing had to be written or the write succeeded. Without
  // edit it writes nothing and answers true, changed values or not.
  bool Close(HostElementRecord* element = nullptr, const HostElementMask* mask = nullptr, bool release = true);
  void Discard();
  void CloseOrDiscard();

  // --- reading -----------------------------------------------------------------
  HostAddParType* FindParam(const char* name);
  bool GetNum(const char* name, double& value, Int32 row = 0, Int32 column = 0);
  double GetNumX(const char* name);
  bool GetStr(const char* name, char* buffer, std::size_t size);
  char* GetStrX(const char* name, char* buffer, std::size_t size);
  // The value of a text parameter (terminated within the record), or null.
  const GS::UniChar* StrValueW(const char* name);
  const API_Guid& GetElemGuid() const { return guid_; }
  char* GetLibPartName(char* buffer, std::size_t size);
  GSErrCode GetMemoCopy(HostElementMemo* memo, double* a, double* b);

  // --- writing -----------------------------------------------------------------
  bool NeedEdit() override;
  bool SetNum(const char* name, double value, Int32 row = 0, Int32 column = 0);
  bool SetNumScalar(const char* name, double value) { return SetNum(name, value, 0, 0); }
  bool SetNumIfChanged(const char* name, double value, bool* changedFlag = nullptr);
  bool SetStr(const char* name, const char* text);
  bool SetStrW(const char* name, const GS::UniChar* text) override;
  bool SetStrIfChanged(const char* name, const char* text, bool* changedFlag = nullptr);
  bool Copy(const char* name, CParamHandler& other, bool onlyIfDifferent);
  // A value was set since the open or the last close (also without edit, when
  // Close writes nothing): what the handler's users ask before saving.
  bool Changed() const { return changed_; }
  void SetChanged() { changed_ = true; }
  void ClearChanged() { changed_ = false; }
  // SetNum may add rows to an array; off after construction.
  void SetGrowArrays(bool grow) { growArrays_ = grow; }

  // --- array parameters, comparison, oversizes ---------------------------------
  bool GetArrayParam(const char* name, CParamArrayRef& ref);
  bool GetArrayParamX(const char* name, CParamArrayRef& ref);
  int CompareParams(CParamHandler& other, const char* const* patterns = nullptr,
                    std::vector<std::string>* differing = nullptr);
  void ToXml(std::string& text);
  bool SetOversizeNames(const char* left, const char* right, const char* upper, const char* lower, double upperValue,
                        double lowerValue, double sides);

  // --- state -------------------------------------------------------------------
  GSErrCode GetErrCode() const override { return error_; }
  const char* GetErrContext() const override { return errContext_; }
  Int32 Count() const { return count_; }
  HostAddParType* Record(Int32 i) const;
  // The position of one of this handler's records, or -1.
  Int32 IndexOf(const HostAddParType* record) const;
  // The memo as held: its params are null while the list is read in place (leased).
  // Enough for the ID text; who needs the list as one handle asks MemoWithList.
  const HostElementMemo& Memo() const { return memo_; }
  // The memo with the list in one handle: a leased list is copied first (and the
  // lease given back); nothing counts as written. params stay null when memory runs
  // out (APIERR_MEMFULL).
  const HostElementMemo& MemoWithList();
  // A full copy of the list in one handle, whatever holds it; null without a list
  // or when memory runs out.
  GSHandle CopyList() const;
  // Sets the element's ID text; Close writes it together with the parameters.
  void SetIdText(const char* text);
  Int32 LibInd() const { return libInd_; }
  Int32 OpenedKind() const { return openKind_; }
  bool IsEdit() const { return edit_; }
  bool PlacementKnown() const { return placementKnown_; }
  double SizeA() const { return sizeA_; }
  double SizeB() const { return sizeB_; }
  void SetError(GSErrCode code, const char* context);

 protected:
  // IParamHandlerBase
  char* GetLibPartNameV(char* buffer, std::size_t size) override { return GetLibPartName(buffer, size); }
  bool SetNumV(const char* name, double value, Int32 row, Int32 column) override {
    return SetNum(name, value, row, column);
  }
  bool SetStrV(const char* name, const char* text) override { return SetStr(name, text); }
  HostAddParType* FindParamV(const char* name) override { return OwnList() ? FindParam(name) : nullptr; }
  const HostAddParType* FindParamReadV(const char* name) override { return FindParam(name); }
  GSErrCode GetMemoCopyV(HostElementMemo* memo, double* a, double* b) override { return GetMemoCopy(memo, a, b); }

 private:
  void Reset();
  void ReleaseMemo();
  // Each borrower takes a copy of its own (or, when memory runs out, is closed);
  // a borrower's lender forgets it.
  void ReleaseBorrowers();
  void LeaveLender();
  void BuildIndex();
  void StartOnMemo(Int32 libInd);
  void StartOnRecords(Int32 count, Int32 libInd);
  // The list becomes a private copy in one handle (a view's ID text copied too);
  // borrowers of a leased list follow to the copy. False, with APIERR_MEMFULL, when
  // memory runs out.
  bool TakeOwnCopy();
  void ReleaseLease();
  bool OpenElemLease(const HostElementRecord& element);
  bool OpenElemMemo(const HostElementRecord& element, bool edit, bool editOnDemand);
  [[noreturn]] void ThrowMissing(const char* name);

  Int32 count_ = 0;
  bool idTextChanged_ = false;  // the memo's ID text goes with the parameters at Close
  std::vector<HostAddParType*> index_;
  // The layout number of the names index_ was built from (0: none); FindParam's
  // recent answers are kept per layout.
  UInt64 layout_ = 0;
  HostElementMemo memo_{};
  bool owned_ = false;
  bool view_ = false;  // memo_ is the caller's (OpenMemoView): copied before a write
  bool edit_ = false;
  bool editOnDemand_ = false;
  GSErrCode error_ = 0;
  char errContext_[64] = "";
  Int32 libInd_ = 0;
  Int32 elemType_ = 0;
  API_Guid guid_{};
  Int32 openKind_ = Closed;
  bool placementKnown_ = false;
  Int32 sizeFlag_ = -1;
  double sizeA_ = 0.0;
  double sizeB_ = 0.0;
  bool discardOnDestruction_ = false;
  bool changed_ = false;
  bool growArrays_ = false;
  // Views reading this handler's list in place (LendTo), and the handler a view
  // borrows its list from.
  std::vector<CParamHandler*> borrowers_;
  CParamHandler* lender_ = nullptr;
  // Array references bound to this handler's records: moved to a copy, unbound at close.
  friend class CParamArrayRef;
  std::vector<CParamArrayRef*> arrayRefs_;
  UInt64 stamp_ = 0;  // ElemParamsStamp()
  // Records read in place: this handler's lease's, or its lender's.
  const HostAddParType* const* leased_ = nullptr;
  HostParamLease lease_{};
  bool holdsLease_ = false;
  bool openedOnLease_ = false;  // OpenElem leased the list: Close leaves it out unless written
  bool listWritten_ = false;    // OwnList ran since the open
};

// A handler that discards on destruction, shareable through an intrusive count.
class CParamHandlerDiscard : public CParamHandler {
 public:
  CParamHandlerDiscard() : CParamHandler(true) {}
  void AddRef() { ++refs_; }
  void Release() {
    if (--refs_ == 0) delete this;
  }

 private:
  int refs_ = 0;
};

// --- parameter lists on plain memos ----------------------------------------------
// Case-insensitive, linear, first match; null when absent.
HostAddParType* FindAddPar(const char* name, GSHandle params);
// Whether two lists hold the same records: the same bytes but for the handles,
// array data compared by content.
bool SameParamList(GSConstHandle a, GSConstHandle b);
// The same for a handler's list, wherever its records are.
bool SameParamList(const CParamHandler& h, GSConstHandle list);
// The parameter lists copied whole on this thread so far (opening a copy, the first
// write of a list read in place, AssignFrom, CopyList, CopyParamList): what a
// caller that means to read without copying checks.
std::size_t ParamListCopies();
// A full copy of list (array data copied); a record whose name matches a pattern
// is taken from second (same position) when second has it. Null on memory failure.
GSHandle CopyParamList(GSConstHandle list, const char* const* patterns, GSConstHandle second);
// Frees a parameter list with its array data.
void DisposeParamList(GSHandle& list);
GSErrCode CopyMemoParams(HostElementMemo& target, const HostElementMemo& source);
void SetMemoIdText(HostElementMemo& memo, const char* text);
// The UTF-16 value of a text record, read within its 256 units.
std::u16string ParamText(const HostAddParType& record);

}  // namespace kl
