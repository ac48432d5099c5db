// The script option dialog: arguments, where values come from, the packed text it
// remembers, and the dialog played by the scripted user. Each test runs on a fresh
// stand-in host with a script host that owns one dialog; the dialog keeps its
// option sets in a store of their own, beside a settings store that holds the
// add-on's own blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DG/DialogResource.hpp"
#include "DG/LibraryState.hpp"
#include "DG/ScriptedUser.hpp"
#include "KlHost/UiServices.hpp"
#include "KlLua/AcadLuaHandler.hpp"
#include "KlLua/LuaOptDlg.hpp"
#include "SpTest/TestHost.hpp"

namespace {

using kl::CAcadLuaOptDlg;

// Drives ac_optiondlg from Lua scripts and looks at three results: the script's table after the
// call, the packed text in the options store, and what the dialog displayed. A nil title resolves
// and saves the values without opening a window. A text title opens the dialog, so an answer for
// that title has to be queued with ScriptedUser before the script runs. Run and Str execute the
// script; Remember and Stored write and read the packed text around it.
constexpr Int32 kResource = 32611;
constexpr short kSettingWidth = 200;
constexpr short kValueWidth = 300;

// The size is given explicitly because the data holds zero bytes, at which a plain conversion from
// a C string would stop.
std::string Bytes(const char* data, std::size_t size) { return std::string(data, size); }
// A packed value text: key, value, ... each ended by a zero byte, then one more.
std::string Packed(std::initializer_list<const char*> parts) {
  // Packed({"a", "5"}) gives the five bytes a, 0, 5, 0, 0.
  std::string out;
  for (const char* p : parts) {
    out += p;
    out += '\0';
  }
  return out + '\0';
}

// Sets up in a fixed order: the library state is reset, the resource registered, the Lua state
// opened, and then the dialog is created and registered on it. Teardown runs the other way round.
struct OptDlg : SpTest::HostFixture {
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    DG::ResetLibraryState();
    DG::DialogResource res;
    res.id = kResource;
    // The script's title replaces this one; the dialog test below checks for it.
    res.title = "placeholder";
    res.width = 500;
    res.height = 200;
    res.items[CAcadLuaOptDlg::kOk] = {DG::Rect{400, 170, 480, 190}, "OK"};
    res.items[CAcadLuaOptDlg::kCancel] = {DG::Rect{300, 170, 380, 190}, "Cancel"};
    // The widths of the two headings decide where the list's two columns begin and end.
    res.items[CAcadLuaOptDlg::kHeadSetting] = {DG::Rect{10, 10, 10 + kSettingWidth, 30}, "Setting"};
    res.items[CAcadLuaOptDlg::kHeadValue] = {DG::Rect{210, 10, 210 + kValueWidth, 30}, "Value"};
    res.items[CAcadLuaOptDlg::kLengthEdit] = {DG::Rect{0, 0, 100, 22}, ""};
    res.items[CAcadLuaOptDlg::kList] = {DG::Rect{10, 30, 510, 150}, ""};
    DG::RegisterDialogResource(res);
    // The Lua state has to exist before RegisterLua, which puts the dialog into it.
    ASSERT_TRUE(host.InitState(false));
    dialog = std::make_unique<kl::CAcadLuaOptChunkDlg>(kResource, options);
    dialog->RegisterLua(host);
    const char frs1[] = "settings of the add-on";
    // sizeof counts the closing zero, so the block is 23 bytes long. A later test uses the same id
    // for an option set.
    settings.SetChunk("FRS1", sizeof frs1, 3, frs1);
  }
  void TearDown() override {
    // The dialog goes while the Lua state and the dialog library are still there, because its
    // destruction also takes its global out of the state.
    dialog.reset();
    DG::ResetLibraryState();
    SpTest::HostFixture::TearDown();
  }
  // Returns an empty string on success and the error text otherwise, so callers can compare with
  // "" and see the message on failure.
  std::string Run(const std::string& script) {
    char error[1024] = "";
    return host.LoadString(true, "test", script.c_str(), error, sizeof error, true) ? "" : error;
  }
  // tostring of the global r after the script ("<error: ...>" when it fails).
  std::string Str(const std::string& script) {
    // The appended line turns a nil, boolean or number in r into text, which GetGlobalString can
    // then fetch.
    const std::string error = Run(script + "\nr = tostring(r)");
    if (!error.empty()) return "<error: " + error + ">";
    std::string out;
    host.GetGlobalString("r", out);
    return out;
  }
  // The packed text stored for an option set, or "<none>".
  std::string Stored(const char* id) {
    const kl::CAcadChunk* header = nullptr;
    const void* data = options.GetChunk(id, &header);
    if (data == nullptr) return "<none>";
    // The dialog saves its sets with version 0, the same version it accepts when loading.
    EXPECT_EQ(header->version, 0u);
    return Bytes(static_cast<const char*>(data), header->length);
  }
  void Remember(const char* id, const std::string& packed, Int32 version = 0) {
    options.SetChunk(id, static_cast<Int32>(packed.size()), version, packed.data());
  }

  kl::CAcadLuaHandler host;  // before the dialog: the dialog goes first
  kl::CAcadChunkStore settings;
  // Declared before the dialog, which is built on this store, so the store outlives it.
  kl::CAcadChunkStore options;
  std::unique_ptr<kl::CAcadLuaOptChunkDlg> dialog;
};

// --- arguments ----------------------------------------------------------------------

TEST_F(OptDlg, ArgumentErrorsAreFalseAndAMessage) {
  // The id has to be four characters without a zero byte: OP, zero, T is four long and still
  // refused. The rows further down pass a nil title, which is allowed, so that the check of the
  // data is reached.
  struct Case {
    const char* name;
    const char* call;
    const char* message;
  } cases[] = {
      {"two arguments", "ac_optiondlg('OPT1', 'T')", "parameters missing"},
      {"short id", "ac_optiondlg('OPT', 'T', {})", "dlgid must be string4"},
      {"number id of five digits", "ac_optiondlg(12345, 'T', {})", "dlgid must be string4"},
      {"id with a zero byte", "ac_optiondlg('OP\\0T', 'T', {})", "dlgid must be string4"},
      {"table title", "ac_optiondlg('OPT1', {}, {})", "title must be string"},
      {"text data", "ac_optiondlg('OPT1', 'T', 'rows')", "tblData must be a table"},
      {"entry not a table", "ac_optiondlg('OPT1', nil, {{key='a', prompt='A'}, 7})", "tblData[n] is not a table"},
      {"no prompt", "ac_optiondlg('OPT1', nil, {{key='a'}})", "tblData[n].prompt is not a string"},
      {"table key", "ac_optiondlg('OPT1', nil, {{key={}, prompt='A'}})", "tblData[n].key is not a string"},
      {"table valuelist", "ac_optiondlg('OPT1', nil, {{key='a', prompt='A', valuelist={}}})",
       "tblData[n].valuelist is not a string"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str(std::string("local ok, m = ") + c.call + "\nr = tostring(ok) .. '|' .. tostring(m)"),
              std::string("false|") + c.message)
        << c.name;
  }
  EXPECT_EQ(options.GetCount(), 0) << "a refused call saves nothing";
}

TEST_F(OptDlg, HostWithoutDialogRaises) {
  kl::CAcadLuaHandler bare;
  ASSERT_TRUE(bare.InitState(false));
  // The function is registered but no dialog is. This raises a Lua error, unlike a wrong argument,
  // which gives false and a message.
  bare.RegisterFunction(kl::LuaOptionDlg, "ac_optiondlg");
  char error[512] = "";
  EXPECT_FALSE(bare.LoadString(true, "test", "ac_optiondlg('OPT1', nil, {})", error, sizeof error, true));
  EXPECT_NE(std::string(error).find("ac_optiondlg: missing gCAcadLuaOptDlg"), std::string::npos) << error;
}

TEST_F(OptDlg, ScriptsSeeThatADialogIsThereButNotItsAddress) {
  EXPECT_EQ(Str("r = type(gCAcadLuaOptDlg)"), "boolean");
  EXPECT_EQ(Str("gCAcadLuaOptDlg = nil; local ok = ac_optiondlg('OPT1', nil, {}); r = ok"), "true")
      << "the dialog is found through the state, not through the script's global";
  // Destroying the dialog clears the global, so a script can tell that it is gone.
  dialog.reset();
  EXPECT_EQ(Str("r = gCAcadLuaOptDlg"), "nil");
}

// --- values without the dialog ------------------------------------------------------------

TEST_F(OptDlg, ValueWinsThenRememberedThenDefault) {
  Remember("OPT1", Packed({"both", "7", "remembered", "8", "cfg", "9", "txt", "old"}));
  // Row by row: 1.5 from the script beats the remembered 7; Remembered finds 8 although the key
  // differs in case; fresh takes its default 1; none falls back to 0; txt gets the remembered old
  // and notxt an empty text; cfg gets the saved 9, as no configured value exists; and the label of
  // type 0 loses its value of 5.
  const std::string script = R"(
    t = {
      {key='both', prompt='Both', type=3, value=1.5, defvalue=2},
      {key='Remembered', prompt='Remembered', type=1, defvalue=2},
      {key='fresh', prompt='Fresh', type=2, defvalue=1},
      {key='none', prompt='None', type=3},
      {key='txt', prompt='Text', type=4, defvalue='d'},
      {key='notxt', prompt='No text', type=4},
      {key='cfg', prompt='Config', type=3, cfgonly=1},
      {key='label', prompt='Label only', type=0, value=5},
    }
    local ok = ac_optiondlg('OPT1', nil, t)
    r = tostring(ok)
    for i, e in ipairs(t) do r = r .. '|' .. tostring(e.value) end)";
  EXPECT_EQ(Str(script), "true|1.5|8|1|0|old||9|nil");
}

// A dialog whose configured values live apart from its saved ones, as an owner
// may keep them.
struct TwoStoreDlg : kl::CAcadLuaOptDlg {
  explicit TwoStoreDlg(Int32 resource) : CAcadLuaOptDlg(resource) {}
  void SaveValues(const kl::CAcadLuaOptSet& set, Int32 length, Int32 version, const char* packed) override {
    saved.SetChunk(set.id, length, version, packed);
  }
  const char* LoadValues(const kl::CAcadLuaOptSet& set, const kl::CAcadChunk** header, int which) override {
    return static_cast<const char*>((which == kConfigValues ? config : saved).GetChunk(set.id, header));
  }
  kl::CAcadChunkStore saved, config;
};

TEST_F(OptDlg, CfgOnlyRowsAskTheConfigurationFirst) {
  // The fixture's dialog is removed first, so that the one registered below is the only dialog in
  // the Lua state.
  dialog.reset();
  // A local, so it is destroyed at the end of the test body, before TearDown and while host still
  // exists.
  TwoStoreDlg two(kResource);
  two.RegisterLua(host);
  const std::string savedText = Packed({"a", "1", "b", "2", "c", "3"});
  const std::string configText = Packed({"A", "10", "b", "20"});
  two.saved.SetChunk("OPT1", static_cast<Int32>(savedText.size()), 0, savedText.data());
  two.config.SetChunk("OPT1", static_cast<Int32>(configText.size()), 0, configText.data());
  // Row 1 is cfgonly and takes 10 from A. Row 2 is not, so it takes the saved 2 and ignores the
  // configured 20. Row 3 is cfgonly but not configured, so the saved 3 is used. Row 4 has its own
  // 5.
  EXPECT_EQ(Str("t = {{key='a', prompt='A', type=3, cfgonly=1}, {key='b', prompt='B', type=3},"
                " {key='c', prompt='C', type=3, cfgonly=1}, {key='b', prompt='B2', type=3, cfgonly=1, value=5}}\n"
                "assert(ac_optiondlg('OPT1', nil, t))\n"
                "r = t[1].value .. '|' .. t[2].value .. '|' .. t[3].value .. '|' .. t[4].value"),
            "10|2|3|5")
      << "configured first (case ignored), saved otherwise, the script's value over both";
}

TEST_F(OptDlg, SavesTheExactPackedTextAndKeepsKeysNotShown) {
  Remember("OPT1", Packed({"other", "keep me", "WIDTH", "1"}));
  ASSERT_EQ(Run("t = {{key='width', prompt='W', type=3, value=0.25}, {key='name', prompt='N', type=4, value='a b'},"
                " {key='sep', prompt='---'}}\n"
                "assert(ac_optiondlg('OPT1', nil, t))"),
            "");
  // "WIDTH" and "width" share one remembered value, updated in place.
  EXPECT_EQ(Stored("OPT1"), Packed({"other", "keep me", "WIDTH", "0.250000", "name", "a b", "sep", ""}));
}

TEST_F(OptDlg, OptionSetsNeverReachTheSettingsBlocks) {
  const std::string before = Bytes(static_cast<const char*>(settings.GetChunk("FRS1")), 23);
  // The id is deliberately that of the settings block, so a dialog writing to the wrong store
  // would overwrite it.
  ASSERT_EQ(Run("assert(ac_optiondlg('FRS1', nil, {{key='x', prompt='X', type=3, value=1}}))"), "");
  EXPECT_EQ(Bytes(static_cast<const char*>(settings.GetChunk("FRS1")), 23), before);
  EXPECT_EQ(settings.GetCount(), 1);
  EXPECT_EQ(Stored("FRS1"), Packed({"x", "1.000000"})) << "the option set keeps its own form";
}

TEST_F(OptDlg, RowsFollowTheSequenceNotTheTraversal) {
  // Built so that the entries sit in the hash part, where Lua's traversal visits
  // them as 4 3 1 2; a named field is not a row at all.
  const std::string script = R"(
    local function E(i) return {key='k' .. i, prompt='P' .. i, type=3, defvalue=i * 10} end
    t = {a=0, b=0, c=0, d=0, e=0, f=0, g=0}
    t[9] = 0; t[17] = 0; t[3] = E(3); t[2] = E(2); t[1] = E(1); t[4] = E(4)
    for _, k in ipairs({'a', 'b', 'c', 'd', 'e', 'f', 'g', 9, 17}) do t[k] = nil end
    local order = ''
    for k in pairs(t) do order = order .. k end
    t.extra = {key='x', prompt='X', type=3, defvalue=99}
    assert(ac_optiondlg('OPT1', nil, t))
    r = order .. ':'
    for i = 1, 4 do r = r .. t[i].value .. ',' end
    r = r .. tostring(t.extra.value))";
  // The part before the colon pins the traversal order of the Lua library in use. If that part
  // alone changes, the table above has to be built differently; the row order after the colon must
  // stay.
  EXPECT_EQ(Str(script), "4312:10,20,30,40,nil") << "the traversal order must differ, or this proves nothing";
  const auto& rows = dialog->OptionSet().rows;
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(std::string(rows[i].key), "k" + std::to_string(i + 1));
  // The named field extra is no row, so its key x does not reach the stored text either.
  EXPECT_EQ(Stored("OPT1"), Packed({"k1", "10.000000", "k2", "20.000000", "k3", "30.000000", "k4", "40.000000"}));
}

TEST_F(OptDlg, RememberedValuesAreReadSafely) {
  // The first text is seven bytes long: a, 5 and b have their closing zero, 6 does not, so a gets
  // 5 and b falls back to 0. The literals are written in pieces because a zero escape directly
  // followed by the digit 5 would be read as one octal character.
  struct Case {
    const char* name;
    std::string packed;
    Int32 version;
    const char* expected;  // value of key 'a' after the call, or of both 'a' and 'A'
  } cases[] = {
      {"pair without its zero byte is dropped", Bytes("a\0" "5\0" "b\0" "6", 7), 0, "5|0"},
      {"empty key ends the walk", Bytes("\0" "a\0" "5\0", 5), 0, "0|0"},
      {"same key twice: the last wins", Packed({"a", "5", "a", "6"}), 0, "6|0"},
      {"other version is not read", Packed({"a", "5"}), 1, "0|0"},
  };
  for (const Case& c : cases) {
    // A successful call saves the set again under the same id, so the store is emptied before the
    // next case.
    options.Clear();
    Remember("OPT1", c.packed, c.version);
    EXPECT_EQ(Str("t = {{key='a', prompt='A', type=3}, {key='b', prompt='B', type=3}}\n"
                  "assert(ac_optiondlg('OPT1', nil, t)); r = t[1].value .. '|' .. t[2].value"),
              c.expected)
        << c.name;
  }
  // Keys that differ in case stay apart when loaded; the row takes the first.
  kl::CAcadLuaOptValues values;
  // Eight bytes are four parts of one character with their zeros. The extra zero at the end is not
  // counted here, so the walk must also stop at the given length.
  kl::UnpackOptValues("a\0" "1\0" "A\0" "2\0", 8, values);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_STREQ(values[1].key, "A");
  std::string longKey(100, 'k');
  values.clear();
  // 100 characters of key, a zero, the value v and its zero make 103 bytes.
  kl::UnpackOptValues((longKey + '\0' + "v" + '\0').c_str(), 103, values);
  ASSERT_EQ(values.size(), 1u);
  // A key is cut to 63 characters, but the walk still steps over its full length, or the rest of
  // it would be taken for a value and a second pair.
  EXPECT_EQ(std::strlen(values[0].key), 63u);
}

// --- the dialog ---------------------------------------------------------------------------

const char* kRows = R"(
  t = {
    {key='size', prompt='Size', type=1, value=2, valuelist='1:Small,2:Large'},
    {key='glue', prompt='Glue', type=2, value=1},
    {key='len', prompt='Length', type=3, value=1.5},
    {key='note', prompt='Note', type=4, value='hi'},
  }
  ok = ac_optiondlg('OPT1', 'My options', t)
  r = tostring(ok) .. '|' .. t[1].value .. '|' .. t[2].value .. '|' .. t[3].value .. '|' .. t[4].value)";

// Formats with the host's own unit function, so the expected cell follows the working units
// instead of a fixed text.
std::string LengthCell(double value) {
  char text[64] = "";
  const char* suffix = FormatUnitValue(value, 6, text, sizeof text, kUnitsWorking);
  return std::string(text) + " " + suffix;
}

TEST_F(OptDlg, ShowsTheRowsAndTakesTheEdits) {
  // The steps are queued here and run later, in this order, while the call in kRows waits for the
  // dialog to close.
  DG::ScriptedUser::Answer("My options")
      .Do("look at the list",
          [](DG::ModalDialog& d) {
            auto& list = dynamic_cast<DG::ListBox&>(*d.GetItem(CAcadLuaOptDlg::kList));
            EXPECT_EQ(d.GetTitle(), "My options");
            EXPECT_EQ(list.GetTabFieldBeginPosition(2), kSettingWidth);
            // The second column runs from 200 to 500, the sum of the two heading widths.
            EXPECT_EQ(list.GetTabFieldEndPosition(2), kSettingWidth + kValueWidth);
            ASSERT_EQ(list.GetItemCount(), 4);
            EXPECT_EQ(list.GetTabItemText(1, 1), "Size");
            // The cell shows the text of the entry numbered 2, not the number.
            EXPECT_EQ(list.GetTabItemText(1, 2), "Large");
            EXPECT_EQ(list.GetTabItemIcon(2, 2), CAcadLuaOptDlg::kCheckOnIcon);
            EXPECT_EQ(list.GetTabItemText(3, 2), LengthCell(1.5));
            EXPECT_EQ(list.GetTabItemText(4, 2), "hi");
          })
      .SelectItem(CAcadLuaOptDlg::kList, 1)
      .Do("the popup opens at Large",
          [](DG::ModalDialog& d) {
            auto& popup = dynamic_cast<UC::UC257&>(*d.GetItem(CAcadLuaOptDlg::kPopup));
            auto& list = dynamic_cast<DG::ListBox&>(*d.GetItem(CAcadLuaOptDlg::kList));
            // The popup is laid over column 2 of the list once a row of type 1 is selected.
            EXPECT_EQ(list.GetOnTabItem(2), &popup);
            ASSERT_EQ(popup.GetItemCount(), 2);
            EXPECT_EQ(popup.GetItemText(1), "Small");
            EXPECT_EQ(popup.GetValue(), 2);
          })
      .SetValue(CAcadLuaOptDlg::kPopup, 1)
      .ClickListItem(CAcadLuaOptDlg::kList, 2, 1)  // column 1: no toggle
      .ClickListItem(CAcadLuaOptDlg::kList, 2, 2)  // column 2: toggles off
      .SelectItem(CAcadLuaOptDlg::kList, 3)
      .SetValue(CAcadLuaOptDlg::kLengthEdit, 2.25)
      .SelectItem(CAcadLuaOptDlg::kList, 4)
      .SetText(CAcadLuaOptDlg::kTextEdit, "there")
      .Do("the cells follow the edits",
          [](DG::ModalDialog& d) {
            auto& list = dynamic_cast<DG::ListBox&>(*d.GetItem(CAcadLuaOptDlg::kList));
            EXPECT_EQ(list.GetTabItemText(1, 2), "Small");
            EXPECT_EQ(list.GetTabItemIcon(2, 2), CAcadLuaOptDlg::kCheckOffIcon);
            EXPECT_EQ(list.GetTabItemText(3, 2), LengthCell(2.25));
            EXPECT_EQ(list.GetTabItemText(4, 2), "there");
          })
      .Click(CAcadLuaOptDlg::kOk);
  EXPECT_EQ(Str(kRows), "true|1|0|2.25|there");
  // The list and check rows are stored as numbers like the length, with six decimals; the text is
  // stored as it is.
  EXPECT_EQ(Stored("OPT1"), Packed({"size", "1.000000", "glue", "0.000000", "len", "2.250000", "note", "there"}));
}

TEST_F(OptDlg, ButtonsKeepToTheCornerAndTheListGrowsDown) {
  // Resource: 500 x 200, OK 20 from the right and 10 from the bottom, list bottom 50 up.
  auto check = [](DG::ModalDialog& d, short width, short height) {
    const DG::Rect ok = d.GetItem(CAcadLuaOptDlg::kOk)->GetRect();
    const DG::Rect list = d.GetItem(CAcadLuaOptDlg::kList)->GetRect();
    EXPECT_EQ(d.GetClientWidth(), width);
    EXPECT_EQ(d.GetClientHeight(), height);
    EXPECT_EQ(width - ok.right, 20);
    EXPECT_EQ(height - ok.bottom, 10);
    EXPECT_EQ(ok.GetWidth(), 80);
    EXPECT_EQ(list.left, 10);
    EXPECT_EQ(list.top, 30);
    EXPECT_EQ(list.GetWidth(), 500) << "the list keeps its width";
    EXPECT_EQ(height - list.bottom, 50);
  };
  DG::ScriptedUser::Answer("Sized")
      .Do("opened", [&](DG::ModalDialog& d) { check(d, CAcadLuaOptDlg::kClientWidth, CAcadLuaOptDlg::kClientHeight); })
      .Resize(100, 40)
      .Do("resized",
          [&](DG::ModalDialog& d) { check(d, CAcadLuaOptDlg::kClientWidth + 100, CAcadLuaOptDlg::kClientHeight + 40); })
      .Cancel();
  // An empty table is valid and opens a dialog without rows; cancelling makes the call return
  // false.
  EXPECT_EQ(Str("r = ac_optiondlg('OPT1', 'Sized', {})"), "false");
}

TEST_F(OptDlg, CancelWritesNothingBackAndSavesNothing) {
  DG::ScriptedUser::Answer("My options")
      .SelectItem(CAcadLuaOptDlg::kList, 3)
      .SetValue(CAcadLuaOptDlg::kLengthEdit, 9)
      .Click(CAcadLuaOptDlg::kCancel);
  // The length was edited to 9 before Cancel, yet the script still sees 1.5, so edits stay in the
  // dialog until it is confirmed.
  EXPECT_EQ(Str(kRows), "false|2|1|1.5|hi");
  EXPECT_EQ(Stored("OPT1"), "<none>");
}

TEST_F(OptDlg, EntryGoneBeforeWritingBackSavesNothing) {
  DG::ScriptedUser::Answer("My options")
      .Do("the script's table loses entry 2",
          [this](DG::ModalDialog&) {
            // Runs while the script waits inside its call, on the same Lua stack, so it has to
            // leave the stack as it found it: t and nil are pushed, lua_rawseti takes nil off and
            // lua_pop removes t.
            lua_State* L = host.State();
            lua_getglobal(L, "t");
            lua_pushnil(L);
            lua_rawseti(L, -2, 2);
            lua_pop(L, 1);
          })
      .SelectItem(CAcadLuaOptDlg::kList, 3)
      .SetValue(CAcadLuaOptDlg::kLengthEdit, 4)
      .Click(CAcadLuaOptDlg::kOk);
  // t has to be a global so that the step above can find it. Row 3 was edited to 4, but writing
  // back stops at the missing entry 2, so the script still reads 3.
  EXPECT_EQ(Str("t = {{key='a', prompt='A', type=3, value=1}, {key='b', prompt='B', type=3},"
                " {key='c', prompt='C', type=3, value=3}}\n"
                "local ok = ac_optiondlg('OPT1', 'My options', t)\n"
                "r = tostring(ok) .. '|' .. t[1].value .. '|' .. tostring(t[2]) .. '|' .. t[3].value"),
            "true|1|nil|3")
      << "rows before the gap are written back, the ones after it are not";
  // The call returns true because OK was pressed, yet nothing is stored once a row could not be
  // written back.
  EXPECT_EQ(Stored("OPT1"), "<none>");
}

TEST_F(OptDlg, ListRowsMatchPopupItemsByNumber) {
  // The number before the colon identifies an entry, while the popup counts its items from 1. In
  // the third case plain has number 0 and is item 1, so 5 shows Five as item 2. In the last case
  // 7.9 is cut to 7 and finds c, and the quotes and outer blanks are not part of the text.
  struct Case {
    const char* name;
    const char* valueList;
    double number;
    const char* cell;
    Int32 popupValue;  // when the row is selected
    Int32 choose;      // popup item the user then picks
    const char* after; // the row's number afterwards
  } cases[] = {
      {"no entry has the number", "1:Small,2:Large", 3, "", 0, 2, "2"},
      {"number 0 selects nothing", "0:Zero,1:One", 0, "", 0, 1, "0"},
      {"entry without a colon", "plain,5:Five", 5, "Five", 2, 1, "0"},
      {"empty entries are not popup items", "1:A,,2:B", 2, "B", 2, 1, "1"},
      {"quoted entry with blanks", "\"1:a b\" , 7:c", 7.9, "c", 2, 1, "1"},
  };
  for (const Case& c : cases) {
    // Each case queues its own answer and starts without any left over from the case before.
    DG::ScriptedUser::Reset();
    DG::ScriptedUser::Answer("List")
        .SelectItem(CAcadLuaOptDlg::kList, 1)
        .Do("popup",
            [&c](DG::ModalDialog& d) {
              auto& list = dynamic_cast<DG::ListBox&>(*d.GetItem(CAcadLuaOptDlg::kList));
              auto& popup = dynamic_cast<UC::UC257&>(*d.GetItem(CAcadLuaOptDlg::kPopup));
              EXPECT_EQ(list.GetTabItemText(1, 2), c.cell) << c.name;
              EXPECT_EQ(popup.GetValue(), c.popupValue) << c.name;
            })
        .SetValue(CAcadLuaOptDlg::kPopup, c.choose)
        .Click(CAcadLuaOptDlg::kOk);
    // The list text goes in as a Lua global instead of being pasted into the script, so its quotes
    // and commas need no escaping.
    host.PushScriptStr(c.valueList);
    lua_setglobal(host.State(), "vl");
    lua_pushnumber(host.State(), c.number);
    lua_setglobal(host.State(), "num");
    EXPECT_EQ(Str("t = {{key='a', prompt='A', type=1, value=num, valuelist=vl}}\n"
                  "assert(ac_optiondlg('OPT2', 'List', t)); r = t[1].value"),
              c.after)
        << c.name;
  }
}

}  // namespace
