// IFrameRenumElem: anything that takes part in renumbering (plank handlers,
// elements, trusses, plain host elements). The renumbering engine groups equal
// items by Compare, orders them by their boxes and writes new ID texts through
// SetElemId.
#pragma once
#include <string>

#include "HostAPI/Records.hpp"

class CFrameElemBase;

// What the renumbering engine knows of one item: the element's header, the box of
// its body and its length, and the option that keeps related planks unchanged; the
// engine adds the owning element's ID, the clockwise keys and the texts put before
// and after the number (a text beginning with "!" counts as empty).
struct CFrameRenumInfo {
  HostElementHeader header{};
  API_Box3D box{};
  double length = 0;
  bool keepRelated = false;
  std::string ownerId;
  double angle = 0;  // clockwise orders: about the centre, from the start object
  double dist2 = 0;  // clockwise orders: squared distance from the centre
  std::string before;
  std::string after;
};

class IFrameRenumElem {
 public:
  virtual ~IFrameRenumElem() = default;
  // Negative, 0 or positive: 0 groups the two items under one ID.
  virtual int Compare(IFrameRenumElem& other) = 0;
  virtual void GetRenumInfo(CFrameRenumInfo& info) = 0;
  virtual const HostElementRecord& GetElemRecord() = 0;
  // Writes the new ID text when it differs; true when anything changed.
  virtual bool SetElemId(CFrameRenumInfo& info, const char* id);
  virtual CFrameElemBase* GetElemBase() = 0;
  // While held, what Compare reads of this item may be read once and kept: a run
  // holds it over its grouping, where nothing compared changes.
  virtual void HoldCompareData(bool hold) { (void)hold; }
  // What Compare reads of this item, written as bytes (while its compare data is
  // held), so that a run tells alike items apart without asking Compare again: two
  // items of one class whose bytes are equal compare 0, and when both set `pure`,
  // Compare between them depends on nothing but their bytes. False: the item has no
  // such bytes and is compared through Compare every time.
  virtual bool ReadCompareBytes(std::string& bytes, bool& pure) {
    (void)bytes;
    (void)pure;
    return false;
  }
};
