// ac_environment by selector: results, argument errors, and the services it
// reaches (layers, selection, element lists, file dialogs, opening files, solid links).
#include "KlHost/ElemList.hpp"
#include "KlUi/LogWnd.hpp"
#include "LuaHostFixture.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/Shell.hpp"

namespace {

// Results come back through Str, which applies tostring in Lua, so numbers, booleans and nil are
// all compared as text, and a failed script yields "<error: ...>" instead of a value. AddLayer and
// LayerFlags bypass the script and work on the host's attributes directly, so a layer's real state
// can be compared with what the selector answered.
struct EnvFunction : LuaHostFixture {
  // The value of r, or the error text.
  std::string Env(const std::string& args) { return Str("r = ac_environment(" + args + ")"); }
  // Returns what AddAttribute gives for the new layer, which the tests pass to LayerFlags as the
  // index. The copy is bounded by the record's name field, so a longer name is cut but stays
  // terminated.
  Int32 AddLayer(const char* name, Int16 flags) {
    SpHost::Attribute a;
    a.rec.header.typeID = HostAttrType::Layer;
    a.rec.header.flags = flags;
    std::snprintf(a.rec.header.name, sizeof a.rec.header.name, "%s", name);
    return Host().MutableDb().AddAttribute(HostAttrType::Layer, a);
  }
  // Type and index pick the record, and the host fills in the rest. A failed read is reported by
  // the expectation, but the function still returns the flags as they then stand in the record.
  Int16 LayerFlags(Int32 index) {
    HostAttributeRecord a{};
    a.header.typeID = HostAttrType::Layer;
    a.header.index = index;
    EXPECT_EQ(HostAttributeGet(&a), NoError);
    return a.header.flags;
  }
};

// The prefix is the one Str puts before an error text. An empty text is found in any string, so
// IsError(result, "") asks only whether the script failed.
bool IsError(const std::string& result, const std::string& text) {
  return result.rfind("<error", 0) == 0 && result.find(text) != std::string::npos;
}

TEST_F(EnvFunction, SelectorsAnswerWhatTheyAreAskedFor) {
  struct Case {
    std::string args;
    std::string value;
  };
  // The number 4 is binary 100, so bit 2 is set and bit 1 is not. In strreplace the inserted text
  // is not searched again: 'aaa' with 'a' to 'aa' gives six letters and ends. An empty search text
  // leaves the input unchanged, and an empty replacement deletes each match. An unknown key in
  // parsetext stays as written.
  const Case cases[] = {
      {"'acver'", "2400"},
      {"'AcVer'", "2400"},
      {"'bittest', -1, 70", "1"},
      {"'bittest', 4, 2", "1"},
      {"'bittest', 4, 1", "0"},
      {"'strreplace', 'aaa', 'a', 'aa'", "aaaaaa"},
      {"'strreplace', 'abc', '', 'x'", "abc"},
      {"'strreplace', 'a.b.c', '.', ''", "abc"},
      {"'parsetext', 'plain <NOKEY>'", "plain <NOKEY>"},
      {"'getsel'", "nil"},
      {"'userorigin'", "0"},
      {"'getcurrwindow'", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Env(c.args), c.value) << c.args;
  EXPECT_EQ(Str("local a, b = ac_environment('ntos', 1.5, 'Area', 'x')\n"
                "local c, d = ac_environment('ntos', 1.5, 'length', 'x')\nr = (a == c and b == d)"),
            "true")
      << "kind texts are compared case-sensitively: 'Area' is a length";
  // Only the third result is looked at, and its text must be exactly 57, so a value with decimals
  // would fail.
  EXPECT_EQ(Str("local u, s, f = ac_environment('units', 'angle', 'x')\nr = f"), "57");
  // 36 characters is the length of a GUID text with its four hyphens and no braces. The second
  // call shows that each call makes a new one.
  EXPECT_EQ(Str("local a = ac_environment('createguid')\nr = #a == 36 and a ~= ac_environment('createguid')"),
            "true");
  // Each call answers with the setting that was in force before it: 0 at first, then the 65001
  // just set. The second call also puts the setting back to 0.
  EXPECT_EQ(Str("local a = ac_environment('luacomchars', 65001)\nr = a .. ',' .. ac_environment('luacomchars', 0)"),
            "0,65001");
  // The answer is again the state before the call, so switching off reports the true set one line
  // earlier.
  EXPECT_EQ(Str("ac_environment('suspendgroups', true)\nr = ac_environment('suspendgroups', false)"), "true");
}

TEST_F(EnvFunction, MissingArgumentsNameTheSelector) {
  // Each pair holds the arguments and a part of the expected message. The selector itself is
  // argument 1, which is why the text 'x' given to bittest as its number is reported as argument
  // #2.
  const char* const cases[][2] = {
      {"", "ac_environment: missing param"},
      {"'nosuch'", "ac_environment: bad selector"},
      {"'ntos', 1, 'x'", "ac_environment/ntos: missing param"},
      {"'units', 'x'", "ac_environment/units: missing param"},
      {"'parsetext'", "ac_environment/autotext: missing param"},
      {"'strreplace', 'a', 'b'", "ac_environment/strreplace: missing param"},
      {"'layer', 'x'", "ac_environment/layer: missing param"},
      {"'tolog'", "ac_environment/tolog: missing param"},
      {"'bittest', 1", "ac_environment/bittest: missing param"},
      {"'setsel'", "ac_environment/setsel: missing param"},
      {"'getall', 0", "ac_environment/getall: missing param"},
      {"'filterelem', 'x'", "ac_environment/filterelem: missing param"},
      {"'findattr', 2", "ac_environment/findattr: missing param"},
      {"'filedialog', true, 'a', 'b'", "ac_environment/filedialog: missing param"},
      {"'luacomchars'", "ac_environment/luacomchars: missing param"},
      {"'shellopen'", "ac_environment/shellopen: missing param"},
      {"'solidsub', {}, 'x'", "sp_request/solidsub: Need two table parameters"},
      {"'bittest', 'x', 1", "bad argument #2"},
  };
  for (const auto& c : cases) EXPECT_TRUE(IsError(Env(c[0]), c[1])) << c[0] << ": " << Env(c[0]);
}

TEST_F(EnvFunction, LayersAreCreatedShownHiddenAndQueried) {
  const Int32 a = AddLayer("Beams", 0);
  const Int32 b = AddLayer("Boards", HostLayerFlag::Hidden);
  // The pattern matches both layers although their names begin with a capital B, since case is
  // ignored. The answer describes the first match only: Beams is visible, so it is 1 even though
  // Boards is hidden.
  EXPECT_EQ(Env("'layer', 'b*', -1"), "1") << "the first match was shown";
  EXPECT_EQ(LayerFlags(b), HostLayerFlag::Hidden) << "a negative state only queries";
  // State 0 hides every match, but the answer is still the state before the change. The flags of
  // both layers are read afterwards because the answer says nothing about the new state.
  EXPECT_EQ(Env("'layer', 'B*', 0"), "1");
  EXPECT_EQ(LayerFlags(a), HostLayerFlag::Hidden);
  EXPECT_EQ(LayerFlags(b), HostLayerFlag::Hidden);
  EXPECT_EQ(Env("'layer', 'b*', 0"), "0") << "hidden before: bit 0 clear";
  // Showing the layer also answers with the old state, so 0 here does not mean failure; the
  // cleared flag on the next line proves the change.
  EXPECT_EQ(Env("'layer', 'boards', 1"), "0");
  EXPECT_EQ(LayerFlags(b), 0);
  // No match also answers 0 and is no error, so a script cannot tell a missing layer from a hidden
  // one by this value.
  EXPECT_EQ(Env("'layer', 'nothing*', 1"), "0");
  // State -2 answers with the layer's index instead of its visibility and creates the layer if the
  // name is not found. The new index lies above b because that layer was added earlier.
  const std::string created = Env("'layer', 'New layer', -2");
  EXPECT_GT(std::stoi(created), b);
  EXPECT_EQ(Env("'layer', 'New layer', -2"), created) << "an existing layer is found, not made again";
}

TEST_F(EnvFunction, SelectionAndElementLists) {
  EXPECT_EQ(Str("r = #ac_environment('getall', 0, 99)"), "0") << "nothing found: an empty table";
  EXPECT_EQ(Str("r = #ac_environment('getall', 0, 6, 1)"), "2");
  // The unreadable entry is skipped without an error, so three entries select two elements.
  ASSERT_EQ(Run("ac_environment('setsel', {'" + G(object) + "', 'junk', '" + G(wall) + "'})"), "");
  EXPECT_EQ(Str("r = #ac_environment('getsel')"), "2");
  ASSERT_EQ(Run("ac_environment('setsel', {})"), "") << "an empty table still runs the selection step";
  EXPECT_EQ(Env("'getsel'"), "nil");
  // The object is selected first so that the nil call has something to clear; without that, the
  // nil answer below would prove nothing.
  ASSERT_EQ(Run("ac_environment('setsel', {'" + G(object) + "'})\nac_environment('setsel', nil)"), "");
  EXPECT_EQ(Env("'getsel'"), "nil");
  EXPECT_EQ(Env("'filterelem', '" + G(object) + "', 0"), "true");
  // A text that is no GUID is answered with false, not with an error.
  EXPECT_EQ(Env("'filterelem', 'junk', 0"), "false");
}

TEST_F(EnvFunction, DialogsAndOpeningGoThroughThePlatform) {
  // The answers are used in the order they are queued: the first dialog gets the path, the second
  // is cancelled. Both must be queued before the scripts run, as the dialogs are answered during
  // the run.
  SpSystem::QueueFileDialogAnswer("/tmp/out.xlsx");
  SpSystem::QueueFileDialogCancel();
  EXPECT_EQ(Str("r = ac_environment('filedialog', true, 'Save list', 'Sheets|*.xlsx|', 'xlsx')"), "/tmp/out.xlsx");
  ASSERT_FALSE(SpSystem::FileDialogLog().empty());
  EXPECT_EQ(SpSystem::FileDialogLog().back().request.kind, SpSystem::FileDialogKind::Save);
  EXPECT_EQ(SpSystem::FileDialogLog().back().request.title, "Save list");
  EXPECT_EQ(SpSystem::FileDialogLog().back().request.filter, "Sheets|*.xlsx|");
  EXPECT_EQ(SpSystem::FileDialogLog().back().request.defaultExtension, "xlsx");
  // select('#') counts results, so it tells no value (0) from a returned nil, which would count as
  // 1.
  EXPECT_EQ(Str("r = select('#', ac_environment('filedialog', false, 'Open', 'All|*.*|', ''))"), "0")
      << "a cancelled dialog gives no value at all";

  // A shell would split this text at ; and && and expand $(id). Comparing the logged target with
  // the whole text shows that nothing was split, expanded or quoted on the way.
  const std::string target = "list.txt; rm -rf / && echo $(id)";
  EXPECT_EQ(Env("'shellopen', '" + target + "'"), "true");
  ASSERT_FALSE(SpSystem::ShellOpenLog().empty());
  EXPECT_EQ(SpSystem::ShellOpenLog().back(), target) << "handed to the opener as one target, never to a shell";
}

TEST_F(EnvFunction, LogLinesEndWithOneLineFeed) {
  // The doubled backslash leaves \n for Lua to turn into a line feed. 'one' gets a line feed
  // added, 'two\n' keeps the one it has, and the empty text adds nothing, not even an empty line.
  ASSERT_EQ(Run("ac_environment('tolog', 'one')\nac_environment('tolog', 'two\\n')\nac_environment('tolog', '')"), "");
  ASSERT_NE(kl::CAcadLogWnd::Get(), nullptr);
  EXPECT_EQ(kl::CAcadLogWnd::Get()->TextItem().GetText(), "one\ntwo\n");
  // The log window is reached through a static call and belongs to no fixture, so it is closed
  // here to keep its lines out of later tests.
  kl::CAcadLogWnd::CloseLog();
}

TEST_F(EnvFunction, SolidSubCountsOnlyTheLinksTheHostMade) {
  // The post stands on the wall's start point, so the two overlap. Of the pairs formed below, wall
  // with post is the one that counts: 'junk' is no element, and wall with wall is refused.
  const API_Guid post = Test().Create(SpHost::MakeColumn({0, 0}, 0.3, 0.3, 3.0));
  const std::string targets = "{'" + G(wall) + "', 'junk'}";
  const std::string operators = "{'" + G(post) + "', '" + G(wall) + "'}";
  // The wall overlaps itself too: the host refuses that link and it is not counted.
  EXPECT_EQ(Env("'solidsub', " + targets + ", " + operators), "1");
  EXPECT_EQ(Env("'solidsub', " + targets + ", " + operators), "0") << "links that exist already are refused";
  Int32 operation = 0;
  // The target comes first and the operator second, in the same order as the two tables given to
  // solidsub.
  EXPECT_EQ(HostSolidLinkGetOperation(&wall, &post, &operation), NoError);
  EXPECT_EQ(operation, HostSolidOperation::Subtract);
}

// Only operators whose 3D boxes overlap the target's are linked to it; boxes that
// merely share a face, and far ones, are not (the host would link any pair).
TEST_F(EnvFunction, SolidSubLinksOnlyOverlappingBoxes) {
  HostElem3DInfo info{};
  ASSERT_EQ(HostElementGet3DInfo(&wall, &info), NoError);
  // The positions below are derived from the box the host reports, so the test does not depend on
  // which side of its reference line the wall's thickness lies.
  const API_Box3D box = info.bounds;
  const double y = (box.yMin + box.yMax) / 2;
  const API_Guid crossing = Test().Create(SpHost::MakeColumn({2, y}, 0.3, 0.3, 3.0));
  const API_Guid far = Test().Create(SpHost::MakeColumn({40, 40}, 0.3, 0.3, 3.0));
  // The column is 0.5 wide and centred 0.25 beyond xMax, so its near side lies exactly on the
  // wall's end face: the boxes touch but share no volume.
  const API_Guid face = Test().Create(SpHost::MakeColumn({box.xMax + 0.25, y}, 0.5, 0.5, 3.0));
  const API_Guid other = Test().Create(SpHost::MakeWall({1, 5}, {1, -5}, 0.2, 2.5));
  // Two targets and four operators make eight pairs. The wall overlaps the crossing column, the
  // other wall and nothing else in the list; the far column overlaps only itself.
  const std::string result = Env("'solidsub', {'" + G(wall) + "', '" + G(far) + "'}, {'" + G(crossing) + "', '" +
                                 G(far) + "', '" + G(face) + "', '" + G(other) + "'}");
  EXPECT_EQ(result, "2");
  Int32 operation = 0;
  EXPECT_EQ(HostSolidLinkGetOperation(&wall, &crossing, &operation), NoError);
  EXPECT_EQ(HostSolidLinkGetOperation(&wall, &other, &operation), NoError);
  EXPECT_EQ(HostSolidLinkGetOperation(&wall, &far, &operation), APIERR_LINKNOTEXIST);
  EXPECT_EQ(HostSolidLinkGetOperation(&wall, &face, &operation), APIERR_LINKNOTEXIST) << "a shared face is no overlap";
  EXPECT_EQ(Host().Db().Links().solidLinks.size(), 2u) << "the far target overlaps only itself, a link the host refuses";
}

}  // namespace

// The selectors that read or set the selection and list elements answered a host
// failure as an empty answer ("nothing selected", "none found") or a selection
// half made: whatever the host fails, a script gets the whole answer or an error.
TEST_F(EnvFunction, SelectionAndListSelectorsFailInsteadOfAnsweringPartly) {
  AllowUnansweredPrompts();  // a refused selection is also shown to the user
  // Two elements are selected so that an answer with just one of them would be recognisable as
  // partial.
  Host().UserSelect({object, wall});
  // The mark %o stands for the object's GUID, which is known only at run time; the loop puts it in
  // before the script runs.
  const char* calls[] = {"#ac_environment('getsel')", "#ac_environment('getall', 0, 6, 1)",
                         "ac_environment('filterelem', '%o', 0)"};
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    std::string script = call;
    const std::size_t at = script.find("%o");
    if (at != std::string::npos) script.replace(at, 2, G(object));
    // The lambda hands over the answer in result and says by its return value whether the script
    // ended without an error, so an error and a complete answer can be told apart.
    Sweep([&](std::string& result) {
      result = Str("r = " + script);
      return !IsError(result, "");
    });
  }
  // setsel gives nothing to compare, so r = 1 marks a run that got past the call; an error in
  // setsel stops the script before that.
  Sweep([&](std::string& result) {
    result = Str("ac_environment('setsel', {'" + G(object) + "'})\nr = 1");
    return !IsError(result, "");
  });
}
