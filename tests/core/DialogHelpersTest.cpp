// The shared dialog and input helpers: popups, split buttons, show buttons, the
// dimension-line boxes, line and plane input, point texts and the last selection.
#include <cmath>
#include <string>

#include "Core/DialogHelpers.hpp"
#include "CoreFixture.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/StaticText.hpp"
#include "KlHost/ElemNotify.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpXml/XMLItem.hpp"
#include "UC/UC.hpp"

namespace {

// Runs the dialog and input helpers against simulated controls, a simulated host and a queue of
// prepared clicks. The control tests fill or load a control on the shared panel and read it back.
// The input tests queue their clicks or a cancel first, because the helper takes them from the
// queue while it runs, and then check the result, the prompts and the rubber lines. Input logs and
// line counts are running records, so a test that needs its own share notes the count before the
// call.
struct DlgHelpers : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    EnvOwn().InitLanguageRecord();
  }
  // Popup items are numbered from 1, so the loop runs up to and including the count.
  static std::vector<std::string> Items(const UC::UC257& popup) {
    std::vector<std::string> texts;
    for (Int32 i = 1; i <= popup.GetItemCount(); ++i) texts.push_back(popup.GetItemText(i));
    return texts;
  }
  // As a member it is built before SetUp runs and outlives the controls that a test creates on it.
  DG::ModalDialog panel{"helpers", 200, 100};
};

TEST_F(DlgHelpers, PlankSidePopups) {
  UC::UC257 popup(panel, 1);
  // The two flags add "Automatic" in front and "Begin" and "End" at the back; the four sides are
  // there in either case.
  FillPlankSidePopup(Settings().Texts(), popup, true, true);
  EXPECT_EQ(Items(popup), (std::vector<std::string>{"Automatic", "Top", "Front", "Bottom", "Back", "Begin", "End"}));
  EXPECT_EQ(popup.GetValue(), 1);
  EXPECT_EQ(popup.GetMax(), 7);
  // Filling again replaces the items: seven become four, not eleven.
  FillPlankSidePopup(Settings().Texts(), popup, false, false);
  EXPECT_EQ(Items(popup), (std::vector<std::string>{"Top", "Front", "Bottom", "Back"}));
  EXPECT_EQ(FillUcPopupRes(Settings().Texts(), 93, popup, 2), 2);
}

TEST_F(DlgHelpers, SplitButtons) {
  DG::SplitButton button(panel, 2);
  button.SetText("Old");
  std::string head;
  // The part before the first bar becomes the head and the button's text, and the rest become
  // items numbered from 1. The "-" turns into a separator that takes a number of its own, so "All"
  // is item 3.
  FillSplitButton(button, &head, "Select|Same material|-|All");
  EXPECT_EQ(head, "Select");
  EXPECT_EQ(button.GetText(), "Select");
  ASSERT_EQ(button.GetItemCount(), 3);
  EXPECT_EQ(button.GetItemText(1), "Same material");
  EXPECT_TRUE(button.IsSeparator(2));
  EXPECT_EQ(button.GetItemText(3), "All");

  FillSplitButton(button, &head, nullptr);  // the button's own text, without parts
  EXPECT_EQ(head, "Select");
  EXPECT_EQ(button.GetItemCount(), 3) << "no \"|\": the button is not changed";
}

TEST_F(DlgHelpers, ShowButtonAndDimensionBoxes) {
  DG::Button show(panel, 3);
  // The number is how many things there are to show: 4 enables the button, 0 disables it and
  // changes its text.
  SetShowButtonState(Settings().Texts(), 4, show);
  EXPECT_TRUE(show.IsEnabled());
  EXPECT_EQ(show.GetText(), "Show");
  SetShowButtonState(Settings().Texts(), 0, show);
  EXPECT_FALSE(show.IsEnabled());
  EXPECT_EQ(show.GetText(), "Empty");

  DG::CheckBox min(panel, 4), mid(panel, 5), max(panel, 6);
  // Min and max start checked so that clearing them can be seen: "0" clears min, and "yes" clears
  // max because it does not count as 1. Mid starts unchecked and is set by "1".
  min.SetState(true);
  max.SetState(true);
  LoadDimLineChecks(XMLItem::Parse("<dims setmin=\"0\" setmid=\"1\" setmax=\"yes\"/>"), min, mid, max);
  EXPECT_FALSE(min.IsChecked());
  EXPECT_TRUE(mid.IsChecked());
  EXPECT_FALSE(max.IsChecked());
  LoadDimLineChecks(XMLItem::Parse("<dims setmin=\"1\"/>"), min, mid, max);
  EXPECT_TRUE(min.IsChecked());
  EXPECT_TRUE(mid.IsChecked()) << "an absent attribute leaves its box";
}

// A node's "dimlinesettings" reach the dimension tool whole or not at all.
TEST_F(DlgHelpers, DimensionLineSettingsGoToTheDimensionToolWholeOrNotAtAll) {
  // Reads the dimension tool's defaults afresh at each call, so a comparison sees what the host
  // holds now. The type goes in first because it tells the host which tool is meant. The check
  // inside is an EXPECT because an ASSERT cannot be used in a function that returns a value.
  auto tool = [] {
    HostElementRecord rec{};
    rec.header.typeID = HostElemType::Dimension;
    EXPECT_EQ(HostElementGetDefaults(&rec, nullptr), NoError);
    return rec;
  };
  const XMLItem preset = XMLItem::Parse(
      "<p><dimlinesettings><elemparam name=\"fontsize\">3</elemparam>"
      "<elemparam name=\"markertype\">2</elemparam><elemtype>5</elemtype></dimlinesettings></p>");
  std::string error = "old";
  // A node without dimension settings is a success that changes nothing, and it also clears an old
  // error text.
  EXPECT_TRUE(ApplyDimLineSettings(XMLItem::Parse("<p setmin=\"1\"/>"), &error));
  EXPECT_EQ(error, "");
  const HostElementRecord before = tool();
  EXPECT_EQ(before.dimension.linePen, 1) << "the tool's own settings";
  EXPECT_DOUBLE_EQ(before.dimension.textSize, 2.5);

  // Applying settings first reads the tool's defaults and then writes them back changed. Each row
  // makes one of these two host calls fail and names a word of the message expected for it.
  const struct {
    HostAPI::Slot failing;
    const char* reason;
  } refusals[] = {{HostAPI::Slot::HostElementGetDefaults, "cannot be read"},
                  {HostAPI::Slot::HostElementChangeDefaults, "refused"}};
  for (const auto& r : refusals) {
    // The count of 1 is used up inside ApplyDimLineSettings. The tool() call further down needs
    // HostElementGetDefaults to work again.
    Host().FailFunction(r.failing, APIERR_GENERAL, 1);
    EXPECT_FALSE(ApplyDimLineSettings(preset, &error));
    EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    // The text size is still 2.5 and not the preset's 3, so no part of the preset got through.
    EXPECT_EQ(tool().dimension.textSize, before.dimension.textSize);
  }
  // The error text is optional; null is accepted.
  ASSERT_TRUE(ApplyDimLineSettings(preset, nullptr));
  const HostElementRecord after = tool();
  EXPECT_EQ(after.header.typeID, HostElemType::Dimension);
  EXPECT_DOUBLE_EQ(after.dimension.textSize, 3);
  EXPECT_EQ(after.dimension.markerType, 2);
  // The preset does not mention the pen, so it keeps the value read before.
  EXPECT_EQ(after.dimension.linePen, before.dimension.linePen);
}

TEST_F(DlgHelpers, LineInput) {
  SpSystem::QueueClick(1, 2);
  SpSystem::QueueClick(4, 6);
  HostGetLineRecord line{};
  // The first click becomes startCoord and the second becomes pos.
  ASSERT_TRUE(GetUserLine(Settings().Texts(), line));
  EXPECT_EQ(line.startCoord.x, 1);
  EXPECT_EQ(line.pos.y, 6);
  ASSERT_EQ(SpSystem::InputLog().size(), 2u);
  EXPECT_EQ(SpSystem::InputLog()[0].prompt, "Click the begin point");
  EXPECT_EQ(SpSystem::InputLog()[1].prompt, "Click the end point");

  SpSystem::QueueClick(1, 2);
  SpSystem::QueueInputCancel();
  // Cleared so that the 1 left by the first input cannot hide a change made by the cancelled one,
  // whose first point was already clicked.
  line = HostGetLineRecord{};
  EXPECT_FALSE(GetUserLine(Settings().Texts(), line));
  EXPECT_EQ(line.startCoord.x, 0) << "a cancelled input changes nothing";
}

TEST_F(DlgHelpers, PlanesFromThreePoints) {
  CFrameInputPlane plane;
  // Three points on one horizontal line of the floor plan: the vertical plane through them.
  ASSERT_TRUE(PlaneFromThreePoints({0, 0, 0}, {1, 1, 0}, {3, 3, 0}, true, plane));
  // The points run along (1, 1, 0), so an upright plane through them has the normal (1, -1, 0)
  // divided by the root of 2. Its z is 0, so x decides the sign and is made positive.
  EXPECT_NEAR(plane.normal.z, 0, 1e-12);
  EXPECT_NEAR(plane.normal.x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(plane.normal.y, -std::sqrt(0.5), 1e-12);
  EXPECT_FALSE(PlaneFromThreePoints({0, 0, 0}, {1, 1, 0}, {3, 3, 0}, false, plane)) << "no plane outside the plan";
  // The second point is 0.5 mm from the first, too near to give a direction. In the next check the
  // third point is 0.9 mm away and is refused too.
  EXPECT_FALSE(PlaneFromThreePoints({0, 0, 0}, {0.0005, 0, 0}, {0, 1, 0}, true, plane));
  EXPECT_FALSE(PlaneFromThreePoints({0, 0, 0}, {1, 0, 0}, {0, 0.0009, 0}, true, plane));
  // The normal points up, or to +x, or to +y, whichever is first significant.
  ASSERT_TRUE(PlaneFromThreePoints({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, true, plane));
  // The cross product of the two edges is (0, 0, -1), so the normal had to be turned over.
  EXPECT_EQ(plane.normal.z, 1);
  ASSERT_TRUE(PlaneFromThreePoints({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, true, plane));
  // Here the cross product is (-1, 0, 0): z is 0, so x decides and the normal is turned over
  // again.
  EXPECT_EQ(plane.normal.x, 1);
  ASSERT_TRUE(PlaneFromThreePoints({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, true, plane));
  // The cross product is already (0, 1, 0) and stays as it is.
  EXPECT_EQ(plane.normal.y, 1);
}

TEST_F(DlgHelpers, DrawingPlaneInput) {
  DG::LeftText text(panel, 7);
  for (const auto& p : {API_Coord3D{0, 0, 3}, API_Coord3D{2, 0, 3}, API_Coord3D{0, 2, 5}})
    SpSystem::QueueClick(p.x, p.y, p.z);
  CFrameInputPlane plane;
  // The count runs on through the whole test, so the lines of one input are the difference.
  const std::size_t linesBefore = SpSystem::RubberLinesDrawn();
  ASSERT_TRUE(GetDrawingPlane(Settings().Texts(), plane, false, &text, nullptr));
  EXPECT_EQ(SpSystem::RubberLinesDrawn() - linesBefore, 0u + 1u + 2u) << "from each point picked to the cursor";
  EXPECT_EQ(plane.point.z, 3);
  // The edges are (2, 0, 0) and (0, 2, 2), and their cross product is (0, -4, 4). At length 1 that
  // is (0, -0.7071, 0.7071), a slope of 45 degrees, which the text shows rounded to one decimal.
  EXPECT_NEAR(plane.normal.y, -std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(plane.normal.z, std::sqrt(0.5), 1e-12);
  ASSERT_EQ(SpSystem::InputLog().size(), 3u);
  EXPECT_EQ(SpSystem::InputLog()[2].prompt, "Click plane point #3/3");
  EXPECT_EQ(text.GetText().rfind("Plane angle 45", 0), 0u) << text.GetText();
  EXPECT_NE(text.GetText().find(" xyz: 0.0 -0.7 0.7"), std::string::npos) << text.GetText();
  EXPECT_FALSE(IsPlaneInputRunning()) << "the input state is cleared";

  SpSystem::QueueClick(0, 0);
  SpSystem::QueueInputCancel();
  CFrameInputPlane untouched;
  // The 9 is a mark: an input cancelled after its first click must leave the caller's plane alone.
  untouched.point.x = 9;
  EXPECT_FALSE(GetDrawingPlane(Settings().Texts(), untouched, false, nullptr, nullptr));
  EXPECT_EQ(untouched.point.x, 9);
  EXPECT_FALSE(IsPlaneInputRunning());
}

// One click on a surface: the plane is the surface the host reports under the
// cursor, its normal reversed with Ctrl; the feedback marks the surface there.
TEST_F(DlgHelpers, OneClickPlaneIsTheSurfaceUnderTheCursor) {
  DG::LeftText text(panel, 7);
  // With this value (0, -s, s) is a normal of length 1 on a slope of 45 degrees that rises towards
  // +y.
  const double s = std::sqrt(0.5);
  SpSystem::QueueSurfaceClick({1, 2, 3, 0, -s, s});
  CFrameInputPlane plane;
  HostGetPointRecord picked{};
  const std::size_t linesBefore = SpSystem::RubberLinesDrawn();
  ASSERT_TRUE(GetDrawingPlane(Settings().Texts(), plane, true, &text, &picked));
  EXPECT_EQ(SpSystem::InputLog().back().prompt, "Click the plane, Ctrl/Cmd swaps the plane direction");
  EXPECT_EQ(plane.point.y, 2);
  EXPECT_EQ(plane.point.z, 3);
  EXPECT_NEAR(plane.normal.y, -s, 1e-12);
  EXPECT_NEAR(plane.normal.z, s, 1e-12);
  EXPECT_EQ(picked.pos.x, 1) << "the host's answer for the caller";
  EXPECT_EQ(text.GetText().rfind("Plane angle 45", 0), 0u) << text.GetText();
  // The list and the three lines taken from it are references, so they are read before the next
  // input, which may add lines and move the stored ones.
  const std::vector<SpSystem::RubberLine>& lines = SpSystem::RubberLines();
  ASSERT_EQ(lines.size() - linesBefore, 3u);
  const SpSystem::RubberLine& level = lines[linesBefore];
  // The line is 1 m long and centred on x = 1, so it runs from 0.5 to 1.5 and stays at the height
  // of the point.
  EXPECT_NEAR(level.begin.x, 0.5, 1e-12) << "a level line across the slope, centred on the point";
  EXPECT_NEAR(level.end.x, 1.5, 1e-12);
  EXPECT_NEAR(level.end.z, 3, 1e-12);
  const SpSystem::RubberLine& along = lines[linesBefore + 1];
  EXPECT_NEAR(std::hypot(along.end.x - along.begin.x, along.end.y - along.begin.y, along.end.z - along.begin.z), 1,
              1e-12);
  EXPECT_NEAR(along.end.z - along.begin.z, s, 1e-12) << "up the slope, in the surface";
  const SpSystem::RubberLine& normal = lines[linesBefore + 2];
  EXPECT_NEAR(normal.end.z - normal.begin.z, 0.5 * s, 1e-12) << "half a metre along the normal";

  SpSystem::SetModifierKey(SpSystem::ModifierKey::Ctrl, true);
  SpSystem::QueueSurfaceClick({1, 2, 3, 0, -s, s});
  ASSERT_TRUE(GetDrawingPlane(Settings().Texts(), plane, true, nullptr, nullptr));
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Ctrl, false);
  // The normal now points down. The rule that turns the normal of three points upwards does not
  // apply to a clicked surface, or Ctrl would have no effect.
  EXPECT_NEAR(plane.normal.z, -s, 1e-12) << "Ctrl swaps the direction";

  // A click on no surface, or a cancel, gives no plane.
  SpSystem::QueueClick(1, 2, 3);
  SpSystem::QueueInputCancel();
  // The first pass takes the plain click, which has a position but no surface, and the second
  // takes the cancel.
  for (int i = 0; i < 2; ++i) {
    CFrameInputPlane untouched;
    untouched.point.x = 9;
    EXPECT_FALSE(GetDrawingPlane(Settings().Texts(), untouched, true, &text, nullptr)) << i;
    EXPECT_EQ(untouched.point.x, 9);
    EXPECT_EQ(text.GetText(), "") << "the prompt goes when the input ends";
  }
  EXPECT_FALSE(IsPlaneInputRunning());
}

TEST_F(DlgHelpers, Texts) {
  // A comma inside a number would be mistaken for a separator, so a semicolon is used between the
  // coordinates instead.
  EXPECT_EQ(JoinPoint3Texts("1,5", "2", "3"), "1,5; 2; 3") << "a decimal comma";
  EXPECT_EQ(JoinPoint3Texts("1.5", "2", "3"), "1.5, 2, 3");
  char text[128];
  Point3ToText({1.5, 2, -3}, text, sizeof text);
  EXPECT_EQ(std::string(text).find(';'), std::string::npos) << text;
  // Two commas are just the separators between three numbers, so 1.5 was written with a decimal
  // point.
  EXPECT_EQ(std::count(text, text + std::strlen(text), ','), 2) << text;

  CFrameLevelUI levels(Settings().Texts());
  // An unknown reference gives an empty text. The buffer still holds "Active floor" at that point,
  // so GetRefName has to clear it.
  const std::pair<Int32, const char*> refs[] = {{0, "Project zero level"}, {1, "Active floor"}, {2, ""}};
  for (const auto& [which, name] : refs) {
    levels.GetRefName(text, sizeof text, which);
    EXPECT_STREQ(text, name);
  }
  EXPECT_EQ(levels.GetZeroLevel(), 0.0);
  // Both kinds of slash end a folder name, whatever the platform, and a name without a folder
  // comes back whole.
  EXPECT_EQ(PathFileName("c:\\sparvik\\data\\SparvikBlocks.xml"), "SparvikBlocks.xml");
  EXPECT_EQ(PathFileName("/srv/data/Sparvik.cfg"), "Sparvik.cfg");
  EXPECT_EQ(PathFileName("plain"), "plain");
}

// Keeps what PickLastSelected reports so that it can be checked after the call. Both pointers are
// read without a test, so the caller has to pass both.
struct Receiver : kl::IAcadElemNotifyEvents {
  void OnSelectionChanged(const HostElementRecord* element, const HostSelectionChangeRecord* item) override {
    ++calls;
    guid = element->header.guid;
    selCount = item->selCount;
  }
  int calls = 0;
  API_Guid guid{};
  Int32 selCount = 0;
};

TEST_F(DlgHelpers, LastSelectedElement) {
  Receiver receiver;
  // With an empty selection the result is false and the receiver is not called at all.
  EXPECT_FALSE(PickLastSelected(receiver)) << "nothing selected";
  EXPECT_EQ(receiver.calls, 0);
  const API_Guid first = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  const API_Guid last = Test().Create(SpHost::MakeWall({0, 2}, {5, 2}, 0.3, 2.7));
  // The order of this list is the order of selection: the second wall is reported, while the count
  // covers both.
  Host().UserSelect({first, last});
  ASSERT_TRUE(PickLastSelected(receiver));
  EXPECT_EQ(receiver.calls, 1);
  EXPECT_EQ(GS::Guid(receiver.guid), GS::Guid(last));
  EXPECT_EQ(receiver.selCount, 2);
}

}  // namespace
