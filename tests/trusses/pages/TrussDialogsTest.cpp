// The truss shape and detail dialogs through the scripted user: the remembered
// dimensions, the derived heights, a mono truss's angle from its supports, the slope
// fields, "Height H", the scissor's shown H2, a flat roof's top eave refused, presets,
// OK and Cancel; the ending dialog's defaults and remembered ending, the offsets lock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Core/LangRecord.hpp"
#include "DG/ScriptedUser.hpp"
#include "TrussFixture.hpp"
#include "TrussPages/TrussDetailDlgs.hpp"
#include "TrussPages/TrussShapeDlg.hpp"

namespace {

using namespace trusstest;
using D = CFrameTrussEditDlg;

struct TrussDialogs : TrussFixture {
  void SetUp() override {
    TrussFixture::SetUp();
    DG::ScriptedUser::Reset();
  }
  void TearDown() override {
    DG::ScriptedUser::Reset();
    TrussFixture::TearDown();
  }
  static Int32 Res(Int32 offset) { return EnvOwn().LangRecord().strBase + offset; }
  static DG::ItemRef Item(Int32 type, D::Field f) { return DG::ItemRef(D::ItemOf(type, f)); }
  const CFrameServices& S() { return Settings().Services(); }
  static double Field(DG::ModalDialog& d, Int32 type, D::Field f) {
    return static_cast<DG::RealEdit*>(d.GetItem(D::ItemOf(type, f)))->GetValue();
  }
};

CFrameTrussShape Gable() {
  CFrameTrussShape s;
  s.type = kTrussGable;
  s.eaveleft = s.eaveright = 0.4;
  s.supportleft = s.supportright = 0.3;
  s.roofanglea = s.roofangleb = 22;
  s.eaver1 = s.eaver2 = s.rafterthicky = 0.2;
  return s;
}

TEST_F(TrussDialogs, RememberedDimensionsFillWhatTheRecordLeavesAtZero) {
  STrussDialogDefaults d;
  d.slot[0] = 0.11;
  d.slot[1] = 0.12;
  d.slot[4] = std::nan("");  // a stored value that is no number reads 0
  d.Store(S());
  CFrameTrussShape in = Gable();
  in.sidepostleft = 0.00005;  // counts as not set
  in.sidepostright = 0.0002;  // set
  CFrameTrussShape result;
  std::string message;
  DG::ScriptedUser::Answer(Res(D::ResourceOffset(kTrussGable)))
      .Do("look", [&](DG::ModalDialog& dlg) {
        message = static_cast<D&>(dlg).Message();
        EXPECT_EQ(static_cast<D&>(dlg).Shape().sidepostleft, 0.11);
        EXPECT_EQ(static_cast<D&>(dlg).Shape().sidepostright, 0.0002);
        EXPECT_EQ(static_cast<D&>(dlg).Shape().eaver1, 0.2);
        EXPECT_GT(Field(dlg, kTrussGable, D::kHeightH), 0) << "the preview derives the height";
      })
      .Accept();
  ASSERT_TRUE(RunTrussShapeDialog(S(), in, result, kTrussGable, false, 6, 0, 0)) << LogText();
  EXPECT_EQ(message, "");
  EXPECT_EQ(result.sidepostleft, 0.11);
  EXPECT_NEAR(result.heighth, 0.0, 1e-12) << "derived values reach the record only through a recalculation";
  // OK stored the six slots from the fields.
  const STrussDialogDefaults stored = STrussDialogDefaults::Read(S());
  EXPECT_EQ(stored.slot[0], 0.11);
  EXPECT_EQ(stored.slot[4], 0.2);

  // A new line's record: both roof angles 0, the preview fails at once.
  CFrameTrussShape zero;
  DG::ScriptedUser::Answer(Res(D::ResourceOffset(kTrussGable)))
      .Do("look", [&](DG::ModalDialog& dlg) { message = static_cast<D&>(dlg).Message(); })
      .Cancel();
  CFrameTrussShape untouched;
  EXPECT_FALSE(RunTrussShapeDialog(S(), zero, untouched, kTrussGable, true, 6, 0, 0));
  EXPECT_EQ(message, "Truss polygon is invalid");
  EXPECT_TRUE(untouched.IsAllZero()) << "Cancel writes nothing";
}

TEST_F(TrussDialogs, TheFieldsAndWhatTheyChange) {
  // Mono: supports 2.0 and 2.5 over 5 give atan(0.1).
  CFrameTrussShape mono = Gable();
  mono.type = kTrussMono;
  CFrameTrussShape result;
  DG::ScriptedUser::Answer(Res(D::ResourceOffset(kTrussMono)))
      .SetValue(Item(kTrussMono, D::kSupportLeft), 2.0)
      .SetValue(Item(kTrussMono, D::kSupportRight), 2.5)
      .Accept();
  ASSERT_TRUE(RunTrussShapeDialog(S(), mono, result, kTrussMono, false, 5, 0, 0));
  EXPECT_NEAR(result.roofanglea, std::atan(0.1) * 180 / GS::Pi, 1e-9);
  EXPECT_NEAR(result.roofanglea, 5.71, 0.01);

  // Gable: a slope typed gives the angle, 0 typed in a slope changes nothing; "Height
  // H" moves both supports by the difference.
  DG::ScriptedUser::Answer(Res(D::ResourceOffset(kTrussGable)))
      .SetValue(Item(kTrussGable, D::kSlopeA), 50)
      .SetValue(Item(kTrussGable, D::kSlopeB), 0)
      .Do("height", [&](DG::ModalDialog& dlg) {
        const double h = static_cast<D&>(dlg).Shape().heighth;
        ASSERT_GT(h, 0) << "derived by the recalculation";
        EXPECT_EQ(Field(dlg, kTrussGable, D::kAngleB), 22) << "0 in a slope leaves the angle";
      })
      .Accept();
  ASSERT_TRUE(RunTrussShapeDialog(S(), Gable(), result, kTrussGable, false, 6, 0, 0));
  EXPECT_NEAR(result.roofanglea, std::atan(0.5) * 180 / GS::Pi, 1e-9);
  EXPECT_EQ(result.roofangleb, 22);
  double h = 0;
  DG::ScriptedUser::Answer(Res(D::ResourceOffset(kTrussGable)))
      .SetValue(Item(kTrussGable, D::kAngleA), 25)  // a recalculation derives H
      .Do("h", [&](DG::ModalDialog& dlg) { h = static_cast<D&>(dlg).Shape().heighth; })
      .SetValue(Item(kTrussGable, D::kHeightH), 2.0)
      .Accept();
  ASSERT_TRUE(RunTrussShapeDialog(S(), Gable(), result, kTrussGable, false, 6, 0, 0));
  ASSERT_GT(h, 0);
  EXPECT_NEAR(result.supportleft, 0.3 + (2.0 - h), 1e-9);
  EXPECT_NEAR(result.supportright, 0.3 + (2.0 - h), 1e-9);

  // "Height H" while no height is derived does nothing.
  CFrameTrussShape flat = Gable();
  DG::ScriptedUser::Answer(Res(D::ResourceOffset(kTrussGable)))
      .SetValue(Item(kTrussGable, D::kHeightH), 3.0)
      .Accept();
  ASSERT_TRUE(RunTrussShapeDialog(S(), flat, result, kTrussGable, false, 6, 0, 0));
  EXPECT_EQ(result.supportleft, 0.3);

  // Scissor: H2 typed is ignored.
  CFrameTrussShape scissor = Gable();
  scissor.type = kTrussScissor;
  scissor.loweranglea = scissor.lowerangleb = 11;
  DG::ScriptedUser::Answer(Res(D::ResourceOffset(kTrussScissor)))
      .SetValue(Item(kTrussScissor, D::kHeightH2), 9.0)
      .SetValue(Item(kTrussScissor, D::kLowerA), 12)
      .Accept();
  ASSERT_TRUE(RunTrussShapeDialog(S(), scissor, result, kTrussScissor, false, 6, 0, 0));
  EXPECT_NE(result.heighth2, 9.0);
  EXPECT_EQ(result.loweranglea, 12);
  EXPECT_NEAR(STrussDialogDefaults::Read(S()).slot[7], 12 * GS::Pi / 180, 1e-12);
}

TEST_F(TrussDialogs, AFlatRoofsTopEaveIsRefused) {
  CFrameTrussShape c = Gable();
  c.type = kTrussClerestory;
  c.roofanglea = c.roofangleb = 0;
  c.eavetop = 0.5;
  CFrameTrussShape result;
  std::string message;
  DG::ScriptedUser::Answer(Res(D::ResourceOffset(kTrussClerestory)))
      .SetValue(Item(kTrussClerestory, D::kHeightH3), 0.8)
      .SetValue(Item(kTrussClerestory, D::kEaveTop), 0.7)
      .Do("look", [&](DG::ModalDialog& dlg) { message = static_cast<D&>(dlg).Message(); })
      .Accept();
  ASSERT_TRUE(RunTrussShapeDialog(S(), c, result, kTrussClerestory, false, 6, 0, 0));
  EXPECT_EQ(message, "Truss polygon is invalid");
  EXPECT_EQ(result.eavetop, 0.5);
  EXPECT_TRUE(std::isfinite(result.heighth3));

  // The step's width on two flat roofs (their tangents add up to 0): the heights
  // cannot be derived, the message says so and the record keeps finite heights.
  message.clear();
  DG::ScriptedUser::Answer(Res(D::ResourceOffset(kTrussClerestory)))
      .SetValue(Item(kTrussClerestory, D::kWidthX1), 2.0)
      .Do("look", [&](DG::ModalDialog& dlg) { message = static_cast<D&>(dlg).Message(); })
      .Accept();
  ASSERT_TRUE(RunTrussShapeDialog(S(), c, result, kTrussClerestory, false, 6, 0, 0));
  EXPECT_EQ(message, "Truss polygon is invalid");
  for (double h : {result.heighth, result.heighth2, result.heighth3}) EXPECT_TRUE(std::isfinite(h));
}

TEST_F(TrussDialogs, APresetReplacesTheRecord) {
  CFrameTrussShape result;
  DG::ScriptedUser::Answer(Res(D::ResourceOffset(kTrussGable)))
      .SetText(DG::ItemRef(D::kPresetName), "G22")
      .Click(DG::ItemRef(D::kAdd))
      .Cancel();
  EXPECT_FALSE(RunTrussShapeDialog(S(), Gable(), result, kTrussGable, false, 6, 0, 0));
  EXPECT_TRUE(result.IsAllZero()) << "Cancel after +: the preset stays, the record is not written";
  CFrameTrussShape other = Gable();
  other.roofanglea = other.roofangleb = 40;
  DG::ScriptedUser::Answer(Res(D::ResourceOffset(kTrussGable)))
      .SelectText(DG::ItemRef(D::kPresetPopup), "G22")
      .Accept();
  ASSERT_TRUE(RunTrussShapeDialog(S(), other, result, kTrussGable, false, 6, 0, 0)) << LogText();
  EXPECT_EQ(result.roofanglea, 22);
  EXPECT_EQ(result.roofangleb, 22);
}

// The shape dialog moved by the user: the ending dialog it opens, and the other variant
// a shape button switches to, open where the shape dialog is, not where the window
// system would centre them.
TEST_F(TrussDialogs, EveryEndingVariantOpensWhereTheShapeDialogIs) {
  const DG::Point moved{40, 30};
  std::vector<DG::Point> opened;
  DG::ScriptedUser::Answer(Res(D::ResourceOffset(kTrussGable)))
      .Do("move", [&](DG::ModalDialog& dlg) { dlg.SetClientPosition(moved); })
      .Click(DG::ItemRef(D::ItemOf(kTrussGable, D::kEndLeft)))
      .Cancel();
  DG::ScriptedUser::Answer(Res(58))
      .Do("look", [&](DG::ModalDialog& dlg) { opened.push_back(dlg.GetClientPosition()); })
      .Click(DG::ItemRef(5));  // shape 3: the dialog of type 2 instead
  DG::ScriptedUser::Answer(Res(90))
      .Do("look", [&](DG::ModalDialog& dlg) { opened.push_back(dlg.GetClientPosition()); })
      .Cancel();
  CFrameTrussShape result;
  EXPECT_FALSE(RunTrussShapeDialog(S(), Gable(), result, kTrussGable, false, 6, 0, 0)) << LogText();
  ASSERT_EQ(opened.size(), 2u) << LogText();
  EXPECT_EQ(opened[0], moved);
  EXPECT_EQ(opened[1], moved);
}

TEST_F(TrussDialogs, TheEndingDialogAndTheOffsetsLock) {
  // Without a remembered ending: the type's defaults; OK writes "TRED".
  CFrameTrussShape::SEnding in{}, out{};
  STrussEndingRequest request{false, 0};
  double end1 = 0, angle = 0;
  DG::ScriptedUser::Answer(Res(58))
      .Do("look", [&](DG::ModalDialog& dlg) {
        end1 = static_cast<DG::RealEdit*>(dlg.GetItem(15))->GetValue();
        angle = static_cast<DG::RealEdit*>(dlg.GetItem(17))->GetValue();
      })
      .SetValue(DG::ItemRef(15), 0.3)
      .Click(DG::ItemRef(5))  // shape 3: switch to type 2
      ;
  ASSERT_TRUE(RunTrussEndingDialog(S(), in, out, request, false, DG::Point{}));
  EXPECT_EQ(end1, 0.15);
  EXPECT_EQ(angle, 120);
  EXPECT_TRUE(request.switched);
  EXPECT_EQ(request.type, 2);
  // The caller opens type 2: the typed 0.3 comes back where the input holds 0.
  request.switched = false;
  DG::ScriptedUser::Answer(Res(90))
      .Do("look", [&](DG::ModalDialog& dlg) { end1 = static_cast<DG::RealEdit*>(dlg.GetItem(15))->GetValue(); })
      .Accept();
  ASSERT_TRUE(RunTrussEndingDialog(S(), in, out, request, true, DG::Point{}));
  EXPECT_EQ(end1, 0.3);
  EXPECT_EQ(out.type, 2);
  EXPECT_EQ(out.end1, 0.3);
  EXPECT_EQ(ReadTrussEndingBlock(S()).type, 2);

  // An untrusted block: a type beyond 5 reads 0.
  STrussEndingBlock bad;
  bad.type = 77;
  bad.end1 = std::nan("");
  Settings().Services().Config().SetBlock("TRED", 64, 0, &bad, 1);
  EXPECT_EQ(ReadTrussEndingBlock(S()).type, 0);
  EXPECT_EQ(ReadTrussEndingBlock(S()).end1, 0);

  // Offsets with the roof-only lock: top and eave offsets 0, side2 = side.
  const STrussOffsets given{0.1, 0.2, 0.2, 0.3, 0.4, 0.5, 0.6};
  STrussOffsets got;
  DG::ScriptedUser::Answer(Res(85)).SetValue(DG::ItemRef(7), 0.25).Accept();
  ASSERT_TRUE(RunTrussOffsetsDialog(S(), given, got, true, false));
  EXPECT_EQ(got.top, 0);
  EXPECT_EQ(got.eaveLeft, 0);
  EXPECT_EQ(got.side, 0.25);
  EXPECT_EQ(got.side2, 0.25);
  EXPECT_EQ(got.bottom, 0.3);
  EXPECT_EQ(got.eaveTop, 0);
  // The clerestory offsets return all seven.
  DG::ScriptedUser::Answer(Res(94)).Accept();
  ASSERT_TRUE(RunTrussOffsetsDialog(S(), given, got, false, true));
  EXPECT_EQ(got.eaveTop, 0.6);
  EXPECT_EQ(got.top, 0.1);
  EXPECT_EQ(got.eaveRight, 0.5);
}

}  // namespace
