// The template settings editor's rows, editors and stored values over one template
// with a tag of every kind.
#include <fstream>

#include "CoreFixture.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElemTypes/Install.hpp"
#include "ElemTypes/TemplateTagEditor.hpp"
#include "Plank/PlankFrame.hpp"

namespace {

using Editor = CFrameTemplateTagEditor;

// The tags b and c have no type, so they get a plain text editor. P1 has a name and P2 has none,
// which gives the two label forms of a paneling choice. The x element among the panelings must not
// turn up as a choice.
constexpr const char* kCatalogue =
    "<sparvik><elem><elemtypes/><panelings><paneling id=\"P1\" name=\"Vertical\"/><paneling id=\"P2\"/>"
    "<x id=\"no\"/></panelings><elemtemplates>"
    "<elemtemplate templateid=\"tpl\" class=\"layer\" id=\"[id]\" s=\"[idstamp]\" a=\"[tilt;type=angle;prompt=Tilt]\" "
    "t=\"[thickness;type=length]\" r=\"[factor;type=real]\" m=\"[matid;type=matid]\" p=\"[panel;type=panelid]\" "
    "b=\"[b]\" c=\"[c]\"/></elemtemplates></elem></sparvik>";

// The given values sit between id and idstamp, which get no rows. A row's position therefore
// differs from its tag's position in the replacements.
std::string Instance(const std::string& values) {
  return "<templateinstances><layer based=\"tpl\" id=\"L\"><strings><replace source=\"id\">L</replace>" + values +
         "<replace source=\"idstamp\">stamp</replace></strings></layer></templateinstances>";
}

std::string Replace(const std::string& name, const std::string& value) {
  return "<replace source=\"" + name + "\">" + value + "</replace>";
}

// Each test starts from one loaded instance and an editor already filled with its rows. The
// template store is shared between tests, so it is emptied both before and after.
struct TagEditor : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    Blocks().Load(true);
    ResetElemTypesForTest();
    // The temporary stream closes at the end of this statement, so the catalogue is completely
    // written before Load runs.
    std::ofstream(GetUserSettingsPath(Settings().Block(), kElemTypesFileName)) << kCatalogue;
    ElemTypes().Load(false);
    InstallElemTypes();
    store().instances.clear();
    store().LoadTemplates(ElemTypes().Root());
    // The values are picked for their edge cases: NoSuch is no known material, p2 differs from P2
    // in case, c refers to b, and unknown has no tag in the template. If loading fails, the
    // assertion leaves SetUp before instances[0] is touched.
    ASSERT_TRUE(store().LoadInstancesFromText(
        Instance(Replace("tilt", "0.5") + Replace("thickness", "0.045") + Replace("factor", "1.5") +
                 Replace("matid", "NoSuch") + Replace("panel", "p2") + Replace("b", "bee") + Replace("c", "@b") +
                 Replace("unknown", "u"))
            .c_str(),
        true));
    editor.Fill(&store(), store().instances[0]);
  }
  void TearDown() override {
    store().templates.clear();
    store().instances.clear();
    ResetElemTypesForTest();
    coretest::CoreFixture::TearDown();
  }
  static CFrameElemTemplates& store() { return ElemTemplates(); }
  // Reads the instance's own replacement, not the row text, so a test sees what was really stored.
  // The name must exist, since FindTag gives null for an unknown one.
  std::string Value(const std::string& name) const {
    return CFrameElemTemplates::FindTag(store().instances[0]->replacements, name)->value;
  }
  // The row of a tag, 1-based.
  int RowOf(const std::string& name) const {
    // Goes through the row's tag index into the replacements. The result 0 for a missing name is
    // also the number that selects no row.
    for (std::size_t i = 0; i < editor.Rows().size(); ++i)
      if (store().instances[0]->replacements[editor.Rows()[i].tag].name == name) return static_cast<int>(i) + 1;
    return 0;
  }
  Editor editor{Settings().Services()};
};

TEST_F(TagEditor, RowsListEveryTagButIdAndIdstampWithPromptAndValueTexts) {
  std::vector<std::string> rows;
  for (const Editor::SRow& row : editor.Rows()) rows.push_back(row.prompt + "=" + row.value);
  // The tilt of 0.5 radians is 0.5 * 180 / pi = 28.648 degrees, shown as 28.65.
  EXPECT_EQ(rows, (std::vector<std::string>{"Tilt=28.65", "Layer thickness=" + FormatLengthText(0.045) + " m",
                                            "factor=1.500000", "Material ID=NoSuch", "panel=p2", "b=bee",
                                            "c=@b", "unknown=u"}))
      << "a template's prompt, a default prompt, else the name; \"@\" is not resolved in the row";
  EXPECT_EQ(editor.Select(0).kind, Editor::EEditor::None);
  EXPECT_EQ(editor.CurrentRow(), 0);
  EXPECT_FALSE(editor.SetCurrentValue("x")) << "nothing is stored without a current row";
}

TEST_F(TagEditor, AnglesShowInDegreesAndStoreRadians) {
  const Editor::SEditor& shown = editor.Select(RowOf("tilt"));
  EXPECT_EQ(shown.kind, Editor::EEditor::Text);
  EXPECT_TRUE(shown.angle);
  EXPECT_EQ(shown.text, "28.65");
  ASSERT_TRUE(editor.TextChanged("90"));
  // 90 degrees is pi / 2, stored with eight decimals. The row text follows at once, without
  // another Fill.
  EXPECT_EQ(Value("tilt"), "1.57079633");
  EXPECT_EQ(editor.Rows()[0].value, "90.00");
}

TEST_F(TagEditor, LengthsAndRealsStoreTrimmedNumbers) {
  EXPECT_EQ(editor.Select(RowOf("thickness")).kind, Editor::EEditor::Length);
  EXPECT_DOUBLE_EQ(editor.Editor().number, 0.045);
  // Trailing zeros and a bare decimal point are dropped. The last value rounds to zero and must
  // lose its minus sign too, giving 0 and not -0.
  for (const auto& [typed, stored] : std::vector<std::pair<double, std::string>>{{0.045, "0.045"}, {2.0, "2"},
                                                                                  {-0.0000004, "0"}}) {
    editor.NumberChanged(typed);
    EXPECT_EQ(Value("thickness"), stored);
  }
  EXPECT_EQ(editor.Select(RowOf("factor")).kind, Editor::EEditor::Real);
  editor.NumberChanged(12.25);
  EXPECT_EQ(Value("factor"), "12.25");
}

TEST_F(TagEditor, AChoiceNotOfferedShowsTheCustomEntryWhichStoresNothing) {
  const Editor::SEditor& shown = editor.Select(RowOf("matid"));
  ASSERT_EQ(shown.kind, Editor::EEditor::Choice);
  // Entries are numbered from 1: the n offered values, then the custom entry at n + 1 and the edit
  // entry at n + 2. Those last two have texts but no element in choiceValues.
  const std::size_t n = shown.choiceValues.size();
  ASSERT_GT(n, 0u) << "the materials with a section";
  ASSERT_EQ(shown.choiceTexts.size(), n + 2);
  EXPECT_EQ(shown.choiceTexts[n], "Custom: NoSuch");
  EXPECT_EQ(shown.choiceTexts[n + 1], "Edit custom value");
  EXPECT_EQ(shown.selected, static_cast<int>(n) + 1);

  EXPECT_EQ(editor.ChoiceChosen(static_cast<int>(n) + 1), Editor::EChoice::Nothing);
  EXPECT_EQ(Value("matid"), "NoSuch");
  EXPECT_EQ(editor.ChoiceChosen(1), Editor::EChoice::Stored);
  EXPECT_EQ(Value("matid"), shown.choiceValues[0]);
  editor.Select(RowOf("matid"));
  EXPECT_EQ(editor.Editor().selected, 1) << "a listed value selects its entry";
  // This switches the current row to a text editor in place, with no new Select, so the
  // TextChanged below still writes to matid.
  EXPECT_EQ(editor.ChoiceChosen(static_cast<int>(n) + 2), Editor::EChoice::EditCustom);
  EXPECT_EQ(editor.Editor().kind, Editor::EEditor::Text);
  EXPECT_EQ(editor.Editor().text, Value("matid")) << "opens on the old value";
  editor.TextChanged("My 12.5");
  EXPECT_EQ(Value("matid"), "My 12.5") << "stored as typed";

  // Panelings: their names with ids, the id alone without a name; chosen ignoring case.
  const Editor::SEditor& panels = editor.Select(RowOf("panel"));
  // The stored p2 matches P2 and selects entry 2, yet the custom entry still shows the value as
  // the instance spells it.
  EXPECT_EQ(panels.choiceTexts, (std::vector<std::string>{"Vertical (P1)", "P2", "Custom: p2", "Edit custom value"}));
  EXPECT_EQ(panels.selected, 2);
}

TEST_F(TagEditor, AReferenceIsShownResolvedAndPlainOnceEdited) {
  // The row shows @b while the editor shows b's value. Typing replaces the reference in c by plain
  // text and leaves b alone.
  EXPECT_EQ(editor.Select(RowOf("c")).text, "bee");
  editor.TextChanged("bee2");
  EXPECT_EQ(Value("c"), "bee2");
  EXPECT_EQ(Value("b"), "bee");
}

TEST_F(TagEditor, ALongValueIsStoredWhole) {
  editor.Select(RowOf("b"));
  // Longer than 255 characters, so a buffer of that size on the way to the store would show up as
  // a cut value.
  const std::string typed(300, 'v');
  editor.TextChanged(typed);
  EXPECT_EQ(Value("b"), typed);
}

}  // namespace
