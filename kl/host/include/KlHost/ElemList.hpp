// Lists of host elements: collected from a type, the selection, GUIDs or another
// list; optionally without duplicates, with record copies, or with section
// elements replaced by the elements they show.
//
// Invariants: an entry belongs to exactly one list; with the no-duplicates index,
// every listed GUID is in the index and none is listed twice; entry GUIDs are those
// after the section-to-parent replacement.
//
// Adding by GUID skips an element the host does not have (APIERR_BADID) or that
// is deleted (APIERR_DELETED); any other failed read, or a failure to add, stops
// the adding with its error, so that a list is never silently incomplete (a list
// meant for deletion would leave the element in place). A duplicate is no error.
//
// DeleteElems reports what it could not delete: elements on layers that are locked
// or not the user's (and that no layer hook accepts), and elements or layers that
// cannot be read, are left in place, stay in the list and make the result non-zero
// (APIERR_LOCKEDLAY, APIERR_NOTMINE or the read's error, for the first of them);
// every other listed element is deleted and leaves the list. A hidden layer is
// shown only for the deletion and hidden again afterwards; a layer that cannot be
// hidden again makes the result that error.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"

namespace kl {

class CParamHandler;

using LayerHook = bool (*)(const HostElementRecord& element);
// Hooks asked by DeleteElems, in registration order, about elements on hidden,
// locked or foreign layers; a hook that answers true accepts the layer.
void RegisterLayerHook(LayerHook hook);
void ClearLayerHooks();

constexpr Int32 kLastListedType = 32;  // fills walk the element types 1..32

class CElemListHolder {
 public:
  class CElem {
   public:
    virtual ~CElem() = default;
    // The host's GUID order: -1, 0 or 1.
    virtual int Compare(const CElem& other) const;

    Int32 type = 0;
    API_Guid guid{};
    API_Guid shownElem{};   // a section element's parent
    Int32 libInd = 0;       // windows, doors and objects
    bool viaSectElem = false;
    API_Guid sectElem{};
    std::unique_ptr<HostElementRecord> copy;  // present when the list keeps copies
  };

  explicit CElemListHolder(bool noDuplicates = false);
  virtual ~CElemListHolder();
  CElemListHolder(const CElemListHolder&) = delete;
  CElemListHolder& operator=(const CElemListHolder&) = delete;

  virtual GSErrCode AddElem(const HostElementRecord& element, CElem** added = nullptr);
  virtual bool Filter(const HostElementRecord& element, GSErrCode& error);
  virtual GSErrCode InitElem(CElem& entry, const HostElementRecord& element);
  virtual std::unique_ptr<CElem> NewElem();

  GSErrCode AddElemByGuid(Int32 type, const API_Guid& guid, CElem** added = nullptr);
  GSErrCode AddGuidSet(const GuidSet& guids);
  GSErrCode AddGuidVector(const std::vector<API_Guid>& guids);
  GSErrCode Fill(Int32 type, UInt32 filterFlags, bool clearFirst);
  GSErrCode FillInCurrentDb(Int32 type, UInt32 filterFlags, bool clearFirst);
  GSErrCode FillFromList(const CElemListHolder& other, Int32 type, UInt32 filterFlags, bool clearFirst);
  GSErrCode FillFromSelection(Int32 type, bool editableOnly, bool onFloorPlan, bool elementsOnly, bool clearFirst);

  std::size_t Count() const { return entries_.size(); }
  CElem* GetItem(std::size_t index) const;
  CElem* GetElemPtrX(std::size_t index) const;
  GSErrCode GetElem(std::size_t index, HostElementRecord& record) const;
  void GetElemX(std::size_t index, HostElementRecord& record) const;
  CElem* FindElem(const API_Guid& guid, bool sorted = false) const;
  void CollectGuids(GuidSet& guids) const;

  void Clear();
  // Deletes the listed elements in one host call; see the head of this file.
  GSErrCode DeleteElems();

  Int32 FilledType() const { return filledType_; }
  bool IsFilled() const { return filled_; }
  std::map<API_Guid, std::unique_ptr<CParamHandler>, GuidLess>& Handlers() { return handlers_; }

  bool sectionToParent = false;
  bool deleteOnDestruction = false;
  bool keepCopies = false;

 private:
  GSErrCode FillTypes(Int32 type, UInt32 filterFlags, bool clearFirst);
  // AddElem's work on a record already read (sect: the section element it came through).
  GSErrCode AddRecord(const HostElementRecord& element, CElem** added, const API_Guid* sect);

  std::vector<std::unique_ptr<CElem>> entries_;
  std::map<API_Guid, std::unique_ptr<CParamHandler>, GuidLess> handlers_;
  Int32 filledType_ = 0;
  bool filled_ = false;
  std::unique_ptr<std::map<API_Guid, CElem*, GuidLess>> index_;
};

class CElemListHolderNoDup : public CElemListHolder {
 public:
  CElemListHolderNoDup() : CElemListHolder(true) {}
};

// The objects, windows and doors of one library part (every library index its main GUID has).
class CAcadObjListHolder : public CElemListHolderNoDup {
 public:
  explicit CAcadObjListHolder(const API_Guid& mainGuid);
  bool Filter(const HostElementRecord& element, GSErrCode& error) override;
  Int32 MainLibInd() const { return mainLibInd_; }
  const std::set<Int32>& LibIndices() const { return libIndices_; }

 private:
  Int32 mainLibInd_ = 0;
  std::set<Int32> libIndices_;
};

// The GUIDs of all elements of one type, optionally filtered by Filter.
class CAcadFilterElemList {
 public:
  explicit CAcadFilterElemList(bool useVirtualFilter = false) : useVirtualFilter_(useVirtualFilter) {}
  virtual ~CAcadFilterElemList() = default;
  virtual bool Filter(const HostElementRecord& element) { return true; }
  // The GUIDs that pass; 0 when the host's list fails. Error() tells a failure from
  // an empty list: the list's error, or the first failed read of the virtual filter.
  Int32 Fill(Int32 type, UInt32 filterFlags, UInt32 variation);
  GSErrCode Error() const { return error_; }
  Int32 GetCount() const { return Int32(guids_.size()); }
  GSErrCode GetElem(Int32 index, HostElementRecord& record) const;
  const std::vector<API_Guid>& Guids() const { return guids_; }

 private:
  Int32 type_ = 0;
  std::vector<API_Guid> guids_;
  GSErrCode error_ = NoError;
  bool useVirtualFilter_;
};

// A type and a vector of GUIDs, such as the windows or doors of a wall.
class CAcadGuidList {
 public:
  // The wall's openings of the type (4 windows, 5 doors) in the host's order; on a
  // failed list or read the host's error and no GUIDs.
  GSErrCode FillWallOpenings(const API_Guid& wall, Int32 type);
  GSErrCode GetElem(std::size_t index, HostElementRecord& record) const;
  const API_Guid* GuidAt(std::size_t index) const;
  std::size_t Count() const { return guids.size(); }

  Int32 type = 0;
  std::vector<API_Guid> guids;
};

}  // namespace kl
