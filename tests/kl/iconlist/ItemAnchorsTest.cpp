#include <gtest/gtest.h>

#include <stdexcept>

#include "DG/Button.hpp"
#include "DG/Dialog.hpp"
#include "KlUi/ItemAnchors.hpp"

namespace {

using kl::CAcadItemAnchor;
using kl::CAcadItemAnchors;

struct Panel400 : ::testing::Test {
  DG::ModalDialog dialog{"Resizable", 400, 300};
  DG::Button ok{dialog, DG::Rect(300, 260, 380, 280)};      // glued to right and bottom
  DG::Button list{dialog, DG::Rect(10, 10, 390, 250)};      // left, top fixed; right and bottom follow
  DG::Button centred{dialog, DG::Rect(180, 10, 220, 30)};   // both edges from the centre
  DG::Button fixed{dialog, DG::Rect(10, 260, 60, 280)};     // no flags: stays put
};

TEST_F(Panel400, ItemsKeepTheirDistancesWhenThePanelGrowsAndShrinks) {
  const CAcadItemAnchor table[] = {{static_cast<UInt16>(ok.GetId()), 0x0A, 0x0A},
                                   {static_cast<UInt16>(list.GetId()), 0x00, 0x0A},
                                   {static_cast<UInt16>(centred.GetId()), 0x10, 0x10},
                                   {static_cast<UInt16>(fixed.GetId()), 0x00, 0x00},
                                   {0, 0, 0}};
  CAcadItemAnchors anchors;
  anchors.Init(table, dialog, 0, 0);

  dialog.SetClientSize(600, 500);
  anchors.Apply(dialog, nullptr, true);
  EXPECT_EQ(ok.GetRect(), DG::Rect(500, 460, 580, 480));
  EXPECT_EQ(list.GetRect(), DG::Rect(10, 10, 590, 450));
  EXPECT_EQ(centred.GetRect(), DG::Rect(280, 10, 320, 30));
  EXPECT_EQ(fixed.GetRect(), DG::Rect(10, 260, 60, 280));

  // Applying into an explicit rectangle uses it instead of the client area.
  const DG::Rect inner(100, 50, 500, 350);
  anchors.Apply(dialog, &inner, false);
  EXPECT_EQ(ok.GetRect(), DG::Rect(400, 310, 480, 330));
  EXPECT_EQ(list.GetRect(), DG::Rect(110, 60, 490, 300));
}

TEST_F(Panel400, AnItemNeverGetsANegativeSize) {
  const CAcadItemAnchor table[] = {{static_cast<UInt16>(list.GetId()), 0x00, 0x0A}, {0, 0, 0}};
  CAcadItemAnchors anchors;
  anchors.Init(table, dialog, 0, 0);
  dialog.SetClientSize(15, 40);  // right would land left of left, bottom above top
  anchors.Apply(dialog, nullptr, false);
  EXPECT_EQ(list.GetRect(), DG::Rect(10, 10, 10, 10));
}

TEST_F(Panel400, ReferenceMovedByTheOffsetOfInit) {
  // Recorded against a rectangle shifted by (20, 10): the right distance of ok is
  // 420 - 380 = 40, so in a 400-wide panel its right edge lands at 360.
  const CAcadItemAnchor table[] = {{static_cast<UInt16>(ok.GetId()), 0x0A, 0x0A}, {0, 0, 0}};
  CAcadItemAnchors anchors;
  anchors.Init(table, dialog, 20, 10);
  anchors.Apply(dialog, nullptr, false);
  EXPECT_EQ(ok.GetRect(), DG::Rect(280, 250, 360, 270));
}

TEST_F(Panel400, ATableLongerThanTheRecordsIsRefused) {
  CAcadItemAnchor table[] = {{0, 0, 0}, {0, 0, 0}};
  CAcadItemAnchors anchors;
  anchors.Init(table, dialog, 0, 0);
  table[0] = {static_cast<UInt16>(ok.GetId()), 0x0A, 0x0A};
  EXPECT_THROW(anchors.Apply(dialog, nullptr, true), std::out_of_range);
  EXPECT_EQ(ok.GetRect(), DG::Rect(300, 260, 380, 280));
}

}  // namespace
