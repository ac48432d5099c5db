// The rows of the machining palette's list: one per operation and per machining of
// the selected planks, and the commands that work on selected rows (copy, paste,
// remove, the raw pages' add and edit). Everything here works on rows and planks,
// never on dialog items, so the palette and the tests share it.
//
// Guarantees:
//   - the row order is a strict weak order and does not depend on the order of the
//     selection: rows sort by position exactly, then cut into runs whose positions
//     lie within kMcOrderTolerance of the run's first; a run is ordered by name
//     (bytes as unsigned characters), then plank GUID, kind and index;
//   - every command that changes planks (remove, paste, add, edit) is one undo step
//     that is saved whole or not at all: an exception inside it fails the step
//     before any save, and reaches the caller afterwards with its kind and text;
//   - a row whose index lies beyond its plank's list fails the command with
//     std::out_of_range naming the plank and the index, before any save.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/PlankFace.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "Plank/McBase.hpp"

class CFrameCmdContext;
class CFrameContainerBase;
class IFramePlankHandler;
struct SMcRowTexts;
class CFramePlankList;
class CFrameServices;

// Planks listed before the list stops (unless all are asked for).
constexpr std::size_t kMcRowLimit = 100;
// A row's position without place along the plank.
constexpr double kMcRowNoPosition = 1001;

enum class EMcRowKind : int { Machining = 0, Operation = 1 };

struct SMcRow {
  kl::GuidSet projections;  // machining rows: the projection copies selected in the plank's place
  int parent = -1;          // the index of the generating operation's row, or -1
  EMcRowKind kind = EMcRowKind::Machining;
  int type = 0;  // operation type or machining type code
  API_Guid plank{};
  std::size_t index = 0;  // in the plank's operation container or machining list
  std::string name;       // at most 63 bytes
  std::string suffix;
  double position = 0;  // -1000 begin, +1000 end, 1001 none, else a distance
  std::optional<PlankFace> side;  // none for a machining on no face
  Int32 treeItem = -1;
  bool selected = false;

  bool IsMachining() const { return kind == EMcRowKind::Machining; }
};

struct SMcRows {
  std::vector<SMcRow> rows;
  bool truncated = false;
};

// Rebuilds the rows of the planks (GUID order); a GUID without plank is passed
// over. Unless `all`, the list stops after the plank that takes it past
// kMcRowLimit rows (that plank listed whole) and `truncated` is set. The planks
// are looked up in the command's scope.
SMcRows BuildRows(const CFrameCmdContext& ctx, const kl::GuidSet& guids, const CFramePlankList* planks, bool all);
// What the rows of a selection are made of, told without opening a plank: two
// equal keys list the same rows with the same texts. The host's selection with
// each selected element's modification stamp (the stamp changes with every change
// of the element: its record, its parameters with the machinings, and its data
// blocks with the operations, which a plank saves together with the element), read
// on the floor plan; the listed planks not selected themselves (a selected
// projection copy's master) with theirs; the planks their operations name with
// their parameter stamps (a partner's row reads its master's machinings); the
// texts rows are written with (units, language) and whether every plank is listed.
struct SMcStamp {
  API_Guid guid{};
  UInt64 stamp = 0;
};
struct SMcRowsKey {
  bool all = false;
  std::string texts;
  std::vector<SMcStamp> selected;  // GUID order
  std::vector<SMcStamp> planks;
  std::vector<SMcStamp> partners;
};
bool operator==(const SMcStamp& a, const SMcStamp& b);
// The part read from the host's selection: false (key unusable) off the floor plan
// or when the selection or a selected element cannot be read.
bool ReadMcSelectionKey(const CFrameServices& services, bool all, SMcRowsKey& key);
// Whether two keys read from the selection are equal and the planks and partners of
// `built` still carry their stamps.
bool SameMcRows(const SMcRowsKey& built, const SMcRowsKey& now);

// The rows of the selection kept per plank between selection changes, so that a
// plank is opened only when what its rows are made of moved. Kept: each plank's
// rows (projection copies left out: they are the selection's) with the plank's
// modification stamp and the parameter stamps of the planks its operations name;
// and what each selected element stood for at its modification stamp (itself as a
// plank, a projection copy's master, or nothing). A (GUID, stamp) pair names one
// state of an element: the host never gives a stamp twice, and an undo brings a
// state back with its stamp. Entries of the last two selections are kept.
//
// Only for a key read in an environment that holds no unsaved change (planks as the
// host holds them), on the floor plan.
class CFrameMcRowCache {
 public:
  // The rows of the key's selection, as BuildRows gives them for the planks
  // CollectSelectedMcPlanks finds; `guids` gets every plank of the selection, the
  // key the listed planks not selected themselves and the partners of the listed
  // planks, with their stamps. A plank is opened in the command's scope only where
  // its entry is missing or a stamp of it moved; planks past the row limit are
  // neither opened nor listed. A failed read of an element throws
  // kl::CAcadException; the entries stay sound.
  SMcRows Build(const CFrameCmdContext& ctx, bool all, SMcRowsKey& key, kl::GuidSet& guids);
  void Clear();
  // Planks whose rows were built from the opened plank, and elements of the
  // selection read to learn what they stand for, since the cache was made.
  int PlankBuilds() const { return plankBuilds_; }
  int ElementReads() const { return elementReads_; }

 private:
  struct SSelectedAs {
    UInt64 stamp = 0;
    API_Guid plank{};  // null: no plank
    bool copy = false;  // a projection copy of `plank`
    unsigned used = 0;
  };
  struct SPlankRows {
    UInt64 stamp = 0;
    std::vector<SMcStamp> partners;
    std::vector<SMcRow> rows;  // operations, then machinings; parents index these
    unsigned used = 0;
  };
  void Resolve(const CFrameCmdContext& ctx, const std::vector<API_Guid>& unknown, const SMcRowsKey& key);
  const SPlankRows* RowsOf(const CFrameCmdContext& ctx, const API_Guid& plank, const SMcRowsKey& key,
                           std::optional<SMcRowTexts>& texts);
  void DropUnused();

  std::string texts_;
  std::map<API_Guid, SSelectedAs, kl::GuidLess> selected_;
  std::map<API_Guid, SPlankRows, kl::GuidLess> planks_;
  unsigned generation_ = 0;
  int plankBuilds_ = 0;
  int elementReads_ = 0;
};

// Orders rows as the list shows them (see the guarantee above); parents follow.
void SortMcRows(std::vector<SMcRow>& rows);
// The tree text of a row: its name and its position text.
std::string McRowText(const CFrameServices& services, const SMcRow& row);
// The lower-case side names ("top" .. "end") of the current language.
std::vector<std::string> McSideNames(const CFrameServices& services);

// Orders of selected rows.
enum class EMcRowOrder {
  List,             // as listed
  PlankDescending,  // by plank GUID, machinings before operations, index descending
  Plank,            // by plank GUID, machinings before operations, list order within
};
std::vector<const SMcRow*> SelectedMcRows(const SMcRows& rows, EMcRowOrder order);

// The copy text of the selected rows' machinings (operation rows write nothing);
// `count` machinings were written. The planks are looked up in the command's scope.
std::string BuildClipText(const CFrameCmdContext& ctx, const std::vector<const SMcRow*>& rows, int& count);

// The 3D lines that show the selected rows' machinings ("Show in AC"): each selected
// row once, an operation row through the rows it generated; each machining drawn on
// its plank's sides, and those lines mapped onto every projection copy selected in
// the plank's place (into the copy's drawing plane, at the copy's position). A row
// whose plank is gone or whose index is beyond its list is passed over. `found` is
// the number of selected rows. The planks are looked up in the command's scope.
std::vector<Sector3D> CollectMcShowLines(const CFrameCmdContext& ctx, const SMcRows& rows, int& found);

// The summary of the selected rows that chooses the lower pages.
struct SMcSelection {
  int state = 0;  // 0 nothing, 1 machinings of one code, 2 operations of one kind, 3 mixed
  int count = 0;
  std::unique_ptr<CFrameMcBase> machining;  // a clone of the first machining row before any operation row
  class CFrameOpBase* operation = nullptr;  // state 2: the first operation (its plank's)
  int operationType = 0;
};
SMcSelection SummarizeMcSelection(const CFrameCmdContext& ctx, const std::vector<const SMcRow*>& rows);

// --- commands: each one undo step named after the add-on ---------------------------
// Each answers the host's answer to the undoable command (NoError when it was
// saved whole; an error, logged, when the host refused a part and dropped the
// step); what the work threw is thrown again after the step. Each opens its
// command's environment over the services.
// Removes the rows' operations (with their counterparts and effects) and machinings.
GSErrCode RemoveMcRows(const CFrameServices& services, const std::vector<const SMcRow*>& rowsByPlankDescending);
// Adds the copy text's machinings to every selected plank (merged into equal ones,
// no generating operation); `changed` is the number of planks a save changes. A
// text that is not a copy text logs "Reading xml-file clipboard failed..." and
// answers APIERR_BADPARS without a command; a broken element fails the command,
// every plank unchanged.
GSErrCode PasteClipText(const CFrameServices& services, const std::string& text, int& changed);
// Adds a copy of the machining to every selected plank.
GSErrCode AddMcToSelectedPlanks(const CFrameServices& services, const CFrameMcBase& mc);
// Writes the mask's fields of the machining into every selected machining row
// (operation rows passed over), telling the generating operations.
GSErrCode EditMcRows(const CFrameServices& services, const std::vector<const SMcRow*>& rowsByPlank,
                     const CFrameMcBase& mc, const CFrameMcMask& mask, const CFrameMcKeySet* keys);

// The selected objects as planks (own kinds, a projection copy as its master), in
// the list's container.
void CollectSelectedMcPlanks(CFramePlankList& planks);
// The plank a selected element is listed as there (a projection copy as its master,
// `copy` then set), opened in the container; null when it stands for no plank.
IFramePlankHandler* SelectedMcPlank(CFrameContainerBase& container, HostElementRecord& element, bool& copy);
