// The machining palette's operation pages: the cut-and-join, saw and lap joint
// pages on their common base. The settings blocks with their tail defaults, the
// selection states and edit mode, edits that reach only the touched fields of every
// selected operation, and each page's own rules and commands, against the
// stand-in host.
#include "McOpPagesFixture.hpp"

namespace {

// Copies the bytes out with memcpy, so the offset needs no alignment. The caller must see to it
// that offset + sizeof(T) lies within the block; nothing checks it.
template <class T>
T At(const std::vector<unsigned char>& b, std::size_t offset) {
  T v;
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}
// T decides how many bytes are written, so callers name it: Put<Int32>(b, 0, 3) fills 4 bytes,
// while Put<double> fills 8. The vector must already be long enough, as it isn't grown.
template <class T>
void Put(std::vector<unsigned char>& b, std::size_t offset, T v) {
  std::memcpy(b.data() + offset, &v, sizeof v);
}

// Copies the block so that a test can keep it while the settings change. A block that isn't there
// comes back as an empty vector, and the length is the stored one, which lets tests see whether a
// block was cut or filled up.
std::vector<unsigned char> StoredBlock(const char* tag) {
  const kl::CAcadChunk* header = nullptr;
  const void* data = Settings().GetCfgBlock(tag, &header, 1);
  if (data == nullptr || header == nullptr) return {};
  const auto* b = static_cast<const unsigned char*>(data);
  return std::vector<unsigned char>(b, b + header->length);
}
// The vector's size becomes the block's length, which is how the tests make blocks that are too
// short or too long.
void StoreBlock(const char* tag, const std::vector<unsigned char>& bytes) {
  Settings().SetCfgBlock(tag, Int32(bytes.size()), 0, bytes.data(), 1);
}
// The raw image of the record, laid out as in the stored block, so the byte offsets used in the
// tests apply to both.
template <class Record>
std::vector<unsigned char> Bytes(const Record& r) {
  std::vector<unsigned char> b(sizeof r);
  std::memcpy(b.data(), &r, sizeof r);
  return b;
}

using mctest::McOpPages;

// What each page reads its record from, where its main button and first int lie.
struct SPageCase {
  int number;
  const char* tag;
  std::size_t size;
  std::size_t doubleAt;  // a double of the record shown by the page
  // Gives the page's current record as bytes. The record types differ from page to page, so each
  // entry casts to its own class; the lambdas capture nothing and therefore convert to a plain
  // function pointer.
  std::vector<unsigned char> (*record)(CFrameMcOpPage&);
};
// The order of the rows matters: the test of non-finite sizes walks a list of field names in step
// with them.
const SPageCase kPages[] = {
    {1, "TBCJ", 80, 8, [](CFrameMcOpPage& p) { return Bytes(dynamic_cast<CFrameMcOpCutDlg&>(p).ReadFields()); }},
    {5, "FOCS", 160, 72, [](CFrameMcOpPage& p) { return Bytes(dynamic_cast<CFrameMcOpSawDlg&>(p).StoreSettings()); }},
    {7, "FOLJ", 56, 8, [](CFrameMcOpPage& p) { return Bytes(dynamic_cast<CFrameMcOpLapDlg&>(p).StoreSettings()); }},
};

TEST_F(McOpPages, AShortBlockKeepsItsTailsDefaultsALongOneIsCutAndAutomaticUpdateComesUpSet) {
  for (const SPageCase& c : kPages) {
    SCOPED_TRACE(c.tag);
    // Only the first int: 3 (cut: scarf, saw: valley, lap: bottom side); the double
    // after it keeps its default.
    std::vector<unsigned char> shortBlock(4);
    // The block ends after these 4 bytes, so everything from offset 4 on has to come from the
    // page's defaults.
    Put<Int32>(shortBlock, 0, 3);
    StoreBlock(c.tag, shortBlock);
    auto& page = Show<CFrameMcOpPage>(c.number);
    std::vector<unsigned char> shown = c.record(page);
    ASSERT_EQ(shown.size(), c.size);
    EXPECT_EQ(At<Int32>(shown, 0), 3);
    EXPECT_EQ(At<double>(shown, c.doubleAt), 0.0);
    if (c.number == 1) {
      // This default isn't 0, so it shows that the missing tail is filled with the page's own
      // values and not just with zeros.
      EXPECT_EQ(At<Int32>(shown, 4), 2) << "the cut type's default, draw line";
    }

    // The record is followed by 24 bytes of 0xEE that belong to no field. For the lap page that
    // makes 80 bytes, of which 56 may be used.
    std::vector<unsigned char> longBlock(c.size + 24, 0xEE);
    std::memset(longBlock.data(), 0, c.size);
    Put<Int32>(longBlock, 0, 3);
    Put<double>(longBlock, c.doubleAt, 0.25);
    StoreBlock(c.tag, longBlock);
    // Selecting the same number again makes the page read the block anew, so the values are read
    // through this reference and not through the earlier one.
    auto& again = Show<CFrameMcOpPage>(c.number);
    shown = c.record(again);
    EXPECT_EQ(At<double>(shown, c.doubleAt), 0.25);
    // The byte offset of the automatic update flag in each record: 16 for the cut, 120 for the
    // saw, 4 for the lap.
    const std::size_t autoUpdate = c.number == 1 ? 16 : c.number == 5 ? 120 : 4;
    EXPECT_EQ(shown[autoUpdate], 1) << "stored 0, shown set";
    // Written back (saw and lap at once, the cut page with its command): 80, 160, 56 bytes.
    if (c.number != 1) {
      // The long block was stored with 24 extra bytes, so the exact record size here proves that
      // the page has written it back cut to length.
      EXPECT_EQ(StoredBlock(c.tag).size(), c.size);
    }
  }
}

// A stored block is untrusted: a size that is no number is refused with the block
// and the field named, and the page shows (and writes back) the default 0.
TEST_F(McOpPages, AStoredSizeThatIsNotANumberIsRefusedNamingTheBlockAndTheField) {
  const char* fields[] = {"gap", "gap", "offset"};  // at doubleAt of TBCJ, FOCS, FOLJ
  // Counts along with the loop. It picks both the field name and the bad value: NaN for the first
  // and third page, minus infinity for the second.
  std::size_t k = 0;
  for (const SPageCase& c : kPages) {
    SCOPED_TRACE(c.tag);
    std::vector<unsigned char> block(c.size, 0);
    Put<Int32>(block, 0, 1);
    Put<double>(block, c.doubleAt,
                k % 2 == 0 ? std::numeric_limits<double>::quiet_NaN() : -std::numeric_limits<double>::infinity());
    StoreBlock(c.tag, block);
    // Remembers where the log ends, so that only lines written by showing this page are searched.
    const std::size_t mark = LogText().size();
    auto& page = Show<CFrameMcOpPage>(c.number);
    EXPECT_EQ(At<double>(c.record(page), c.doubleAt), 0.0);
    // k moves on here, once per page, after the bad value above was chosen with the same k.
    const std::string line =
        std::string("Settings block \"") + c.tag + "\": " + fields[k++] + " is not a finite number; 0 used";
    const std::string log = LogText().substr(mark);
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // Searching again from one character past the first hit finds a second copy of the line if
    // there is one.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "told once";
  }
}

// State 2 with an operation of the page's own type gives edit mode; states 1 and 3, or an
// operation of another type, disable every item; the default selection brings new mode back. The
// steps run on one page object, so each also shows that the state before it leaves nothing behind.
TEST_F(McOpPages, TheSelectionStatesChooseNewModeEditModeOrAPageDisabledWhole) {
  struct Case {
    int number;
    Int32 type;
    std::vector<short> editDisabled;
    short anyItem;
  };
  const Case cases[] = {
      {1, kOpCut, {CFrameMcOpCutDlg::kJoin, CFrameMcOpCutDlg::kClick, CFrameMcOpCutDlg::kDrawLine},
       CFrameMcOpCutDlg::kGap},
      {5, kOpSideCut, {}, CFrameMcOpSawDlg::kGap},
      {7, kOpLap, {}, CFrameMcOpLapDlg::kA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    auto& page = Show<CFrameMcOpPage>(c.number);
    // The caption of the main button in new mode differs by page, so it is kept here and compared
    // after the page has left edit mode.
    const std::string first = page.FirstCaption();
    EXPECT_NE(first, "Edit (Alt+3)");
    std::unique_ptr<CFrameOpBase> op = CFrameOpBase::CreateInstance(c.type);
    // A new operation gets a zeroed record of the full master size, so the page has a complete
    // record to read its fields from.
    op->record.assign(op->Kind().masterSize, 0);
    SMcSelection edit;
    edit.state = 2;
    edit.count = 1;
    // The selection holds a bare pointer, so op has to stay alive while the page shows it.
    edit.operation = op.get();
    edit.operationType = c.type;
    page.ShowSelection(edit);
    EXPECT_TRUE(page.IsEditMode());
    // The main button has a different item number on each page: 1 on the cut, 26 on the saw and 15
    // on the lap page.
    EXPECT_EQ(page.GetItem(c.number == 1 ? 1 : c.number == 5 ? 26 : 15)->GetText(), "Edit (Alt+3)");
    for (short id : c.editDisabled) EXPECT_FALSE(page.GetItem(id)->IsEnabled()) << id;
    if (c.number == 1) {
      EXPECT_FALSE(page.GetItem(CFrameMcOpCutDlg::kA)->IsEnabled()) << "a perpendicular cut has no joint settings";
    }
    EXPECT_TRUE(page.GetItem(c.anyItem)->IsEnabled());

    for (int state : {1, 3}) {
      SMcSelection other;
      other.state = state;
      page.ShowSelection(other);
      EXPECT_FALSE(page.IsEditMode());
      for (DG::Item* item : page.GetItems()) EXPECT_FALSE(item->IsEnabled()) << state << " item " << item->GetId();
    }
    // Another kind's operations disable it too.
    std::unique_ptr<CFrameOpBase> groove = CFrameOpBase::CreateInstance(kOpGroove);
    // The state is 2 as for an edit, so the operation's type is what turns the page off here.
    SMcSelection otherKind;
    otherKind.state = 2;
    otherKind.operation = groove.get();
    otherKind.operationType = kOpGroove;
    page.ShowSelection(otherKind);
    EXPECT_FALSE(page.GetItem(c.anyItem)->IsEnabled());

    page.ShowSelection(SMcSelection());
    EXPECT_FALSE(page.IsEditMode());
    // The edit caption must not stick: the button shows its first text again and the fields
    // reopen.
    EXPECT_EQ(page.GetItem(c.number == 1 ? 1 : c.number == 5 ? 26 : 15)->GetText(), first);
    EXPECT_TRUE(page.GetItem(c.anyItem)->IsEnabled());
  }
}

// Each field the user changes marks its own mask field and no other.
TEST_F(McOpPages, AChangedFieldMarksOnlyItsMaskFieldUntilTheNextSelection) {
  struct Case {
    int number;
    short item;
    double value;
    std::size_t offset;
    // The width tells how the mark is written: the mask has the layout of the record and holds a 1
    // of the field's own type at the field's offset.
    int width;  // 8 double, 4 int, 1 byte
  };
  const Case cases[] = {
      {1, CFrameMcOpCutDlg::kGap, 0.01, 8, 8},       {1, CFrameMcOpCutDlg::kDrillCount, 4, 48, 4},
      {1, CFrameMcOpCutDlg::kSide, 2, 52, 4},        {1, CFrameMcOpCutDlg::kAutoUpdate, 0, 16, 1},
      {5, CFrameMcOpSawDlg::kGap, 0.02, 72, 8},   {5, CFrameMcOpSawDlg::kSides, 2, 123, 1},
      {7, CFrameMcOpLapDlg::kC, 0.03, 24, 8},        {7, CFrameMcOpLapDlg::kSide, 2, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " item " << c.item);
    auto& page = Show<CFrameMcOpPage>(c.number);
    // The drill count and side can be changed only with the scarf chosen. This choice marks the
    // mask as well, which is why the selection is shown again right after it, to start from an
    // empty mask.
    if (c.number == 1) DG::User::SetValue(page, CFrameMcOpCutDlg::kJoint, 3);  // the scarf fields open
    page.ShowSelection(SMcSelection());
    DG::User::SetValue(page, c.item, c.value);
    // The pointer leads into the page's own edit data, so the mask read through it later shows the
    // state after the next selection.
    const auto* edit = page.EditData();
    ASSERT_NE(edit, nullptr);
    // The edit data classes have no common mask member, so the page number chooses the cast.
    const unsigned char* mask = c.number == 1   ? dynamic_cast<const CFrameOpCut::CEditData*>(edit)->mask
                                : c.number == 5 ? dynamic_cast<const CFrameOpSideCut::CEditData*>(edit)->mask
                                                : dynamic_cast<const CFrameOpLap::CEditData*>(edit)->mask;
    const std::size_t size = c.number == 1 ? 80 : c.number == 5 ? 160 : 56;
    // The whole mask is compared and not just the one field. For the drill count the expected
    // bytes are the Int32 1 at 48 to 51 and zeros in the rest of the 80, so a mark on a
    // neighbouring field fails too.
    std::vector<unsigned char> expected(size, 0);
    if (c.width == 8) Put<double>(expected, c.offset, 1.0);
    if (c.width == 4) Put<Int32>(expected, c.offset, 1);
    if (c.width == 1) expected[c.offset] = 1;
    EXPECT_EQ(std::vector<unsigned char>(mask, mask + size), expected);
    page.ShowSelection(SMcSelection());
    // The same storage is read again: showing a selection clears the marks, so an earlier change
    // can't be carried into the next edit.
    EXPECT_EQ(std::vector<unsigned char>(mask, mask + size), std::vector<unsigned char>(size, 0));
  }
}

// --- cut page ---------------------------------------------------------------------------

TEST_F(McOpPages, TheCutPageShowsThePlankPalettesBlockAndOpensTheJointSettingsOnlyForTheScarf) {
  CFrameCutSettings fromPlankPalette = ZeroedRecord<CFrameCutSettings>();
  fromPlankPalette.mode = 2;
  fromPlankPalette.pickMode = 1;
  fromPlankPalette.gap = 0.004;
  StoreBlock("TBCJ", Bytes(fromPlankPalette));
  auto& page = Show<CFrameMcOpCutDlg>(1);
  CFrameCutSettings shown = page.ReadFields();
  EXPECT_EQ(shown.mode, 2);
  EXPECT_EQ(shown.pickMode, 1);
  EXPECT_EQ(shown.gap, 0.004);
  EXPECT_EQ(shown.side, 1) << "a stored 0 shows Top";
  EXPECT_EQ(shown.jointLength, 0);
  EXPECT_EQ(shown.drillCount, 0);
  EXPECT_EQ(shown.autoUpdate, 1);
  EXPECT_FALSE(page.GetItem(CFrameMcOpCutDlg::kA)->IsEnabled());
  EXPECT_FALSE(page.GetItem(CFrameMcOpCutDlg::kGroup)->IsEnabled());
  // Type 3 is the scarf, the one type whose joint settings can be edited; going back to type 1 has
  // to close them again.
  DG::User::SetValue(page, CFrameMcOpCutDlg::kJoint, 3);
  for (short id : {CFrameMcOpCutDlg::kGroup, CFrameMcOpCutDlg::kSide, CFrameMcOpCutDlg::kA, CFrameMcOpCutDlg::kB,
                   CFrameMcOpCutDlg::kDrillCount, CFrameMcOpCutDlg::kDrillDia, CFrameMcOpCutDlg::kMidDist})
    EXPECT_TRUE(page.GetItem(id)->IsEnabled()) << id;
  DG::User::SetValue(page, CFrameMcOpCutDlg::kJoint, 1);
  EXPECT_FALSE(page.GetItem(CFrameMcOpCutDlg::kMidDist)->IsEnabled());

  // Untrusted stored values: a joint type, a side and a drill count out of range,
  // a length that is not a number.
  CFrameCutSettings bad = ZeroedRecord<CFrameCutSettings>();
  // Each value out of range falls back alone: joint type 9 to 1, side -4 to 1, drill count 1000 to
  // 0 and the length that isn't a number to 0.
  bad.mode = 9;
  bad.pickMode = 2;
  bad.side = -4;
  bad.drillCount = 1000;
  bad.jointLength = std::numeric_limits<double>::quiet_NaN();
  StoreBlock("TBCJ", Bytes(bad));
  shown = Show<CFrameMcOpCutDlg>(1).ReadFields();
  EXPECT_EQ(shown.mode, 1);
  EXPECT_EQ(shown.side, 1);
  EXPECT_EQ(shown.drillCount, 0);
  EXPECT_EQ(shown.jointLength, 0);
}

TEST_F(McOpPages, ACutThatFindsNoPlankSaysSoAndLeavesTheModel) {
  Place(0, {0, 0});
  auto& page = Show<CFrameMcOpCutDlg>(1);
  // The undo depth is the measure for "model unchanged": a refused command must add no step, a
  // successful one exactly one.
  const std::size_t steps = Host().UndoDepth();
  // Clicks and the message answer are queued before the button is pressed, because the command
  // asks for them while Click is still running. The line at x = 5 misses the plank; the later one
  // at x = 1 crosses it.
  SpSystem::QueueClick(5, -1);
  SpSystem::QueueClick(5, 3);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  DG::User::Click(page, CFrameMcOpCutDlg::kCut);
  EXPECT_EQ(LastMessage(), "Cannot find any plank to cut");
  EXPECT_EQ(Host().UndoDepth(), steps);
  EXPECT_EQ(page.StatusText(), "");
  EXPECT_FALSE(StoredBlock("TBCJ").empty()) << "the command stores the block first";

  // A line across the plank cuts it in one step.
  SpSystem::QueueClick(1, -1);
  SpSystem::QueueClick(1, 1);
  DG::User::Click(page, CFrameMcOpCutDlg::kCut);
  EXPECT_EQ(page.StatusText(), "Cut 1 pcs") << LogText();
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
}

// --- saw page ---------------------------------------------------------------------------

TEST_F(McOpPages, TheSawPageMapsItsRadiosToTheStoredKinds) {
  struct Case {
    Int32 stored;
    short radio;
    Int32 back;
  };
  const Case cases[] = {{0, CFrameMcOpSawDlg::kHip, kSideCutHip},
                        {kSideCutHip, CFrameMcOpSawDlg::kHip, kSideCutHip},
                        {kSideCutValley, CFrameMcOpSawDlg::kValley, kSideCutValley},
                        {kSideCutSaw, CFrameMcOpSawDlg::kDouble, kSideCutSaw},
                        {kSideCutByPlanks, CFrameMcOpSawDlg::kByElements, kSideCutByPlanks},
                        {77, CFrameMcOpSawDlg::kHip, kSideCutHip}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    std::vector<unsigned char> block(160, 0);
    Put<Int32>(block, 0, c.stored);
    StoreBlock("FOCS", block);
    auto& page = Show<CFrameMcOpSawDlg>(5);
    EXPECT_TRUE(dynamic_cast<DG::RadioButton*>(page.GetItem(c.radio))->IsSelected());
    // No command has run at this point; showing the page was enough to write the block.
    EXPECT_EQ(At<Int32>(StoredBlock("FOCS"), 0), c.back);
  }
}

TEST_F(McOpPages, TheSawPagesPlanesResetAndOversizesFollowTheirRules) {
  auto& page = Show<CFrameMcOpSawDlg>(5);
  // No plane picked: both written as not picked, "Reset1" disabled.
  EXPECT_FALSE(IsPickedPlane(page.Plane(1)));
  EXPECT_FALSE(IsPickedPlane(page.Plane(2)));
  // Offset 8 is where plane 1 starts in the record. A plane that isn't picked is stored as NaN
  // there, so zeros can't be used to mean "no plane".
  EXPECT_TRUE(std::isnan(At<double>(StoredBlock("FOCS"), 8)));
  EXPECT_FALSE(page.GetItem(CFrameMcOpSawDlg::kReset1)->IsEnabled());
  EXPECT_FALSE(page.GetItem(CFrameMcOpSawDlg::kReset2)->IsEnabled());

  // A cut without a plane refuses with the message.
  const API_Guid plank = Plank({0, 0, 0}, {2, 0, 0});
  Select({plank});
  // Taken after the plank was placed, since placing and storing it may add steps of their own.
  const std::size_t steps = Host().UndoDepth();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  DG::User::Click(page, CFrameMcOpSawDlg::kMain);
  EXPECT_NE(LastMessage().find("Please first pick at least one cutting plane"), std::string::npos) << LastMessage();
  EXPECT_EQ(Host().UndoDepth(), steps);

  // The drawing plane becomes plane 1 of a new page, and Reset1 opens.
  const double plane[4] = {0, std::sqrt(0.5), std::sqrt(0.5), -0.1};
  // The drawing plane is taken over when a page is shown, so the page has to be shown again before
  // plane 1 follows it.
  Settings().SetDrawingPlane(plane);
  auto& withPlane = Show<CFrameMcOpSawDlg>(5);
  // The four numbers are the plane's coefficients in the order a, b, c, d. They are copied without
  // recalculation, so exact equality holds.
  EXPECT_EQ(withPlane.Plane(1).b, plane[1]);
  EXPECT_EQ(withPlane.Plane(1).d, plane[3]);
  EXPECT_TRUE(withPlane.GetItem(CFrameMcOpSawDlg::kReset1)->IsEnabled());
  DG::User::Click(withPlane, CFrameMcOpSawDlg::kReset1);
  EXPECT_FALSE(IsPickedPlane(withPlane.Plane(1)));
  EXPECT_FALSE(withPlane.GetItem(CFrameMcOpSawDlg::kReset1)->IsEnabled());

  // "R:" off: the left oversize is copied to the right one (cut by elements).
  DG::User::Click(withPlane, CFrameMcOpSawDlg::kByElements);
  EXPECT_FALSE(withPlane.GetItem(CFrameMcOpSawDlg::kRight)->IsEnabled());
  DG::User::SetValue(withPlane, CFrameMcOpSawDlg::kLeft, 0.03);
  // With "R:" off the right field is disabled and the left value 0.03 is stored for both sides.
  CFrameSideCutSettings stored = withPlane.StoreSettings();
  EXPECT_EQ(stored.overRight, 0.03);
  DG::User::Check(withPlane, CFrameMcOpSawDlg::kRightOn, true);
  EXPECT_TRUE(withPlane.GetItem(CFrameMcOpSawDlg::kRight)->IsEnabled());
  DG::User::SetValue(withPlane, CFrameMcOpSawDlg::kLeft, 0.05);
  // Once "R:" is on the right side is separate: it keeps the 0.03 it last received while the left
  // changes to 0.05.
  EXPECT_EQ(withPlane.StoreSettings().overRight, 0.03);
}

TEST_F(McOpPages, APickedPlaneOpensItsResetAndACancelledPickChangesNothing) {
  auto& page = Show<CFrameMcOpSawDlg>(5);
  // Fetches the edit data anew on each call, so every check reads the mask as it is at that
  // moment.
  const auto mask = [&] { return dynamic_cast<const CFrameOpSideCut::CEditData*>(page.EditData())->mask; };
  SpSystem::QueueInputCancel();
  DG::User::Click(page, CFrameMcOpSawDlg::kPick1);
  EXPECT_FALSE(IsPickedPlane(page.Plane(1)));
  // The mark is a double 1.0 at offset 8. Its low bytes are zero on a little-endian machine and
  // the top byte, at 8 + 7, is 0x3F, so this is the byte that tells a mark from none.
  EXPECT_EQ(mask()[8 + 7], 0) << "no mark";
  EXPECT_EQ(page.StatusText(), "") << "the prompt goes with the cancelled pick";
  EXPECT_FALSE(page.GetItem(CFrameMcOpSawDlg::kReset1)->IsEnabled());

  // A point followed by the direction of the surface there, facing down: 0.5 in y and -sqrt(0.75)
  // in z, which together have length 1.
  SpSystem::InputSurface underside{5, 3, 7.5, 0, 0.5, -std::sqrt(0.75)};
  SpSystem::QueueSurfaceClick(underside);
  DG::User::Click(page, CFrameMcOpSawDlg::kPick2);
  const PlaneEq& p = page.Plane(2);
  ASSERT_TRUE(IsPickedPlane(p));
  // The size of b is fixed by the surface but its sign is not promised, hence the absolute value.
  EXPECT_NEAR(std::fabs(p.b), 0.5, 1e-9);
  EXPECT_NEAR(p.SignedDistance({5, 3, 7.5}), 0, 1e-9) << "through the clicked point";
  double marked = 0;
  // Plane 1 takes four doubles from offset 8, so plane 2 starts at 8 + 32 = 40, and its b, read
  // from the block below, lies at 48.
  std::memcpy(&marked, mask() + 40, sizeof marked);
  EXPECT_EQ(marked, 1.0);
  EXPECT_TRUE(page.GetItem(CFrameMcOpSawDlg::kReset2)->IsEnabled());
  EXPECT_FALSE(page.GetItem(CFrameMcOpSawDlg::kReset1)->IsEnabled());
  EXPECT_EQ(At<double>(StoredBlock("FOCS"), 48), p.b) << "every run of the rules writes the block";
}

TEST_F(McOpPages, GetPlanksToCutListsTheSelectedPlanksAndEnablesSelect) {
  auto& page = Show<CFrameMcOpSawDlg>(5);
  EXPECT_EQ(page.GetItem(CFrameMcOpSawDlg::kPlanksText)->GetText(),
            "Not selected - searching all Frame planks intersecting targets");
  const std::vector<API_Guid> three = {Plank({0, 0, 0}, {2, 0, 0}), Plank({0, 1, 0}, {2, 1, 0}),
                                       Plank({0, 2, 0}, {2, 2, 0})};
  Select(three);
  DG::User::Click(page, CFrameMcOpSawDlg::kByElements);
  DG::User::Click(page, CFrameMcOpSawDlg::kGetPlanks);
  // The list is taken while "by elements" is chosen. Changing the kind afterwards must keep the
  // three planks and leave the select button open.
  DG::User::Click(page, CFrameMcOpSawDlg::kHip);
  EXPECT_EQ(page.PlanksToCut().Count(), 3u);
  EXPECT_EQ(page.GetItem(CFrameMcOpSawDlg::kPlanksText)->GetText(), "3 elements");
  EXPECT_TRUE(page.GetItem(CFrameMcOpSawDlg::kSelectPlanks)->IsEnabled()) << "also in modes 1 to 3";
}

TEST_F(McOpPages, AHipCutByAPickedPlaneStaysAsASideCutOperationThatTheListEdits) {
  const API_Guid plank = Plank({0, 0, 0}, {2, 0, 0});
  // A plane cutting the top's front edge, facing up and out.
  const double plane[4] = {0, std::sqrt(0.5), std::sqrt(0.5), -std::sqrt(0.5) * 0.2};
  // The plane is y + z = 0.2 scaled to a unit normal. It is set before the page is shown, so it
  // arrives as plane 1 without a pick.
  Settings().SetDrawingPlane(plane);
  auto& page = Show<CFrameMcOpSawDlg>(5);
  DG::User::Click(page, CFrameMcOpSawDlg::kDouble);
  Select({plank});
  DG::User::Click(page, CFrameMcOpSawDlg::kMain);
  EXPECT_EQ(page.StatusText(), "Worked on 1 element(s).") << LogText() << LastMessage();
  ASSERT_EQ(Ops(plank, kOpSideCut).size(), 1u);

  // Selecting the operation shows it and writes its record as "FOCS".
  StoreBlock("FOCS", std::vector<unsigned char>(160, 0));
  // Dropping the selection and making it again refreshes the palette's rows, so the new operation
  // can be found among them.
  Select({});
  Select({plank});
  SelectRows(OperationRows(kOpSideCut));
  // Selecting an operation row puts its page into the palette, so the page is fetched again
  // instead of using the earlier reference.
  auto& editing = *dynamic_cast<CFrameMcOpSawDlg*>(palette->OpPage());
  EXPECT_TRUE(editing.IsEditMode());
  // The block was zeroed just before, so the kind and the plane found here can only come from the
  // selected operation.
  const std::vector<unsigned char> focs = StoredBlock("FOCS");
  EXPECT_EQ(At<Int32>(focs, 0), kSideCutSaw);
  EXPECT_EQ(At<double>(focs, 16), plane[1]);
  // An edit of the gap reaches the operation, the planes stay.
  DG::User::SetValue(editing, CFrameMcOpSawDlg::kGap, 0.002);
  DG::User::Click(editing, CFrameMcOpSawDlg::kMain);
  const auto ops = Ops(plank, kOpSideCut);
  ASSERT_EQ(ops.size(), 1u);
  CFrameSideCutSettings s;
  // In a side cut the settings lie at the start of the operation's record; the lap keeps 16 bytes
  // before its own.
  std::memcpy(&s, ops[0]->record.data(), sizeof s);
  // Only the gap was touched, so its mark alone is set and the plane in the record keeps its
  // value.
  EXPECT_EQ(s.gap, 0.002);
  EXPECT_EQ(s.plane1.b, plane[1]);
}

// --- lap page ---------------------------------------------------------------------------

TEST_F(McOpPages, TheLapPageStoresAnUnknownAdjustingAsNoneAtOnce) {
  CFrameLapSettings stored = ZeroedRecord<CFrameLapSettings>();
  stored.adjusting = 7;
  stored.cutSide = 2;
  StoreBlock("FOLJ", Bytes(stored));
  auto& page = Show<CFrameMcOpLapDlg>(7);
  EXPECT_TRUE(dynamic_cast<DG::RadioButton*>(page.GetItem(CFrameMcOpLapDlg::kNoAdjust))->IsSelected());
  const std::vector<unsigned char> focs = StoredBlock("FOLJ");
  ASSERT_EQ(focs.size(), 56u);
  EXPECT_EQ(focs[5], 0);
  EXPECT_EQ(focs[4], 1) << "Automatic update";
  EXPECT_EQ(At<Int32>(focs, 0), 2);
  EXPECT_EQ(page.GetItem(CFrameMcOpLapDlg::kOperatorsText)->GetText(), "Select operators.");
}

// Two pairs of crossing planks lapped among themselves (no operators), then both
// laps selected in the list: "Edit" writes the changed A into each and keeps each
// one's own C.
TEST_F(McOpPages, WithoutOperatorsTheSelectedAreLappedAndAnEditChangesOnlyTheTouchedField) {
  // The first pair crosses at (1, 0) and the second at (1, 5), far enough apart for the two laps
  // not to meet.
  const API_Guid a1 = Plank({0, 0, 0}, {2, 0, 0}), b1 = Plank({1, -1, 0}, {1, 1, 0});
  const API_Guid a2 = Plank({0, 5, 0}, {2, 5, 0}), b2 = Plank({1, 4, 0}, {1, 6, 0});
  auto& page = Show<CFrameMcOpLapDlg>(7);
  DG::User::SetValue(page, CFrameMcOpLapDlg::kC, 0.04);
  Select({a1, b1});
  DG::User::Click(page, CFrameMcOpLapDlg::kMain);
  EXPECT_EQ(page.StatusText(), "Worked on 2 element(s).") << LogText();
  DG::User::SetValue(page, CFrameMcOpLapDlg::kC, 0.06);
  Select({a2, b2});
  DG::User::Click(page, CFrameMcOpLapDlg::kMain);
  // Reads the lap settings from the plank that holds the master. Its partner has a lap operation
  // as well, so the loop skips whatever isn't the master; a plank without one is reported as a
  // failure.
  const auto lapOf = [](const API_Guid& g) {
    for (const auto& op : Ops(g, kOpLap))
      if (op->IsMaster()) {
        CFrameLapSettings s;
        // The settings begin 16 bytes into a lap master's record.
        std::memcpy(&s, op->record.data() + 16, sizeof s);
        return s;
      }
    ADD_FAILURE() << "no lap master";
    return CFrameLapSettings();
  };
  // Checked before the edit: the two laps must really differ in C, or the checks at the end
  // couldn't show that each kept its own.
  ASSERT_EQ(lapOf(a1).thickness, 0.04);
  ASSERT_EQ(lapOf(a2).thickness, 0.06);

  const std::size_t steps = Host().UndoDepth();
  // Only the two planks with the masters are selected, so both laps are reached by one edit.
  Select({a1, a2});
  SelectRows(OperationRows(kOpLap));
  auto& editing = *dynamic_cast<CFrameMcOpLapDlg*>(palette->OpPage());
  ASSERT_TRUE(editing.IsEditMode());
  // Changing A marks the offset alone. The page can show just one C for both laps, and writing
  // that back to both would make 0.04 and 0.06 equal.
  DG::User::SetValue(editing, CFrameMcOpLapDlg::kA, 0.01);
  DG::User::Click(editing, CFrameMcOpLapDlg::kMain);
  EXPECT_EQ(Host().UndoDepth(), steps + 1) << "one step for both";
  EXPECT_EQ(lapOf(a1).offset, 0.01);
  EXPECT_EQ(lapOf(a2).offset, 0.01);
  EXPECT_EQ(lapOf(a1).thickness, 0.04);
  EXPECT_EQ(lapOf(a2).thickness, 0.06);
}

// --- one undo step ------------------------------------------------------------------------

TEST_F(McOpPages, AFailedPageCommandKeepsTheExceptionsKindAndTextAndLeavesTheModel) {
  const API_Guid plank = Plank({0, 0, 0}, {2, 0, 0});
  const std::size_t steps = Host().UndoDepth();
  try {
    CFrameOpEnv env;
    RunOpPageCommand(env, [&] {
      // The width is changed before the exception, so there is something to be undone; without
      // this the unchanged model would prove nothing.
      Timber(GetPlankX(plank, true)).SetWidth(0.3);
      throw std::out_of_range("row 9 is beyond the list");
      // Never reached, but it gives the lambda its return type int, which it would otherwise lack.
      return int(kOpPageDone);
    });
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range& e) {
    // Catching this exact type and comparing the text shows that the command passes the exception
    // on as it was, without wrapping it.
    EXPECT_STREQ(e.what(), "row 9 is beyond the list");
  }
  EXPECT_EQ(Host().UndoDepth(), steps);
  // The first environment ended with the try block. A new one reads the stored plank, whose width
  // must be the 0.1 that Plank gave it and not 0.3.
  CFrameOpEnv read;
  EXPECT_EQ(Timber(GetPlankX(plank, true)).GetWidth(), 0.1);
}

}  // namespace
