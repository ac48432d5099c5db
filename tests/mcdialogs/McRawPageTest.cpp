// The raw pages: every kind's table shown, built and written back; edit mode writes
// only the changed fields (a flags parameter only its changed bits), add mode adds
// to the selected planks, and the buttons follow every change.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "DG/User.hpp"
#include "McDialogs/McCutShapes.hpp"
#include "McFixture.hpp"
#include "Plank/PlankBody.hpp"

namespace {

using mctest::Drill;
using mctest::Mc;

// Drives the raw pages as a user would and checks what ends up stored on the planks. SetUp opens
// the palette, then a test takes one of two ways: Start shows a page in add mode for a type code,
// while planks selected with their rows give a page in edit mode. Values go in through DG::User, a
// click on kApply writes them, and Stored reads the planks back, while Mask and BuildFromFields
// show the page's state before writing. The palette pointer is shared by the helpers, so a test
// that toggles the palette must set it again from Open.
struct McRawPages : mctest::McFixture {
  CFrameMcToolPalette* palette = nullptr;
  void SetUp() override {
    McFixture::SetUp();
    palette = &Open();
  }
  CFrameMcRawDlg& Start(int code) {
    // Goes through the palette, so the page returned is the one it holds for this code; the code
    // is added to the failure text because callers loop over many types.
    palette->StartNewMachining(code);
    EXPECT_NE(palette->RawPage(), nullptr) << code;
    return *palette->RawPage();
  }
  // The cast is unchecked, so pass only items that are real edits. Popups, check boxes and text
  // fields are read through casts of their own.
  double Value(short item) { return static_cast<DG::RealEdit*>(palette->RawPage()->GetField(item))->GetValue(); }
  // Selects the planks and all their rows.
  void SelectAllRows(const std::vector<API_Guid>& planks) {
    Select(planks);
    // Row numbers are collected after the selection is made, because the row list depends on the
    // selected planks.
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < palette->Rows().rows.size(); ++i) all.push_back(i);
    SelectRows(all);
  }
};

TEST_F(McRawPages, EveryKindShowsItsDefaultsAndBuildsThemBackUnchanged) {
  int kinds = 0;
  for (const SMcRawKind& kind : McRawKinds()) {
    SCOPED_TRACE(kind.className);
    for (int code : kind.codes) {
      // A 0 in the code list stands for no type and has no page to show.
      if (code == 0) continue;
      CFrameMcRawDlg& page = Start(code);
      EXPECT_EQ(page.GetTitle(), kind.title);
      EXPECT_TRUE(page.AddMode());
      const std::unique_ptr<CFrameMcBase> built = page.BuildFromFields();
      // Stops the test here on null, since the lines below read through the pointer.
      ASSERT_NE(built, nullptr);
      EXPECT_EQ(built->TypeCode(), code);
      for (const SMcRawField& f : kind.fields) {
        // Only a field that holds one whole parameter as it stands can be compared with its
        // default. Adjusted values, radio buttons, check boxes, materials and bit fields are
        // stored in another form than shown, and a par outside 0 to kMcParCount - 1 has no place
        // in the array.
        if (f.par < 0 || f.par >= kMcParCount || f.adjust != EMcAdjust::None || f.kind == EMcField::Radio ||
            f.kind == EMcField::Check || f.kind == EMcField::Material || f.bits != 0)
          continue;
        EXPECT_EQ(built->par[f.par], f.def) << "item " << f.item;
      }
      // Parameters listed as hidden must be written too, although the loop over the fields does
      // not reach them.
      for (const SMcParDefault& d : kind.hidden) EXPECT_EQ(built->par[d.par], d.value);
      ++kinds;
    }
  }
  // The counter rises once per type code, not once per table entry. The lower bound keeps the test
  // from passing on an empty or shortened table, where the loops would check nothing.
  EXPECT_GE(kinds, 15);
}

TEST_F(McRawPages, TheDrillDefaultsTakeTheFirstSelectedPlank) {
  CFrameMcRawDlg& page = Start(302);
  // With no plank selected, the position comes from the fixed defaults 0.1 and 0.05.
  EXPECT_EQ(Value(4), 0.1);
  EXPECT_EQ(Value(6), 0.05);
  EXPECT_EQ(static_cast<DG::UserControl*>(page.GetField(12))->GetValue(), 2) << "Front";
  const API_Guid plank = PlankWith({});
  ToggleToolPalette(kPalMachining, 1);  // a new page: no machining held yet
  // The pointer from SetUp belongs to the palette before the toggle, as does the page reference
  // above, so neither is used from here on.
  palette = &Open();
  Select({plank});
  Start(302);
  CFrameOpEnv env;
  // The expected position is worked out from the plank's own body, half its length and half its
  // height, so the test does not depend on the size the fixture gives a plank.
  CFramePlankBody body(GetPlankX(plank, true));
  EXPECT_DOUBLE_EQ(Value(4), body.frame.L / 2);
  EXPECT_DOUBLE_EQ(Value(6), body.frame.H / 2);
}

TEST_F(McRawPages, AChangedFieldCountsUntilTheNextShowAndCancelRestores) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(Drill(0.3));
  const API_Guid plank = PlankWith(std::move(mcs));
  SelectAllRows({plank});
  CFrameMcRawDlg& page = *palette->RawPage();
  DG::Button& cancel = dynamic_cast<DG::Button&>(*page.GetItem(CFrameMcRawDlg::kCancel));
  DG::Button& apply = dynamic_cast<DG::Button&>(*page.GetItem(CFrameMcRawDlg::kApply));
  EXPECT_EQ(apply.GetText(), "Edit");
  EXPECT_FALSE(cancel.IsEnabled());
  // The value goes from 0.3 to 0.5 and back to 0.3. The mask records that a field was touched, not
  // that it differs from the held value, so its entry stays at 1.0.
  DG::User::SetValue(page, DG::ItemRef(4), 0.5);
  DG::User::SetValue(page, DG::ItemRef(4), 0.3);
  EXPECT_TRUE(cancel.IsEnabled()) << "changed and back still counts";
  EXPECT_EQ(page.Mask().entry[1], 1.0);
  DG::User::Click(page, DG::ItemRef(CFrameMcRawDlg::kCancel));
  EXPECT_FALSE(cancel.IsEnabled());
  EXPECT_EQ(page.Mask().entry[1], 0.0);
  // A second change after a Cancel, this time checking the field's value and not just the mask:
  // 0.07 must give way to the drill's 0.05.
  DG::User::SetValue(page, DG::ItemRef(6), 0.07);
  DG::User::Click(page, DG::ItemRef(CFrameMcRawDlg::kCancel));
  EXPECT_EQ(Value(6), 0.05) << "the held value again";
  // Switches to add mode while the drill is still held. The type is the same, so the fields keep
  // the drill's values: 0.3 stays in item 4 instead of a default position.
  page.SetDefaultMc(302);
  EXPECT_EQ(apply.GetText(), "Add");
  EXPECT_TRUE(cancel.IsEnabled()) << "add mode enables Cancel";
  EXPECT_EQ(Value(4), 0.3) << "a held machining's values, not the defaults";
}

TEST_F(McRawPages, ThreeBalkShoesEditedInTheMetalThicknessChangeOnlyThat) {
  std::vector<API_Guid> planks;
  for (int i = 0; i < 3; ++i) {
    std::vector<std::unique_ptr<CFrameMcBase>> mcs;
    // The list fills par[1] onward, as par[0] holds the type code. The flags become 2, 3 and 7,
    // par[2] becomes 1, 2 and 3, and par[4] becomes 0, 0.1 and 0.2, so one shoe's values copied
    // onto the others would show. Only the thickness 0.004 is common to them.
    std::unique_ptr<CFrameMcBase> shoe = Mc(1000, {double(i == 2 ? 7 : 2 + i), double(1 + i), 0.004, 0.1 * i});
    shoe->options = u"SHOE0" + std::u16string(1, char16_t(u'1' + i));
    mcs.push_back(std::move(shoe));
    planks.push_back(PlankWith(std::move(mcs), i));
  }
  const auto before0 = Stored(planks[0]);
  SelectAllRows(planks);
  CFrameMcRawDlg& page = *palette->RawPage();
  EXPECT_STREQ(page.Kind().className, "CFrameMcRawBalkshoeDlg");
  // Item 10 is stored in par[3], the one parameter that may change below.
  DG::User::SetValue(page, DG::ItemRef(10), 0.006);
  DG::User::Click(page, DG::ItemRef(CFrameMcRawDlg::kApply));
  for (int i = 0; i < 3; ++i) {
    const auto after = Stored(planks[std::size_t(i)]);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]->par[3], 0.006);
    EXPECT_EQ(after[0]->par[1], i == 2 ? 7 : 2 + i) << "flags kept";
    EXPECT_EQ(after[0]->par[2], 1 + i);
    EXPECT_DOUBLE_EQ(after[0]->par[4], 0.1 * i);
    EXPECT_EQ(after[0]->options, u"SHOE0" + std::u16string(1, char16_t(u'1' + i)));
  }

  // "Both ends" sets bit 3 and clears bit 0 in each, bits 1 and 2 as they were.
  SelectAllRows(planks);
  DG::User::Click(*palette->RawPage(), DG::ItemRef(22));
  DG::User::Click(*palette->RawPage(), DG::ItemRef(CFrameMcRawDlg::kApply));
  // Worked through: 2 gains 8 and gives 10; 3 loses bit 0, becomes 2 and gives 10; 7 loses bit 0,
  // becomes 6 and gives 14. Writing one shoe's whole flags to the others would make all three
  // equal.
  const double expected[] = {2 | 8, 2 | 8, 6 | 8};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Stored(planks[std::size_t(i)])[0]->par[1], expected[i]) << i;
}

TEST_F(McRawPages, SwitchingBeginAndEndKeepsTheValues) {
  CFrameMcRawDlg& page = Start(111);
  DG::User::SetValue(page, DG::ItemRef(4), 0.07);
  const std::unique_ptr<CFrameMcBase> before = page.BuildFromFields();
  // Cancel drops the 0.07 before the switch, so the comparison below is against the held values
  // without a pending change.
  DG::User::Click(page, DG::ItemRef(CFrameMcRawDlg::kCancel));
  page.SetDefaultMc(211);
  const std::unique_ptr<CFrameMcBase> after = page.BuildFromFields();
  EXPECT_EQ(after->par[0], 211);
  EXPECT_EQ(after->par[1], page.Held()->par[1]);
  // Together with the par[1] check above, this covers every parameter except par[0], the type
  // code, which is the only one that may differ between the two types.
  for (int i = 2; i < kMcParCount; ++i) EXPECT_EQ(after->par[i], page.Held()->par[i]) << i;
  // The machining built earlier is an object of its own and keeps its type code after the page has
  // moved on to 211.
  EXPECT_EQ(before->par[0], 111);
}

TEST_F(McRawPages, SignedWholeNumbersStayNegative) {
  CFrameMcRawDlg& page = Start(901);
  // Items 10 and 12 go to par[3] and par[5]. Reading them as unsigned or clamping them at zero
  // would lose the sign.
  DG::User::SetValue(page, DG::ItemRef(10), -2);
  DG::User::SetValue(page, DG::ItemRef(12), -9999);
  const std::unique_ptr<CFrameMcBase> mc = page.BuildFromFields();
  EXPECT_EQ(mc->par[3], -2);
  EXPECT_EQ(mc->par[5], -9999);
  EXPECT_EQ(page.Mask().entry[3], 1.0);
  EXPECT_TRUE(page.GetItem(CFrameMcRawDlg::kCancel)->IsEnabled()) << "the change refreshes the buttons";
}

TEST_F(McRawPages, TheJointTypeIsBitsZeroToTwoAndAnUntouchedPopupKeepsEachJointsFlags) {
  std::vector<API_Guid> planks;
  // The flags land in par[7]. 9 is type 1 with bit 3 set, and 16 is type 0 with bit 4 set, so the
  // two joints differ both in the type bits and in the bits above them.
  for (double flags : {9.0, 16.0}) {
    std::vector<std::unique_ptr<CFrameMcBase>> mcs;
    mcs.push_back(Mc(213, {1, 0, 0.5, 0.05, 0.012, 2, flags}));
    planks.push_back(PlankWith(std::move(mcs), flags));
  }
  SelectAllRows(planks);
  CFrameMcRawDlg& page = *palette->RawPage();
  // Changes only par[3]. The popup can show just one type for two differing joints, so its value
  // must not be written unless the user picks something.
  DG::User::SetValue(page, DG::ItemRef(6), 0.4);
  DG::User::Click(page, DG::ItemRef(CFrameMcRawDlg::kApply));
  EXPECT_EQ(Stored(planks[0])[0]->par[7], 9.0);
  EXPECT_EQ(Stored(planks[1])[0]->par[7], 16.0);
  EXPECT_EQ(Stored(planks[1])[0]->par[3], 0.4);
  SelectAllRows(planks);
  DG::User::SelectItem(*palette->RawPage(), DG::ItemRef(11), 1);  // "Simple scarf", stored as 0
  // 7 is bits 0 to 2, the part of par[7] that this popup owns. Apply clears those bits and puts in
  // the chosen type: 9 becomes 8, and 16 has none of them set and stays 16.
  EXPECT_EQ(palette->RawPage()->Mask().entry[7], 7.0);
  DG::User::Click(*palette->RawPage(), DG::ItemRef(CFrameMcRawDlg::kApply));
  EXPECT_EQ(Stored(planks[0])[0]->par[7], 8.0) << "bit 3 kept, bits 0 to 2 set to the type";
  EXPECT_EQ(Stored(planks[1])[0]->par[7], 16.0);
}

TEST_F(McRawPages, AddPutsTheMachiningOnEverySelectedPlankAndATextIsCutOnACharacter) {
  const API_Guid a = PlankWith({});
  const API_Guid b = PlankWith({}, 1);
  Select({a, b});
  CFrameMcRawDlg& page = Start(111);
  // 254 one-byte characters and one of two bytes. Cutting between those two bytes would leave half
  // a character, so the whole character is dropped and 254 remain.
  std::string id(254, 'x');
  id += "\xC3\xA5";  // 256 bytes: the last character does not fit
  page.GetField(24)->SetText(id);
  DG::User::Click(page, DG::ItemRef(CFrameMcRawDlg::kApply));
  for (const API_Guid& g : {a, b}) {
    const auto stored = Stored(g);
    ASSERT_EQ(stored.size(), 1u) << LogText();
    EXPECT_EQ(stored[0]->TypeCode(), 111);
    EXPECT_EQ(stored[0]->options, std::u16string(254, u'x'));
  }
  // With the selection emptied, Apply has no plank to add to, and the first plank must still hold
  // just the one machining from before.
  Select({});
  palette->StartNewMachining(302);
  DG::User::Click(*palette->RawPage(), DG::ItemRef(CFrameMcRawDlg::kApply));
  EXPECT_EQ(Stored(a).size(), 1u) << "nothing selected: nothing added";
}

}  // namespace

namespace {

TEST_F(McRawPages, AJointToSideWithoutTheLayoutBitIsWrittenInTheNewLayoutWhole) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  // In the old layout the length is par[3] + par[6], 0.04 + 0.01 = 0.05, and the width is par[4] +
  // par[7], 0.09 + 0.02 = 0.11. The page shows these sums and shows rotation and housing as 0.
  std::unique_ptr<CFrameMcBase> joint = Mc(400, {0.5, 0.05, 0.04, 0.09, 0.1, 0.01, 0.02, 0.0225, 2, 1, 0, 0});
  joint->par[12] = 0;  // the old layout: par6 and par7 are added amounts
  mcs.push_back(std::move(joint));
  const API_Guid plank = PlankWith(std::move(mcs));
  SelectAllRows({plank});
  CFrameMcRawDlg& page = *palette->RawPage();
  EXPECT_DOUBLE_EQ(Value(12), 0.05) << "length with its added amount";
  EXPECT_DOUBLE_EQ(Value(16), 0.11) << "width with its added amount";
  EXPECT_EQ(Value(20), 0) << "no rotation";
  EXPECT_EQ(Value(24), 0) << "no housing";
  DG::User::SetValue(page, DG::ItemRef(18), 0.12);  // the height: not part of the layout
  // Editing the length forces the whole layout over. If par[3] alone were written, the old 0.01 in
  // par[6] would still be added to it, or be taken for a rotation once the layout bit was set.
  DG::User::SetValue(page, DG::ItemRef(12), 0.06);
  DG::User::Click(page, DG::ItemRef(CFrameMcRawDlg::kApply));
  const auto after = Stored(plank);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]->par[3], 0.06);
  // The width was not edited, yet its sum is written, because par[7] no longer carries the added
  // 0.02.
  EXPECT_DOUBLE_EQ(after[0]->par[4], 0.11);
  EXPECT_EQ(after[0]->par[5], 0.12);
  EXPECT_EQ(after[0]->par[6], 0) << "the old amount is not read as rotation";
  EXPECT_EQ(after[0]->par[7], 0) << "nor as housing";
  // Bit 0 of par[12] marks the new layout; without it the next reader would treat par[6] and
  // par[7] as added amounts again.
  EXPECT_EQ(McInt(after[0]->par[12]) & 1, 1);
}

TEST_F(McRawPages, AHousingOnlyEditChangesOnlyTheHousingOption) {
  std::vector<API_Guid> planks;
  for (int i = 0; i < 2; ++i) {
    std::vector<std::unique_ptr<CFrameMcBase>> mcs;
    std::unique_ptr<CFrameMcBase> end = Mc(212);
    end->par[9] = 0.05 + 0.01 * i;
    // The options text holds one key=value per line. The first machining has no housing key and
    // the second has one, so the edit must both add a key and replace one, leaving each mark
    // alone.
    end->options = i == 0 ? u"mark=A" : u"housing=0.0100000000\nmark=B";
    mcs.push_back(std::move(end));
    planks.push_back(PlankWith(std::move(mcs), i));
  }
  SelectAllRows(planks);
  ASSERT_NE(palette->RawPage(), nullptr) << LogText();
  CFrameMcRawDlg& page = *palette->RawPage();
  EXPECT_STREQ(page.Kind().className, "CFrameMcRawTenonMortEndDlg");
  DG::Button& cancel = dynamic_cast<DG::Button&>(*page.GetItem(CFrameMcRawDlg::kCancel));
  EXPECT_FALSE(cancel.IsEnabled());
  // Item 30 lives in the options text, not in a parameter, so this shows that the change tracking
  // covers option keys as well.
  DG::User::SetValue(page, DG::ItemRef(30), 0.02);
  EXPECT_TRUE(cancel.IsEnabled()) << "a changed option key";
  DG::User::Click(page, DG::ItemRef(CFrameMcRawDlg::kApply));
  for (int i = 0; i < 2; ++i) {
    const auto after = Stored(planks[std::size_t(i)]);
    ASSERT_EQ(after.size(), 1u) << LogText();
    EXPECT_DOUBLE_EQ(after[0]->GetHousing(), 0.02);
    std::string mark;
    EXPECT_TRUE(after[0]->GetOption("mark", mark));
    EXPECT_EQ(mark, i == 0 ? "A" : "B");
    // par[9] differs between the planks, 0.05 and 0.06, so copying parameters from one to the
    // other would show here.
    EXPECT_DOUBLE_EQ(after[0]->par[9], 0.05 + 0.01 * i) << "parameters stay";
  }
}

TEST_F(McRawPages, PageHooksOfTheOldJointLabelTheMarkingLineAndTheHiddenField) {
  CFrameMcRawDlg& tenon = Start(110);
  EXPECT_EQ(tenon.GetItem(15)->GetText(), "Border sides:");
  // The choice in item 4 decides what the field labelled by item 15 means, so the label has to
  // follow at once.
  DG::User::SelectItem(tenon, DG::ItemRef(4), 2);
  EXPECT_EQ(tenon.GetItem(15)->GetText(), "Dovetail width:");

  CFrameMcRawDlg& marking = Start(303);
  EXPECT_TRUE(dynamic_cast<DG::CheckBox&>(*marking.GetField(22)).IsChecked()) << "Line: bit 2 clear";
  // The box works in reverse: checked means bit 2 is clear. Unchecking it sets the bit, value 4,
  // and the mask marks that bit alone.
  DG::User::Check(marking, DG::ItemRef(22), false);
  EXPECT_EQ(McInt(marking.BuildFromFields()->par[10]) & 4, 4);
  EXPECT_EQ(marking.Mask().entry[10], 4.0);

  CFrameMcRawDlg& rounding = Start(902);
  EXPECT_FALSE(rounding.GetField(10)->IsVisible());
  const auto mc = rounding.BuildFromFields();
  // The values are built in full even though item 10 is not shown.
  EXPECT_EQ(mc->par[1], 3);
  EXPECT_EQ(mc->par[2], 1);
}

}  // namespace

namespace {

TEST_F(McRawPages, AReinforcementTypeFillsAndLocksItsFieldsAndCustomKeepsThem) {
  // Of the four entries, the one without an id is left out. The popup then reads 1 Custom, 2 the
  // steel plate, 3 the inside type and 4 the plain one, which are the numbers used below.
  LoadBlocks(
      "<sparvik><materials/><settings><reinforcements>"
      "<r name=\"Steel plate\" id=\"SP8\" height=\"0.15\" thickness=\"0.008\" mat=\"3\"/>"
      "<r name=\"Inside\" id=\"IN\" inside=\"1\" bothsides=\"0\"/>"
      "<r name=\"Plain\" id=\"PL\"/><r name=\"No id\"/>"
      "</reinforcements></settings></sparvik>");
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  std::unique_ptr<CFrameMcBase> known = Mc(304, {0.5, 0.05, 0.5, 0.2, 0.01, 2, 1, 0, 0, 0, 0});
  known->options = u"pl";  // the id, in another case
  mcs.push_back(std::move(known));
  std::unique_ptr<CFrameMcBase> unknown = Mc(304, {1.5, 0.05, 0.5, 0.2, 0.01, 2, 1, 0, 0, 0, 0});
  unknown->options = u"XX";
  mcs.push_back(std::move(unknown));
  const API_Guid plank = PlankWith(std::move(mcs));
  palette->RefreshFromSelection(nullptr);
  Select({plank});
  SelectRows({0});
  CFrameMcRawDlg& page = *palette->RawPage();
  auto& type = dynamic_cast<UC::UC257&>(*page.GetField(4));
  ASSERT_EQ(type.GetItemCount(), 4) << "Custom and the three types with an id";
  EXPECT_EQ(type.GetItemText(1), "Custom");
  EXPECT_EQ(type.GetValue(), 4) << "PL";
  SelectRows({1});
  EXPECT_EQ(type.GetValue(), 1) << "an id no type has shows Custom";

  // Both machinings are edited together, the known type and the unknown one, so a single choice
  // must reach both.
  SelectRows({0, 1});
  DG::User::SelectItem(*palette->RawPage(), DG::ItemRef(4), 2);  // the steel plate
  CFrameMcRawDlg& shown = *palette->RawPage();
  EXPECT_EQ(Value(12), 0.15);
  EXPECT_EQ(Value(14), 0.008);
  EXPECT_FALSE(shown.GetField(12)->IsEnabled()) << "the type gives the height";
  EXPECT_FALSE(shown.GetField(14)->IsEnabled());
  EXPECT_TRUE(shown.GetField(15)->IsEnabled());
  EXPECT_TRUE(dynamic_cast<DG::CheckBox&>(*shown.GetField(19)).IsChecked());
  EXPECT_EQ(dynamic_cast<DG::UserControl&>(*shown.GetField(20)).GetValue(), 3);
  // The user touched only the type, but the values it brings count as changed too; otherwise Apply
  // would store the new id with the old height, thickness and material. The width is not given by
  // the type, so its mask stays 0 and par[3] keeps 0.5.
  for (int entry : {4, 5, 9, 16}) EXPECT_NE(shown.Mask().entry[entry], 0.0) << entry;
  EXPECT_EQ(shown.Mask().entry[3], 0.0) << "the type has no width";
  DG::User::Click(shown, DG::ItemRef(CFrameMcRawDlg::kApply));
  for (const auto& mc : Stored(plank)) {
    EXPECT_EQ(mc->options, u"SP8");
    EXPECT_EQ(mc->par[4], 0.15);
    EXPECT_EQ(mc->par[9], 3);
    EXPECT_EQ(mc->par[3], 0.5);
  }

  // Going back to Custom unlocks the height but does not bring back the 0.2 the machining had at
  // first.
  SelectRows({0});
  DG::User::SelectItem(*palette->RawPage(), DG::ItemRef(4), 1);  // Custom
  EXPECT_TRUE(palette->RawPage()->GetField(12)->IsEnabled());
  EXPECT_EQ(Value(12), 0.15) << "Custom keeps the values";
}

}  // namespace

namespace {

// The cut shapes' file-name pattern: anchored at both ends, "?" one character.
TEST(McCutShapes, TheFileNamePatternMatchesTheWholeName) {
  // A star may stand for no characters, so the bare "sparvikcut" matches, and two stars in a row
  // act as one. The split literals are needed because a hex escape takes in every hex digit after
  // it, and the letter c is one.
  const struct {
    const char* text;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"sparvikcutround.xml", kCutShapePattern, true},
      {"sparvikcut", kCutShapePattern, true},
      {"mysparvikcut.xml", kCutShapePattern, false},  // the pattern after other characters
      {"sparvikcu", kCutShapePattern, false},
      {"a\xC3\xB6" "c", "a?c", true},  // one character of two bytes
      {"a\xC3\xB6\xC3\xB6" "c", "a?c", false},
      {"abc", "a**c", true},
      {"ab", "a?c", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesNamePattern(c.text, c.pattern), c.matches) << c.text << " " << c.pattern;
}

// Library parts from files named as given, each a part of its own.
void LoadShapeParts(SpTest::TestHost& test, const std::vector<std::string>& files) {
  const std::string folder = test.Root() + "shapes/";
  std::filesystem::create_directories(folder);
  int n = 0;
  for (const std::string& file : files) {
    char guid[40];
    // The number runs from 900, padded to 12 digits, so each part gets its own guid. n has been
    // raised by the time the name is written, so the first part is "Shape 1".
    std::snprintf(guid, sizeof guid, "5A3D0000-0000-4000-8000-%012d", 900 + n++);
    // The stream is a temporary and closes at the end of this statement, so each file is complete
    // on disk before the library is loaded.
    std::ofstream(folder + file) << "<libpart guid=\"" << guid << "\" name=\"Shape " << n
                                 << "\" type=\"object\" a=\"0.1\" b=\"0.1\" model3d=\"none\"/>\n";
  }
  test.LoadLibrary(folder);
}

struct McCutShapePage : McRawPages {
  std::unique_ptr<CFrameMcBase> Shape(const char16_t* file, double x) {
    std::unique_ptr<CFrameMcBase> mc = Mc(903, {2, 3, x, 0.01});
    mc->options = file;
    return mc;
  }
  std::size_t RowOf(const API_Guid& plank) {
    // Looks a row up by its plank so that the tests need not assume the rows follow the order of
    // selection. It gives the plank's first row, which is enough where each plank has one
    // machining.
    for (std::size_t i = 0; i < palette->Rows().rows.size(); ++i)
      if (palette->Rows().rows[i].plank == plank) return i;
    ADD_FAILURE() << "no row";
    return 0;
  }
  // Fetched from the current page at each call, so a test does not hold on to a control from an
  // earlier page.
  UC::UC257& ShapePopup() { return dynamic_cast<UC::UC257&>(*palette->RawPage()->GetField(13)); }
  std::string Message() { return palette->RawPage()->GetField(14)->GetText(); }
};

// The page lists the shape parts whose lower-cased file name matches, in byte order,
// then "Unknown"; a machining naming a part not loaded shows "Unknown" and says so,
// and an edit that leaves "Shape:" alone keeps each machining's own file name;
// "Center" is never enabled.
TEST_F(McCutShapePage, ListsTheShapePartsAndKeepsAnUnknownShapeUntilAnotherIsChosen) {
  // The palette is closed before the parts are loaded and opened after, so the page is built with
  // them in place.
  ToggleToolPalette(kPalMachining, 1);
  LoadShapeParts(Test(), {"sparvikcut_a.xml", "SparvikCutRound.xml", "MySparvikCut.xml", "SPARVIKCUTZ.xml",
                          "Sparvik cut.xml"});
  palette = &Open();
  std::vector<std::unique_ptr<CFrameMcBase>> known, unknown;
  known.push_back(Shape(u"SparvikCutRound.xml", 0.2));
  unknown.push_back(Shape(u"Gone.xml", 0.4));
  const API_Guid a = PlankWith(std::move(known)), b = PlankWith(std::move(unknown), 3);
  Select({a, b});
  SelectRows({RowOf(a)});
  CFrameMcRawDlg& page = *palette->RawPage();
  EXPECT_STREQ(page.Kind().className, "CFrameMcRawCutShapeDlg");
  EXPECT_EQ(page.GetTitle(), "Cutshape");
  UC::UC257& shapes = ShapePopup();
  // Five files are loaded, but one has characters before the pattern and one has a space inside
  // it, which leaves three parts and "Unknown". Matching ignores case while sorting does not:
  // capital P comes before small p, and capital S before small s.
  ASSERT_EQ(shapes.GetItemCount(), 4);
  EXPECT_EQ(shapes.GetItemText(1), "SPARVIKCUTZ.xml");
  EXPECT_EQ(shapes.GetItemText(2), "SparvikCutRound.xml");
  EXPECT_EQ(shapes.GetItemText(3), "sparvikcut_a.xml");
  EXPECT_EQ(shapes.GetItemText(4), "Unknown");
  EXPECT_EQ(shapes.GetValue(), 2);
  EXPECT_EQ(Message(), "");
  EXPECT_FALSE(page.GetField(9)->IsEnabled()) << "Center";

  SelectRows({RowOf(b)});
  EXPECT_EQ(ShapePopup().GetValue(), 4);
  EXPECT_EQ(Message(), "Referenced libpart Gone.xml not in loaded libs");

  // Both edited in X only: each keeps its shape.
  SelectRows({RowOf(a), RowOf(b)});
  DG::User::SetValue(*palette->RawPage(), DG::ItemRef(8), 0.3);
  EXPECT_FALSE(palette->RawPage()->GetField(9)->IsEnabled()) << "Center after a change";
  // The two rows name different shapes and the popup can show only one, so the options must stay
  // unmarked or Apply would give both the same file name.
  EXPECT_EQ(palette->RawPage()->Mask().entry[kMcOptionsPar], 0.0);
  DG::User::Click(*palette->RawPage(), DG::ItemRef(CFrameMcRawDlg::kApply));
  ASSERT_EQ(Stored(a).size(), 1u);
  EXPECT_EQ(Stored(a)[0]->options, u"SparvikCutRound.xml");
  EXPECT_EQ(Stored(b)[0]->options, u"Gone.xml");
  EXPECT_EQ(Stored(b)[0]->par[3], 0.3);
  EXPECT_EQ(Stored(b)[0]->par[1], 2) << "the side as it was";

  // A shape chosen for the unknown one.
  Select({b});
  SelectRows({0});
  DG::User::SelectItem(*palette->RawPage(), DG::ItemRef(13), 1);
  DG::User::Click(*palette->RawPage(), DG::ItemRef(CFrameMcRawDlg::kApply));
  EXPECT_EQ(Stored(b)[0]->options, u"SPARVIKCUTZ.xml");
  EXPECT_FALSE(palette->RawPage()->GetField(9)->IsEnabled()) << "Center after a command";

  // A new cut shape on a new page (no machining held): the first listed part.
  ToggleToolPalette(kPalMachining, 1);
  palette = &Open();
  CFrameMcRawDlg& fresh = Start(903);
  // With nothing held there is no file name to look up, so the popup starts on entry 1 and not on
  // "Unknown".
  EXPECT_EQ(ShapePopup().GetValue(), 1);
  EXPECT_EQ(Message(), "");
  const std::unique_ptr<CFrameMcBase> built = fresh.BuildFromFields();
  EXPECT_EQ(built->options, u"SPARVIKCUTZ.xml");
}

// Without a shape part the new cut shape says so and "Add" adds one with no file name.
TEST_F(McCutShapePage, WithoutShapePartsTheNewShapeSaysSoAndAddsWithAnEmptyName) {
  const API_Guid plank = PlankWith({});
  Select({plank});
  CFrameMcRawDlg& page = Start(903);
  EXPECT_EQ(ShapePopup().GetItemCount(), 1) << "only Unknown";
  EXPECT_EQ(Message(), "No libparts with file name SparvikCut*.gdl");
  const std::unique_ptr<CFrameMcBase> built = page.BuildFromFields();
  EXPECT_EQ(built->par[1], 1);
  EXPECT_EQ(built->par[2], 1);
  // The position stays at the fixed 0.1 although a plank is selected, unlike the drill, which
  // takes the middle of the plank.
  EXPECT_EQ(built->par[3], 0.1);
  DG::User::Click(page, DG::ItemRef(CFrameMcRawDlg::kApply));
  const auto stored = Stored(plank);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->TypeCode(), 903);
  // The word "Unknown" is only shown in the popup; it must not be stored as a file name.
  EXPECT_EQ(stored[0]->options, u"");
}

}  // namespace

namespace {

// The reinforcement's material chooser lists the project's materials (value = the
// attribute's index), and a type may give its "mat" by name as well as by index.
TEST_F(McRawPages, TheMaterialChooserListsTheMaterialsAndATypeGivesOneByName) {
  const auto& materials = Host().Db().Attributes(HostAttrType::Material);
  // The test reads the material at index 1, so at least two are needed. Taking the second also
  // shows that the name is really looked up, as a fall back to the first would give another index.
  ASSERT_GE(materials.size(), 2u);
  const SpHost::Attribute& second = materials[1];
  LoadBlocks(std::string("<sparvik><materials/><settings><reinforcements>"
                         "<r name=\"Named\" id=\"NM\" mat=\"") +
             second.rec.header.name + "\"/></reinforcements></settings></sparvik>");
  ToggleToolPalette(kPalMachining, 1);  // the page built anew with the types
  palette = &Open();
  CFrameMcRawDlg& page = Start(304);
  auto& chooser = dynamic_cast<DG::UserControl&>(*page.GetField(20));
  ASSERT_EQ(chooser.GetEntries().size(), materials.size());
  EXPECT_EQ(chooser.GetEntries()[1].value, second.rec.header.index);
  EXPECT_EQ(chooser.GetEntries()[1].text, second.rec.header.name);
  // Entry 1 is Custom, so the only type defined here is entry 2.
  DG::User::SelectItem(page, DG::ItemRef(4), 2);  // "Named"
  EXPECT_TRUE(dynamic_cast<DG::CheckBox&>(*page.GetField(19)).IsChecked());
  EXPECT_EQ(chooser.GetValue(), second.rec.header.index);
  // What is stored is the attribute's index, also when the type gave the material by name.
  EXPECT_EQ(page.BuildFromFields()->par[9], second.rec.header.index);
}

}  // namespace
