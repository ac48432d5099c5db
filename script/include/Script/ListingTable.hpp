// CFrameListingTable: the planks a listing or machine-file script receives, one
// record per plank (its ID, material, handler and frame), in the order the run
// gives them; and the globals through which a script reads the table.
//
// Guarantees:
//   - a plank is listed once, by its GUID; records keep the handler, never own it:
//     the table lives inside the command whose environment holds the handlers;
//   - IDs are kept whole. When every ID is made of decimal digits only (an empty ID
//     counts as one), IDs compare by value without conversion: leading zeros
//     dropped, then the shorter first, then digit by digit, so IDs of any length
//     order right and never overflow; otherwise they compare as texts without case;
//   - every sort is stable and a strict weak order: sizes and lengths are compared
//     as whole steps of kListingSizeStep, so a shuffled table sorts the same;
//   - publishing leaves the script's stack as it found it on every path, also when
//     a filter call fails.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "KlHost/GuidSet.hpp"
#include "Plank/PlankFrame.hpp"

class IFramePlankHandler;
class CFrameLuaHandler;

// Sizes and lengths of the sort keys are counted in steps of this (metres): planks
// whose sizes differ by less than half a millimetre list as one size.
constexpr double kListingSizeStep = 0.0005;
// The longest material text kept (bytes, cut on a character boundary).
constexpr std::size_t kListingMaterialMax = 63;

// Sort types of a listing descriptor's nSorting.
constexpr int kListSortId = 0;             // ID, then the CNC package
constexpr int kListSortSectionId = 1;      // material, height, width, ID, the longer first
constexpr int kListSortSectionLength = 2;  // material, height, width, the longer first, ID
constexpr int kListNoSort = 999;           // the collection's own order

struct CFrameListingPlank {
  std::string id;                       // the element ID text, whole
  std::string material;                 // text property 1 (material), at most kListingMaterialMax bytes
  IFramePlankHandler* plank = nullptr;  // not owned: the command environment's
  CFramePlankFrame frame;               // the bottom line's frame, read when added
};

// What a publication tells the script besides the planks.
struct CFrameListingGlobals {
  bool fromSelection = false;  // gbPlanksSel
  bool allStories = false;     // gnListingAll 1
  bool cnc = false;            // machine-file run: planks without CNC are left out
  std::string scriptFolder;    // gsScriptPath: empty, or ending in the separator
  std::string filter;          // the script's filter function; empty: none
};

// One line a publication reports about a plank (mirrored planks of a CNC run).
struct CFrameListingNote {
  API_Guid guid{};
  std::string text;
};

// Compares two IDs as the table orders them (numeric: both made of digits only).
int CompareListingIds(const std::string& a, const std::string& b, bool numeric);
// Whether the ID is made of decimal digits only (the empty ID is).
bool IsDigitId(const std::string& id);

class CFrameListingTable {
 public:
  // Adds the plank once by its GUID (the record filled now); false when listed.
  bool AddPlank(IFramePlankHandler& plank);
  bool Contains(const API_Guid& guid) const { return guids_.count(guid) != 0; }
  void Clear();

  // Stable sort by the type (kListSortId, kListSortSectionId, kListSortSectionLength;
  // any other type sorts as kListSortId).
  void Sort(int type);
  // The groups of consecutive records whose IDs are equal without case and of which
  // a later member differs from the first (typed comparison, grouping mode): the
  // first member's ID of each, in table order.
  std::vector<std::string> DifferingSameIds();

  // Publishes the table to the script in this order: gbPlanksSel, (gbCncIncludeNoCnc
  // read), gTblPlanks (GUID texts 1..n of the planks the filter and the CNC test
  // kept, in table order), gtblFrameMat, gsScriptPath, gnListingAll. A failing
  // filter call throws kl::CAcadException "Script %s: call %s failed: %s"; notes on
  // mirrored planks of a CNC run go to `notes` (the planks are still listed). The
  // GUIDs published, in order.
  std::vector<API_Guid> SetLuaGlobals(CFrameLuaHandler& host, const CFrameListingGlobals& globals,
                                      std::vector<CFrameListingNote>* notes = nullptr);

  const std::vector<CFrameListingPlank>& Planks() const { return planks_; }
  std::size_t Size() const { return planks_.size(); }
  bool Empty() const { return planks_.empty(); }

 private:
  std::vector<CFrameListingPlank> planks_;
  kl::GuidSet guids_;
};
