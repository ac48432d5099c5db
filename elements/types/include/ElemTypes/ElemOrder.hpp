// The orderings that sort element parts: plank entries for renumbering, relation
// records of an element with other elements, and marking points.
//
// Each is a strict weak order, so std::sort and std::stable_sort are defined on it
// and the result does not depend on the input's order: positions are rounded to a
// grid of kElemOrderGrid before they are compared (a tolerance "closer than 0.00001
// counts as equal" is not transitive), and what stays equal is told apart by GUID
// and by position in the list the entries came from, never by memory address.
#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "HostAPI/Records.hpp"
#include "KlHost/AcadException.hpp"

// Positions closer than this are the same position for the orderings: the precision
// of a parameter value.
constexpr double kElemOrderGrid = 0.00001;
// A position as the orderings compare it: its cell on the grid.
double ElemOrderKey(double value);

// Sort modes of element plank renumbering ("sort" of elem/settings/plank/misc).
enum ElemSortMode : int { kSortGlobalXyz = 0, kSortXy = 1, kSortYx = 2 };

// The position record of one renumbering entry: least x and least y over the end
// points of its planks; its GUID (of its first plank) and its place in the entry list.
struct CFrameRenumPlankKey {
  double minX = 0;
  double minY = 0;
  API_Guid guid{};
  std::size_t position = 0;
};

// Mode 2 ("yx"): by least y on the grid, then least x exactly; mode 1 ("xy"): by
// least x on the grid, then least y exactly. Then by GUID, then by position.
bool CompareRenumPlanks(const CFrameRenumPlankKey& a, const CFrameRenumPlankKey& b, int sortMode);

// The same over entries whose keys a map holds; an entry missing from the map throws
// kl::CAcadException 0x81060001 "Sort elements, internal error".
template <class Entry>
class CFrameRenumPlankOrder {
 public:
  using KeyMap = std::unordered_map<const Entry*, CFrameRenumPlankKey>;
  CFrameRenumPlankOrder(const KeyMap& keys, int sortMode) : keys_(keys), sortMode_(sortMode) {}
  bool operator()(const Entry* a, const Entry* b) const { return CompareRenumPlanks(Key(a), Key(b), sortMode_); }

 private:
  const CFrameRenumPlankKey& Key(const Entry* entry) const {
    const auto at = keys_.find(entry);
    if (at == keys_.end()) kl::ThrowAcadException(static_cast<GSErrCode>(0x81060001), "Sort elements, internal error");
    return at->second;
  }
  const KeyMap& keys_;
  int sortMode_;
};

// One relation record of an element with another element: the far element's GUID,
// its element type id text and the record's place in the collected list.
struct CFrameRelationRecordKey {
  API_Guid other{};
  std::string typeId;
  std::size_t position = 0;
};

// By the far element's GUID (the host's GUID order); for equal GUIDs that are not
// null, a record whose type id equals the layer's "iElemTypeId" first; then by position.
class CompareRelationRecords {
 public:
  explicit CompareRelationRecords(std::string layerTypeId) : layerTypeId_(std::move(layerTypeId)) {}
  bool operator()(const CFrameRelationRecordKey& a, const CFrameRelationRecordKey& b) const;

 private:
  std::string layerTypeId_;
};

// Sorts indexes into marking points: by x on the grid, then y on the grid, then by
// index. An index outside the points throws std::out_of_range.
class CompareMarkingPoints {
 public:
  explicit CompareMarkingPoints(const std::vector<API_Coord>& points) : points_(points) {}
  bool operator()(std::size_t a, std::size_t b) const;

 private:
  const std::vector<API_Coord>& points_;
};
