// The renumbering engine: element ID texts for planks, whole elements, trusses and
// plain host elements. It lies in the base services so that the element model and
// the palettes can both derive their runs from it; what it must know of planks (a
// plank object's handler, the layer that owns it, its stored ID and its ID
// placeholders) it asks through the plank model's steps (Core/PlankSteps.hpp). A starting ID such as "P-F2-001" is cut into the text before
// the counting part, the counting part (a run of digits, or of letters) and the text
// after it; objects are ordered by position, alike objects share one ID unless every
// object is to get its own, and the IDs are written through IFrameRenumElem::SetElemId.
//
// Guarantees:
//   - an ID is put together piece by piece (prefix, before text, counting part,
//     after text, suffix); no text of the user's ever becomes a format;
//   - the order is a strict weak order on keys rounded to their tolerances, ties
//     broken by the element's GUID: one model always gets the same IDs, whatever
//     order its elements were listed in;
//   - a counting part in letters carries only through letters and digits (Z to A,
//     z to a, 9 to 0); punctuation and [name] placeholders stay as they are.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/RenumElem.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"

namespace kl {
class CElemListHolder;
}
namespace DG {
class Item;
}
class IFramePlankHandler;

// Order codes (the low byte of a run's flags).
constexpr Int32 kRenumOrderYX = 0;
constexpr Int32 kRenumOrderXY = 1;
constexpr Int32 kRenumOrderLength = 2;
constexpr Int32 kRenumOrderClockwiseCenter = 3;
constexpr Int32 kRenumOrderClockwiseOrigin = 4;
// Flags of a run above the order code.
constexpr Int32 kRenumKeepLocal = 0x100;  // planks keep their related copies' IDs
constexpr Int32 kRenumReverse = 0x200;
constexpr Int32 kRenumContinue = 0x400;  // go on above the highest number already given

// Sorting tolerances: positions and lengths in model metres, angles in radians
// (0.1 degree), squared distances in square metres.
constexpr double kRenumPosTolerance = 0.0005;
constexpr double kRenumAngleTolerance = GS::Pi / 1800;
constexpr double kRenumDist2Tolerance = 0.01;

// Orders 3D points by y, then x, then z: -1, 0 or 1, the sign of first minus second
// in the first coordinate that differs. A coordinate is compared by its cell on the
// grid of kRenumPosTolerance, so points in the same cell in all three coordinates
// are equal. Comparing cells, unlike comparing values within the tolerance, is a
// strict weak order (a ~ b and b ~ c give a ~ c), and a sort by it comes out the
// same whatever order its input had; two values closer than the tolerance may still
// lie in neighbouring cells. The renumbering's positional orders end with it.
int ComparePointsYXZ(const API_Coord3D& first, const API_Coord3D& second);

// The longest starting ID (and composed ID) in characters.
constexpr std::size_t kRenumIdMax = 255;

// The main list's message of a starting ID that cannot be parsed.
constexpr Int32 kStrBadStartId = 18;

// What other parts of the add-on add to a run: the ID of the element layer that owns
// a plank (the layer opened as its whole element) and the plank that a plank was made
// from by a reinforcement. Unset, an owner is not found (the object counts as having
// none) and a plank has no parent.
// An element layer in a run is opened as its whole element (elementOf: isElement
// set for an element layer; null when it is one but none of its layers is new to
// `opened`, which takes the element's layers, so an element listed by several of its
// layers is numbered once). Unset, element layers are plain objects.
struct CFrameRenumHooks {
  std::function<bool(const API_Guid& layer, std::string& id)> layerId;
  std::function<IFramePlankHandler*(IFramePlankHandler& plank)> parentPlank;
  std::function<std::unique_ptr<IFrameRenumElem>(const HostElementRecord& object, kl::GuidSet& opened,
                                                 bool& isElement)>
      elementOf;
  // An object another part of the add-on opens for a run itself (a truss): its item, or
  // null when the object is none of that part's. Asked before an object is left out as
  // one of unopenedParts.
  std::function<std::unique_ptr<IFrameRenumElem>(const HostElementRecord& object)> objectOf;
  // Called once with a run's items before they are ordered, to settle what their
  // comparisons depend on across the run (the trusses' shape classes). What it
  // settles is read by Compare, never by ReadCompareBytes, which a run may read
  // before it.
  std::function<void(const std::vector<IFrameRenumElem*>& items)> beforeOrder;
};
CFrameRenumHooks& RenumHooks();

class CFrameServices;

// The renumber command of the element and truss palettes behind
// CFrameRenumElems::RenumberSelection: the palettes' dialog, which only they link,
// put here by them; unset, that face throws std::logic_error. The command runs over
// the services of the palette that calls it.
using CFrameRenumSelectionCommand =
    std::function<void(const CFrameServices& services, const API_Guid& libPart, DG::Item* status, const char* key, Int32 targetsTextIndex,
                       int uniqueMode, const std::vector<API_Guid>* guids)>;
CFrameRenumSelectionCommand& RenumSelectionCommand();

// A plain host element (wall, column, beam, other object) in a run: never alike
// another, its box the host's 3D box.
class CFrameTextCatalogue;

class CFrameRenumAny : public IFrameRenumElem {
 public:
  explicit CFrameRenumAny(const HostElementRecord& element) : element_(element) {}
  int Compare(IFrameRenumElem& other) override;
  void GetRenumInfo(CFrameRenumInfo& info) override;
  const HostElementRecord& GetElemRecord() override { return element_; }
  CFrameElemBase* GetElemBase() override { return nullptr; }

 private:
  HostElementRecord element_;
};

class CFrameRenumElems {
 public:
  struct SItem {
    bool visited = false;
    std::size_t runStart = 0;
    SItem* next = nullptr;  // the next member of the item's group
    IFrameRenumElem* object = nullptr;
    CFrameRenumInfo data;
    UInt32 compareClass = ~UInt32(0);  // the grouping's class of alike items; none: ~0
  };

  CFrameRenumElems();
  virtual ~CFrameRenumElems();
  CFrameRenumElems(const CFrameRenumElems&) = delete;
  CFrameRenumElems& operator=(const CFrameRenumElems&) = delete;

  // Three-way: the objects' class names, then the first object's own comparison.
  virtual int Compare(IFrameRenumElem& a, IFrameRenumElem& b);
  // Called with the group heads in their order just before the IDs are given.
  virtual void PrepareIds(std::vector<SItem*>& heads) {}
  virtual void GetRenumData(SItem& item, Int32 flags);
  // The bytes of what Compare(item, other) reads of the item, as
  // IFrameRenumElem::ReadCompareBytes promises them for Compare (read while the
  // item's compare data is held): by default the object's own. A run whose Compare
  // reads more adds it.
  virtual bool ReadCompareBytes(SItem& item, std::string& bytes, bool& pure);
  // Whether GetRenumData reads its item and changes no other item (true), so that
  // what an item's comparison reads (its held data and compare bytes) is read
  // together with its data, while its records are at hand; a run whose
  // GetRenumData may change other items answers false, and that is read after
  // every item's data.
  virtual bool ReadsItemsAlone() const { return true; }

  // Gives IDs to the elements of the list (null: none) and the extra objects (the
  // caller's; null: none). True when a stored ID changed; the counts tell what was
  // given. Exceptions of the objects (kl::CAcadException) pass through.
  bool Renumber(kl::CElemListHolder* list, std::vector<IFrameRenumElem*>* extra, Int32 flags);
  // One ID for the item (null: no before and after text); with advance the counter
  // moves on afterwards.
  std::string FormatId(bool advance, const SItem* item);
  // Writes the ID through the item's object (IFrameRenumElem::SetElemId with the
  // item's data); true when its stored ID changed.
  bool ApplyId(SItem& item, const char* id) { return item.object->SetElemId(item.data, id); }

  // The renumber command of the element and truss palettes (RenumSelectionCommand(),
  // filled by the palettes, which hold the dialog): the elements of the GUID list,
  // else the selection, else every object of the library part on shown layers; the
  // dialog under the settings key; the status text gets string 40.
  static void RenumberSelection(const CFrameServices& services, const API_Guid& libPart, DG::Item* status, const char* key, Int32 targetsTextIndex,
                                int uniqueMode, const std::vector<API_Guid>* guids);

  // The parsed starting ID.
  std::string prefix;     // the text before the counting part
  std::string suffix;     // the text after it
  std::size_t width = 0;  // digits of the counting part (digit mode): numbers are padded to it
  Int64 number = 0;
  bool lettersMode = false;
  std::string letters;
  // Results of the last run.
  Int32 idCount = 0;
  Int32 groupCount = 0;
  bool unique = false;
  // Objects of these library parts are left out, as for objects that cannot be
  // opened (element layers and trusses, whose opening other parts of the add-on add).
  std::vector<API_Guid> unopenedParts;

 private:
  void Collect(kl::CElemListHolder& list, std::vector<SItem>& items);
  std::string OwnerElemId(IFrameRenumElem& object);
  // The items' places in their order.
  std::vector<std::size_t> SortItems(const std::vector<SItem>& items, Int32 flags);
  void CalcClockwiseAngles(std::vector<SItem>& items, bool aroundOrigin);
  // The objects whose compare data is held (IFrameRenumElem::HoldCompareData), all
  // let go by Release or at the end of the scope, also when a read throws.
  class CHeldCompareData {
   public:
    CHeldCompareData() = default;
    ~CHeldCompareData() { Release(); }
    CHeldCompareData(const CHeldCompareData&) = delete;
    CHeldCompareData& operator=(const CHeldCompareData&) = delete;
    void Hold(IFrameRenumElem& object);
    // Lets the object held last go (before the others).
    void LetGoLast();
    void Release();

   private:
    std::vector<IFrameRenumElem*> held_;
  };

  // Items whose compare bytes (ReadCompareBytes) and kind are equal: one of them, and
  // whether all of them are pure.
  struct SCompareClass {
    IFrameRenumElem* sample = nullptr;
    bool pure = true;
  };
  // Holds what the item's comparison reads and gives it its compare class.
  void HoldForGrouping(SItem& item, CHeldCompareData& held);

  // The group heads in the order of their first items, each group linked through
  // SItem::next in the order.
  std::vector<SItem*> BuildGroups(std::vector<SItem>& items, const std::vector<std::size_t>& order);
  // The rank of each text among the distinct texts in their order: equal texts one
  // rank, a text before another a lower one.
  static std::vector<std::size_t> TextRanks(const std::vector<const std::string*>& texts);
  void ContinueAfterHighest(std::vector<SItem*>& heads);
  void AdvanceLetters();

  std::vector<SCompareClass> classes_;
  std::unordered_map<std::string, UInt32> classOf_;  // by kind and bytes; lookup only, never walked
  std::vector<std::unique_ptr<IFrameRenumElem>> owned_;
  std::map<API_Guid, std::string, kl::GuidLess> ownerIds_;  // each layer's ID read once; lookup only
  kl::GuidSet openedLayers_;  // the layers of the elements the run opened
};

// Reads a starting ID into the renumberer: the counting part is the selection
// [selStart, selEnd) of the sample (after every "%" is left out), or is found from
// the end when there is no selection (-1, -1). On failure the message, from the
// texts, is in error.
bool ParseIdFormat(const CFrameTextCatalogue& texts, CFrameRenumElems& renumberer, const char* sample,
                   std::string& error, Int32 selStart, Int32 selEnd);
