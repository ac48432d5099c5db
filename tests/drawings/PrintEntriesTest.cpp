// The host-free parts of printing and layouts: the entries of a story's print order
// with their names, the "FPVI" chunk, the print settings node and where a drawing
// goes on a page.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Drawings/PrintLayouts.hpp"
#include "GSRoot/Guid.hpp"

namespace {

// Twelve digits fill the last group of the GUID, so Guid(5) ends in 000000000005. The result
// depends on n alone, so a test can name the same element again just by its number; n = 0 would
// give the all-zero GUID.
API_Guid Guid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
  return GS::Guid::Parse(text);
}

SFrameDrawingItem Item(int n, Int32 order, const char* id, double top = 10) {
  SFrameDrawingItem item;
  item.guid = Guid(n);
  item.xMax = 10;
  item.yMax = top;
  item.printOrder = order;
  item.id = id;
  return item;
}

// Stands in for the frame parameters the host would supply. The returned reader captures this, so
// the Frames object must outlive it, and entries put into params later are still seen.
struct Frames {
  std::map<int, SFrameFrameParams> params;
  FramePrintParamsReader Reader() const {
    return [this](const API_Guid& g) {
      for (const auto& [n, p] : params)
        if (Guid(n) == g) return p;
      // An element without an entry in params still prints, and the name "Element" counts as no
      // name: the expected names below then come from the template or the ID.
      return SFrameFrameParams{"Element", "", true};
    };
  }
};

std::vector<std::string> Names(const std::vector<SFramePrintEntry>& entries) {
  std::vector<std::string> out;
  for (const SFramePrintEntry& e : entries) out.push_back(e.name);
  return out;
}

// <elemid> takes the element's ID, or # and a number when the ID is empty. The text equals the
// default layoutName checked in the last test.
const std::string kTemplate = "Elem drawing <elemid>";

}  // namespace

TEST(PrintEntries, OrderByPrintOrderThenIdWithoutCaseAndNamesFromTheTemplate) {
  Frames frames;
  frames.params[4] = {"Stair", "A3", true};  // a named frame keeps its name
  frames.params[5] = {"", "", false};        // print_this 0
  // Print order 1 comes first and holds w3, W2 and X; ignoring case sorts them W2, w3, X, while a
  // plain byte comparison would put X before w3. Element 6 has no ID and becomes #7 from its print
  // order, although it is the fifth entry.
  const std::vector<CFramePrintOrder::SEntry> order = {
      {Item(1, 2, "W1"), {}}, {Item(2, 1, "w3"), {}}, {Item(3, 1, "W2"), {}},
      {Item(4, 1, "X"), {}},  {Item(5, 0, "W9"), {}}, {Item(6, 7, ""), {}}};
  const std::vector<SFramePrintEntry> entries = BuildPrintEntries(order, kTemplate, frames.Reader());
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"Elem drawing W2", "Elem drawing w3", "Stair",
                                                       "Elem drawing W1", "Elem drawing #7"}));
  EXPECT_TRUE(entries[2].named);
  EXPECT_EQ(entries[2].masterName, "A3");
  EXPECT_EQ(entries[0].secondName, "W2") << "an unnamed frame's second name is its ID";
  EXPECT_EQ(entries[2].secondName, "Stair");
}

TEST(PrintEntries, AContainerPrintsItsMembersInItsPlaceNeverItself) {
  Frames frames;
  frames.params[1] = {"Wall <childname> sheet", "", true};
  frames.params[2] = {"front", "", true};
  frames.params[4] = {"side", "", false};
  // Element 2 gives its name "front" to the container's <childname>, which makes "Wall front
  // sheet". The container's own GUID gets no entry.
  const std::vector<CFramePrintOrder::SEntry> order = {
      {Item(1, 1, "W1"), {Item(2, 1, "W1a"), Item(3, 2, ""), Item(4, 3, "W1c")}}};
  const std::vector<SFramePrintEntry> entries = BuildPrintEntries(order, kTemplate, frames.Reader());
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"Wall front sheet", "Wall #2 sheet"}))
      << "a member without name or ID is numbered by its place; print_this 0 is left out";
  EXPECT_EQ(entries[0].item.guid, Guid(2));
  EXPECT_EQ(entries[1].secondName, "Wall <childname> sheet") << "members keep the container's second name";
}

// A blank is added only where the neighbouring text lacks one, and none at the very start. Without
// a placeholder the name is appended, and only the first placeholder is replaced, so a second one
// stays as text.
TEST(PrintEntries, TheChildNameGoesInWithSingleBlanks) {
  const struct {
    const char* parent;
    const char* want;
  } cases[] = {
      {"A <childname> B", "A x B"}, {"A<childname>B", "A x B"},  {"<childname> B", "x B"},
      {"A <childname>", "A x "},    {"A", "A x"},                {"A <childname><childname>", "A x <childname>"},
  };
  for (const auto& c : cases) EXPECT_EQ(PutChildName(c.parent, "x"), c.want) << c.parent;
}

TEST(PrintEntries, NamesAreCutOnACharacterBoundary) {
  Frames frames;
  // The name is 126 + 2 + 2 = 130 bytes long. A plain cut at 127 would keep half of the first
  // two-byte character, so the result falls back to 126.
  std::string name(126, 'a');
  name += "\xc3\xa4\xc3\xa4";  // two two-byte characters: only whole ones fit 127 bytes
  frames.params[1] = {name, "", true};
  const std::vector<SFramePrintEntry> entries =
      BuildPrintEntries({{Item(1, 1, "W1"), {}}}, kTemplate, frames.Reader());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, std::string(126, 'a'));
  // A name holding a format never becomes one.
  EXPECT_EQ(ReplaceAll("%s <elemid> %n", "<elemid>", "%d"), "%s %d %n");
}

TEST(PrintViews, ChunkRoundTripAndItsBounds) {
  SFramePrintViews views;
  views.useViews = true;
  views.entries = {{0, Guid(5)}, {2, API_Guid{}}};
  const std::vector<unsigned char> bytes = views.Serialize();
  // An 8-byte header, then 20 bytes for each entry: 48 in total.
  ASSERT_EQ(bytes.size(), 8u + 2 * 20);
  SFramePrintViews back;
  ASSERT_TRUE(back.Parse(bytes.data(), bytes.size()));
  EXPECT_TRUE(back.useViews);
  ASSERT_EQ(back.entries.size(), 2u);
  EXPECT_EQ(back.entries[0].view, Guid(5));
  EXPECT_EQ(back.entries[1].story, 2u);

  // A count the bytes do not hold empties the list; 1000 or more gives none.
  std::vector<unsigned char> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(back.Parse(cut.data(), cut.size()));
  EXPECT_TRUE(back.entries.empty());
  // 0x0CCCCCCD times 20 is 2^32 + 4, which wraps to 4 in 32 bits, so a size check done in 32 bits
  // would accept this count.
  for (UInt32 count : {1000u, 0xFFFFFFFFu, 0x0CCCCCCDu}) {
    std::vector<unsigned char> big = bytes;
    // The entry count sits at byte 4 of the header.
    std::memcpy(big.data() + 4, &count, 4);
    back.Parse(big.data(), big.size());
    EXPECT_TRUE(back.entries.empty()) << count;
  }
  // Seven bytes are fewer than the header alone.
  EXPECT_FALSE(back.Parse(bytes.data(), 7));
}

TEST(PrintViews, ReadingKeepsTheTopFloorAndDropsOnlyStoriesThatAreGone) {
  SFramePrintViews views;
  views.entries = {{2, Guid(2)}, {0, Guid(9)}, {5, Guid(5)}, {1, Guid(1)}};
  // Story 5 is not in the list and is dropped. The lost view of story 0 is only set to null, so
  // its entry stays, and the entries come out ordered by story.
  views.Tidy({0, 1, 2}, [](const API_Guid& g) { return g != Guid(9); });
  ASSERT_EQ(views.entries.size(), 3u) << "story 2, the last of the list, keeps its view";
  EXPECT_EQ(views.entries[0].story, 0u);
  EXPECT_TRUE(IsNullGuid(views.entries[0].view)) << "a view the navigator lost";
  EXPECT_EQ(views.entries[2].view, Guid(2));
  // Story 1 already has an entry, so only story 3 is added.
  views.AddStories({3, 1});
  ASSERT_EQ(views.entries.size(), 4u);
  EXPECT_EQ(views.entries[3].story, 3u);
}

TEST(PrintPlacement, FitToThePageOrAtTheFixedScale) {
  HostLayoutInfo page{};
  page.sizeX = 420;
  page.sizeY = 297;
  page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 10;  // 400 x 277 printable
  const API_Box wide{0, 0, 20, 10};  // twice as wide as high
  // Scale 0 means fit: the width allows 400 / 20 = 20 mm per unit and the height 277 / 10 = 27.7,
  // so the smaller wins and the height becomes 200 mm. Sizes w and h are in millimetres, x and y
  // in metres.
  SFramePlacement fit = PlaceOnPage(page, wide, 0, -2, 2, false);
  EXPECT_DOUBLE_EQ(fit.w, 400);
  EXPECT_DOUBLE_EQ(fit.h, 200);
  EXPECT_DOUBLE_EQ(fit.scale, 0.4 / 20);
  EXPECT_DOUBLE_EQ(fit.x, 0.010);
  EXPECT_DOUBLE_EQ(fit.y, 0.010) << "landscape: at the bottom";
  // At 1:50 a drawing that needs 1:75 is placed at 1:50 anyway, and says so.
  const API_Box big{0, 0, 30, 10};
  // 30 units at 1:50 need 600 mm where 400 are printable, and 30 / 0.4 gives the required 75.
  // Centring then makes x negative: 10 - 100 = -90 mm.
  const SFramePlacement fixed = PlaceOnPage(page, big, 50, 0, 0, true);
  EXPECT_TRUE(fixed.tooLarge);
  EXPECT_NEAR(fixed.requiredScale, 75, 1e-9);
  EXPECT_DOUBLE_EQ(fixed.scale, 1.0 / 50);
  EXPECT_NEAR(fixed.w, 600, 1e-9);
  EXPECT_NEAR(fixed.x, 0.010 + (400 - 600) / 2000.0, 1e-12) << "centred";
  // A portrait page without alignment puts the drawing at the top.
  std::swap(page.sizeX, page.sizeY);
  // Now 277 x 400 mm are printable, so the width gives h = 138.5 and y = 0.010 + 0.2615 m,
  // measured from the bottom.
  fit = PlaceOnPage(page, wide, 0, -2, 2, false);
  EXPECT_NEAR(fit.y, 0.010 + (400 - fit.h) / 1000.0, 1e-12);
}

TEST(PrintSettings, TheNodeOrItsDefaults) {
  XMLParseStatus status;
  const char* text =
      R"(<sparvik><settings><misc><print frame="01" masterland="A1" skiplibpart="63C2BF51-7EDD-441D-B7ED-DF7E7832BE52, bad">
      <empty_custom name="ELEM drawing *" bottom="60" halign="1"/><empty_custom name="*" left="5"/></print></misc></settings></sparvik>)";
  const XMLItem root = XMLItem::Parse(text, nullptr, &status);
  const SFramePrintSettings s = SFramePrintSettings::Read(root, nullptr);
  EXPECT_TRUE(s.drawFrame) << "a value beginning with 0 and going on draws the frame";
  EXPECT_EQ(s.masterLand, "A1");
  EXPECT_EQ(s.masterPort, "A4 Wall drawing portrait");
  EXPECT_EQ(s.skipLibParts.size(), 1u) << "the bad GUID is skipped";
  ASSERT_NE(s.MatchEmpty("Elem drawing W1"), nullptr);
  // Both patterns match this name, "ELEM drawing *" regardless of case; the first one listed
  // supplies the value. "Sheet" matches only "*".
  EXPECT_EQ(s.MatchEmpty("Elem drawing W1")->bottom, 60);
  EXPECT_EQ(s.MatchEmpty("Sheet")->left, 5);
  // An empty item has no print node, so every value read here is a default.
  const SFramePrintSettings none = SFramePrintSettings::Read(XMLItem{}, nullptr);
  EXPECT_EQ(none.layoutName, "Elem drawing <elemid>");
  EXPECT_TRUE(none.drawFrame);
}
