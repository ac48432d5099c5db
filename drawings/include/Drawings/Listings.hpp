// CFrameListings: one listing or machine-file run. It collects the planks to list
// (the selection, else the visible planks of the current story or of all stories,
// within the marquee when one is drawn), checks them (planks sharing an ID that
// differ, planks lying in each other, mirrored planks of a machine file), publishes
// them to a script of the data folders, calls the script's callbacks in a fixed
// order, asks where the file goes and reads the script's results back.
//
// Its users keep it between commands (the listing page keeps one for listings and
// one for machine files, with their descriptors); every command hands it its
// context, and the records of a collection are valid only inside that command.
//
// Guarantees:
//   - every run loads the script anew into a state of its own: nothing one run left
//     in the state reaches the next;
//   - a run that fails (the script cannot be loaded, a callback fails, the host
//     refuses) writes its reason to the notices, shows it unless the script set
//     gbCancel, and ends with the status count -1 and RunScript false; a cancelled
//     file dialog or a No to replacing a file ends it quietly;
//   - a name the script proposes with "*" and a path is used without asking only
//     when it lies in the project file's folder or below once ".." and "." are
//     resolved, and an existing file there is replaced only after the user's Yes;
//     any other name is the file dialog's proposal;
//   - texts of the script (errors, gsCurrentLogId, gTblCncErr) are written as they
//     are, never read as formats;
//   - the double check's reported planks and found bodies belong to the call; every
//     path gives back the cursor and the script's stack.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Drawings/ListScript.hpp"
#include "KlHost/GuidSet.hpp"
#include "Script/ListingTable.hpp"

class CFrameCmdContext;
class CFrameElemBase;
class CFrameServices;
class IFramePlankHandler;

// Collection masks (the plank kinds a listing takes): planks, logs, boards.
constexpr int kListCollectPlanks = 1;
constexpr int kListCollectLogs = 2;
constexpr int kListCollectBoards = 4;

// Modes of a script: the listing script, else a machine-file writer.
constexpr int kListModeCnc = 0;
constexpr int kListModeListing = 1;

// Double check modes: select every double, or all but the latest of identical ones.
constexpr int kDoubleCheckSelectAll = 0;
constexpr int kDoubleCheckKeepLatest = 1;

// The default scripts: "<name>.lua" in the data folders.
constexpr const char* kListingScriptName = "SparvikListing";
constexpr const char* kCncScriptName = "SparvikCnc";

// The main list's texts of listings.
constexpr Int32 kStrSameIdsDiffer = 49;   // "... SAME ID ARE DIFFERENT (%s)- PLEASE RENUMBER THE PLANKS\n"
constexpr Int32 kStrSaveAs = 50;          // the save dialog's title
constexpr Int32 kStrListingFilter = 51;   // the save dialog's filter (the extension twice)
constexpr Int32 kStrDefaultListing = 80;  // "Default"
constexpr Int32 kStrReplaceFile = 45;     // "The file %s exists. Replace it?"

class CFrameListings {
 public:
  // One listing of a script (an entry of gtblListings, or the default one).
  struct SListing {
    std::string strName;
    std::string strUIClass;
    std::string strFilterFunc;
    std::string strOnInitFunc;
    std::string strOnSaveListFunc;
    int nSorting = 0;
    int nAllowSameId = 0;
    int nCollectElem = 0;
    int nCollectType = kListCollectPlanks;
  };

  // How the last run ended.
  enum class Outcome { None, Written, Cancelled, Failed };

  // reportSameIds: planks sharing an ID that differ are reported (string 49); when
  // clear, the default descriptor skips the check.
  CFrameListings(const CFrameServices& services, bool reportSameIds);
  ~CFrameListings();
  CFrameListings(const CFrameListings&) = delete;
  CFrameListings& operator=(const CFrameListings&) = delete;

  // --- the planks ------------------------------------------------------------------
  // Collects the planks of the kinds in the mask (see the head comment), the whole
  // element of each when the descriptor says so, sorted unless kListNoSort. True
  // when the table is not empty; a mask of 0 answers true without work. Throws a
  // host refusal of the selection or an element.
  bool Collect(CFrameCmdContext& ctx, int mask, int sortType, bool allStories, const SListing* descriptor = nullptr);
  bool CollectAll(CFrameCmdContext& ctx, bool allStories) {
    return Collect(ctx, kListCollectPlanks, kListNoSort, allStories);
  }
  // Adds one plank: refused when listed already, when no plank, or when its
  // projection-only property cannot be read or is set. Its index when added.
  bool AddElem(CFrameElemBase& elem, std::size_t* index = nullptr);
  // Adds a plank once by its GUID, without the projection test.
  void AddPlank(IFramePlankHandler& plank) { table_.AddPlank(plank); }
  void Sort(int type) { table_.Sort(type); }
  // With flag 0: planks sharing an ID (without case) that differ are reported with
  // string 49 when the run reports them. The IDs of the differing groups.
  std::vector<std::string> CheckSameIds(CFrameCmdContext& ctx, int flag);
  // Finds planks lying in each other; mode kDoubleCheckSelectAll selects each,
  // kDoubleCheckKeepLatest all but the latest of identical ones. The number
  // selected. Throws kl::CAcadException "CFrameListings::DoubleCheck()" with the
  // element's GUID for a record that is no plank. With allPairs every pair of boxes
  // is tested (the reference the box index is checked against).
  int DoubleCheck(CFrameCmdContext& ctx, int mode, bool allPairs = false);
  // Publishes the table to the host (Script/ListingTable.hpp) in this run's mode.
  void SetLuaGlobals(CFrameCmdContext& ctx, CFrameLuaHandler& host, const std::string& filter,
                     const std::string& scriptPath);

  // --- the script --------------------------------------------------------------------
  // Loads the script (the default one of the mode when path is empty) with its
  // descriptors: "Default" first, then gtblListings' in table order. False when
  // the script could not be loaded (reported). Throws std::runtime_error
  // "tgblListings.%s missing" for a descriptor without a required field.
  bool LoadScript(int mode, const std::string& path = std::string());
  // One run with the descriptor; false when nothing was written (see Outcome()).
  // A std::exception is reported in a message box.
  bool RunScript(CFrameCmdContext& ctx, const SListing& descriptor);
  // The run itself; throws what RunScript reports.
  bool RunScriptInt(CFrameCmdContext& ctx, const SListing& descriptor);

  // --- state -------------------------------------------------------------------------
  const std::vector<SListing>& Descriptors() const { return descriptors_; }
  const CFrameListingTable& Table() const { return table_; }
  const std::vector<CFrameListingPlank>& Planks() const { return table_.Planks(); }
  int StatusCount() const { return statusCount_; }
  Outcome LastOutcome() const { return outcome_; }
  int Mode() const { return mode_; }
  bool IsListingMode() const { return listingMode_ != 0; }
  bool PlanksFromSelection() const { return fromSelection_ != 0; }
  bool AllStories() const { return allStories_ != 0; }
  const std::string& ScriptPath() const;
  // The written file of the last run that wrote one.
  const std::string& OutputPath() const { return outputPath_; }
  // The double check's orphan projections (projection-only planks without master)
  // found by the next collections; not owned, null: none collected.
  std::map<API_Guid, IFramePlankHandler*, kl::GuidLess>* orphanProjections = nullptr;

 private:
  // The callback failure report of a script (see the head comment).
  void ReportFailure(CFrameListScript& script, const std::string& error);
  // Where the output goes; false when the user cancelled or declined.
  bool ChooseOutput(const std::string& proposed, const std::string& extension, std::string& path);
  // gnStatusCount and gTblCncErr after the write callback.
  void ReadResults(CFrameCmdContext& ctx, CFrameListScript& script);

  const CFrameServices& services_;
  CFrameListingTable table_;
  int reportSameIds_ = 0;
  int listingMode_ = 0;
  int mode_ = kListModeListing;
  std::shared_ptr<CFrameListScript> script_;
  std::vector<SListing> descriptors_;
  unsigned char fromSelection_ = 0;
  int statusCount_ = -1;
  unsigned char allStories_ = 0;
  Outcome outcome_ = Outcome::None;
  std::string outputPath_;
};

// --- what the run's pieces decide, on their own for tests -----------------------------

// The project file's path without its file name's extension (a folder's dot stays).
std::string ProjectPathWithoutExtension(const std::string& projectFile);
// The path with "\" read as "/", "." and ".." resolved; false when ".." would leave
// the root or the path is not absolute.
bool NormalisePath(const std::string& path, std::string& out);
// What a proposed output name means: with `direct` the path to write without asking
// (a "*" name holding a separator that lies in the project file's folder or below);
// else the dialog's initial name.
struct CFrameListOutput {
  bool direct = false;
  std::string path;
};
CFrameListOutput ResolveListOutput(const std::string& proposed, const std::string& projectFile);

// --- the users' entry -----------------------------------------------------------------

// What one listing asked of RunListing did.
struct CFrameListingResult {
  enum class Status { Ran, ScriptNotLoaded, NoDescriptor };
  Status status = Status::ScriptNotLoaded;
  bool written = false;    // the script wrote its file
  std::size_t planks = 0;  // the planks collected
  int statusCount = -1;    // the script's gnStatusCount, -1 when none
  std::string descriptor;  // the descriptor's name
};

// Whether a descriptor is the one asked for.
using CFrameListingChoice = std::function<bool(const CFrameListings::SListing&)>;
// The first descriptor of the UI class (compared without case), e.g. "Cover".
CFrameListingChoice ListingOfClass(const std::string& uiClass);
// The descriptor of the name (as the script's table names it).
CFrameListingChoice ListingNamed(const std::string& name);

// One listing as a page of another tool runs it: the default script of the mode
// loaded with its descriptors, the first descriptor the choice takes, the planks of
// the whole model (all stories; the selection when there is one) collected with the
// descriptor's mask, and the run. Inside the command whose context is given.
CFrameListingResult RunListing(CFrameCmdContext& ctx, const CFrameListingChoice& choice, int mode = kListModeListing);
