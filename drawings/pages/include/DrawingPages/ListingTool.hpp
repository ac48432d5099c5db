// The plank palette's listing page ("xlscnc"): quantity listings and machine files
// written by the listing scripts (Drawings/Listings.hpp), the double check, and the
// way to printing and layouts.
//
// Invariants:
//   - the page keeps two listing runs loaded between commands, the listing script's
//     and the chosen machine-file writer's; each command collects afresh;
//   - "TBLI" holds the popups' names after every change of a popup and before every
//     listing or machine-file command; the writer's file name is in the settings
//     record (DrawingPages/ListingChoices.hpp);
//   - the radio buttons follow the host's window: "Whole model" while the 3D window
//     is in front, else "Active storey" (at refresh and at every window change);
//   - the printing command suspends the dispatcher's notifications while it runs and
//     keeps one suspension pending until the page's next idle event (or its end), so
//     that what the host reports of the layouts just made is not taken for the
//     user's edits; every suspension is given back on every path;
//   - nothing thrown by a command, a popup, the idle or the project event leaves the
//     page: commands alert it, the others log it.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/StaticText.hpp"
#include "Drawings/Listings.hpp"
#include "DrawingPages/ListingChoices.hpp"
#include "KlHost/ElemNotify.hpp"
#include "KlHost/NotifySuspension.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "UC/UC.hpp"

class CFrameServices;

// The page's dialog resource, after the language base.
constexpr Int32 kListingPageRes = 18;

// Printing and layouts as the page runs it: the number of drawings worked on. Empty
// until the printing command joins the module; the page's item is disabled then.
using CFrameListingPrinting = std::function<int(const CFrameServices& services, bool wholeModel)>;
CFrameListingPrinting& ListingPagePrinting();

class CFrameListingTool : public CFrameToolChild, public kl::IAcadElemNotifyEvents {
 public:
  enum Item : short {
    kStatus = 1,
    kQuantities = 2,
    kCnc = 3,
    kListingsLabel = 4,
    kListing = 5,
    kActiveStorey = 6,
    kWholeModel = 7,
    kCncListing = 8,
    kPrinting = 9,
    kCncWriterLabel = 10,
    kCncWriter = 11,
    kDoubles = 12,
  };
  // The double check's second entry: select all but the latest of identical doubles.
  static constexpr Int32 kDoublesKeepLatest = 900;
  // Main-list strings of the page.
  static constexpr Int32 kStrWorkedOn = 72;
  static constexpr Int32 kStrDoubles = 186;

  CFrameListingTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameListingTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  void PanelIdle(const DG::PanelIdleEvent& ev) override;
  void OnProjectEvent(Int32 code, Int32 param) override;

  // The status line.
  std::string StatusText() const { return status_.GetText(); }
  // The writer popup's scripts, parallel to its entries.
  const std::vector<CFrameCncWriter>& CncWriters() const { return writers_; }
  const CFrameListings& ListingRun() const { return listings_; }
  const CFrameListings& CncRun() const { return cnc_; }
  bool HasPendingSuspension() const { return pending_.has_value(); }

 protected:
  void ItemEdited(short id) override;

 private:
  bool WholeModel() const { return wholeModel_.IsSelected(); }
  // The popups' choices as "TBLI".
  void StoreChoices();
  // Item 11 filled and the machine-file run loaded with the chosen writer (the one
  // of `wanted` when it is listed), item 8 with its listings.
  void FillCncWriters(const std::string& wanted);
  void FollowWindow();
  void RunListing(CFrameListings& run, const UC::UC257& popup, bool cnc);
  void RunDoubleCheck(int mode);
  void RunPrinting();

  const CFrameServices& services_;
  DG::LeftText status_, listingsLabel_, cncWriterLabel_;
  DG::Button quantities_, cncButton_, printing_;
  UC::UC257 listing_, cncListing_, cncWriter_;
  DG::RadioButton activeStorey_, wholeModel_;
  DG::SplitButton doubles_;

  // The split button's second entry, heard apart from its click.
  struct SplitEvents : DG::SplitButtonObserver {
    CFrameListingTool* page = nullptr;
    void SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) override;
  } splitEvents_;

  CFrameListings listings_;
  CFrameListings cnc_;
  std::vector<CFrameCncWriter> writers_;
  std::optional<kl::CAcadNotifySuspension> pending_;
  bool filling_ = false;
  kl::CAcadElemNotify* notify_ = nullptr;  // the dispatcher the page listens to (element events on the floor plan)
};
