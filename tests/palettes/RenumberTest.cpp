// Renumbering: starting IDs and the IDs they count through, the dialog and its
// settings block, and runs over planks and walls (alike planks, orders, continuing
// above the highest number, the same IDs for any input order, one undo step).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Plank/OpEnv.hpp"
#include "DG/ScriptedUser.hpp"
#include "KlHost/ElemList.hpp"
#include "Palettes/RenumDlg.hpp"
#include "Palettes/RenumElems.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpTest/FaultSweep.hpp"
#include "TimberFixture.hpp"

namespace {

using coretest::TimberFixture;
using Dlg = CFrameRenumDlg;

// Only the beginning of the message, which goes on with the refused ID. The tests therefore
// compare it as a prefix.
const char* const kBadStart = "Cannot find number part from starting ID ";

// --- starting IDs ------------------------------------------------------------------------------

// The IDs a starting ID counts through, from the skip-th on.
std::vector<std::string> Count(CFrameRenumElems& r, int skip, std::size_t n) {
  // With true, FormatId returns the present ID and then moves the counter on, so the skipped calls
  // only advance it. For "P-F2-001" and a skip of 98, the next call gives "P-F2-099".
  for (int i = 0; i < skip; ++i) r.FormatId(true, nullptr);
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < n; ++i) ids.push_back(r.FormatId(true, nullptr));
  return ids;
}

struct RenumberIds : TimberFixture {};

TEST_F(RenumberIds, StartingIdsCountThroughTheirCountingPart) {
  // Without a selection the last run of digits outside placeholders counts, or the letters if the
  // ID has no digits. Letters carry from the right: in "Az" the z becomes a and the A becomes B,
  // giving "Ba", and a carry out of the first place adds a letter, so "zz" is followed by "aaa".
  const struct {
    const char* name;
    // Percent signs are dropped from the sample before counting, so text that looks like a format,
    // such as "%d", cannot act as one. The longest sample accepted is 254 characters, here 252
    // plus the two of "-1".
    std::string sample;
    // The selection counts from 0 and leaves its end out: 2 to 4 in "P-F2-001" is "F2", and -1 for
    // both means none. The positions are those of the typed text, so in "A%B-7" the 7 is at 4,
    // although it moves to 3 once the percent sign is gone.
    Int32 selStart, selEnd;
    // Brings the counter close to a change of length without listing the IDs before it: 25 steps
    // from "A[x]" lead to "Z[x]", and the next ID is "AA[x]".
    int skip;
    // The first entry is the starting ID itself when nothing is skipped. After N2147483647 the
    // number passes the largest signed 32-bit value and must go on to 2147483648 without turning
    // negative.
    std::vector<std::string> ids;
  } cases[] = {
      {"digits at the end", "P-F2-001", -1, -1, 0, {"P-F2-001", "P-F2-002"}},
      {"more digits when needed", "P-F2-001", -1, -1, 98, {"P-F2-099", "P-F2-100"}},
      {"letters", "A", -1, -1, 24, {"Y", "Z", "AA", "AB"}},
      {"lower case carries into a new letter", "zz", -1, -1, 0, {"zz", "aaa"}},
      {"one carry", "Az", -1, -1, 0, {"Az", "Ba"}},
      {"selected part counts as letters", "P-F2-001", 2, 4, 0, {"P-F2-001", "P-F3-001"}},
      {"a digit in letters carries like a letter", "P-F9-001", 2, 4, 0, {"P-F9-001", "P-G0-001"}},
      {"carry passes punctuation over", "A-Z", 0, 3, 0, {"A-Z", "B-A"}},
      {"carry out of punctuation", "Z-", 0, 2, 0, {"Z-", "AA-"}},
      {"selected digits count as a number", "P-F2-001", 3, 4, 0, {"P-F2-001", "P-F3-001"}},
      {"percent signs are left out", "10%", -1, -1, 0, {"10", "11"}},
      {"no format from the user", "P-%d-%s-%n1", -1, -1, 0, {"P-d-s-n1", "P-d-s-n2"}},
      {"selection of all but the last is none", "P-F2-001", 0, 7, 0, {"P-F2-001", "P-F2-002"}},
      {"selection after a left-out percent", "A%B-7", 4, 5, 0, {"AB-7", "AB-8"}},
      {"placeholders are skipped", "P-01[foo]", -1, -1, 0, {"P-01[foo]", "P-02[foo]"}},
      {"placeholders kept without a plank", "P-[parentid]-01", -1, -1, 0, {"P-[parentid]-01", "P-[parentid]-02"}},
      {"placeholders in letters stay", "A[x]", -1, -1, 25, {"Z[x]", "AA[x]"}},
      {"leading zeros beyond any number",
       std::string(24, '0') + "1",
       -1,
       -1,
       0,
       {std::string(24, '0') + "1", std::string(24, '0') + "2"}},
      {"the largest start", "N2147483647", -1, -1, 0, {"N2147483647", "N2147483648"}},
      {"254 characters", std::string(252, 'x') + "-1", -1, -1, 0, {std::string(252, 'x') + "-1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new renumberer for each case, because it carries the parsed format and the counter.
    CFrameRenumElems r;
    std::string error;
    // If the sample is refused there is no format to count with, so the test stops here and shows
    // the parser's own message.
    ASSERT_TRUE(ParseIdFormat(Settings().Texts(), r, c.sample.c_str(), error, c.selStart, c.selEnd)) << error;
    EXPECT_EQ(Count(r, c.skip, c.ids.size()), c.ids);
  }
}

TEST_F(RenumberIds, StartingIdsThatCannotCountAreRefused) {
  // These cases sit just beyond the limits of the accepted ones: 255 characters against 254, and
  // 2147483648 against 2147483647. The limit holds for selected digits as well. A selection must
  // contain something that counts, which the "-" at 1 to 2 of "P-1" does not.
  const struct {
    const char* name;
    std::string sample;
    Int32 selStart, selEnd;
    // Holds the start of the expected message. A selection reaching past the text, as 2 to 5 in
    // the three characters of "P-1", is reported as an internal error and not as a bad starting
    // ID.
    const char* error;
  } cases[] = {
      {"empty", "", -1, -1, kBadStart},
      {"no digit, not only letters", "P-", -1, -1, kBadStart},
      {"an open placeholder", "A[foo", -1, -1, kBadStart},
      {"placeholder only", "[foo]", -1, -1, kBadStart},
      {"255 characters", std::string(253, 'x') + "-1", -1, -1, kBadStart},
      {"a longer one", std::string(4000, '1'), -1, -1, kBadStart},
      {"beyond 32 bits", "P-4294967296", -1, -1, kBadStart},
      {"beyond the counter", "P-2147483648", -1, -1, kBadStart},
      {"selected digits beyond the counter", "P-99999999999-1", 2, 13, kBadStart},
      {"selected punctuation", "P-1", 1, 2, kBadStart},
      {"selection past the end", "P-1", 2, 5, "Internal error: id-string begin or end out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameRenumElems r;
    std::string error;
    EXPECT_FALSE(ParseIdFormat(Settings().Texts(), r, c.sample.c_str(), error, c.selStart, c.selEnd));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST_F(RenumberIds, AnItemsBeforeAndAfterTextsGoRoundTheCountingPart) {
  // The two texts go directly round the counting part and not round the whole ID: in "P-F2-001-A"
  // they enclose 001, while "P-F2-" and "-A" stay outside. A leading "!" suppresses just the text
  // that has it, so the text after the number is still added.
  const struct {
    const char* name;
    std::string sample;
    const char* before;
    const char* after;
    const char* id;
  } cases[] = {
      {"digits", "P-7", "x", "y", "P-x7y"},
      {"digits with a suffix", "P-F2-001-A", "x", "y", "P-F2-x001y-A"},
      {"letters", "A", "x", "y", "xAy"},
      {"a text beginning with ! counts as none", "P-7", "!x", "y", "P-7y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameRenumElems r;
    std::string error;
    ASSERT_TRUE(ParseIdFormat(Settings().Texts(), r, c.sample.c_str(), error, -1, -1)) << error;
    CFrameRenumElems::SItem item;
    item.data.before = c.before;
    item.data.after = c.after;
    EXPECT_EQ(r.FormatId(false, &item), c.id);
  }
}

TEST_F(RenumberIds, PlaceholdersTakeThePlanksTexts) {
  const API_Guid parent = Place(), child = Place(timber, {0, 2});
  CFrameOpEnv env;
  // The ID alone does not make this plank the other's parent. That link comes from the hook set
  // further down, so the first expansion has to leave [parentid] as it is.
  GetPlankX(parent, true)->SetId("R-7");
  IFramePlankHandler* plank = GetPlankX(child, true);
  Timber(plank).GetParams().SetStr("iQuality", "T3");
  EXPECT_EQ(ExpandIdPlaceholders("P-[parentid]-[iQuality]-[foo]", plank), "P-[parentid]-T3-[foo]")
      << "no parent: the placeholder stays";
  // The hook answers with the same parent whatever plank it is asked about. It captures locals of
  // this test by reference, so it must be removed before the test ends.
  RenumHooks().parentPlank = [&](IFramePlankHandler&) { return GetPlankX(parent, true); };
  EXPECT_EQ(ExpandIdPlaceholders("P-[parentid]-01", plank), "P-R-7-01");
  // A bracket that is not closed before the next one opens is kept as plain text, and the
  // placeholder after it is still replaced.
  EXPECT_EQ(ExpandIdPlaceholders("[unclosed-[iQuality]", plank), "[unclosed-T3");
  EXPECT_EQ(ExpandIdPlaceholders("P-[iQuality]", nullptr), "P-[iQuality]") << "no plank, no change";
  RenumHooks() = CFrameRenumHooks();
}

// --- grouping -----------------------------------------------------------------------------------

// An item alike another within 0.1 of its value: no order (0 ~ 0.08 ~ 0.16 but 0 <
// 0.16), so the groups depend on every answer the sort is given. Its compare bytes
// are its value's, given when asked to.
class CValueItem : public IFrameRenumElem {
 public:
  CValueItem(double value, int place, bool giveBytes, bool pure)
      : value_(value), giveBytes_(giveBytes), pure_(pure) {
    // Gives each item a guid of its own, one above its place so that the first item's is not zero.
    record_.header.guid.time_low = UInt32(place + 1);
    // The boxes stand one after another along x at the same y, so the order by position is the
    // order in which the items were made.
    box_ = API_Box3D{double(place), 0, 0, double(place) + 0.5, 0.1, 0.1};
  }
  int Compare(IFrameRenumElem& other) override {
    // Counts the questions over the items of a run together; the test uses the total to see how
    // many answers were reused.
    ++asked;
    const double d = value_ - static_cast<CValueItem&>(other).value_;
    return std::fabs(d) < 0.1 ? 0 : (d < 0 ? -1 : 1);
  }
  void GetRenumInfo(CFrameRenumInfo& info) override {
    info.header = record_.header;
    info.box = box_;
  }
  const HostElementRecord& GetElemRecord() override { return record_; }
  // Keeps the ID in the item, since there is no host element behind it to write to. The test reads
  // it back through Id().
  bool SetElemId(CFrameRenumInfo&, const char* id) override {
    id_ = id;
    return true;
  }
  CFrameElemBase* GetElemBase() override { return nullptr; }
  bool ReadCompareBytes(std::string& bytes, bool& pure) override {
    // Without bytes the renumberer can learn about this item only by calling Compare.
    if (!giveBytes_) return false;
    // Equal values give equal bytes here because they come from one table of constants. The pure
    // flag says that the answers depend on these bytes alone, so an answer for one pair of values
    // can serve other items with the same two.
    bytes.append(reinterpret_cast<const char*>(&value_), sizeof value_);
    pure = pure_;
    return true;
  }
  const std::string& Id() const { return id_; }
  // Static, so it lasts from one run to the next and has to be set to zero before each.
  static inline int asked = 0;

 private:
  double value_;
  bool giveBytes_, pure_;
  HostElementRecord record_{};
  API_Box3D box_{};
  std::string id_;
};

TEST_F(RenumberIds, ItemsAlikeByTheirBytesGroupAsWhenEveryPairIsAsked) {
  // By the limit of 0.1, 0 is alike 0.08 and 0.08 alike 0.16, but 0 and 0.16 are not. Likewise 0.3
  // and 0.35 are alike, while 0.16 and 0.3 are 0.14 apart.
  const double values[] = {0, 0.08, 0.16, 0.3, 0.35, 1.0};
  constexpr int kItems = 60;
  // The IDs of the items in their places, and how often Compare was asked.
  const auto run = [&](const std::function<bool(int)>& giveBytes, const std::function<bool(int)>& pure) {
    std::vector<std::unique_ptr<CValueItem>> owned;
    std::vector<IFrameRenumElem*> items;
    for (int i = 0; i < kItems; ++i) {
      // Values come back among the sixty items: item 5 has the value 0 again, as item 0. Without
      // such repeats there would be no equal bytes to save a question.
      owned.push_back(std::make_unique<CValueItem>(values[(i * 7 + i / 5) % 6], i, giveBytes(i), pure(i)));
      // The list only borrows the items; owned keeps them alive until their IDs have been read.
      items.push_back(owned.back().get());
    }
    CFrameRenumElems r;
    std::string error;
    EXPECT_TRUE(ParseIdFormat(Settings().Texts(), r, "1", error, -1, -1)) << error;
    CValueItem::asked = 0;
    r.Renumber(nullptr, &items, kRenumOrderXY);
    std::vector<std::string> ids;
    for (const auto& item : owned) ids.push_back(item->Id());
    return std::make_pair(ids, CValueItem::asked);
  };
  const auto all = [](int) { return true; };
  const auto none = [](int) { return false; };
  // The run without bytes has to ask Compare throughout. Its IDs and its number of questions are
  // the measure for the cases below.
  const auto [ids, everyPair] = run(none, none);
  ASSERT_EQ(ids.size(), std::size_t(kItems));
  // With a different ID for every item the comparison would say nothing about grouping, so some
  // must share one.
  EXPECT_LT(std::set<std::string>(ids.begin(), ids.end()).size(), std::size_t(kItems)) << "some items alike";
  const struct {
    const char* name;
    std::function<bool(int)> giveBytes, pure;
    // An upper bound, not an exact count. Six values have 6 * 5 = 30 ordered pairs of different
    // values, however many items carry them; where answers may not be reused, the bound is the
    // number asked without bytes.
    int mostAsked;
  } cases[] = {
      {"every item pure: each pair of values asked once", all, all, 6 * 5},
      {"no item pure: alike bytes still answer alone", all, none, everyPair},
      {"some items without bytes, some not pure", [](int i) { return i % 4 != 0; }, [](int i) { return i % 3 != 0; },
       everyPair},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [byBytes, asked] = run(c.giveBytes, c.pure);
    // The bytes may save questions but must not alter the groups, so the IDs are compared place by
    // place with those of the first run.
    EXPECT_EQ(byBytes, ids);
    EXPECT_LE(asked, c.mostAsked);
  }
}

// --- the dialog --------------------------------------------------------------------------------

struct RenumberDialog : TimberFixture {
  void TearDown() override {
    // Message boxes outlast the dialog that showed them. Tests here expect an exact number in the
    // log, so each has to leave it empty.
    SpSystem::ClearMessageBoxes();
    TimberFixture::TearDown();
  }
  static DG::DialogScript& Answer() { return DG::ScriptedUser::Answer(EnvOwn().LangRecord().strBase + kRenumDlgRes); }
  // Gives null while nothing is stored under this key, which is how the cancel case is recognised.
  static const void* Stored(const kl::CAcadChunk** header) { return Settings().GetCfgBlock("TBRP", header, 1); }
  bool Run(int uniqueMode = 0) {
    // The 3 is the number of targets that the label shows as "(3 pcs)". The dialog parses the
    // starting ID into r, so a test can count with r directly after OK.
    return RunRenumDialog(Settings().Services(), r, "TBRP", uniqueMode, 3, kStrPlankTargets, kRenumTargetsStory, settings);
  }
  static DG::TextEdit& StartId(DG::ModalDialog& d) { return *static_cast<DG::TextEdit*>(d.GetItem(Dlg::kStartId)); }
  static bool Checked(DG::ModalDialog& d, short item) {
    return static_cast<DG::CheckItem*>(d.GetItem(item))->IsChecked();
  }
  CFrameRenumElems r;
  CFrameRenumSettings settings;
};

TEST_F(RenumberDialog, OkStoresTheSettingsAndCancelStoresNothing) {
  std::string shownId, label;
  Answer()
      .Do("look",
          [&](DG::ModalDialog& d) {
            shownId = StartId(d).GetText();
            label = d.GetItem(Dlg::kTargetsLabel)->GetText();
          })
      .Cancel();
  EXPECT_FALSE(Run());
  EXPECT_EQ(shownId, "001") << "nothing stored yet";
  EXPECT_EQ(label, "Frame planks in active storey (3 pcs)");
  const kl::CAcadChunk* header = nullptr;
  EXPECT_EQ(Stored(&header), nullptr) << "cancel stores nothing";

  Answer()
      .SetText(Dlg::kStartId, "R-001")
      .Check(Dlg::kUnique, true)
      .Click(Dlg::kOrderClockwiseOrigin)
      .Check(Dlg::kReverse, true)
      .Click(Dlg::kOk);
  ASSERT_TRUE(Run());
  const auto* stored = static_cast<const unsigned char*>(Stored(&header));
  ASSERT_NE(stored, nullptr);
  // The 40 bytes begin with a 32-byte field for the starting ID, followed by the unique switch at
  // 32, the order at 33 and the reverse switch at 34. Moving one of them would misread settings
  // that are already stored.
  EXPECT_EQ(header->length, 40u);
  EXPECT_EQ(header->version, 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(stored), "R-001");
  EXPECT_EQ(stored[32], 1);
  EXPECT_EQ(stored[33], kRenumOrderClockwiseOrigin);
  EXPECT_EQ(stored[34], 1);
  EXPECT_TRUE(r.unique);
  // The first ID of a freshly parsed format is the starting ID itself.
  EXPECT_EQ(r.FormatId(true, nullptr), "R-001") << "the dialog parsed the starting ID";

  std::string shown;
  bool unique = false, reverse = false;
  Answer()
      .Do("look",
          [&](DG::ModalDialog& d) {
            shown = StartId(d).GetText();
            unique = Checked(d, Dlg::kUnique);
            reverse = Checked(d, Dlg::kReverse);
          })
      .Click(Dlg::kOk);
  ASSERT_TRUE(Run());
  EXPECT_EQ(shown, "R-001");
  EXPECT_TRUE(unique);
  EXPECT_TRUE(reverse);
}

TEST_F(RenumberDialog, StoredStartingIdIsReadWithinItsField) {
  unsigned char block[40];
  std::memset(block, 'Q', sizeof block);  // no terminator anywhere
  // Byte 33 is the order, and 1 selects x first. It is set apart from the filling so that the
  // radio button can be checked too.
  block[33] = 1;
  Settings().SetCfgBlock("TBRP", 40, 0, block, 1);
  std::string shown;
  bool xy = false;
  Answer()
      .Do("look",
          [&](DG::ModalDialog& d) {
            shown = StartId(d).GetText();
            xy = static_cast<DG::RadioButton*>(d.GetItem(Dlg::kOrderXY))->IsSelected();
          })
      .Cancel();
  Run();
  // The field has 32 bytes, and the last is left for the terminator, so 31 characters are shown
  // and the bytes after the field do not run into the text.
  EXPECT_EQ(shown, std::string(31, 'Q'));
  EXPECT_TRUE(xy);
}

TEST_F(RenumberDialog, ABadStartingIdKeepsTheDialogOpen) {
  // The error box opens while the script clicks OK, so its answer has to wait in the queue before
  // Run.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  bool open = false, focused = false;
  Answer()
      .SetText(Dlg::kStartId, "P-")
      .Click(Dlg::kOk)
      .Do("still open",
          [&](DG::ModalDialog& d) {
            open = !d.IsClosed();
            focused = StartId(d).HasFocus();
          })
      .SetText(Dlg::kStartId, "P-7")
      .Click(Dlg::kOk);
  ASSERT_TRUE(Run());
  EXPECT_TRUE(open);
  EXPECT_TRUE(focused);
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  // "P-" has no digits and is not made of letters only, so there is nothing to count. The second
  // OK with "P-7" adds no further box.
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text.rfind(std::string(kBadStart) + "P-.", 0), 0u)
      << SpSystem::MessageBoxLog()[0].text;
  EXPECT_EQ(r.FormatId(false, nullptr), "P-7");
  const kl::CAcadChunk* header = nullptr;
  // The refused text is not stored; the block holds the ID from the OK that closed the dialog.
  EXPECT_STREQ(static_cast<const char*>(Stored(&header)), "P-7");
}

TEST_F(RenumberDialog, TheSelectedCharactersAreTheCountingPart) {
  // The selection from 2 to 4 covers "F2", which counts as letters and digits together, so the
  // step goes from F2 to F3. Without a selection the 001 at the end would count.
  Answer()
      .SetText(Dlg::kStartId, "P-F2-001")
      .Idle()
      .Do("select F2", [](DG::ModalDialog& d) { StartId(d).SetSelection(2, 4); })
      .Idle()
      .Click(Dlg::kOk);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Count(r, 0, 2), (std::vector<std::string>{"P-F2-001", "P-F3-001"}));
}

TEST_F(RenumberDialog, UniqueModesFixTheSwitch) {
  // Mode 1 forces the switch on and mode 2 forces it off, and both lock it. Mode 0, the default of
  // Run, leaves it to the user. Since enabled starts as true, the expected false also shows that
  // the step was played.
  for (int mode : {1, 2}) {
    bool checked = false, enabled = true;
    Answer()
        .Do("look",
            [&](DG::ModalDialog& d) {
              checked = Checked(d, Dlg::kUnique);
              enabled = d.GetItem(Dlg::kUnique)->IsEnabled();
            })
        .Click(Dlg::kOk);
    ASSERT_TRUE(Run(mode));
    EXPECT_EQ(checked, mode == 1) << mode;
    EXPECT_FALSE(enabled) << mode;
    EXPECT_EQ(r.unique, mode == 1) << mode;
  }
}

// --- runs ---------------------------------------------------------------------------------------

struct RenumberRun : TimberFixture {
  void TearDown() override {
    SpSystem::ClearMessageBoxes();
    TimberFixture::TearDown();
  }
  static std::string Id(const API_Guid& guid) {
    std::string id;
    // Reads the ID from the host's record, so the tests see what was written there and not what
    // the renumberer holds.
    kl::GetElemInfoString(Record(guid).header, id);
    return id;
  }
  static std::vector<std::string> Ids(const std::vector<API_Guid>& guids) {
    std::vector<std::string> ids;
    for (const API_Guid& g : guids) ids.push_back(Id(g));
    return ids;
  }
  // Renumbers the elements in the given order; the renumberer for its counts.
  static GSErrCode Run(CFrameRenumElems& r, const std::vector<API_Guid>& guids, const char* start, Int32 flags,
                       bool unique = false) {
    std::string error;
    // The parse also sets the counter to the start, so this has to come before the list is
    // numbered. An EXPECT is used because the function returns a value.
    EXPECT_TRUE(ParseIdFormat(Settings().Texts(), r, start, error, -1, -1)) << error;
    // Takes the place of the dialog's switch, as this helper runs without the dialog.
    r.unique = unique;
    kl::CElemListHolderNoDup list;
    if (const GSErrCode err = list.AddGuidVector(guids)) return err;
    return RenumberListCommand(Settings().Services(), r, list, flags, true);
  }
  static void SetIds(const std::vector<std::pair<API_Guid, const char*>>& ids) {
    CFrameOpEnv env;
    ASSERT_EQ(RunEnvCommand(env, false,
                            [&] {
                              for (const auto& p : ids) GetPlankX(p.first, true)->SetId(p.second);
                            }),
              NoError);
  }
  API_Guid Wall(double y) { return Test().Create(SpHost::MakeWall({0, y}, {4, y}, 0.2, 2.5)); }
  // A plank of another width: not alike the plain ones.
  API_Guid Wide(API_Coord pos) {
    // Made from the same part as the others and then changed in width alone, so the width is the
    // one thing that keeps it out of their group.
    const API_Guid g = Place(timber, pos);
    CFrameOpEnv env;
    EXPECT_EQ(RunEnvCommand(env, false, [&] { Timber(GetPlankX(g, true)).SetWidth(0.07); }), NoError);
    return g;
  }
};

TEST_F(RenumberRun, AlikePlanksShareAnIdUnlessUniqueAndWallsNever) {
  const API_Guid a = Place(timber, {0, 0}), b = Place(timber, {0, 2}), c = Wide({0, 4});
  const API_Guid w1 = Wall(10), w2 = Wall(12);
  // The order of this list is mixed, and the expected IDs follow y: 0, 2, 4, 10 and 12.
  const std::vector<API_Guid> all = {w2, c, a, w1, b};
  CFrameRenumElems r;
  ASSERT_EQ(Run(r, all, "P-001", kRenumOrderYX), NoError);
  // The counter moves on once for a group, so a and b take P-001 and c takes P-002. The walls have
  // the same size but still get an ID each.
  EXPECT_EQ(Ids({a, b, c, w1, w2}), (std::vector<std::string>{"P-001", "P-001", "P-002", "P-003", "P-004"}));
  // idCount counts the elements that got an ID and groupCount the different IDs: five elements,
  // four IDs.
  EXPECT_EQ(r.idCount, 5);
  EXPECT_EQ(r.groupCount, 4);

  CFrameRenumElems u;
  // Without the continue flag the second run replaces the IDs given by the first.
  ASSERT_EQ(Run(u, all, "P-001", kRenumOrderYX, true), NoError);
  EXPECT_EQ(Ids({a, b, c, w1, w2}), (std::vector<std::string>{"P-001", "P-002", "P-003", "P-004", "P-005"}));
  EXPECT_EQ(u.groupCount, 5);
}

// Four planks at the corners of a rectangle, 2 m long along x: a and b on y = 1,
// c and d on y = 2; a and c at x = 0, b and d at x = 3. The clockwise orders start
// at the last listed plank (d).
TEST_F(RenumberRun, OrdersWalkThePositions) {
  const API_Guid a = Place(timber, {0, 1}), b = Place(timber, {3, 1}), c = Place(timber, {0, 2}),
                 d = Place(timber, {3, 2});
  // The IDs stand in the order a, b, c, d, not in the order of the walk. X first goes a, c, b, d,
  // so c has 2 and b has 3, written as 1, 3, 2, 4. Clockwise about the centre goes from d down to
  // b, then to a and up to c, written as 3, 2, 4, 1.
  const struct {
    const char* name;
    // Order and switches share one number. About the origin, the planks' middles lie at angles of
    // about 27 degrees for d, 14 for b, 63 for c and 45 for a. Walking clockwise from d, the angle
    // falls to b, then wraps round to c and a, which gives 4, 2, 3, 1.
    Int32 flags;
    std::vector<std::string> abcd;
  } cases[] = {
      {"y first", kRenumOrderYX, {"1", "2", "3", "4"}},
      {"x first", kRenumOrderXY, {"1", "3", "2", "4"}},
      {"y first reversed", kRenumOrderYX | kRenumReverse, {"4", "3", "2", "1"}},
      {"x first reversed", kRenumOrderXY | kRenumReverse, {"4", "2", "3", "1"}},
      {"clockwise about the centre", kRenumOrderClockwiseCenter, {"3", "2", "4", "1"}},
      {"anticlockwise about the centre", kRenumOrderClockwiseCenter | kRenumReverse, {"3", "4", "2", "1"}},
      {"clockwise about the origin", kRenumOrderClockwiseOrigin, {"4", "2", "3", "1"}},
      {"an unknown order is y first", 9, {"1", "2", "3", "4"}},
  };
  for (const auto& c2 : cases) {
    SCOPED_TRACE(c2.name);
    CFrameRenumElems r;
    // The four planks are alike, so without unique they would share one ID and the order could not
    // be seen.
    ASSERT_EQ(Run(r, {a, b, c, d}, "1", c2.flags, true), NoError);
    EXPECT_EQ(Ids({a, b, c, d}), c2.abcd);
  }
}

TEST_F(RenumberRun, ContinuingKeepsGivenIdsAndGoesOnAboveTheHighest) {
  const API_Guid a = Place(timber, {0, 0}), b = Place(timber, {0, 1}), c = Place(timber, {0, 2}),
                 d = Place(timber, {0, 3});
  // P-007 fits the format of the starting ID and sets the highest number. X-3 does not fit, so it
  // leaves the counting alone but is still kept as a given ID.
  SetIds({{b, "P-007"}, {d, "X-3"}});
  CFrameRenumElems r;
  ASSERT_EQ(Run(r, {a, b, c, d}, "P-001", kRenumOrderYX | kRenumContinue, true), NoError);
  // The highest fitting number is 7, so a and c, the planks without an ID, get 8 and 9 in order of
  // y. The number 1 of the starting ID is not used.
  EXPECT_EQ(Ids({a, b, c, d}), (std::vector<std::string>{"P-008", "P-007", "P-009", "X-3"}));
  EXPECT_EQ(r.idCount, 2);
}

// The positional orders' last key: y before x before z, each compared by its cell on
// the grid of the position tolerance; over a run of values closer together than the
// tolerance the order still chains (a strict weak order).
TEST(ComparePointsYXZ, OrdersByYThenXThenZOnTheToleranceGrid) {
  const struct {
    const char* name;
    API_Coord3D a, b;
    int expected;
  } cases[] = {
      {"y decides first", {5, 1, 9}, {0, 2, 0}, -1},
      {"x when y is level", {2, 1, 0}, {1, 1, 9}, 1},
      {"z when y and x are level", {1, 1, 0}, {1, 1, 1}, -1},
      {"one cell is one place", {1, 1, 1}, {1.0001, 1.0001, 1.0001}, 0},
      {"a tolerance apart are two places", {0, 1, 0}, {0, 1 + kRenumPosTolerance, 0}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComparePointsYXZ(c.a, c.b), c.expected) << c.name;
    // Swapping the points must turn the sign round, or a sort would depend on which of the two it
    // asked about first.
    EXPECT_EQ(ComparePointsYXZ(c.b, c.a), -c.expected) << c.name;
  }
  std::vector<API_Coord3D> run;
  // The 24 values lie 0.00013 apart, from 0 to 0.00299, so neighbours can fall into one cell while
  // the ends are far apart. Comparing plain differences with a tolerance would break down on such
  // a chain.
  for (int i = 0; i < 24; ++i) run.push_back(API_Coord3D{0, 0.00013 * i, 0});
  for (const API_Coord3D& a : run)
    for (const API_Coord3D& b : run)
      for (const API_Coord3D& c : run) {
        // Every triple of the run is tried. Points that are level with a common one must be level
        // with each other, and a smaller one must stay smaller across a level pair; without this a
        // sort has no defined result.
        const int ab = ComparePointsYXZ(a, b), bc = ComparePointsYXZ(b, c), ac = ComparePointsYXZ(a, c);
        if (ab == 0 && bc == 0) {
          EXPECT_EQ(ac, 0) << a.y << " " << b.y << " " << c.y;
        }
        if (ab < 0 && bc <= 0) {
          EXPECT_LT(ac, 0) << a.y << " " << b.y << " " << c.y;
        }
      }
}

// Positions within the tolerance of each other in a chain (a ~ b, b ~ c, a !~ c),
// alike planks and exact ties: every input order gives the same IDs.
TEST_F(RenumberRun, ShufflingTheInputGivesTheSameIds) {
  // The first three have falling x while y rises by 0.0003 at a time, so x and y pull in opposite
  // directions. The planks at (0, 5) are exact ties, one of them wider. The walls share a place
  // but not an ID, so something other than the input order must decide between them.
  std::vector<API_Guid> planks = {Place(timber, {2, 0}),
                                  Place(timber, {1, 0.0003}),
                                  Place(timber, {0, 0.0006}),
                                  Place(timber, {0, 5}),
                                  Place(timber, {0, 5}),
                                  Wide({0, 5}),
                                  Place(timber, {4, 0.0004}),
                                  Wall(3),
                                  Wall(3)};
  CFrameRenumElems first;
  ASSERT_EQ(Run(first, planks, "P-001", kRenumOrderYX), NoError);
  const std::vector<std::string> expected = Ids(planks);
  // An element without an ID would compare equal in each round and hide a failure, so all of them
  // must be numbered first.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), std::string()), 0);
  // A fixed seed gives the same shuffles each time, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 8; ++round) {
    {
      // Clears the planks' IDs so that a match comes from this round and not from the one before.
      // Walls do not open as planks and are passed over by the null check.
      CFrameOpEnv env;
      ASSERT_EQ(RunEnvCommand(env, false,
                              [&] {
                                for (const API_Guid& g : planks)
                                  if (IFramePlankHandler* p = GetPlankX(g, true)) p->SetId("");
                              }),
                NoError);
    }
    // Only the copy is shuffled. The IDs are read back in the first order, so they can be compared
    // place by place.
    std::vector<API_Guid> shuffled = planks;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    CFrameRenumElems r;
    ASSERT_EQ(Run(r, shuffled, "P-001", kRenumOrderYX), NoError);
    EXPECT_EQ(Ids(planks), expected) << "round " << round;
    EXPECT_EQ(r.groupCount, first.groupCount);
  }
}

TEST_F(RenumberRun, ProjectionCopiesAreNumberedThroughTheirPlank) {
  std::vector<SpHost::Param> params = coretest::TimberParams({"iProjTbl"});
  params.push_back(SpHost::NumberArrayParam("iProjTbl", HostParType::RealNum, 1, 9, {1, 0, 0, 0, 0, 0, 0, 0, 0}));
  const Int32 copies = AddPart(params);
  // Built again after the part was added, so that the map of library part guids includes it.
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  const API_Guid master = Place(timber, {0, 0}), copy = Place(copies, {5, 5}), orphan = Place(copies, {6, 6});
  {
    CFrameOpEnv env;
    ASSERT_EQ(RunEnvCommand(env, false,
                            [&] {
                              // The link is entered on both sides: the plank knows its copy and
                              // the copy its plank. The orphan is marked as a copy too but has no
                              // plank to lead to.
                              GetPlankX(master, true)->GetRelations().Add(kRelProjCopy, copy);
                              GetPlankX(copy, true)->GetRelations().Add(kRelMaster, master);
                              Timber(GetPlankX(copy, true)).GetParams().SetNum("iIsProjOnly", 1);
                              Timber(GetPlankX(orphan, true)).GetParams().SetNum("iIsProjOnly", 1);
                            }),
              NoError);
  }
  CFrameRenumElems r;
  // The copy is listed before its plank, so the plank is reached through the copy as well as
  // directly and must still be counted once.
  ASSERT_EQ(Run(r, {copy, master, orphan}, "K1", kRenumOrderYX), NoError);
  EXPECT_EQ(r.idCount, 1) << "the plank once; a copy without its plank is left out";
  EXPECT_EQ(Id(master), "K1");
  EXPECT_EQ(Id(copy), "K1") << "the plank passes its ID on";
  EXPECT_EQ(Id(orphan), "");
}

TEST_F(RenumberRun, NothingToNumber) {
  CFrameRenumElems r;
  // The starting ID is parsed even for an empty list, and having nothing to number is no error.
  ASSERT_EQ(Run(r, {}, "P-1", kRenumOrderYX), NoError);
  EXPECT_EQ(r.idCount, 0);

  // A renumber command with nothing selected and nothing found.
  DG::ModalDialog page("page", 200, 50);
  DG::LeftText status(page, DG::Rect(0, 0, 200, 20));
  status.SetText("before");
  CFrameRenumElems::RenumberSelection(Settings().Services(), API_Guid{}, &status, "TBRE", kStrElementTargets, 1, nullptr);
  // The earlier status text is replaced even when the count is zero.
  EXPECT_EQ(status.GetText(), "Gave ID to 0 elements, 0 different");

  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // This command reports an empty result differently from the one above: it shows a message box
  // and clears the status. The box's answer is queued beforehand because the box opens inside the
  // call.
  RenumberPlanks(Settings().Services(), &status);
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Nothing done");
  EXPECT_EQ(status.GetText(), "");
}

TEST_F(RenumberRun, RenumberPlanksNumbersTheStorysPlanksFromTheDialog) {
  Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"Upper floor"});
  const API_Guid a = Place(timber, {0, 0}), b = Wide({0, 1});
  // Stands at the same x and y as the first plank but on the storey added above, so only its
  // storey can keep it out.
  const API_Guid upper = Place(timber, {0, 0}, 1);
  Wall(3);  // no plank
  DG::ScriptedUser::Answer(EnvOwn().LangRecord().strBase + kRenumDlgRes)
      .SetText(Dlg::kStartId, "R-001")
      .Click(Dlg::kOk);
  DG::ModalDialog page("page", 200, 50);
  DG::LeftText status(page, DG::Rect(0, 0, 200, 20));
  RenumberPlanks(Settings().Services(), &status);
  EXPECT_EQ(Ids({a, b, upper}), (std::vector<std::string>{"R-001", "R-002", ""}));
  // The plank upstairs and the wall are not counted, and the wider plank forms a group of its own,
  // so two elements get two IDs.
  EXPECT_EQ(status.GetText(), "Gave ID to 2 elements, 2 different");
  const kl::CAcadChunk* header = nullptr;
  EXPECT_STREQ(static_cast<const char*>(Settings().GetCfgBlock("TBRP", &header, 1)), "R-001");
}

// Planks only: a wall whose box the host does not give is ordered as one at the
// origin, so a failed box read there orders differently instead of failing.
TEST_F(RenumberRun, IsOneStepUnderEveryFault) {
  // The planks are made before the sweep, so the faults strike the renumbering and not the set-up.
  const std::vector<API_Guid> planks = {Place(timber, {0, 0}), Place(timber, {0, 1}), Wide({0, 2})};
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  const SpTest::SweepReport report = SpTest::Sweep(
      Test(),
      [&] {
        // Made anew for each attempt, because a used renumberer would go on counting from where a
        // failed attempt stopped.
        CFrameRenumElems r;
        return Run(r, planks, "P-001", kRenumOrderYX);
      },
      options);
  // At least one fault has to reach the command, or the sweep would prove nothing about its single
  // step.
  EXPECT_GT(report.failures, 0u);
}

// The element and truss palettes' command: objects of their library part cannot be
// opened for numbering yet and are left out, as an element that fails to open.
TEST_F(RenumberRun, RenumberSelectionLeavesOutTheCallersPartAndReportsTheCounts) {
  const GS::Guid layerGuid = GS::Guid::Generate();
  const Int32 layerPart = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Element layer", layerGuid, 1, 1,
                                                                {SpHost::NumberParam("x", HostParType::Length, 0)}));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  // Three kinds of target: a plank, an object of the part named in the call, and an object of
  // another part, which is numbered although it is no plank.
  const API_Guid plank = Place(timber, {0, 0}), layer = Place(layerPart, {1, 1}), other = Place(chair, {2, 2});
  std::string label;
  DG::ScriptedUser::Answer(EnvOwn().LangRecord().strBase + kRenumDlgRes)
      .Do("label", [&](DG::ModalDialog& d) { label = d.GetItem(Dlg::kTargetsLabel)->GetText(); })
      .SetText(Dlg::kStartId, "E-1")
      .Click(Dlg::kOk);
  DG::ModalDialog page("page", 200, 50);
  DG::LeftText status(page, DG::Rect(0, 0, 200, 20));
  const std::vector<API_Guid> guids = {plank, layer, other};
  CFrameRenumElems::RenumberSelection(Settings().Services(), API_Guid(layerGuid), &status, "TBRE", kStrElementTargets, 1, &guids);
  // The label counts the whole selection, including the object that is left out later, so it says
  // 3 while the status says 2.
  EXPECT_EQ(label, "ArchiCAD selection(3 elements)");
  // The object left out uses up no number: the next element gets E-2 and not E-3.
  EXPECT_EQ(Ids({plank, layer, other}), (std::vector<std::string>{"E-1", "", "E-2"}));
  EXPECT_EQ(status.GetText(), "Gave ID to 2 elements, 2 different");
  const kl::CAcadChunk* header = nullptr;
  // The settings go under the key given in the call, so this command and the plank command, which
  // uses "TBRP", remember their starting IDs apart.
  EXPECT_STREQ(static_cast<const char*>(Settings().GetCfgBlock("TBRE", &header, 1)), "E-1");
}

// Planks of an element are numbered after the planks of elements whose ID sorts
// before it, whatever their positions.
TEST_F(RenumberRun, TheOwningElementsIdOrdersFirst) {
  // By position alone a, at y = 0, would come before b. The two chairs serve as the owning
  // elements, with their IDs supplied by the hook below.
  const API_Guid a = Place(timber, {0, 0}), b = Place(timber, {0, 1}), layerA = Place(chair, {5, 5}),
                 layerB = Place(chair, {6, 6});
  {
    CFrameOpEnv env;
    ASSERT_EQ(RunEnvCommand(env, false,
                            [&] {
                              GetPlankX(a, true)->GetRelations().Add(kRelMemberOf, layerA);
                              GetPlankX(b, true)->GetRelations().Add(kRelMemberOf, layerB);
                            }),
              NoError);
  }
  int lookups = 0;
  RenumHooks().layerId = [&](const API_Guid& layer, std::string& id) {
    ++lookups;
    // The guids are compared byte by byte. The owner of a gets the later ID W2 and the owner of b
    // gets W1, which turns the order by position round.
    id = std::memcmp(&layer, &layerA, sizeof layer) == 0 ? "W2" : "W1";
    return true;
  };
  CFrameRenumElems r;
  ASSERT_EQ(Run(r, {a, b}, "1", kRenumOrderYX, true), NoError);
  // The hook captures locals of this test, so it is taken out before they go out of scope.
  RenumHooks() = CFrameRenumHooks();
  EXPECT_EQ(Ids({a, b}), (std::vector<std::string>{"2", "1"}));
  // One lookup for each of the two planks: the owner's ID is fetched once and not again for each
  // comparison in the sort.
  EXPECT_EQ(lookups, 2);
}

}  // namespace
