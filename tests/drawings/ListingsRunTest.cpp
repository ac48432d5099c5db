// Runs of listing and machine-file scripts: loading and the descriptors, the
// globals in their order, filters, machine files, a fresh state per run, the output
// file ("*" names, the dialog, replacing), the failure reports, the script's results
// and the host faults a run meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "KlLua/XlLibrary.hpp"
#include "ListingsFixture.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using listtest::GuidText;
using listtest::ListingsFixture;
using listtest::ReadFile;

// Run builds a CFrameListings of its own inside a command of its own, so two calls share only what
// the host and the test system hold: the planks, the notices, the recorded boxes and the queued
// answers. Answers to the file dialog and to message boxes have to be queued before the call,
// because the run asks for them while it is still inside Run.
struct ListingRun : ListingsFixture {
  // Loads the script and runs its descriptor of that name (the first when empty) over
  // the planks collected (all stories); RunScript's answer.
  bool Run(const std::string& script, const std::string& descriptor = std::string(), int mode = kListModeListing,
           int* status = nullptr, CFrameListings::Outcome* outcome = nullptr) {
    bool written = false;
    EXPECT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                CFrameListings listings(Services(), true);
                // A refused load leaves the lambda early: `written` stays false, and `status` and
                // `outcome` keep what the caller put in them. A test that must tell a failed load
                // from a failed run therefore starts them at values the run would change.
                if (!listings.LoadScript(mode, script)) return;
                const CFrameListings::SListing* d = &listings.Descriptors()[0];
                // A name that matches no descriptor leaves `d` on the first one, so a misspelt
                // name runs the default listing without complaint.
                for (const auto& entry : listings.Descriptors())
                  if (entry.strName == descriptor) d = &entry;
                // The collect type and the sorting are fixed here and not taken from the
                // descriptor, unlike in the golden tests; the descriptor itself is still handed
                // on, for its filter.
                listings.Collect(ctx, kListCollectPlanks, kListNoSort, true, d);
                written = listings.RunScript(ctx, *d);
                if (status != nullptr) *status = listings.StatusCount();
                if (outcome != nullptr) *outcome = listings.LastOutcome();
              }),
              NoError);
    return written;
  }
  // The project saved as `relative` under the test's folder; its path.
  std::string SaveProject(const std::string& relative) {
    const std::string path = Path(relative);
    // `relative` may name folders that do not exist yet, as "work.v2/house.pln" does, so they are
    // made before the host saves into them.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_EQ(Host().SaveProject(path), NoError);
    return path;
  }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping occurrences count too: "aa"
    // is found twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(ListingRun, AScriptWithoutListingsOffersDefaultAndReceivesTheGlobalsInOrder) {
  const std::vector<API_Guid> planks = {MakePlank("1", "C24-45x95", 0), MakePlank("2", "C24-45x95", 1)};
  // The folder has a dot in its name on purpose: cutting the extension must remove ".pln" and
  // leave "work.v2" whole.
  const std::string project = SaveProject("work.v2/house.pln");
  Host().UserSelect(planks);
  SpSystem::QueueFileDialogAnswer(Path("globals.txt"));
  int status = 0;
  ASSERT_TRUE(Run(Data("Globals.lua"), "", kListModeListing, &status));
  EXPECT_EQ(status, 2);
  const std::string out = ReadFile(Path("globals.txt"));
  // The add-on's globals among the script's own, in the order the run set them.
  std::string order = out.substr(6, out.find('\n') - 6), ours;
  // Each name has to be present before the order is judged. A missing one would give npos, the
  // largest value, and as the last name it would still look sorted.
  for (const char* name : {"gbPlanksSel", "gTblPlanks", "gtblFrameMat", "gsScriptPath", "gnListingAll", "gbCancel"}) {
    const std::size_t at = order.find(name);
    ASSERT_NE(at, std::string::npos) << name << " in " << order;
    ours += std::to_string(at) + " ";
  }
  // Where each name stands in the script's first line, taken in the expected order; the positions
  // ascend only if the run set the globals in that order.
  const std::vector<std::size_t> places = [&] {
    std::vector<std::size_t> v;
    for (const char* name : {"gbPlanksSel", "gTblPlanks", "gtblFrameMat", "gsScriptPath", "gnListingAll", "gbCancel"})
      v.push_back(order.find(name));
    return v;
  }();
  EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << order;
  const std::string folder = Data("");
  // Each expected line is searched with its line end, so "planks=2" cannot be satisfied by
  // "planks=20". The path line is the script's folder without the file name, and the project line
  // is the saved path less the four characters of ".pln".
  for (const std::string& line : {std::string("manu=sparvik"), std::string("sel=true"), std::string("planks=2"),
                                  std::string("mat=table"), "path=" + folder, std::string("all=1"),
                                  std::string("cancel=nil"), "project=" + project.substr(0, project.size() - 4)})
    EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << " in\n" << out;
  // The dialog was asked with the script's proposal and extension.
  const SpSystem::FileDialogRecord& dialog = SpSystem::FileDialogLog().back();
  EXPECT_EQ(dialog.request.title, "Save as");
  EXPECT_EQ(dialog.request.filter, "Listing files (*.txt)|*.txt|Textual listings (*.txt)|*.txt|All files (*.*)|*.*|");
  EXPECT_EQ(dialog.request.defaultExtension, "txt");
  EXPECT_EQ(dialog.request.initialPath, "globals");
  EXPECT_NE(Notices().find("Listing script used: " + Data("Globals.lua")), std::string::npos);
}

TEST_F(ListingRun, DescriptorsComeAfterDefaultAndAMissingFieldIsNamed) {
  ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
              CFrameListings listings(Services(), true);
              ASSERT_TRUE(listings.LoadScript(kListModeListing, DataScript("SparvikListing.lua")));
              std::vector<std::string> names;
              for (const auto& d : listings.Descriptors()) names.push_back(d.strName);
              EXPECT_EQ(names, (std::vector<std::string>{"Default", "Material list", "Material list (spreadsheet)",
                                                         "Studs", "Weatherboards", "Element planks"}));
              // The indexes used here follow the list of names above: 4 is Weatherboards and 5 is
              // Element planks. A listing put before them in the script shifts both.
              EXPECT_EQ(listings.Descriptors()[0].strFilterFunc, "OnFilterDefault");
              EXPECT_EQ(listings.Descriptors()[0].nSorting, kListSortSectionId);
              EXPECT_EQ(listings.Descriptors()[5].nCollectElem, 1);
              EXPECT_EQ(listings.Descriptors()[4].strUIClass, "Cover");
              // A missing field is reported by an exception that leaves LoadScript, not by a false
              // answer, so the line after the call is reached only when nothing was thrown.
              try {
                listings.LoadScript(kListModeListing, Data("MissingInit.lua"));
                ADD_FAILURE() << "no exception";
              } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "tgblListings.strOnInitFunc missing");
              }
              CFrameListings cnc(Services(), false);
              ASSERT_TRUE(cnc.LoadScript(kListModeCnc, Data("SparvikCnc.lua")));
              // The default descriptor depends on the mode: a machine file is sorted by ID,
              // whereas the listing's default above uses kListSortSectionId.
              EXPECT_EQ(cnc.Descriptors()[0].nSorting, kListSortId);
              EXPECT_EQ(cnc.Descriptors()[0].nAllowSameId, 1) << "no same-ID report asked";
            }),
            NoError);
}

TEST_F(ListingRun, FiltersLeavePlanksOutAndAFailingFilterFailsTheRun) {
  const API_Guid kept = MakePlank("K1", "C24-45x95", 0);
  MakePlank("X2", "C24-45x95", 1);
  SpSystem::QueueFileDialogAnswer(Path("filtered.txt"));
  ASSERT_TRUE(Run(Data("FilterDefault.lua")));
  // The whole file is compared, so this also shows that X2 was left out and that no heading was
  // added.
  EXPECT_EQ(ReadFile(Path("filtered.txt")), GuidText(kept) + "\n");

  // Only the error box gets an answer. No file is queued, since this run is expected to fail in
  // its filter.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  int status = 0;
  EXPECT_FALSE(Run(Data("FilterDefault.lua"), "Failing filter", kListModeListing, &status));
  EXPECT_EQ(status, -1);
  ASSERT_EQ(Boxes().size(), 1u);
  // The message is built in layers: the exception's type, the script's path, the Lua function
  // called, and then Lua's own error text, which is checked separately below.
  EXPECT_NE(Boxes()[0].text.find("Exception kl::CAcadException: Script " + Data("FilterDefault.lua") +
                                 ": call OnBadFilter failed: "),
            std::string::npos)
      << Boxes()[0].text;
  EXPECT_NE(Boxes()[0].text.find("the filter broke"), std::string::npos);
}

TEST_F(ListingRun, MachineFilesLeaveOutPlanksWithoutCncAndNameMirroredOnes) {
  const API_Guid plain = MakePlank("1", "C24-45x95", 0);
  const API_Guid noCnc = MakePlank("2", "C24-45x95", 1);
  const API_Guid mirrored = MakePlank("3", "C24-45x95", 2);
  SetParams({noCnc}, "iCnc", 0);
  ASSERT_EQ(Host().UserMirror({mirrored}, {1.5, 0}, {0, 1}), NoError);
  // The default writer of the user's folder.
  std::filesystem::copy_file(Data("SparvikCnc.lua"), GetUserSettingsPath(Settings().Block(), "SparvikCnc.lua"));
  SpSystem::QueueFileDialogAnswer(Path("planks.cnc"));
  // With an empty script path, LoadScript looks up the file for the mode itself and finds the
  // SparvikCnc.lua just copied.
  ASSERT_TRUE(Run("", "", kListModeCnc));
  // A set, because the planks are collected unsorted and their order in the file is not what is
  // tested.
  std::set<std::string> written;
  std::istringstream lines(ReadFile(Path("planks.cnc")));
  for (std::string line; std::getline(lines, line);) written.insert(line);
  EXPECT_EQ(written, (std::set<std::string>{GuidText(plain), GuidText(mirrored)}));
  // The plank model opens a mirrored plank unmirrored for the command.
  EXPECT_NE(Notices().find("WARNING: PLANK [3] UNMIRRORED TEMPORARILY DURING THE OPERATION - WRITING CNC FROM "
                           "MIRRORED PLANKS IS NOT RECOMMENDED ***"),
            std::string::npos)
      << Notices();

  // A writer that takes every plank.
  const std::string all = Path("SparvikCncAll.lua");
  // The flag is put in front of an otherwise identical writer, so the third plank in the result
  // can come only from it. The stream is a temporary, closed at the end of this statement and so
  // complete before Run reads the file.
  std::ofstream(all) << "gbCncIncludeNoCnc = true\n" << ReadFile(Data("SparvikCnc.lua"));
  SpSystem::QueueFileDialogAnswer(Path("all.cnc"));
  int status = 0;
  ASSERT_TRUE(Run(all, "", kListModeCnc, &status));
  EXPECT_EQ(status, 3);
}

TEST_F(ListingRun, ScriptsFoundInBothFoldersAreNamedAndTheUsersWins) {
  // The closing slash is needed: file names are appended to this string directly.
  const std::string dataFolder = Path("data/");
  std::filesystem::create_directories(dataFolder);
  Settings().Config().Record().SetText(Frs1::kDataFolder, dataFolder.c_str());
  // The user's copy is expected to win even with this byte set.
  Settings().Config().Record().Byte(Frs1::kDataFolderFirst) = 1;
  std::filesystem::copy_file(Data("SparvikCnc.lua"), dataFolder + "SparvikCnc.lua");
  const std::string user = GetUserSettingsPath(Settings().Block(), "SparvikCnc.lua");
  std::filesystem::copy_file(Data("SparvikCnc.lua"), user);
  CFrameListings listings(Services(), true);
  // No path is given, so the script is searched for in both folders; a path would bypass the
  // choice being tested.
  ASSERT_TRUE(listings.LoadScript(kListModeCnc));
  EXPECT_EQ(listings.ScriptPath(), user);
  EXPECT_NE(Notices().find("Listing script " + user + " of the user settings folder is used in place of " + dataFolder +
                           "SparvikCnc.lua"),
            std::string::npos)
      << Notices();
}

TEST_F(ListingRun, EveryRunStartsFromAFreshState) {
  MakePlank("1", "C24-45x95", 0);
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
              CFrameListings listings(Services(), true);
              // Loaded and collected once, then run twice with the same object, so anything that
              // survives between runs would have to survive inside it.
              ASSERT_TRUE(listings.LoadScript(kListModeListing, Data("KeptGlobal.lua")));
              listings.Collect(ctx, kListCollectPlanks, kListNoSort, true);
              for (const char* name : {"kept1.txt", "kept2.txt"}) {
                SpSystem::QueueFileDialogAnswer(Path(name));
                ASSERT_TRUE(listings.RunScript(ctx, listings.Descriptors()[0]));
                EXPECT_EQ(listings.StatusCount(), 1);
              }
            }),
            NoError);
  // Had the second run reused the first one's Lua state, the script would have counted a second
  // load and found the global it left behind; "earlier=nil" shows that it found none.
  EXPECT_EQ(ReadFile(Path("kept2.txt")), "loads=1 earlier=nil\n");
}

TEST_F(ListingRun, StarNamesAreWrittenWithoutAskingOnlyInTheProjectsFolder) {
  MakePlank("1", "C24-45x95", 0);
  const std::string project = SaveProject("site/house.pln");
  // The base is the project's path without ".pln", here ending in "site/house", so the script's
  // output lands beside the project as house-list.txt.
  const std::string base = project.substr(0, project.size() - 4);
  // In the project's folder: written at once; once it exists, only after Yes.
  ASSERT_TRUE(Run(Data("Star.lua"), "In the project's folder"));
  // No dialog answer was queued, and the empty log confirms that none was asked for.
  EXPECT_TRUE(SpSystem::FileDialogLog().empty());
  EXPECT_EQ(ReadFile(base + "-list.txt"), "written by the run\n");
  // The file gets a text of its own so that its content tells whether the next runs replaced it.
  std::ofstream(base + "-list.txt") << "the user's own\n";
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDNO);
  CFrameListings::Outcome outcome = CFrameListings::Outcome::None;
  EXPECT_FALSE(Run(Data("Star.lua"), "In the project's folder", kListModeListing, nullptr, &outcome));
  // Declining the replacement counts as Cancelled, not Failed, although RunScript answers false in
  // both cases.
  EXPECT_EQ(outcome, CFrameListings::Outcome::Cancelled);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "The file " + base + "-list.txt exists. Replace it?");
  EXPECT_EQ(ReadFile(base + "-list.txt"), "the user's own\n");
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDYES);
  EXPECT_TRUE(Run(Data("Star.lua"), "In the project's folder"));
  EXPECT_EQ(ReadFile(base + "-list.txt"), "written by the run\n");

  // Leaving the folder through "..": the dialog proposes the path; a bare name is
  // proposed as it is; a cancelled dialog ends the run quietly.
  SpSystem::QueueFileDialogAnswer(Path("chosen.txt"));
  EXPECT_TRUE(Run(Data("Star.lua"), "Elsewhere"));
  // The proposed path keeps its ".." parts. Since the base ends in "site/house", the two steps up
  // first leave "house" and then "site", which lands in the test's own folder; that is why the
  // next check looks for elsewhere.txt there.
  EXPECT_EQ(SpSystem::FileDialogLog().back().request.initialPath, base + "/../../elsewhere.txt");
  EXPECT_FALSE(std::filesystem::exists(Path("elsewhere.txt")));
  EXPECT_EQ(ReadFile(Path("chosen.txt")), "written by the run\n");
  SpSystem::QueueFileDialogCancel();
  int status = 0;
  EXPECT_FALSE(Run(Data("Star.lua"), "Bare name", kListModeListing, &status, &outcome));
  // A star name without a folder has nothing to be resolved against and reaches the dialog with
  // its star.
  EXPECT_EQ(SpSystem::FileDialogLog().back().request.initialPath, "*list.txt");
  EXPECT_EQ(outcome, CFrameListings::Outcome::Cancelled);
  EXPECT_EQ(status, -1);
  // The two boxes are the replace questions answered No and Yes above.
  EXPECT_EQ(Boxes().size(), 2u) << "no message for a cancelled dialog";
}

// A path is direct only if it starts with a star, is absolute, and lies in or under the project's
// folder once "." and ".." are worked out. Otherwise the dialog gets it as a proposal: the star is
// dropped but the ".." parts stay, while a bare name or a path with a second star is passed on
// unchanged.
TEST(ListOutput, StarPathsResolvedAgainstTheProjectsFolder) {
  const struct {
    const char* proposed;
    const char* project;
    bool direct;
    const char* path;
  } cases[] = {
      {"*/p/site/a.csv", "/p/site/house.pln", true, "/p/site/a.csv"},
      {"*\\p\\site\\sub\\.\\a.csv", "/p/site/house.pln", true, "/p/site/sub/a.csv"},
      {"*/p/site/../a.csv", "/p/site/house.pln", false, "/p/site/../a.csv"},
      {"*/p/site/sub/../../site/a.csv", "/p/site/house.pln", true, "/p/site/a.csv"},
      {"*/p/sitex/a.csv", "/p/site/house.pln", false, "/p/sitex/a.csv"},
      {"*/p/site/a.csv", "", false, "/p/site/a.csv"},
      {"*site/a.csv", "/p/site/house.pln", false, "site/a.csv"},
      {"*a.csv", "/p/site/house.pln", false, "*a.csv"},
      {"*/p/site/*.csv", "/p/site/house.pln", false, "*/p/site/*.csv"},
      {"/p/site/a.csv", "/p/site/house.pln", false, "/p/site/a.csv"},
  };
  // Some rows traced: "sub/../../site" climbs to /p and comes back into /p/site, so it is direct.
  // "/p/sitex" shares the letters of "/p/site" but is another folder, so the comparison has to end
  // at a separator. With no project saved there is no folder to be inside, and nothing is direct.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proposed);
    const CFrameListOutput out = ResolveListOutput(c.proposed, c.project);
    EXPECT_EQ(out.direct, c.direct);
    EXPECT_EQ(out.path, c.path);
  }
  // Only a dot in the last part of the path starts an extension. Searching the whole path would
  // cut the second example down to "/p/site".
  EXPECT_EQ(ProjectPathWithoutExtension("/p/site.v2/house.pln"), "/p/site.v2/house");
  EXPECT_EQ(ProjectPathWithoutExtension("/p/site.v2/house"), "/p/site.v2/house");
  EXPECT_EQ(ProjectPathWithoutExtension(""), "");
}

TEST_F(ListingRun, AFailureIsShownAndLoggedAsTheScriptWroteItAndGbCancelKeepsTheBoxAway) {
  MakePlank("1", "C24-45x95", 0);
  SpSystem::QueueFileDialogAnswer(Path("fails.txt"));
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  int status = 0;
  EXPECT_FALSE(Run(Data("Fails.lua"), "", kListModeListing, &status));
  EXPECT_EQ(status, -1);
  // The script's text holds "%s" and "%d", and they must come out unchanged in both the box and
  // the notices. Passing the text on as a format string would read arguments that do not exist.
  const std::string line = "P-%s-7, " + Data("Fails.lua") + ": OnSaveList: bad %s %d row";
  ASSERT_EQ(Boxes().size(), 1u);
  // rfind with position 0 can match only at the start, so this is a test for a prefix.
  EXPECT_EQ(Boxes()[0].text.rfind(line, 0), 0u) << "the text, then Lua's traceback: " << Boxes()[0].text;
  EXPECT_NE(Notices().find(line), std::string::npos);

  // No box answer is queued this time, since gbCancel should keep the box from opening.
  SpSystem::QueueFileDialogAnswer(Path("cancelled.txt"));
  CFrameListings::Outcome outcome = CFrameListings::Outcome::None;
  EXPECT_FALSE(Run(Data("Cancel.lua"), "", kListModeListing, &status, &outcome));
  // gbCancel silences only the box: the run still counts as Failed, not Cancelled, and its message
  // is still logged.
  EXPECT_EQ(outcome, CFrameListings::Outcome::Failed);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(Boxes().size(), 1u) << "gbCancel: no box";
  EXPECT_NE(Notices().find("W-3, " + Data("Cancel.lua") + ": OnSaveList: stopped by the script"), std::string::npos)
      << Notices();
}

TEST_F(ListingRun, TheScriptsResultsStatusCountAndMachineNotes) {
  const API_Guid first = MakePlank("1", "C24-45x95", 0);
  MakePlank("2", "C24-45x95", 1);
  SpSystem::QueueFileDialogAnswer(Path("nostatus.txt"));
  int status = 0;
  ASSERT_TRUE(Run(Data("NoStatus.lua"), "", kListModeListing, &status));
  // The run succeeded, so -1 does not mean failure by itself; it also stands for a script that
  // gave no count. RunScript's answer is what tells the two apart.
  EXPECT_EQ(status, -1) << "the page then shows the planks' number";

  SpSystem::QueueFileDialogAnswer(Path("cncerr.txt"));
  ASSERT_TRUE(Run(Data("CncErr.lua"), "", kListModeListing, &status));
  // Two planks were collected, yet the count is 3: it is the script's own number, not the number
  // of planks.
  EXPECT_EQ(status, 3);
  // The notes are matched as one block, which checks their order and their line ends, and the
  // percent signs show that the texts are logged literally.
  EXPECT_NE(Notices().find("P-1 1234 mm no BTLx processing for nail line, left out\nP-2 %s%n 500 mm\nP-3 100% done\n"),
            std::string::npos)
      << Notices();
  EXPECT_EQ(Notices().find("never read"), std::string::npos);
  // The run also changes the host's selection, leaving only the first plank selected.
  ASSERT_EQ(Host().Db().selection.size(), 1u);
  EXPECT_EQ(GuidText(Host().Db().selection[0]), GuidText(first));
}

TEST_F(ListingRun, WithoutSpreadsheetsAndComTheScriptsThatAskFailAndTheLoadsDoNot) {
  // A precondition: with the spreadsheet library loaded, the `xl` global would exist and the first
  // script would not fail as expected.
  ASSERT_FALSE(IsLibXLLoaded());
  MakePlank("1", "C24-45x95", 0);
  SpSystem::QueueFileDialogAnswer(Path("book.xlsx"));
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_FALSE(Run(Data("Xl.lua")));
  SpSystem::QueueFileDialogAnswer(Path("luacom.txt"));
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_FALSE(Run(Data("Luacom.lua")));
  ASSERT_EQ(Boxes().size(), 2u);
  // Without the library `xl` is simply nil, so the script loads and fails only at the point where
  // it uses it. The box shows Lua's own error for that.
  EXPECT_NE(Boxes()[0].text.find("attempt to index global 'xl'"), std::string::npos) << Boxes()[0].text;
  EXPECT_NE(Boxes()[1].text.find("luacom: COM automation is not available"), std::string::npos) << Boxes()[1].text;
  // Two scripts were loaded by two separate CFrameListings objects, so the note is kept to once
  // across objects, not once per object.
  EXPECT_EQ(Count(Notices(), "xl is not available to listing scripts"), 1u) << "noted once while loaded";
}

TEST_F(ListingRun, APrecompiledChunkIsRefused) {
  const std::string path = Path("Precompiled.lua");
  // The text begins with the signature of precompiled Lua and contains zero bytes. The length of
  // 12 is given because a string built from the literal alone would end at the first zero, after
  // five bytes.
  std::ofstream(path, std::ios::binary) << std::string("\x1bLuaQ\x00\x01\x04\x08\x04\x08\x00", 12);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  CFrameListings listings(Services(), true);
  // The refusal is a false answer with a box, in contrast to the exception for a missing
  // descriptor field.
  EXPECT_FALSE(listings.LoadScript(kListModeListing, path));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find(", " + path + ": "), std::string::npos) << Boxes()[0].text;
}

// What another tool's page runs: the default listing script's first listing of a UI
// class over the whole model.
TEST_F(ListingRun, RunListingRunsTheFirstListingOfAClassOverTheWholeModel) {
  // A second story is added so that the count of two planks below proves the collection is not
  // limited to one story.
  Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"Upper floor"});
  const API_Guid board = MakePlank("WB-1", "C24-45x95", 0);
  MakePlank("S-1", "C24-45x95", 1, 3, 0, 1);
  // The usage is set on the board alone, which is what lets the listing pick it out from the two
  // planks collected.
  SetText({board}, "iUsageId", "weatherboarding");
  // The data folder's listing script.
  CFrameListingResult result;
  // No file answer is queued: without a matching descriptor there is nothing to run and no path to
  // ask for.
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) { result = RunListing(ctx, ListingOfClass("no such class")); }),
            NoError);
  EXPECT_EQ(result.status, CFrameListingResult::Status::NoDescriptor);
  SpSystem::QueueFileDialogAnswer(Path("weatherboards.csv"));
  // The script spells the class "Cover", so this also shows that the case of the letters does not
  // matter.
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) { result = RunListing(ctx, ListingOfClass("cover")); }), NoError);
  EXPECT_EQ(result.status, CFrameListingResult::Status::Ran);
  EXPECT_EQ(result.descriptor, "Weatherboards");
  EXPECT_EQ(result.planks, 2u) << "every plank of every story is collected";
  EXPECT_TRUE(result.written);
  EXPECT_EQ(result.statusCount, 1) << "the weatherboard alone is listed";
  EXPECT_NE(ReadFile(Path("weatherboards.csv")).find("\nWB-1;"), std::string::npos);
}

// A host fault anywhere fails the run with its message and writes nothing: an
// existing file stays, and so does the model.
TEST_F(ListingRun, AHostFaultFailsTheRunAndKeepsTheFile) {
  MakePlanks({{"1", "C24-45x95", {0, 0, 0}, {3, 0, 0}}, {"2", "C24-45x95", {0, 1, 0}, {3, 1, 0}}});
  const std::string target = Path("sweep-list.txt");
  SpTest::SweepOptions options;
  options.undoable = false;  // the run is its own command
  AllowFaults();
  const SpTest::SweepReport report = SpTest::Sweep(
      Test(),
      [&] {
        // The sweep calls this body again and again, so each pass first puts the old content back;
        // otherwise a successful pass would leave its output for the next one to be judged by.
        std::ofstream(target) << "kept\n";
        // A pass that fails before the dialog leaves its answer in the queue. Adding one only when
        // none is pending keeps a single answer waiting, however many passes fail early.
        if (SpSystem::PendingFileDialogAnswers() == 0) SpSystem::QueueFileDialogAnswer(target);
        for (int i = 0; i < 2; ++i) SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
        CFrameOpEnv env;
        const GSErrCode answer = RunEnvCommand(
            env, false,
            [&] {
              CFrameListings listings(Services(), true);
              // LoadScript and RunScript report failure by returning false. Throwing turns that
              // into a failed command, so that `answer` differs from NoError.
              if (!listings.LoadScript(kListModeListing, Data("Star.lua"))) throw std::runtime_error("load");
              listings.Collect(env.Context(), kListCollectPlanks, kListNoSort, true);
              if (!listings.RunScript(env.Context(), listings.Descriptors()[2]))
                throw std::runtime_error("the run failed");
            },
            true);
        SpSystem::ClearMessageBoxes();
        const std::string text = ReadFile(target);
        // Either the command succeeded and the file is complete, or it failed and the old text is
        // untouched. A half-written file, or a success reported without output, breaks the
        // comparison.
        EXPECT_EQ(text, answer == NoError ? "written by the run\n" : "kept\n");
        return answer == NoError;
      },
      options);
  // At least one pass has to fail, or the sweep would have shown nothing about faults.
  EXPECT_GT(report.failures, 0u);
}

}  // namespace
