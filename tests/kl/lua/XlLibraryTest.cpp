// The xl script library: loading the spreadsheet layer, books from templates
// written and saved by scripts, argument and range errors, objects after release.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "KlLua/LuaHandler.hpp"
#include "KlLua/XlLibrary.hpp"
#include "SpSheet/Book.hpp"
#include "SpSheet/Module.hpp"
#include "SpSystem/Folders.hpp"
#include "SpTest/TestHost.hpp"

namespace fs = std::filesystem;

namespace {

// Runs each test with its own folder and a known number of live books. Tests that need the xl
// library go through Start, and TearDown puts the process-wide state of the spreadsheet layer back
// for the next test.
class Xl : public SpTest::HostFixture {
 protected:
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    // The folder is named after the running test, so tests do not see each other's files. Removing
    // it first keeps a file left by an earlier run from passing as freshly saved.
    dir_ = fs::temp_directory_path() /
           ("sp_xl_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The tests compare against this starting count and not against zero, so books alive before
    // the test do not disturb them.
    books_ = SpSheet::Book::LiveCount();
  }
  void TearDown() override {
    // Runs even when the test has unloaded the layer itself, so a second unload has to be
    // harmless. The fault is cleared as well, because it would otherwise make loading fail in
    // later tests.
    UnloadLibXL();
    SpSheet::SetLoadFault(SpSheet::LoadFault::None);
    SpTest::HostFixture::TearDown();
  }
  // A host with xl registered and the script loaded and run.
  bool Start(CLuaHandler& h, const std::string& script) {
    // The order matters: RegisterXlLibrary throws while the layer is not loaded, it needs a state
    // to register into, and the script may use xl as soon as it runs.
    LoadLibXL();
    if (!h.CreateState()) return false;
    RegisterXlLibrary(h);
    return h.LoadString(true, "xl script", script.c_str(), err, sizeof err, true);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // Calls f and gives its error text ("" when it succeeded).
  std::string Fails(CLuaHandler& h, const char* function) {
    // err keeps the text after the call, so a failing check can still print it.
    return h.CallFunction(true, nullptr, err, sizeof err, function, "") ? "" : err;
  }

  fs::path dir_;
  int books_ = 0;
  char err[1024] = {};
};

// A listing template as a script finds it: one sheet with a header row.
std::string MakeTemplate(const std::string& path) {
  SpSheet::Book book(true);
  SpSheet::Sheet* s = book.AddSheet("Cut list");
  s->WriteStr(0, 0, "Part");
  s->WriteStr(0, 1, "Length");
  // The second sheet makes index 1 valid and 2 the first index out of range, which the range tests
  // rely on.
  book.AddSheet("Notes");
  // A fatal ASSERT returns without a value, so it cannot be used in a function that returns a
  // string.
  EXPECT_TRUE(book.Save(path.c_str())) << book.ErrorMessage();
  return path;
}

}  // namespace

TEST_F(Xl, LoadingFindsTheLayerInTheAddOnFolderOrSaysWhy) {
  const std::string expected = SpSystem::GetAddOnFolder() + "libxl.dll";
  // Error 126 is the Windows code for a module that was not found. The text gives it in decimal
  // and as eight hex digits: 7 * 16 + 14 = 126.
  struct Case {
    SpSheet::LoadFault fault;
    std::string error;
  } cases[] = {
      {SpSheet::LoadFault::ModuleMissing,
       "libXL DLL not found at: " + expected + ", error code=126 (0000007e)"},
      {SpSheet::LoadFault::NoCreateBook, "libXL dynamic library doesn't have an entry for 'xlCreateBookA'"},
      {SpSheet::LoadFault::NoCreateXmlBook,
       "libXL dynamic library doesn't have an entry for 'xlCreateXMLBookA'"},
  };
  for (const Case& c : cases) {
    // Each round loads again after the previous failure, so a failed load must leave nothing
    // behind that blocks or fakes the next one. With a missing entry point the module has already
    // been opened, and it has to be freed before the exception leaves.
    SpSheet::SetLoadFault(c.fault);
    try {
      LoadLibXL();
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    EXPECT_FALSE(IsLibXLLoaded());
    EXPECT_EQ(SpSheet::LoadedModuleCount(), 0) << "a refused module is freed";
  }

  // Without the layer, registration fails and scripts find no xl.
  CLuaHandler h;
  ASSERT_TRUE(h.CreateState());
  try {
    RegisterXlLibrary(h);
    ADD_FAILURE() << "registered";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "libXL has not been initialized");
  }
  // The failed registration must leave the state usable: the script still runs, and it finds xl to
  // be nil.
  EXPECT_FALSE(h.LoadString(true, "s", "b = xl.create_book()", err, sizeof err, true));
  EXPECT_NE(std::string(err).find("attempt to index global 'xl' (a nil value)"), std::string::npos) << err;

  SpSheet::SetLoadFault(SpSheet::LoadFault::None);
  LoadLibXL();
  // The second load must not open the module again. The module count stays at 1, and a single
  // UnloadLibXL brings it to 0.
  LoadLibXL();
  EXPECT_TRUE(IsLibXLLoaded());
  EXPECT_EQ(SpSheet::LastLoadPath(), expected);
  EXPECT_EQ(SpSheet::LoadedModuleCount(), 1);
  UnloadLibXL();
  EXPECT_EQ(SpSheet::LoadedModuleCount(), 0);
}

TEST_F(Xl, ScriptFillsATemplateAndSavesIt) {
  const std::string tpl = MakeTemplate(Path("template.xlsx"));
  const std::string out = Path("listing.xlsx");
  CLuaHandler h;
  // Sheet rows and columns count from 0 while ipairs starts at 1, so the parts land in rows 1 and
  // 2 below the template's header. In the cell names of the formula these are B2 and B3, and the
  // sum itself goes to row 3, which is B4. Row 1048576 is one past the last xlsx row, so write_num
  // has to answer false there without raising an error.
  const std::string script =
      "function run(template, out)\n"
      "  local b = xl.create_xml_book()\n"
      "  assert(b:open(template))\n"
      "  assert(b:set_locale('fi_FI.UTF-8'))\n"
      "  local s = b:get_sheet(0)\n"
      "  sheetname = s:name()\n"
      "  local mm = b:add_custom_num_format('0.0 \"mm\"')\n"
      "  local f = b:add_format()\n"
      "  f:set_num_format(mm)\n"
      "  f:set_fill_pattern(1)\n"
      "  f:set_pattern_fg_color(b:color_pack(255, 255, 0))\n"
      "  f:set_border(1)\n"
      "  f:set_borderbot(5)\n"
      "  f:set_align_horizontal(3)\n"
      "  f:set_align_vertical(1)\n"
      "  local rows = {{'Stud', 2400}, {'Plate', 3125.5}}\n"
      "  for i, r in ipairs(rows) do\n"
      "    assert(s:write_str(i, 0, r[1]))\n"
      "    assert(s:write_num(i, 1, r[2]))\n"
      "    s:set_format(i, 1, f)\n"
      "  end\n"
      "  assert(s:write_formula(3, 1, 'SUM(B2:B3)'))\n"
      "  outside = s:write_num(1048576, 0, 1)\n"
      "  assert(s:set_hor_page_break(3))\n"
      "  assert(s:set_ver_page_break(2))\n"
      "  s:get_format(0, 0):set_border(2)\n"
      "  saved = b:save(out)\n"
      "  b:release()\n"
      "end\n";
  ASSERT_TRUE(Start(h, script)) << err;
  // The paths travel as arguments and are not pasted into the script, so their characters need no
  // escaping for Lua.
  ASSERT_TRUE(h.CallFunction(true, nullptr, err, sizeof err, "run", "ss", tpl.c_str(), out.c_str()))
      << err;
  std::string name;
  EXPECT_TRUE(h.GetGlobalString("sheetname", name));
  EXPECT_EQ(name, "Cut list");
  EXPECT_TRUE(h.GetGlobalBool("saved"));
  EXPECT_FALSE(h.GetGlobalBool("outside"));
  // Checked while h is still open: the script's own b:release() has to free the book, not the
  // closing of the state.
  EXPECT_EQ(SpSheet::Book::LiveCount(), books_);

  // Reads the saved file into a new book, so the checks below see what reached the disk and not
  // what the script's book held in memory.
  SpSheet::Book back(true);
  ASSERT_TRUE(back.Load(out.c_str())) << back.ErrorMessage();
  ASSERT_EQ(back.SheetCount(), 2);
  const SpSheet::Sheet* s = back.GetSheet(0);
  EXPECT_EQ(s->CellAt(0, 0)->text, "Part");  // from the template
  EXPECT_EQ(s->CellAt(1, 0)->text, "Stud");
  EXPECT_EQ(s->CellAt(2, 1)->number, 3125.5);
  EXPECT_EQ(s->CellAt(3, 1)->formula, "SUM(B2:B3)");
  EXPECT_EQ(s->HorPageBreaks(), (std::set<int>{3}));
  EXPECT_EQ(s->VerPageBreaks(), (std::set<int>{2}));
  const SpSheet::Format* f = s->CellFormat(1, 1);
  // The format stores a number for its custom pattern, and that number has to be looked up in the
  // book that was read back.
  EXPECT_STREQ(back.CustomNumFormat(f->numFormat), "0.0 \"mm\"");
  EXPECT_EQ(f->fillPattern, SpSheet::kFillSolid);
  int r = 0, g = 0, b = 0;
  // Compares the colour by its channels: 255, 255 and 0 join to 0xFFFF00.
  ASSERT_TRUE(SpSheet::Book::ColorUnpack(f->patternForeground, &r, &g, &b));
  EXPECT_EQ((r << 16) | (g << 8) | b, 0xFFFF00);
  // The script sets all borders to 1 and then the bottom one to 5, so left stays thin and bottom
  // is thick. In the opposite order the bottom border would be thin as well.
  EXPECT_EQ(f->borderLeft, SpSheet::kBorderThin);
  EXPECT_EQ(f->borderBottom, SpSheet::kBorderThick);
  EXPECT_EQ(f->alignH, SpSheet::kAlignHRight);
  EXPECT_EQ(f->alignV, SpSheet::kAlignVCenter);
  // The default format, changed through get_format, reaches every unformatted cell.
  EXPECT_EQ(s->CellFormat(1, 0)->borderLeft, SpSheet::kBorderMedium);
  // The custom number format belongs to f alone and must not leak into the default format that
  // this cell uses.
  EXPECT_EQ(s->CellFormat(1, 0)->numFormat, 0);
}

TEST_F(Xl, ArgumentAndRangeErrorsGiveTheirTexts) {
  const std::string tpl = MakeTemplate(Path("template.xlsx"));
  CLuaHandler h;
  // b and s are globals, so they outlive the loading run and each case can call its function by
  // name. Column 16384 is one past the last xlsx column, 16383. sheet_as_book uses a dot instead
  // of a colon, which passes the sheet s as the object and so tests the type check on the object
  // itself.
  const std::string script =
      "b = xl.create_book()\n"
      "assert(b:open('" + tpl + "'))\n"
      "s = b:get_sheet(0)\n"
      "function sheet_beyond() b:get_sheet(2) end\n"
      "function sheet_negative() b:get_sheet(-1) end\n"
      "function format_outside() s:get_format(0, 16384) end\n"
      "function num_as_text() s:write_num(0, 0, 'x') end\n"
      "function sheet_as_book() xl.create_book().get_sheet(s, 0) end\n"
      "function no_row() s:write_str(nil, 0, 'x') end\n";
  ASSERT_TRUE(Start(h, script)) << err;
  struct Case {
    const char* function;
    const char* text;
  } cases[] = {
      {"sheet_beyond", "Failed to get xl::ISheet from xl:IBook"},
      {"sheet_negative", "Failed to get xl::ISheet from xl:IBook"},
      {"format_outside", "Failed to get xl::IFormat from xl::ISheet"},
      {"num_as_text", "bad argument #3 to 'write_num' (number expected, got string)"},
      // Lua counts a method's arguments after the object, as the script wrote them.
      {"sheet_as_book", "bad argument #1 to 'get_sheet' (xl::IBook expected, got userdata)"},
      {"no_row", "bad argument #1 to 'write_str' (number expected, got nil)"},
  };
  for (const Case& c : cases) {
    const std::string text = Fails(h, c.function);
    // The prefix must stand at the start, while the message is searched for anywhere, because Lua
    // puts the script position between them.
    EXPECT_EQ(text.rfind(std::string(c.function) + ": ", 0), 0u) << text;
    EXPECT_NE(text.find(c.text), std::string::npos) << c.function << ": " << text;
  }
  // Two sheets, so 0 and 1 are in range.
  ASSERT_TRUE(h.LoadString(true, "s", "n = b:get_sheet(1):name()", err, sizeof err, true)) << err;
  std::string name;
  EXPECT_TRUE(h.GetGlobalString("n", name));
  EXPECT_EQ(name, "Notes");
}

TEST_F(Xl, ObjectsAfterReleaseRaiseAndTheStateReleasesTheRest) {
  CLuaHandler h;
  const std::string script =
      "b = xl.create_xml_book()\n"
      "other = xl.create_xml_book()\n"
      "assert(b:open('" + MakeTemplate(Path("template.xlsx")) + "'))\n"
      "s = b:get_sheet(0)\n"
      "f = b:add_format()\n"
      "foreign = other:add_format()\n"
      "function mix() s:set_format(0, 0, foreign) end\n"
      "function release() b:release() end\n"
      "function book_after() b:add_format() end\n"
      "function sheet_after() s:write_num(0, 0, 1) end\n"
      "function format_after() f:set_border(1) end\n"
      "function unused() local k = xl.create_book() end\n"
      "o = other:add_format()\n"
      "function reopen() assert(other:open('" + Path("template.xlsx") + "')) end\n"
      "function reopened_format() o:set_border(1) end\n"
      "function fresh_sheet() other:get_sheet(0):write_num(5, 5, 1) end\n";
  ASSERT_TRUE(Start(h, script)) << err;
  // Counts b and other. The book inside MakeTemplate was a local and is already gone.
  EXPECT_EQ(SpSheet::Book::LiveCount(), books_ + 2);
  // Has to run before release: with both books alive, the owner of the format is the one thing
  // that can be refused.
  EXPECT_NE(Fails(h, "mix").find("set_format: the format belongs to another book"), std::string::npos);
  EXPECT_EQ(Fails(h, "release"), "");
  // The count drops at once, although the global b still refers to the script object; release does
  // not wait for the garbage collector.
  EXPECT_EQ(SpSheet::Book::LiveCount(), books_ + 1);
  // The script objects outlive the book, so each use has to check for the release first. A second
  // release raises too, and does not free the book again.
  struct Case {
    const char* function;
    const char* text;
  } cases[] = {
      {"release", "xl::IBook used after release"},
      {"book_after", "xl::IBook used after release"},
      {"sheet_after", "xl::ISheet used after its book was released"},
      {"format_after", "xl::IFormat used after its book was released"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(Fails(h, c.function).find(c.text), std::string::npos) << c.function << ": " << err;
  }
  // Opening a file into a book replaces its sheets and formats: the old ones raise.
  EXPECT_EQ(Fails(h, "reopen"), "");
  // o was taken from other before the reopening and is stale now, while a sheet fetched afterwards
  // works.
  EXPECT_NE(Fails(h, "reopened_format").find("xl::IFormat used after its book was opened again"),
            std::string::npos)
      << err;
  EXPECT_EQ(Fails(h, "fresh_sheet"), "");
  EXPECT_EQ(Fails(h, "unused"), "");
  // other is one of the two. The second is the book made in unused, which no script variable
  // reaches any more but which still counts as live.
  EXPECT_EQ(SpSheet::Book::LiveCount(), books_ + 2);
  // Closed by hand because the destructor of h would run after the check below.
  h.Close();
  EXPECT_EQ(SpSheet::Book::LiveCount(), books_) << "books left by the script are released with the state";
}

TEST_F(Xl, ColoursFollowTheRgbMode) {
  CLuaHandler h;
  // Without an argument mode is nil and the book's mode stays untouched. Zero counts as true in
  // Lua, so pack(0) does reach set_rgb_mode and can switch the mode off.
  const std::string script =
      "b = xl.create_book()\n"
      "function pack(mode) if mode then b:set_rgb_mode(mode) end return b:color_pack(255, 0, 0) end\n";
  ASSERT_TRUE(Start(h, script)) << err;
  // All cases share one book and the mode carries over, so their order matters: "new book" has to
  // come first, and "zero" turns off what "on" set. Positive modes such as 1 and 5 switch RGB on,
  // while 0 and -1 switch it off.
  struct Case {
    const char* name;
    Int32 mode;  // 99: leave the mode as it is
    Int32 expected;
  } cases[] = {{"new book", 99, 10}, {"on", 1, SpSheet::kRgbFlag | 0xFF0000}, {"zero", 0, 10},
               {"on again", 5, SpSheet::kRgbFlag | 0xFF0000}, {"negative", -1, 10}};
  for (const Case& c : cases) {
    Int32 got = 0;
    // For 99 the signature has no argument letter, so the script sees nil.
    const bool ok = c.mode == 99
                        ? h.CallFunction(true, nullptr, err, sizeof err, "pack", ">i", &got)
                        : h.CallFunction(true, nullptr, err, sizeof err, "pack", "i>i", c.mode, &got);
    ASSERT_TRUE(ok) << c.name << ": " << err;
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST_F(Xl, CreatingABookCanFail) {
  // This fault lets the layer load and register as usual and strikes when a book is created. The
  // script therefore just defines its functions, so Start succeeds and the error appears in the
  // calls below.
  SpSheet::SetLoadFault(SpSheet::LoadFault::CreateFails);
  CLuaHandler h;
  ASSERT_TRUE(Start(h, "function a() xl.create_book() end\nfunction b() xl.create_xml_book() end\n"))
      << err;
  EXPECT_NE(Fails(h, "a").find("xlCreateBook failed"), std::string::npos) << err;
  EXPECT_NE(Fails(h, "b").find("xlCreateXMLBook failed"), std::string::npos) << err;
}
