// Running scenarios in-process: every error names its line and action, the run stops
// at the first failing line, and the user's answers reach the system and dialog
// stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/ListBox.hpp"
#include "DG/PopUp.hpp"
#include "DG/TabControl.hpp"
#include "DG/ScriptedUser.hpp"
#include "GSRoot/Guid.hpp"
#include "SpApp/ScenarioRunner.hpp"
#include "SpHost/PlanLook.hpp"
#include "SpSystem/Clipboard.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/Folders.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpSystem/Reset.hpp"
#include "TestFiles.hpp"

namespace {

class ScenarioRunner : public testing::Test {
 protected:
  void SetUp() override {
    SpSystem::Reset();
    DG::ScriptedUser::Reset();
    options_.inputDir = options_.outputDir = apptest::FreshFolder("scenario");
  }
  void TearDown() override {
    DG::ScriptedUser::Reset();
    SpSystem::Reset();
  }
  spapp::ScenarioResult Run(const std::string& text) { return RunOn(host_, text); }
  // On a host of its own, for tables of cases.
  std::string ErrorOnFreshHost(const std::string& text) {
    SpHost::Host fresh;
    const spapp::ScenarioResult r = RunOn(fresh, text);
    return r.status.ok ? "<no error>" : r.status.error;
  }
  spapp::ScenarioResult RunOn(SpHost::Host& host, const std::string& text) {
    const spapp::ParseResult parsed = spapp::ParseScenario(text, "s.scn");
    EXPECT_TRUE(parsed.ok) << parsed.error;
    return spapp::RunScenario(parsed.script, options_, host);
  }

  SpHost::Host host_;
  spapp::ScenarioOptions options_;
};

TEST_F(ScenarioRunner, ErrorsNameLineActionAndReason) {
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"wal 0 0 1 0", "s.scn:1: wal: unknown action"},
      {"wall 0 0 x 0", "s.scn:1: wall: x \"x\" is not a number"},
      {"wall 0 0 1", "s.scn:1: wall: needs 4 words, got 3"},
      {"wall 0 0 1 0 thikness=0.2", "s.scn:1: wall: unknown option \"thikness\""},
      {"window at=1", "s.scn:1: window: no wall to put it in"},
      {"wall 0 0 4 0\ndoor at=1 hinge=middle", "s.scn:2: door: hinge is begin or end, not \"middle\""},
      {"wall 0 0 1 0\n\nexpect walls 2", "s.scn:3: expect: expected 2 walls, found 1"},
      {"expect message \"Saved\"", "s.scn:1: expect: no message box said \"Saved\""},
      {"select nobody", "s.scn:1: select: no element is named \"nobody\""},
      {"undo", "s.scn:1: undo: nothing to undo"},
      {"menu", "s.scn:1: menu: no add-on is loaded"},
      {"story 2", "s.scn:1: story: story 2 does not exist and is not the next one (1)"},
      {"save ../escape.spproj", "s.scn:1: save: path \"../escape.spproj\" must not climb out with \"..\""},
      {"picture 0 /tmp/x.svg", "s.scn:1: picture: path \"/tmp/x.svg\" must be relative"},
      {"picture 0 x.svg box=0,0,1", "s.scn:1: picture: box \"0,0,1\" is not x0,y0,x1,y1 with x0 < x1 and y0 < y1"},
      {"picture 0 x.svg box=2,0,1,1", "s.scn:1: picture: box \"2,0,1,1\" is not x0,y0,x1,y1"},
      {"picture 0 x.svg box=0,0,a,1", "s.scn:1: picture: box \"a\" is not a number"},
      {"load missing.spproj", "s.scn:1: load: "},
      {"addon missing.apx", "s.scn:1: addon: add-on module"},
      {"palette \"Nope\" click 1", "s.scn:1: palette: no open palette \"Nope\""},
      {"dialog \"Settings\" push 3", "s.scn:1: dialog: unknown step \"push\""},
      {"dialog \"Settings\" set 3", "s.scn:1: dialog: missing value after \"3\""},
      {"dialog \"Settings\" choose 3", "s.scn:1: dialog: missing entry text after \"3\""},
      {"dialog \"Settings\" click \"=\"", "s.scn:1: dialog: \"=\" names no item text"},
      {"answer maybe", "s.scn:1: answer: answer \"maybe\" is not a whole number"},
      {"key 0 alt", "s.scn:1: key: no palette is open"},
      {"key 0 ctrl", "s.scn:1: key: a key takes alt and shift, not \"ctrl\""},
      {"key F13", "s.scn:1: key: no function key \"F13\""},
      {"key 0 palette=Nope", "s.scn:1: key: no open palette \"Nope\""},
      {"hold meta on", "s.scn:1: hold: hold takes shift, ctrl or alt, not \"meta\""},
      {"hold shift up", "s.scn:1: hold: hold takes on or off, not \"up\""},
      {"dialog \"Settings\" hold ctrl on accept", "s.scn:1: dialog: a step holds shift, not \"ctrl\""},
      {"dialog \"Settings\" hold shift", "s.scn:1: dialog: missing on or off after \"shift\""},
      {"click 1 2 3 normal=0,1", "s.scn:1: click: normal= needs nx,ny,nz"},
      {"click 1 2 3 normal=0,0,0", "s.scn:1: click: normal= must not be zero"},
      {"clipboard ../c.txt", "s.scn:1: clipboard: path \"../c.txt\" must not climb out with \"..\""},
      {"clipboard c.txt", "s.scn:1: clipboard: the clipboard holds no text"},
      {"marquee 0 0 1 1", "s.scn:1: marquee: needs at least three points x y, or the word off"},
      {"marquee 0 0 1 1 2", "s.scn:1: marquee: needs at least three points x y, or the word off"},
      {"marquee 0 0 1 1 a 2", "s.scn:1: marquee: x \"a\" is not a number"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOnFreshHost(c.script);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.script << "\n  got: " << error;
  }
}

TEST_F(ScenarioRunner, ClipboardWritesTheCopiedTextWhole) {
  SpSystem::SetClipboardText("A;1\nB;\xC3\xA4\n");
  EXPECT_EQ(ErrorOnFreshHost("clipboard out/c.txt"), "s.scn:1: clipboard: cannot write \"" + options_.outputDir +
                                                         "/out/c.txt\": the folder \"" + options_.outputDir +
                                                         "/out\" is missing");
  EXPECT_EQ(ErrorOnFreshHost("clipboard c.txt"), "<no error>");
  std::ifstream in(options_.outputDir + "/c.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "A;1\nB;\xC3\xA4\n");
  EXPECT_FALSE(std::filesystem::exists(options_.outputDir + "/c.txt.writing"));
  // "add" pastes after the file's text; a file not there yet starts empty.
  SpSystem::SetClipboardText("C;2\n");
  EXPECT_EQ(ErrorOnFreshHost("clipboard c.txt add\nclipboard d.txt add"), "<no error>");
  std::ifstream added(options_.outputDir + "/c.txt", std::ios::binary), fresh(options_.outputDir + "/d.txt", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(added)), std::istreambuf_iterator<char>()),
            "A;1\nB;\xC3\xA4\nC;2\n");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(fresh)), std::istreambuf_iterator<char>()), "C;2\n");
  EXPECT_EQ(ErrorOnFreshHost("clipboard c.txt after").rfind("s.scn:1: clipboard: clipboard takes a file", 0), 0u);
}

// The host's own reading of the add-on's timber planks: every timber plank of the
// story in the model's order (another part's object and the other story's plank
// left out) or the named ones in the order named; the machining rows as the copy
// text, the operations of the "FROD" block, and the heads of each form.
TEST_F(ScenarioRunner, PlanksAreReadFromTheirParametersAndDataBlocks) {
  SpHost::Model& db = host_.MutableDb();
  const Int32 part = db.AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Timber plank", GS::Guid::Parse("B42736C9-1A6B-4166-BC7C-6F3634E90C73"), 0.045, 0.095));
  const Int32 chair = db.AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Chair", GS::Guid::Generate(), 1, 1));
  SpHost::Story upper;
  upper.index = 1;
  upper.level = 3;
  db.stories.push_back(upper);
  const API_Guid partner = GS::Guid::Parse("5B00003B-0000-4000-8D15-5350484F5354");
  // A plank 2 long from (1, 2) turned 90 degrees, ID "P-1", a drilling with an options
  // text and a cut operation (a master of 112 record bytes) with one partner.
  const auto plank = [&](API_Coord pos, double angle, Int16 story, const char16_t* id, bool machined) {
    SpHost::Element e = SpHost::MakeObject(part, pos, angle, 0.045, 0.095, story);
    e.memo().params = {
        SpHost::NumberParam("iBegX", HostParType::Length, 0), SpHost::NumberParam("iEndX", HostParType::Length, 2),
        SpHost::NumberParam("iWidth", HostParType::Length, 0.045),
        SpHost::NumberParam("iHeight", HostParType::Length, 0.095), SpHost::TextParam("iMatId", u"C24-45x95")};
    std::vector<double> rows(32, 0.0);
    if (machined) {
      // A drilling on the top, its values as arithmetic leaves them: float noise, a
      // negative zero, a length finer than 0.1 mm.
      rows[0] = 302, rows[1] = 0.089999999999999858, rows[2] = -0.00004, rows[3] = 0.01600001, rows[5] = 1;
      e.memo().params.push_back(SpHost::TextArrayParam("iMcStr", 2, 0, {u" a<b ", u""}));
    }
    e.memo().params.push_back(SpHost::NumberArrayParam("iMc", HostParType::RealNum, 2, 16, rows));
    e.memo().hasIdText = true;
    e.memo().idText = id;
    EXPECT_EQ(host_.Create(e), NoError);
    if (machined) {
      // The image: a 32-byte header, then the chunk "FROD" (24-byte head) of a
      // 16-byte header and one operation: a 24-byte head, 112 record bytes, a target.
      std::vector<char> frod(16 + 24 + 112 + 24, 0);
      const Int32 n = 1, head[4] = {1, 7, 1, 112}, id2 = 3;
      std::memcpy(frod.data() + 8, &n, 4);
      std::memcpy(frod.data() + 16, head, sizeof head);
      std::memcpy(frod.data() + 16 + 24 + 112, &partner, sizeof partner);
      std::memcpy(frod.data() + 16 + 24 + 112 + 16, &id2, 4);
      std::vector<char> image(32, 0);
      // {tag, length, version, sign and 0 (two bytes each), padded length, 0}
      const UInt32 chunk[6] = {0, UInt32(frod.size()), 1, 0x5757, UInt32(frod.size()), 0};
      image.insert(image.end(), reinterpret_cast<const char*>(chunk), reinterpret_cast<const char*>(chunk) + 24);
      std::memcpy(image.data() + 32, "FROD", 4);
      image.insert(image.end(), frod.begin(), frod.end());
      db.Edit(e.rec.header().guid)->userData()["Sparvik"].bytes = image;
    }
    return e.rec.header().guid;
  };
  const API_Guid first = plank({1, 2}, M_PI / 2, 0, u"P-1", true);
  SpHost::Element other = SpHost::MakeObject(chair, {5, 5}, 0, 1, 1);
  ASSERT_EQ(host_.Create(other), NoError);
  plank({0, 0}, 0, 1, u"UP", false);
  const API_Guid second = plank({4, 0}, 0, 0, u"", false);
  const auto read = [&](const char* file) {
    std::ifstream in(options_.outputDir + "/" + file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string g1 = GS::Guid(first).ToString(), g2 = GS::Guid(second).ToString();
  const std::string firstText =
      "plank \"P-1\" " + g1 + "\n<sp_opmcclip>\n<mc par0=\"302\" par1=\"0.09\" par2=\"0\" par3=\"0.016\" "
      "par4=\"0\" par5=\"1\" par6=\"0\" par7=\"0\" par8=\"0\" par9=\"0\" par10=\"0\" par11=\"0\" par12=\"0\" par13=\"0\" "
      "par14=\"0\" par15=\"0\">&#32;a&lt;b&#32;</mc>\n</sp_opmcclip>\noperation cut id 7 master, partner " +
      GS::Guid(partner).ToString() + " id 3\n\n";
  const std::string secondText = "plank \"\" " + g2 + "\n<sp_opmcclip>\n</sp_opmcclip>\n\n";

  const spapp::ScenarioResult run =
      Run("planks all.txt\nplanks named.txt @4.5,0 @1,3 head=length\n"
          "planks sizes.txt head=sizes label=stud @1,3\nplanks sizes.txt add head=extent label=\"a piece\" @4.5,0");
  ASSERT_TRUE(run.status.ok) << run.status.error << (run.log.empty() ? "" : run.log.back());
  EXPECT_EQ(read("all.txt"), firstText + secondText) << "story 0's planks in the model's order";
  EXPECT_EQ(read("named.txt"),
            "plank \"\" " + g2 + "\nlength 2.000 m, from (4.000, 0.000, 0.000) to (6.000, 0.000, 0.000)\n" +
                "<sp_opmcclip>\n</sp_opmcclip>\n\n" + firstText.substr(0, firstText.find('\n') + 1) +
                "length 2.000 m, from (1.000, 2.000, 0.000) to (1.000, 4.000, 0.000)\n" +
                firstText.substr(firstText.find('\n') + 1));
  EXPECT_EQ(read("sizes.txt"), "stud \"P-1\" C24-45x95 width 0.045 height 0.095 length 2.000 from (1.000, 2.000, "
                               "0.000) to (1.000, 4.000, 0.000)\n" + firstText +
                               "a piece from x 4.0000 to 6.0000, length 2.0000\n" + secondText);

  const struct {
    const char* line;
    const char* error;
  } refused[] = {
      {"planks x.txt @5.5,5.5", "s.scn:1: planks: \"@5.5,5.5\" is no timber plank"},
      {"planks x.txt head=width", "s.scn:1: planks: head= takes length, sizes or extent, not \"width\""},
      {"planks x.txt head=sizes", "s.scn:1: planks: head=sizes needs label="},
      {"planks x.txt story=0 @1,3", "s.scn:1: planks: story= is for all the story's planks, not named ones"},
      {"planks x.txt when=now", "s.scn:1: planks: unknown option \"when\""},
  };
  for (const auto& c : refused) {
    const spapp::ScenarioResult r = Run(c.line);
    EXPECT_EQ(r.status.error.rfind(c.error, 0), 0u) << c.line << ": " << r.status.error;
  }
}

// story=1e300 was a float-to-int conversion out of range and "picture 65536" drew
// story 0 through a 16-bit truncation; numbers past any sensible size went on into
// the model.
TEST_F(ScenarioRunner, NumbersOutOfRangeAreRefusedWithTheirLine) {
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"\nexpect walls 0 story=1e300", "s.scn:2: expect: story \"1e300\" is not a whole number"},
      {"picture 65536 p.svg", "s.scn:1: picture: story \"65536\" is out of range (-32768 to 32767)"},
      {"story -40000", "s.scn:1: story: story \"-40000\" is out of range"},
      {"wall 0 0 1e300 0", "s.scn:1: wall: x \"1e300\" is out of range (at most 1000000 either way)"},
      {"arc 0 0 1 0 4e7", "s.scn:1: arc: end angle \"4e7\" is out of range"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOnFreshHost(c.script);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.script << "\n  got: " << error;
    EXPECT_FALSE(std::filesystem::exists(options_.outputDir + "/p.svg"));
  }
}

// docs/scenarios.md keeps a scenario inside its two folders; a symbolic link inside
// one of them led out of it.
TEST_F(ScenarioRunner, PathsLeavingTheFoldersThroughSymbolicLinksAreRefused) {
  const std::string outside = apptest::FreshFolder("outside");
  std::filesystem::create_directory_symlink(outside, options_.outputDir + "/away");
  std::filesystem::create_symlink(outside + "/plan.svg", options_.outputDir + "/plan.svg");
  std::filesystem::create_directory(options_.outputDir + "/inner");
  std::filesystem::create_directory_symlink(options_.outputDir + "/inner", options_.outputDir + "/near");
  for (const char* line : {"picture 0 away/plan.svg", "picture 0 plan.svg", "save away/p.spproj"}) {
    const std::string error = ErrorOnFreshHost(line);
    EXPECT_NE(error.find("leads out of its folder through a symbolic link"), std::string::npos)
        << line << "\n  got: " << error;
  }
  EXPECT_TRUE(std::filesystem::is_empty(outside));
  // A link that stays inside the folder is fine.
  EXPECT_TRUE(Run("picture 0 near/plan.svg").status.ok);
  EXPECT_TRUE(std::filesystem::exists(options_.outputDir + "/inner/plan.svg"));
}

// Without --out (or with --out .) the current folder takes new files: a file that
// did not exist yet was refused as leading out of its folder through a symbolic link,
// and so was loading a missing project, which is simply missing.
TEST_F(ScenarioRunner, TheCurrentFolderTakesNewFilesAndAMissingProjectIsNamedMissing) {
  const std::filesystem::path before = std::filesystem::current_path();
  const std::string here = apptest::FreshFolder("current");
  std::filesystem::current_path(here);
  for (const char* folder : {".", ""}) {
    options_.inputDir = options_.outputDir = folder;
    std::filesystem::remove(here + "/a.spproj");
    SpHost::Host fresh;
    const spapp::ScenarioResult r = RunOn(fresh, "wall 0 0 4 0\nsave a.spproj\nload a.spproj\nexpect walls 1");
    EXPECT_TRUE(r.status.ok) << "\"" << folder << "\": " << r.status.error;
    EXPECT_TRUE(std::filesystem::exists(here + "/a.spproj")) << '"' << folder << '"';
    EXPECT_EQ(ErrorOnFreshHost("load missing.spproj"), "s.scn:1: load: project file \"missing.spproj\" is missing")
        << '"' << folder << '"';
  }
  std::filesystem::current_path(before);
}

// A palette button whose command opens a dialog and swallows whatever it throws, as
// the add-on's commands report their exceptions instead of passing them on.
class SwallowingButton : public DG::ButtonItemObserver {
 public:
  void ButtonClicked(const DG::ButtonClickEvent&) override {
    try {
      DG::ModalDialog dialog("Numbering", 200, 100);
      dialog.Invoke();
    } catch (...) {
    }
    try {
      SpSystem::ShowMessageBox("Sparvik", "Nothing done", 0);
    } catch (...) {
    }
  }
};

// A dialog the scenario did not answer came out as an exception on standard error
// while the run went on and ended with success.
TEST_F(ScenarioRunner, AQuestionTheScenarioDidNotAnswerFailsTheLine) {
  DG::Palette palette("0A2BF3C3-2DC0-453A-9C6B-4731F065F10F", "Tools", 200, 100);
  DG::Button button(palette, 4);
  SwallowingButton observer;
  button.Attach(observer);
  palette.BeginEventProcessing();
  const spapp::ScenarioResult unanswered = Run("wall 0 0 4 0\npalette Tools click 4\nwall 4 0 4 4\n");
  EXPECT_FALSE(unanswered.status.ok);
  EXPECT_EQ(unanswered.status.error.rfind("s.scn:2: palette: the scenario did not answer it: DG: modal dialog "
                                          "\"Numbering\"",
                                          0),
            0u)
      << unanswered.status.error;
  EXPECT_EQ(host_.Db().ElementGuids(HostElemType::Wall).size(), 1u) << "the run stops there";
  // Answered, the same line passes; the message box is the next question.
  const std::string boxed = ErrorOnFreshHost("dialog Numbering accept\npalette Tools click 4\n");
  EXPECT_NE(boxed.find("s.scn:2: palette: the scenario did not answer it: unanswered message box"), std::string::npos)
      << boxed;
  const spapp::ScenarioResult answered = Run("dialog Numbering accept\nanswer ok\npalette Tools click 4\n");
  EXPECT_TRUE(answered.status.ok) << answered.status.error;
  EXPECT_TRUE(answered.notices.empty());
  palette.EndEventProcessing();
}

// A palette button whose command opens a dialog with its OK disabled and swallows
// whatever the dialog throws.
class DisabledOkButton : public DG::ButtonItemObserver {
 public:
  Int32 dialogId = 0;
  bool accepted = false;
  void ButtonClicked(const DG::ButtonClickEvent&) override {
    DG::ModalDialog dialog("Numbering", 200, 100);
    DG::Button ok(dialog, 1);
    ok.Disable();
    dialogId = dialog.GetId();
    try {
      accepted = dialog.Invoke();
    } catch (...) {
    }
  }
};

// A user cannot press a disabled OK: the scenario's accept never closes such a
// dialog, and the line that opened it fails naming the dialog by its id.
TEST_F(ScenarioRunner, AcceptOnADialogWhoseOkIsDisabledFailsTheLineNamingTheDialog) {
  DG::Palette palette("0A2BF3C3-2DC0-453A-9C6B-4731F065F10F", "Tools", 200, 100);
  DG::Button button(palette, 4);
  DisabledOkButton observer;
  button.Attach(observer);
  palette.BeginEventProcessing();
  const spapp::ScenarioResult r = Run("dialog Numbering accept\npalette Tools click 4\nwall 0 0 4 0\n");
  EXPECT_FALSE(r.status.ok);
  EXPECT_FALSE(observer.accepted);
  ASSERT_NE(observer.dialogId, 0);
  const std::string& error = r.status.error;
  EXPECT_EQ(error.rfind("s.scn:2: palette: ", 0), 0u) << error;
  EXPECT_NE(error.find("modal dialog \"Numbering\" (id " + std::to_string(observer.dialogId) + ")"),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("is disabled; the dialog stays open"), std::string::npos) << error;
  EXPECT_TRUE(host_.Db().ElementGuids(HostElemType::Wall).empty()) << "the run stops there";
  palette.EndEventProcessing();
}

// `choose` takes a popup's or split button's entry by its text, and "=<text>" names
// an item by the text it shows, also on a tab page and inside a dialog.
TEST_F(ScenarioRunner, ChooseTakesAnEntryByItsTextAndItemsAreFoundByTheirText) {
  DG::Palette palette("0A2BF3C3-2DC0-453A-9C6B-4731F065F10F", "Tools", 200, 100);
  DG::SimpleTab tab(palette, DG::Rect(0, 40, 200, 100));
  tab.AppendItem();
  DG::TabPage page(tab, 1, 200, 60);
  DG::PopUp popup(page, 3);
  for (const char* entry : {"EW-195", "IW-95", "F-220"}) popup.AppendItem(entry);
  DG::CheckBox made(page, DG::Rect(0, 30, 100, 18));
  made.SetText("Lintels by opening width");
  palette.BeginEventProcessing();
  const std::string item = std::to_string(tab.GetId()) + "/1/3";
  const spapp::ScenarioResult r = Run("palette Tools choose " + item + " IW-95 check \"=Lintels by opening width\" on");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  EXPECT_EQ(popup.GetSelectedItem(), 2);
  EXPECT_TRUE(made.IsChecked());
  const std::string missing = ErrorOnFreshHost("palette Tools choose " + item + " W-1");
  EXPECT_NE(missing.find("has no entry \"W-1\" (entries: \"EW-195\", \"IW-95\", \"F-220\")"), std::string::npos)
      << missing;
  EXPECT_NE(ErrorOnFreshHost("palette Tools click \"=Nothing like it\"").find("no item shows the text \"Nothing like it\""),
            std::string::npos);
  palette.EndEventProcessing();
}

// "=<row>><text>" names an item by its row: rows made at run time all show
// "Settings...", and the search stops where the next row begins.
TEST_F(ScenarioRunner, AnItemIsNamedByTheTextOfItsRow) {
  struct Clicks : DG::ButtonItemObserver {
    std::vector<short> ids;
    void ButtonClicked(const DG::ButtonClickEvent& ev) override { ids.push_back(ev.GetSource()->GetId()); }
  } clicks;
  DG::Palette palette("0A2BF3C3-2DC0-453A-9C6B-4731F065F10F", "Tools", 200, 100);
  DG::SimpleTab tab(palette, DG::Rect(0, 40, 200, 100));
  tab.AppendItem();
  DG::TabPage page(tab, 1, 200, 60);
  std::vector<std::unique_ptr<DG::Item>> rows;
  auto add = [&](DG::Item* item, const char* text) {
    rows.emplace_back(item);
    item->SetText(text);
    if (auto* b = dynamic_cast<DG::Button*>(item)) b->Attach(clicks);
    return item->GetId();
  };
  const DG::Rect r(0, 0, 100, 18);
  add(new DG::CheckBox(page, r), "Lintels by opening width");
  const short lintels = add(new DG::Button(page, r), "Settings...");
  add(new DG::Button(page, r), "Reset");
  add(new DG::CheckBox(page, r), "Glulam lintels");
  add(new DG::CheckBox(page, r), "Sills");
  const short sills = add(new DG::Button(page, r), "Settings...");
  add(new DG::Button(page, r), "a>b");
  palette.BeginEventProcessing();
  const spapp::ScenarioResult played =
      Run("palette Tools click \"=Sills>Settings...\" click \"=Lintels by opening width>Settings...\" click \"=a>b\"");
  ASSERT_TRUE(played.status.ok) << played.status.error;
  EXPECT_EQ(clicks.ids, (std::vector<short>{sills, lintels, short(sills + 1)})) << "a whole text is the item's own";
  const struct {
    const char* name;
    const char* error;
  } misses[] = {
      {"=Glulam lintels>Settings...", "no item shows the text \"Settings...\" in the row of \"Glulam lintels\""},
      {"=Roof>Settings...", "no item shows the row's text \"Roof\""},
      {"=>Settings...", "no item shows the row's text \"\""},
      {"=Sills>Reset", "no item shows the text \"Reset\" in the row of \"Sills\""},
  };
  for (const auto& m : misses) {
    const std::string error = ErrorOnFreshHost(std::string("palette Tools click \"") + m.name + "\"");
    EXPECT_NE(error.find(m.error), std::string::npos) << m.name << ": " << error;
  }
  palette.EndEventProcessing();
}

// The user's marquee: drawn as a closed polygon the add-on reads, and removed.
TEST_F(ScenarioRunner, AMarqueeIsDrawnAndRemoved) {
  ASSERT_TRUE(Run("marquee 0 0 2 0 2 1").status.ok);
  EXPECT_EQ(host_.Db().marqueeType, HostSelType::MarqueePoly);
  ASSERT_EQ(host_.Db().marquee.size(), 5u) << "1-based and closed";
  EXPECT_EQ(host_.Db().marquee[4].x, 0.0);
  EXPECT_EQ(host_.Db().marquee[2].x, 2.0);
  ASSERT_TRUE(Run("marquee off").status.ok);
  EXPECT_EQ(host_.Db().marqueeType, HostSelType::Empty);
  EXPECT_TRUE(host_.Db().marquee.empty());
}

// Answers, clicks and file names a scenario queued and nothing asked for are said at
// its end; the run still counts as done.
TEST_F(ScenarioRunner, AnswersLeftUnusedAreReportedAtTheEnd) {
  const spapp::ScenarioResult r = Run("answer yes\nanswer no\nclick 1 2\nfile a.csv\ndialog \"Settings\" accept\n");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  EXPECT_EQ(r.notices, (std::vector<std::string>{
                           "s.scn: 2 message box answer(s) (answer) left unused at the end",
                           "s.scn: 1 click(s) left unused at the end",
                           "s.scn: 1 file dialog answer(s) (file) left unused at the end",
                           "s.scn: the answer to dialog \"Settings\" left unused at the end",
                       }));
}

// Saving into a folder that is not there failed with a bare error code.
TEST_F(ScenarioRunner, SavingIntoAMissingFolderNamesTheFolder) {
  const std::string folder = (std::filesystem::path(options_.outputDir) / "plans").string();
  for (const char* line : {"save plans/a.spproj", "picture 0 plans/a.svg"}) {
    const std::string error = ErrorOnFreshHost(std::string("wall 0 0 4 0\n") + line);
    EXPECT_NE(error.find("the folder \"" + folder + "\" is missing"), std::string::npos)
        << line << "\n  got: " << error;
  }
  std::filesystem::create_directory(folder);
  EXPECT_TRUE(Run("wall 0 0 4 0\nsave plans/a.spproj\npicture 0 plans/a.svg").status.ok);
}

// A save that fails says why in the system's words, not with a bare error code, and
// leaves nothing beside the file: here the name is a folder's.
TEST_F(ScenarioRunner, AFailedSaveNamesTheFileAndTheReason) {
  const std::string taken = (std::filesystem::path(options_.outputDir) / "a.spproj").string();
  std::filesystem::create_directory(taken);
  EXPECT_EQ(ErrorOnFreshHost("wall 0 0 4 0\nsave a.spproj"),
            "s.scn:2: save: " + taken + ": cannot be written: Is a directory");
  EXPECT_FALSE(std::filesystem::exists(taken + ".tmp"));
  EXPECT_TRUE(std::filesystem::is_empty(taken));
}

// The add-on's notices palette is read after every line, so its text is the run's
// notices though the add-on's release closes it.
TEST_F(ScenarioRunner, TheAddOnsNoticesAreKept) {
  auto notices = std::make_unique<DG::Palette>("020A5A16-0C48-4A12-B444-34D2098DD3A7", "Sparvik notices", 200, 100);
  DG::RichEdit text(*notices, 3);
  notices->BeginEventProcessing();
  text.CatText("Plank P-001: machining 999 is not known\n");
  const spapp::ScenarioResult r = Run("wall 0 0 4 0\n");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  EXPECT_EQ(r.addOnNotices, "Plank P-001: machining 999 is not known\n");
  notices->EndEventProcessing();
  EXPECT_EQ(Run("wall 0 0 4 0\n").addOnNotices, "") << "none while the palette is closed from the start";
}

TEST_F(ScenarioRunner, StopsAtTheFirstFailingLine) {
  const spapp::ScenarioResult r = Run("wall 0 0 4 0\nbogus\nwall 4 0 4 4\n");
  EXPECT_FALSE(r.status.ok);
  EXPECT_EQ(host_.Db().ElementGuids(HostElemType::Wall).size(), 1u);
}

TEST_F(ScenarioRunner, AnswersReachTheStandIns) {
  DG::Palette palette("0A2BF3C3-2DC0-453A-9C6B-4731F065F10F", "Tools", 200, 100);
  DG::CheckBox check(palette, 2);
  palette.BeginEventProcessing();
  const spapp::ScenarioResult r = Run(
      "answer yes\n"
      "click 1 2\n"
      "click 1 2 3 normal=0,-1,1\n"
      "dialog \"Settings\" check 3 on text 4 \"a=b\" accept\n"
      "palette Tools check 2 on\n"
      "expect answers 1\n"
      "expect clicks 2\n"
      "expect palettes 1\n");
  EXPECT_TRUE(r.status.ok) << r.status.error;
  EXPECT_TRUE(check.IsChecked());
  EXPECT_EQ(SpSystem::PendingMessageBoxAnswers(), 1u);
  EXPECT_EQ(SpSystem::PendingClicks(), 2u);
  EXPECT_FALSE(SpSystem::TakeClick(SpSystem::InputKind::Point, "p")->surface.has_value());
  const auto onSurface = SpSystem::TakeClick(SpSystem::InputKind::Point, "p")->surface;
  ASSERT_TRUE(onSurface.has_value());
  EXPECT_EQ(onSurface->pz, 3);
  EXPECT_NEAR(onSurface->ny, -std::sqrt(0.5), 1e-12) << "the normal made unit length";
  EXPECT_EQ(DG::ScriptedUser::GetPending(), (std::vector<std::string>{"dialog \"Settings\""}));
  palette.EndEventProcessing();
}

// "file" answers the next file dialogs with a file of the output folder, or cancels.
TEST_F(ScenarioRunner, FileAnswersReachTheFileDialogs) {
  const spapp::ScenarioResult r = Run("file planks.csv\nfile cancel\n");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  ASSERT_EQ(SpSystem::PendingFileDialogAnswers(), 2u);
  const SpSystem::FileDialogRequest save{SpSystem::FileDialogKind::Save, "List planks", "", "csv", ""};
  const std::optional<std::string> first = SpSystem::RunFileDialog(save);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(std::filesystem::path(*first), std::filesystem::path(options_.outputDir) / "planks.csv");
  EXPECT_FALSE(SpSystem::RunFileDialog(save).has_value());
  EXPECT_NE(ErrorOnFreshHost("file ../x.csv\n"), "<no error>") << "never outside the output folder";
}

// Columns and beams are kinds to select and count; "select type" takes several kinds.
TEST_F(ScenarioRunner, ColumnsAndBeamsAreKindsToSelectAndCount) {
  for (SpHost::Element e :
       {SpHost::MakeColumn({1, 1}, 0.14, 0.14, 2.4, 0), SpHost::MakeBeam({0, 0}, {4, 0}, 0.09, 0.27, 2.67, 0),
        SpHost::MakeWall({0, 2}, {4, 2}, 0.2, 2.5)})
    ASSERT_EQ(host_.Create(e), NoError);
  const spapp::ScenarioResult r =
      Run("expect columns 1\n"
          "expect beams 1\n"
          "select type columns beams\n"
          "expect selected 2\n");
  EXPECT_TRUE(r.status.ok) << r.status.error;
}

// The layer settings dialog's steps: a new layer, the selection put on it, hidden
// and shown; a hidden layer takes nothing, an unknown one is named. "select part"
// finds the objects of one library part.
TEST_F(ScenarioRunner, LayersAreMadeFilledHiddenAndShown) {
  const Int32 chair = host_.MutableDb().AddLibPart(
      SpHost::MakeLibPart(HostLibType::Object, u"Chair", GS::Guid::Generate(), 0.5, 0.5));
  const Int32 table = host_.MutableDb().AddLibPart(
      SpHost::MakeLibPart(HostLibType::Object, u"Table", GS::Guid::Generate(), 1, 1));
  for (SpHost::Element e : {SpHost::MakeObject(chair, {0, 0}, 0, 0.5, 0.5), SpHost::MakeObject(chair, {1, 0}, 0, 0.5, 0.5),
                            SpHost::MakeObject(table, {2, 0}, 0, 1, 1), SpHost::MakeWall({0, 2}, {4, 2}, 0.2, 2.5)})
    ASSERT_EQ(host_.Create(e), NoError);
  const spapp::ScenarioResult r =
      Run("layer new \"Hidden things\"\n"
          "select part Chair\n"
          "expect selected 2\n"
          "layer put \"Hidden things\"\n"
          "select type walls\n"
          "layer put \"Hidden things\"\n"
          "layer hide \"Hidden things\"\n");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  const SpHost::Model& db = host_.Db();
  const Int32 layer = db.SearchAttribute(HostAttrType::Layer, "Hidden things");
  ASSERT_GT(layer, 0);
  EXPECT_NE(db.FindAttribute(HostAttrType::Layer, layer)->rec.header.flags & HostLayerFlag::Hidden, 0);
  int on = 0;
  for (const SpHost::Element& e : db.Elements()) on += !e.deleted && e.rec.header().layer == layer;
  EXPECT_EQ(on, 3) << "the two chairs and the wall, not the table";
  EXPECT_EQ(host_.UndoNames().back(), "Layer Settings");

  EXPECT_NE(Run("select part Table\nlayer put \"Hidden things\"\n").status.error.find("0x81060130"), std::string::npos)
      << "a hidden layer takes nothing";
  ASSERT_TRUE(Run("layer show \"Hidden things\"\nlayer put \"Hidden things\"\n").status.ok);
  EXPECT_EQ(db.FindAttribute(HostAttrType::Layer, layer)->rec.header.flags & HostLayerFlag::Hidden, 0);
  EXPECT_EQ(ErrorOnFreshHost("layer hide Nowhere"), "s.scn:1: layer: layer hide \"Nowhere\": 0x81060067");
  EXPECT_EQ(ErrorOnFreshHost("layer new Structure"), "s.scn:1: layer: layer new \"Structure\": 0x8106012D");
  EXPECT_EQ(ErrorOnFreshHost("select part Sofa"), "s.scn:1: select: no object of the library part \"Sofa\"");
}

// "column" draws a column of one segment with its veneer, as high as the story
// unless told; sizes that make no column are refused with their line.
TEST_F(ScenarioRunner, AColumnWithItsVeneer) {
  const spapp::ScenarioResult r =
      Run("story 1 height=2.7\n"
          "column 2 3 width=0.14 depth=0.16 veneer=0.02 as=c\n"
          "column 4 3 height=1.5\n"
          "expect columns 2\n");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  std::vector<const SpHost::Element*> columns;
  for (const SpHost::Element& e : host_.Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Column) columns.push_back(&e);
  ASSERT_EQ(columns.size(), 2u);
  const SpHost::Element& c = *columns[0];
  EXPECT_EQ(c.rec.header().floorInd, 1);
  EXPECT_EQ(c.rec.column().origoPos.x, 2.0);
  EXPECT_EQ(c.rec.column().height, 2.7);
  ASSERT_EQ(c.memo().columnSegments.size(), 1u);
  EXPECT_EQ(c.memo().columnSegments[0].seg.width, 0.14);
  EXPECT_EQ(c.memo().columnSegments[0].seg.height, 0.16);
  EXPECT_EQ(c.memo().columnSegments[0].veneer.veneerThick, 0.02);
  EXPECT_EQ(columns[1]->rec.column().height, 1.5);
  EXPECT_EQ(ErrorOnFreshHost("column 0 0 width=0"), "s.scn:1: column: width, depth and height must be above 0");
  EXPECT_EQ(ErrorOnFreshHost("column 0 0 veneer=-1"), "s.scn:1: column: veneer must not be negative");
}

// "view" brings the 3D window or the floor plan to the front: the window and the
// database the add-on sees.
TEST_F(ScenarioRunner, ViewSwitchesBetweenThe3DWindowAndThePlan) {
  const HostDatabaseInfo plan = host_.Db().currentDatabase;
  ASSERT_TRUE(Run("view 3d\n").status.ok);
  EXPECT_EQ(host_.Db().windowType, HostDatabaseType::ThreeD);
  EXPECT_EQ(host_.Db().currentDatabase.typeID, HostDatabaseType::ThreeD);
  ASSERT_TRUE(Run("view plan\n").status.ok);
  EXPECT_EQ(host_.Db().windowType, HostDatabaseType::FloorPlan);
  EXPECT_EQ(host_.Db().currentDatabase.databaseUnId, plan.databaseUnId) << "the plan it left";
  EXPECT_EQ(Run("view section\n").status.error, "s.scn:1: view: view takes 3d or plan, not \"section\"");
}

// Keys pressed on a palette reach its observers; held modifiers reach the system.
struct KeyCounter : DG::PanelObserver {
  void PanelHotkeyPressed(const DG::PanelHotKeyEvent& ev, bool& handled) override {
    keys.push_back(ev.GetKeyId());
    handled = true;
  }
  std::vector<short> keys;
};

TEST_F(ScenarioRunner, KeysAndHeldModifiers) {
  DG::Palette palette("0A2BF3C3-2DC0-453A-9C6B-4731F065F10F", "Tools", 200, 100);
  KeyCounter counter;
  palette.Attach(counter);
  const short altZero = palette.RegisterHotKey('0', DG::Key::Alt);
  const short help = palette.RegisterHotKey(DG::Key::F1, DG::Key::Alt, DG::Key::Shift);
  palette.EnableHotKeys();
  palette.BeginEventProcessing();
  const spapp::ScenarioResult r = Run(
      "key 0 alt\n"
      "key F1 alt shift palette=Tools\n"
      "hold ctrl on\n");
  EXPECT_TRUE(r.status.ok) << r.status.error;
  EXPECT_EQ(counter.keys, (std::vector<short>{altZero, help}));
  EXPECT_TRUE(SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Ctrl));
  const spapp::ScenarioResult unknown = Run("key 9 alt\n");
  EXPECT_EQ(unknown.status.error, "s.scn:1: key: DG: hot key Alt+9 is not registered on palette \"Tools\"");
  palette.EndEventProcessing();
  palette.Detach(counter);
}

TEST_F(ScenarioRunner, NamedElementsOpeningsAndSelection) {
  const spapp::ScenarioResult r = Run(
      "wall 0 0 5 0 as=south\n"
      "wall 5 0 5 4\n"
      "window wall=south at=2 as=w1\n"
      "door at=1 side=right hinge=end\n"
      "select south w1\n"
      "expect selected 2\n"
      "expect windows 1\n"
      "expect doors 1\n");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  // The door went into the last wall drawn, the window into the named one.
  const SpHost::Model& db = host_.Db();
  const auto walls = db.ElementGuids(HostElemType::Wall);
  ASSERT_EQ(walls.size(), 2u);
  EXPECT_EQ(db.OpeningsOf(walls[0]).size(), 1u);
  ASSERT_EQ(db.OpeningsOf(walls[1]).size(), 1u);
  const SpHost::Element* door = db.Find(db.OpeningsOf(walls[1])[0]);
  EXPECT_EQ(door->Type(), HostElemType::Door);
  EXPECT_EQ(door->rec.opening().reflected, 1);
  EXPECT_EQ(door->rec.opening().oside, 1);
}

TEST_F(ScenarioRunner, ReserveHandsANamedElementToAnotherMemberAndBack) {
  const spapp::ScenarioResult r =
      Run("wall 0 0 5 0 as=south\nwall 5 0 5 4 as=east\nreserve south\nreserve east\nreserve east off\n");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  const auto walls = host_.Db().ElementGuids(HostElemType::Wall);
  EXPECT_TRUE(host_.ReservedByOther(walls[0]));
  EXPECT_FALSE(host_.ReservedByOther(walls[1]));
  EXPECT_EQ(r.log[r.log.size() - 2], "reserved by another member: east");
  EXPECT_EQ(r.log.back(), "freed east");
  EXPECT_NE(ErrorOnFreshHost("reserve nobody\n").find("s.scn:1: reserve:"), std::string::npos);
  EXPECT_NE(ErrorOnFreshHost("wall 0 0 1 0 as=a\nreserve a on\n").find("at most the word off"), std::string::npos);
}

}  // namespace

namespace {

// The user's edits from a scenario: each line one undo step, copies named with as=,
// parameters set as the element's own are, refusals named with their line.
TEST_F(ScenarioRunner, EditsMoveTurnMirrorCopyStretchAndDelete) {
  const spapp::ScenarioResult r = Run(
      "object 1 1 a=2 b=0.5 angle=30 as=o\n"
      "wall 0 0 5 0 as=w\n"
      "move o dx=1 dy=2\n"
      "rotate w x=0 y=0 angle=90\n"
      "mirror o x=0 y=0\n"
      "drag-copy o dx=0 dy=3 as=c\n"
      "paste w dx=10 dy=0 as=p\n"
      "set c a=3 b=0.4\n"
      "delete p\n"
      "stretch c dx=0.5 a=3.5\n"
      "expect undo 10\n"
      "expect objects 2\n"
      "expect walls 1\n");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  auto find = [&](double y) -> const SpHost::Element* {
    for (const SpHost::Element& e : host_.Db().Elements())
      if (!e.deleted && e.Type() == HostElemType::Object && std::fabs(e.rec.object().pos.y - y) < 1e-9) return &e;
    return nullptr;
  };
  const SpHost::Element* o = find(3.0);
  ASSERT_NE(o, nullptr);
  EXPECT_NEAR(o->rec.object().pos.x, -2.0, 1e-9) << "moved by (1, 2), then mirrored on the y axis";
  EXPECT_EQ(o->rec.object().reflected, 1);
  const SpHost::Element* c = find(6.0);
  ASSERT_NE(c, nullptr);
  EXPECT_DOUBLE_EQ(c->rec.object().xRatio, 3.5);
  EXPECT_NEAR(c->rec.object().pos.x, -1.5, 1e-9);
  EXPECT_EQ(c->rec.object().reflected, 1) << "a copy is as its source was";
  for (const SpHost::Element& e : host_.Db().Elements()) {
    if (!e.deleted && e.Type() == HostElemType::Wall) {
      EXPECT_NEAR(e.rec.wall().endC.y, 5.0, 1e-9);
    }
  }

  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"object 0 0 as=o\nmove o", "s.scn:2: move: dx=, dy= or dz= is missing"},
      {"object 0 0 as=o\nrotate o x=0 y=0", "s.scn:2: rotate: angle= is missing"},
      {"move nobody dx=1", "s.scn:1: move: no element is named \"nobody\""},
      {"object 0 0 as=o\nset o iNoSuch=1", "s.scn:2: set: the element has no parameter iNoSuch"},
      {"wall 0 0 1 0 as=w\nset w a=1", "s.scn:2: set: the host refused the parameter edit: "},
      {"object 0 0 as=o\nreserve o\ndelete o", "s.scn:3: delete: the host refused the deletion: "},
  };
  for (const auto& k : cases) EXPECT_EQ(ErrorOnFreshHost(k.script).rfind(k.error, 0), 0u) << ErrorOnFreshHost(k.script);
}

// A member's end dragged along its own axis: the end point moves along begin to end,
// so a sloped member keeps its slope; an element without those parameters is named.
TEST_F(ScenarioRunner, StretchAlongTheAxisKeepsTheSlope) {
  const Int32 part = host_.MutableDb().AddLibPart(
      SpHost::MakeLibPart(HostLibType::Object, u"Member", GS::Guid::Generate(), 3, 0.1));
  SpHost::Element member = SpHost::MakeObject(part, API_Coord{0, 0}, 0, 3, 0.1);
  member.memo().params = {
      SpHost::NumberParam("iBegX", HostParType::Length, 0), SpHost::NumberParam("iBegY", HostParType::Length, 0),
      SpHost::NumberParam("iBegZ", HostParType::Length, 1), SpHost::NumberParam("iEndX", HostParType::Length, 3),
      SpHost::NumberParam("iEndY", HostParType::Length, 0), SpHost::NumberParam("iEndZ", HostParType::Length, 5)};
  ASSERT_EQ(host_.Create(member), NoError);
  const spapp::ScenarioResult r = Run("stretch @1,0.05 along=0.5\n");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  std::map<std::string, double> values;
  for (const SpHost::Element& e : host_.Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Object)
      for (const SpHost::Param& p : e.memo().params) values[p.Name()] = p.rec.value.real;
  EXPECT_NEAR(values["iEndX"], 3.3, 1e-12) << "3-4-5: 0.5 along is 0.3 across and 0.4 up";
  EXPECT_NEAR(values["iEndZ"], 5.4, 1e-12);
  EXPECT_NEAR(values["iEndY"], 0, 1e-12);
  EXPECT_NEAR(values["iBegZ"], 1, 1e-12);
  EXPECT_EQ(ErrorOnFreshHost("object 0 0 a=2 as=o\nstretch o along=1")
                .rfind("s.scn:2: stretch: along= stretches a member with an end hotspot: the element has no parameter "
                       "iBegX",
                       0),
            0u)
      << ErrorOnFreshHost("object 0 0 a=2 as=o\nstretch o along=1");
}

// The mirror tool's copy option: a last word "copy" leaves the originals and makes
// mirrored copies (as= names the first); without it as= is refused.
TEST_F(ScenarioRunner, AMirrorWithTheCopyOptionLeavesTheOriginals) {
  const spapp::ScenarioResult r = Run(
      "object 1 2 as=o\n"
      "wall 0 0 5 0 as=w\n"
      "mirror o w copy x=0 y=4 angle=0 as=m\n"
      "move m dx=1\n"
      "expect undo 4\n"
      "expect objects 2\n"
      "expect walls 2\n");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  int reflected = 0, kept = 0;
  for (const SpHost::Element& e : host_.Db().Elements()) {
    if (e.deleted || e.Type() != HostElemType::Object) continue;
    if (e.rec.object().reflected == 1) {
      ++reflected;
      EXPECT_NEAR(e.rec.object().pos.x, 2.0, 1e-9) << "the named copy, moved";
      EXPECT_NEAR(e.rec.object().pos.y, 6.0, 1e-9);
    } else {
      ++kept;
      EXPECT_NEAR(e.rec.object().pos.y, 2.0, 1e-9);
    }
  }
  EXPECT_EQ(reflected, 1);
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(ErrorOnFreshHost("object 0 0 as=o\nmirror o x=0 y=1 as=m").rfind("s.scn:2: mirror: as= names a copy", 0), 0u);
}

}  // namespace

namespace {

// A point of the plan names what a click there would find: the object over the wall
// it stands on, the wall beside it, nothing in empty space.
TEST_F(ScenarioRunner, PointNamesPickTheTopmostElementUnderThePoint) {
  const spapp::ScenarioResult r = Run(
      "wall 0 0 5 0 thickness=0.3 as=w\n"
      "object 2 0 a=1 b=1 as=o\n"
      "select at 2.5 0.5\n"
      "move @4.5,0.1 dx=1\n"
      "move @2.5,0.1,2.5 dy=1\n");  // above the object only the wall is hit
  ASSERT_TRUE(r.status.ok) << r.status.error;
  const auto walls = host_.Db().ElementGuids(HostElemType::Wall);
  const auto objects = host_.Db().ElementGuids(HostElemType::Object);
  ASSERT_EQ(host_.Db().selection.size(), 1u);
  EXPECT_EQ(host_.Db().selection[0], objects[0]);
  EXPECT_DOUBLE_EQ(host_.Db().Find(walls[0])->rec.wall().begC.x, 1.0);
  EXPECT_DOUBLE_EQ(host_.Db().Find(walls[0])->rec.wall().begC.y, 1.0);
  EXPECT_DOUBLE_EQ(host_.Db().Find(objects[0])->rec.object().pos.y, 0.0);
  EXPECT_NE(ErrorOnFreshHost("object 0 0\nmove @0.5,0.5,9 dx=1\n").find("nothing on story 0 at"), std::string::npos);
  EXPECT_NE(ErrorOnFreshHost("select at 9 9\n").find("nothing on story 0 at"), std::string::npos);
  EXPECT_NE(ErrorOnFreshHost("move @1 dx=1\n").find("\"@x,y\""), std::string::npos);
}

// Clicking again at one place goes down through what lies under the cursor and comes
// round to the topmost; a selection rectangle takes only what lies wholly inside;
// Shift-clicks take elements out of the selection.
TEST_F(ScenarioRunner, ClicksCycleUnderTheCursorRectanglesTakeWhatLiesInsideShiftClicksDeselect) {
  const std::string model =
      "wall 0 0 5 0 thickness=0.3 as=w\n"
      "object 2 0 a=1 b=1 as=o\n"
      "object 2.2 0.1 a=0.5 b=0.5 as=p\n";
  std::vector<API_Guid> picked;
  for (int next = 0; next < 4; ++next) {
    const spapp::ScenarioResult r =
        RunOn(host_, (next == 0 ? model : std::string()) + "select at 2.5 0.2 next=" + std::to_string(next) + "\n");
    ASSERT_TRUE(r.status.ok) << r.status.error;
    ASSERT_EQ(host_.Db().selection.size(), 1u);
    picked.push_back(host_.Db().selection[0]);
  }
  const auto wall = host_.Db().ElementGuids(HostElemType::Wall).at(0);
  const auto objects = host_.Db().ElementGuids(HostElemType::Object);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(picked[0], SpHost::ElementAtPlanPoint(host_.Db(), 0, {2.5, 0.2})->rec.header().guid)
      << "the first is the click's";
  EXPECT_TRUE(!(picked[0] == picked[1]) && !(picked[1] == picked[2]) && !(picked[0] == picked[2])) << "each once";
  EXPECT_EQ(picked[3], picked[0]) << "past the lowest the topmost again";
  const auto o = std::find(picked.begin(), picked.begin() + 3, objects[0]);
  const auto p = std::find(picked.begin(), picked.begin() + 3, objects[1]);
  EXPECT_LT(p, o) << "of one plan layer the later element lies over the earlier";
  EXPECT_NE(std::find(picked.begin(), picked.begin() + 3, wall), picked.begin() + 3);

  struct Case {
    const char* line;
    std::size_t selected;
  };
  for (const Case& c : {Case{"select area 1.9 -0.1 3.1 1.1", 2u},                       // the objects, not the wall
                        Case{"select area 3.1 1.1 1.9 -0.1 -0.1 -0.1 5.1 0.4", 3u},      // corners either way, Shift
                        Case{"select area 2.1 0 3.1 1.1", 1u},                            // o sticks out
                        Case{"select area 6 6 7 7", 0u}}) {
    const spapp::ScenarioResult r = Run(std::string(c.line) + "\n");
    ASSERT_TRUE(r.status.ok) << c.line << ": " << r.status.error;
    EXPECT_EQ(host_.Db().selection.size(), c.selected) << c.line;
  }
  ASSERT_TRUE(Run("select area -1 -1 6 2\ndeselect @2.3,0.2\n").status.ok);
  ASSERT_EQ(host_.Db().selection.size(), 2u);
  EXPECT_EQ(std::find(host_.Db().selection.begin(), host_.Db().selection.end(), objects[1]),
            host_.Db().selection.end())
      << "the topmost under the click left the selection";
  EXPECT_NE(ErrorOnFreshHost(model + "select none\ndeselect @2.3,0.2\n").find("is not selected"), std::string::npos);
  EXPECT_NE(ErrorOnFreshHost("select area 1 2 3\n").find("x0 y0 x1 y1"), std::string::npos);
  EXPECT_NE(ErrorOnFreshHost(model + "select at 2.5 0.2 next=-1\n").find("below 0"), std::string::npos);
  EXPECT_NE(ErrorOnFreshHost(model + "select all next=1\n").find("unknown option"), std::string::npos);

  // Shift-clicks add what the cycled clicks find, in the order clicked.
  ASSERT_TRUE(Run("select at 2.5 0.2 next=2\nselect at 2.5 0.2 add\nselect at 2.5 0.2 next=1 add\n").status.ok);
  EXPECT_EQ(host_.Db().selection, (std::vector<API_Guid>{picked[2], picked[0], picked[1]}));
  const std::string again = ErrorOnFreshHost(model + "select at 2.5 0.2\nselect at 2.5 0.2 next=3 add\n");
  EXPECT_NE(again.find("is selected already"), std::string::npos) << again;
  EXPECT_NE(ErrorOnFreshHost(model + "select at 2.5 add\n").find("needs x y [z] [add]"), std::string::npos);
}

}  // namespace

// A Shift-click inside a dialog answer: Shift is down for the steps between the holds.
TEST_F(ScenarioRunner, DialogStepsHoldShiftAroundAClick) {
  struct ShiftWatch : DG::CheckItemObserver {
    std::vector<bool> shifted;
    void CheckItemChanged(const DG::CheckItemChangeEvent&) override {
      shifted.push_back(SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Shift));
    }
  } watch;
  const spapp::ScenarioResult r =
      Run("dialog \"Columns\" click 3 hold shift on click 3 hold shift off click 3 accept\n");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  DG::ModalDialog dialog("Columns", 200, 100);
  DG::CheckBox check(dialog, 3);
  check.Attach(watch);
  EXPECT_TRUE(dialog.Invoke());
  EXPECT_EQ(watch.shifted, (std::vector<bool>{false, true, false}));
  check.Detach(watch);
}

// `rows` selects exactly the rows of a multi-selection list; `save` writes an item's
// text as it shows at that step into the output folder, replacing the file whole.
TEST_F(ScenarioRunner, DialogStepsSelectListRowsAndSaveAnItemsText) {
  const std::string path = options_.outputDir + "/report.txt";
  std::ofstream(path) << "an older, longer report that must not survive";
  const spapp::ScenarioResult r = Run("dialog \"Weights\" rows 4 1,3 save 26 report.txt accept\n");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  DG::ModalDialog dialog("Weights", 300, 200);
  DG::MultiSelListBox list(dialog, 4);
  list.SetTabFieldCount(1);
  for (const char* row : {"outer", "core", "inner"}) {
    list.AppendItem();
    list.SetTabItemText(list.GetItemCount(), 1, row);
  }
  list.SelectItem(2);
  DG::RichEdit report(dialog, 26);
  report.SetText("TOTAL WEIGHT 12.500 kg\n");
  EXPECT_TRUE(dialog.Invoke());
  EXPECT_EQ(list.GetSelectedItems(), (std::vector<short>{1, 3}));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "TOTAL WEIGHT 12.500 kg\n");
  EXPECT_FALSE(std::filesystem::exists(path + ".writing"));

  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"dialog W save 26 ../r.txt", "s.scn:1: dialog: save writes a plain file name in the output folder, not \"../r.txt\""},
      {"dialog W save 26", "s.scn:1: dialog: missing file after \"26\""},
      {"dialog W rows 4 0,2", "s.scn:1: dialog: row \"0\" is out of range (1 to 32767)"},
      {"dialog W rows 4 1,x", "s.scn:1: dialog: row \"x\" is not a whole number"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOnFreshHost(c.script);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.script << "\n  got: " << error;
  }
}

// The add-on started over a user corner file cut off part-way: its notices name the
// file, the corner dialog opened from page 2 says so in its status line, and OK, the
// box naming the file answered OK, leaves the file byte for byte.
TEST_F(ScenarioRunner, ARunStartedWithACutOffCornerFileShowsTheNoticeAndLeavesItsBytesAfterOk) {
  SpSystem::Reset(options_.outputDir + "/root");
  const std::string cornerFile = SpSystem::GetUserDataFolder() + "SparvikCorners.xml";
  std::filesystem::create_directories(SpSystem::GetUserDataFolder());
  const std::string cut = "<corners>\n<corner id=\"L butt\" sides=\"1\">\n\t<offthis>\n";
  std::ofstream(cornerFile, std::ios::binary) << cut;
  options_.addOnPath = SPARVIK_MODULE;
  const spapp::ScenarioResult r = Run(
      "open-project\n"
      "menu\n"
      "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F check 1 on click 7/1/3 check 2 on\n"
      "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F close\n"
      "dialog 31256 save 19 status.txt accept\n"
      "answer ok\n"
      "palette 4BE3DDF6-1ECD-4731-9912-EBF7CC74EDD2 check 2 on click 7/1/23 close\n"
      "expect answers 0\n"
      "expect messages 1\n"
      "expect message \"SparvikCorners.xml\"\n");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  EXPECT_NE(r.addOnNotices.find("SparvikCorners.xml"), std::string::npos) << r.addOnNotices;
  std::ifstream status(options_.outputDir + "/status.txt");
  const std::string shown((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
  EXPECT_NE(shown.find("SparvikCorners.xml"), std::string::npos) << shown;
  std::ifstream after(cornerFile, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), cut);
}

// A wrong step in the layer dialog that the composite dialog's "Edit/New type..."
// opens fails the line that opened them, though the composite dialog's button handler
// catches what its nested dialog threw; the composite dialog's later steps are not
// played, so nothing half-made is saved.
TEST_F(ScenarioRunner, AFailedStepInANestedDialogFailsTheLineAsTheOuterDialogsDo) {
  SpSystem::Reset(options_.outputDir + "/root");
  options_.addOnPath = SPARVIK_MODULE;
  const spapp::ScenarioResult r = Run(
      "open-project\n"
      "menu\n"
      "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F check 1 on click 7/1/3 check 2 on\n"
      "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F close\n"
      "dialog 31253 check 27 on click 4 choose 10 \"No such template\" accept\n"
      "dialog 31252 check 45 on click 4 choose 13 \"Wall\" text 15 \"Half made\" click 28 click 29 accept\n"
      "palette 4BE3DDF6-1ECD-4731-9912-EBF7CC74EDD2 check 1 on choose 7/1/5 \"Own element types...\" close\n");
  ASSERT_FALSE(r.status.ok);
  EXPECT_NE(r.status.error.find("s.scn:7: palette: "), std::string::npos) << r.status.error;
  EXPECT_NE(r.status.error.find("has no entry \"No such template\""), std::string::npos) << r.status.error;
  std::ifstream own(SpSystem::GetUserDataFolder() + "SparvikOwnElems.xml");
  const std::string saved((std::istreambuf_iterator<char>(own)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved.find("Half made"), std::string::npos) << saved;
}

// `drag <item> <row> <row> [column]`: the row grabbed in the column (1 unless a
// number follows), dropped on the other row; a word after the rows that is no number
// is the next step.
TEST_F(ScenarioRunner, DialogStepsDragAListRowInTheColumnGiven) {
  struct DragWatch : DG::ListBoxObserver {
    std::vector<std::string> seen;
    bool ListBoxDragStarting(const DG::ListBoxMouseMoveEvent& ev) override {
      seen.push_back("start " + std::to_string(ev.GetListItem()) + "/" + std::to_string(ev.GetTabIndex()));
      return ev.GetTabIndex() == 1;
    }
    void ListBoxItemDropped(const DG::ListBoxDropEvent& ev) override {
      seen.push_back("drop " + std::to_string(ev.GetSourceItem()) + ">" + std::to_string(ev.GetTargetItem()));
    }
  } watch;
  const spapp::ScenarioResult r = Run("dialog \"Layers\" drag 4 1 3 drag 4 3 2 2 drag 4 2 1 accept\n");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  DG::ModalDialog dialog("Layers", 300, 200);
  DG::SingleSelListBox list(dialog, 4);
  list.SetTabFieldCount(2);
  for (int i = 0; i < 3; ++i) list.AppendItem();
  list.Attach(watch);
  EXPECT_TRUE(dialog.Invoke());
  EXPECT_EQ(watch.seen, (std::vector<std::string>{"start 1/1", "drop 1>3", "start 3/2", "start 2/1", "drop 2>1"}));
  list.Detach(watch);

  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"dialog W drag 4 1", "s.scn:1: dialog: missing row after \"1\""},
      {"dialog W drag 4 x 2", "s.scn:1: dialog: row \"x\" is not a whole number"},
      {"dialog W drag 4/1 1 2", "s.scn:1: dialog: item \"4/1\" is neither <id> nor <tabcontrol>/<tabindex>/<id>"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOnFreshHost(c.script);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.script << "\n  got: " << error;
  }
}
