// Foldable palette sections: stacking, folding by header clicks, grown items,
// the expanded order and re-entrant layout.
#include "KlUi/RollDown.hpp"

#include <DG/Dialog.hpp>
#include <DG/LibraryState.hpp>
#include <DG/StaticText.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

class TestPage : public kl::CAcadRollDownHandler {
 public:
  explicit TestPage(bool relative, DG::Rect rect = DG::Rect(0, 0, 200, 100))
      : kl::CAcadRollDownHandler(relative), rect(rect) {}
  void GetPanelRect(DG::Rect& r) const override { r = rect; }
  // The count and the new rectangle are stored before the two switches act, so a resize that
  // throws has still changed rect and resizes.
  void SetPanelRect(const DG::Rect& r) override {
    ++resizes;
    rect = r;
    // This calls Layout from inside the resize that Layout itself started, which would recurse
    // without end if the handler did not guard against it.
    if (relayoutOnResize) Layout(nullptr, false);
    if (throwOnResize) throw std::runtime_error("resize refused");
  }
  DG::Panel* GetPanel() const override { return const_cast<DG::ModalDialog*>(&dialog); }
  void OnChildToggle(kl::CAcadRollDownChild*) override { ++toggles; }
  void OnChildToggled(kl::CAcadRollDownChild*) override { ++toggled; }

  DG::ModalDialog dialog{"Page", 200, 400};
  DG::Rect rect;
  int resizes = 0;
  int toggles = 0;
  int toggled = 0;
  bool relayoutOnResize = false;
  bool throwOnResize = false;
};

// Three sections: A (header; items 35 high in two rows), B (header; one item 10
// high), C (no header; one item 20 high). Items are added at their resource
// positions, far from where the layout puts them.
struct Fixture {
  explicit Fixture(bool relative = false, DG::Rect rect = DG::Rect(0, 0, 200, 100))
      : page(relative, rect) {
    const short dx = rect.left;
    // In relative mode the items are shifted by the panel's top as well, so their distance from
    // the panel's origin is the same in both modes.
    const short dy = relative ? rect.top : 0;
    a1 = std::make_unique<DG::LeftText>(page.dialog, DG::Rect(dx + 10, dy + 100, dx + 60, dy + 120));
    a2 = std::make_unique<DG::LeftText>(page.dialog, DG::Rect(dx + 10, dy + 125, dx + 60, dy + 135));
    b1 = std::make_unique<DG::LeftText>(page.dialog, DG::Rect(dx + 10, dy + 200, dx + 60, dy + 210));
    c1 = std::make_unique<DG::LeftText>(page.dialog, DG::Rect(dx + 10, dy + 300, dx + 60, dy + 320));
    a.AddItem(a1.get());
    a.AddItem(a2.get());
    a.Create("Section A", nullptr);
    b.AddItem(b1.get());
    b.Create("Section B", nullptr);
    c.AddItem(c1.get());
    c.Create(nullptr, nullptr);
    page.AddChild(&a);
    page.AddChild(&b);
    page.AddChild(&c);
  }
  // Members are destroyed in reverse order, so the sections go first, then their items, then the
  // page. Sections hold a pointer to the page and remove themselves from it when destroyed, so
  // page has to stay declared before them.
  TestPage page;
  std::unique_ptr<DG::LeftText> a1, a2, b1, c1;
  kl::CAcadRollDownChild a{&page}, b{&page}, c{&page};
};

class RollDownTest : public ::testing::Test {
 protected:
  // The tests keep their Fixture as a local variable, so its dialog and items are already gone
  // when the library state is reset.
  void TearDown() override { DG::ResetLibraryState(); }
};

TEST_F(RollDownTest, CreateMakesHeaderAndRelativeBox) {
  Fixture f;
  ASSERT_NE(f.a.GetHeader(), nullptr);
  EXPECT_EQ(f.a.GetHeader()->GetText(), "Section A");
  EXPECT_EQ(f.a.GetHeader()->GetFontStyle(), 16);
  EXPECT_EQ(f.a.GetHeader()->GetSizeFlag(), 1);
  EXPECT_EQ(f.a.GetHeader()->GetRect(), DG::Rect(0, 0, 200, 14));
  EXPECT_EQ(f.c.GetHeader(), nullptr);
  // The box spans the items from the top of a1 at 100 to the bottom of a2 at 135, which makes 35.
  EXPECT_EQ(f.a.GetHeight(), 35);
  ASSERT_EQ(f.a.GetItems().size(), 2u);
  // Item positions are stored relative to the box's top left corner: a2 has left 10 - 10 = 0 and
  // top 125 - 100 = 25.
  EXPECT_EQ(f.a.GetItems()[1].left, 0);
  EXPECT_EQ(f.a.GetItems()[1].top, 25);
}

TEST_F(RollDownTest, LayoutStacksSectionsAndFitsPanel) {
  struct Case {
    const char* name;
    bool relative;
    DG::Rect panel;
  };
  const Case cases[] = {{"absolute", false, DG::Rect(0, 0, 200, 100)},
                        {"relative to panel", true, DG::Rect(20, 30, 220, 130)}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    Fixture f(cs.relative, cs.panel);
    f.page.Layout(nullptr, false);
    const short x = cs.relative ? cs.panel.left : 0;
    const short y = cs.relative ? cs.panel.top : 0;
    EXPECT_EQ(f.a.GetHeader()->GetRect(), DG::Rect(x, y, x + 200, y + 14));
    // The header takes 14 and a gap of 5 follows, so the box starts at 19. Items keep their indent
    // of 10 and their spacing, which puts a2 at 19 + 25 = 44.
    EXPECT_EQ(f.a1->GetRect(), DG::Rect(x + 10, y + 19, x + 60, y + 39));
    EXPECT_EQ(f.a2->GetRect(), DG::Rect(x + 10, y + 44, x + 60, y + 54));
    // Section A's box ends at 19 + 35 = 54, and the gap of 5 puts the next header at 59.
    EXPECT_EQ(f.b.GetHeader()->GetRect(), DG::Rect(x, y + 59, x + 200, y + 73));
    EXPECT_EQ(f.b1->GetRect().top, y + 78);
    // A section without header follows the gap directly and adds no header height.
    EXPECT_EQ(f.c1->GetRect().top, y + 93);
    // Section C ends at 93 + 20 = 113. No gap is added after the last section, and the panel's top
    // stays where it was.
    EXPECT_EQ(f.page.rect.GetHeight(), 113);
    EXPECT_EQ(f.page.rect.top, cs.panel.top);
  }
}

TEST_F(RollDownTest, HeaderClickFoldsAndUnfolds) {
  Fixture f;
  f.page.Layout(nullptr, false);
  const short bTop = f.b.GetHeader()->GetRect().top;
  const short cTop = f.c1->GetRect().top;

  // The click alone folds the section and lays the page out again; the test makes no Layout call
  // of its own here.
  f.a.GetHeader()->UserClick();
  EXPECT_FALSE(f.a.IsExpanded());
  EXPECT_FALSE(f.a1->IsVisible());
  EXPECT_FALSE(f.a2->IsVisible());
  // The sections below move up by the folded section's box height.
  EXPECT_EQ(f.b.GetHeader()->GetRect().top, bTop - 35);
  EXPECT_EQ(f.c1->GetRect().top, cTop - 35);
  // Only the box height disappears. The gaps on both sides of it stay, so B's header moves from 59
  // to 24, which is 14 + 5 + 5.
  EXPECT_EQ(f.page.rect.GetHeight(), 113 - 35);
  EXPECT_EQ(f.page.toggles, 1);
  EXPECT_EQ(f.page.toggled, 1);

  f.a.GetHeader()->UserClick();
  EXPECT_TRUE(f.a1->IsVisible());
  EXPECT_EQ(f.b.GetHeader()->GetRect().top, bTop);
  EXPECT_EQ(f.page.rect.GetHeight(), 113);
  // Only the section unfolded by a click is listed. B has been expanded from the start, but the
  // first layout named no section, so it was never entered.
  ASSERT_EQ(f.page.GetExpandedOrder().size(), 1u);
  EXPECT_EQ(f.page.GetExpandedOrder()[0], &f.a);

  // A page that keeps its size: items move, the panel does not.
  const int resizes = f.page.resizes;
  f.b.Collapse();
  // With true as the second argument the layout must not call SetPanelRect, which the unchanged
  // resize count proves.
  f.page.Layout(&f.b, true);
  EXPECT_FALSE(f.b1->IsVisible());
  EXPECT_EQ(f.page.resizes, resizes);
}

TEST_F(RollDownTest, ExpandedOrderKeepsMostRecentLast) {
  Fixture f;
  f.a.Expand();
  f.page.Layout(&f.a, false);
  f.b.Expand();
  f.page.Layout(&f.b, false);
  EXPECT_EQ(f.page.GetExpandedOrder(), (std::vector<kl::CAcadRollDownChild*>{&f.a, &f.b}));
  // Naming a section that is already listed moves it to the end instead of listing it twice.
  f.page.Layout(&f.a, false);
  EXPECT_EQ(f.page.GetExpandedOrder(), (std::vector<kl::CAcadRollDownChild*>{&f.b, &f.a}));
  // A collapsed section is not listed again; no-header sections never are.
  f.a.Collapse();
  f.page.Layout(&f.a, false);
  f.page.Layout(&f.c, false);
  // Collapsing A does not take it out of the list either; it keeps the place it had.
  EXPECT_EQ(f.page.GetExpandedOrder(), (std::vector<kl::CAcadRollDownChild*>{&f.b, &f.a}));
}

TEST_F(RollDownTest, GrownItemPushesFollowingItemsDown) {
  Fixture f;
  f.page.Layout(nullptr, false);
  const short a2Top = f.a2->GetRect().top;
  const short bTop = f.b.GetHeader()->GetRect().top;
  f.a1->SetHeight(30);  // was 20
  // The layout reads the item's current height, so a1 needs no new AddItem. The extra 10 moves a2
  // from 44 to 54 and B's header from 59 to 69.
  f.page.Layout(nullptr, false);
  EXPECT_EQ(f.a1->GetRect().GetHeight(), 30);
  EXPECT_EQ(f.a2->GetRect().top, a2Top + 10);
  EXPECT_EQ(f.b.GetHeader()->GetRect().top, bTop + 10);
  EXPECT_EQ(f.page.rect.GetHeight(), 123);
}

TEST_F(RollDownTest, LayoutDoesNotReenterAndClearsBusyOnThrow) {
  Fixture f;
  f.page.relayoutOnResize = true;
  f.page.Layout(nullptr, false);
  // The nested Layout call returns without resizing, so a single resize is counted.
  EXPECT_EQ(f.page.resizes, 1);
  EXPECT_FALSE(f.page.IsBusy());

  f.page.relayoutOnResize = false;
  f.page.throwOnResize = true;
  f.a.Collapse();
  EXPECT_THROW(f.page.Layout(nullptr, false), std::runtime_error);
  // If the busy mark survived the exception, later layouts would be taken for nested calls and do
  // nothing.
  EXPECT_FALSE(f.page.IsBusy());
  f.page.throwOnResize = false;
  f.a.Expand();
  f.page.Layout(nullptr, false);
  // The refused resize had already stored a height of 113 - 35 = 78, so reaching 113 again shows
  // that the last layout really ran.
  EXPECT_EQ(f.page.rect.GetHeight(), 113);
}

TEST_F(RollDownTest, FitPanelHeightCountsEverySectionsHeader) {
  Fixture f;
  // No layout has run before this call, so the height comes from the sections alone. It exceeds
  // the layout's 113 by 19: a header height for C and the gap after it.
  f.page.FitPanelHeight();
  // (14 + 35 + 5) + 5 + (14 + 10 + 5) + 5 + (14 + 20 + 5): a header height for
  // every section and the gap after each expanded one.
  EXPECT_EQ(f.page.rect.GetHeight(), 132);
  f.a.Collapse();
  f.page.FitPanelHeight();
  // A collapsed section counts only its header, so both its box of 35 and its own gap of 5 drop
  // out.
  EXPECT_EQ(f.page.rect.GetHeight(), 132 - 35 - 5);
}

TEST_F(RollDownTest, DestroyedSectionLeavesTheHandler) {
  Fixture f;
  {
    kl::CAcadRollDownChild extra(&f.page);
    extra.Create("Extra", nullptr);
    f.page.AddChild(&extra);
    extra.Expand();
    // Naming the extra section puts it in the expanded order too, so its destructor has two lists
    // to clean up.
    f.page.Layout(&extra, false);
    EXPECT_EQ(f.page.GetSections().size(), 4u);
  }
  EXPECT_EQ(f.page.GetSections().size(), 3u);
  // A pointer left in either list would dangle once the block ends, and the layout below would
  // then follow it.
  EXPECT_TRUE(f.page.GetExpandedOrder().empty());
  f.page.Layout(nullptr, false);
  EXPECT_EQ(f.page.rect.GetHeight(), 113);
}

}  // namespace
