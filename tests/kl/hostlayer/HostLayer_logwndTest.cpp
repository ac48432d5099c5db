// The log window: created on first text, appended to, closed by the user, recreated empty.
#include <gtest/gtest.h>

#include <string>

#include "DG/Dialog.hpp"
#include "GSRoot/GarbageCollector.hpp"
#include "KlUi/LogWnd.hpp"
#include "SpTest/TestHost.hpp"

namespace {

using kl::CAcadLogWnd;

// Drives the log window through its static functions and then inspects the one instance that Get
// returns, which is null until text is added and again after closing. That instance is shared
// state, so TearDown closes it and runs the garbage collector before the host goes down; otherwise
// one test's text would show up in the next. Text dereferences Get, so it needs an open window.
struct LogWnd : SpTest::HostFixture {
  void TearDown() override {
    CAcadLogWnd::CloseLog();
    GS::defaultGarbageCollector.Collect();
    SpTest::HostFixture::TearDown();
  }
  static std::string Text() { return CAcadLogWnd::Get()->TextItem().GetText(); }
};

TEST_F(LogWnd, LifeCycle) {
  EXPECT_EQ(CAcadLogWnd::Get(), nullptr);
  CAcadLogWnd::AddText("one");
  CAcadLogWnd* first = CAcadLogWnd::Get();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsOpen());
  EXPECT_EQ(first->GetClientWidth(), 400);
  EXPECT_EQ(first->GetClientHeight(), 400);
  EXPECT_EQ(DG::Palette::Find(CAcadLogWnd::kGuid), first);
  CAcadLogWnd::Printf(" two %d\n", 2);
  EXPECT_EQ(CAcadLogWnd::Get(), first);
  EXPECT_EQ(Text(), "one two 2\n");

  CAcadLogWnd::Open("Notices");
  EXPECT_EQ(first->GetTitle(), "Notices");
  EXPECT_EQ(Text(), "one two 2\n") << "renaming keeps the text";

  // The arguments are growth, not a new size: 400 + 100 gives a width of 500, and 400 + 50 a
  // height of 450.
  first->SendResized(100, 50);
  EXPECT_EQ(first->TextItem().GetWidth(), 500);
  EXPECT_EQ(first->TextItem().GetHeight(), 450);

  first->SendCloseRequest();  // the user's close box
  EXPECT_EQ(CAcadLogWnd::Get(), nullptr);
  EXPECT_EQ(DG::Palette::Find(CAcadLogWnd::kGuid), nullptr);
  GS::defaultGarbageCollector.Collect();

  CAcadLogWnd::AddText("again");
  ASSERT_NE(CAcadLogWnd::Get(), nullptr);
  EXPECT_EQ(Text(), "again");
}

TEST_F(LogWnd, TextCodesAndCut) {
  CAcadLogWnd::AddText("K\xE4yt\xF6");          // the host's multibyte code
  CAcadLogWnd::AddText(" K\xC3\xA4yt\xC3\xB6");  // already UTF-8: not converted twice
  EXPECT_EQ(Text(), "K\xC3\xA4yt\xC3\xB6 K\xC3\xA4yt\xC3\xB6");
  CAcadLogWnd::CloseLog();
  CAcadLogWnd::Printf("%s", std::string(5000, 'a').c_str());
  // One Printf call delivers at most 4095 characters; of the 5000 given here, the last 905 are
  // dropped without an error.
  EXPECT_EQ(Text(), std::string(4095, 'a'));
}

}  // namespace
