// A plank of a small test kind on a library-part object with the machining arrays,
// and a machining kind whose fit, comparison and absorption a test sets.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "CoreFixture.hpp"
#include "Core/BlocksXml.hpp"
#include "Plank/PlankHandler.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamArray.hpp"
#include "Plank/McList.hpp"
#include "SpHost/Model.hpp"

namespace mctest {

// The least plank kind: a frame set by the test, machinings read and written with
// an offset.
class TestPlank : public IFramePlankHandler {
 public:
  CFramePlankFrame frame = CFramePlankFrame::FromPlacement(0, 0, 0, 2.0, 0, 0, 0, 0, 0, 0.045, 0.145);
  std::string kind = "TestPlank";
  double offset = 0;
  bool saved = false;
  std::vector<bool> clearedEnds;

  const char* TypeName() const override { return kind.c_str(); }
  void GetBottomLine3D(CFramePlankFrame& out) override { out = frame; }
  bool GetProp(int, double&) override { return false; }
  void GetTextProp(int, std::string&) override {}
  void GetWeightInfo(CFrameWeightInfo&) override {}
  double GetSideClearance(int) override { return 0; }
  bool Reverse() override { return false; }
  void GetMcTbl(CFrameMcList& list) override { list.LoadFromParams(this, offset); }
  void PutMcTbl(CFrameMcList& list) override {
    saved = list.SaveToParams(this, offset) == EFrameMcSave::kWritten;
  }
  void ClearEndType(bool begin) override { clearedEnds.push_back(begin); }
  // Positive moves lengthen the plank at that end.
  void MoveBegEnd(CFramePlankBody*, double beginMove, double endMove) override {
    frame.S = frame.S - frame.X * beginMove;
    frame.E = frame.E + frame.X * endMove;
    frame.L += beginMove + endMove;
  }
  int CompareSameKind(IFramePlankHandler*, int) override { return 0; }
};

// A drilling whose geometry answers are the test's: Compare, Absorbs, moving along
// the plank and the fit
// (keep, drop, or split off one piece that would split again if fitted; the
// splits stop after a few so that a fault fails the test instead of hanging it).
class TestMc : public CFrameMcBase {
 public:
  enum Fit { kKeep, kDrop, kSplit };
  int compareAnswer = 0;
  bool absorbs = false;
  Fit fit = kKeep;
  int* fits = nullptr;  // counts the fits of this machining and its pieces

  TestMc() { par[0] = 302; }
  TestMc(const TestMc& other) : CFrameMcBase(other), compareAnswer(other.compareAnswer), absorbs(other.absorbs),
                                fit(other.fit), fits(other.fits) {}
  std::unique_ptr<CFrameMcBase> Clone() const override { return std::make_unique<TestMc>(*this); }
  const SFrameMcKind& Kind() const override { return CFrameMcDrill().Kind(); }
  int Compare(const CFrameMcBase&) const override { return compareAnswer; }
  bool Absorbs(CFrameMcBase&) override { return absorbs; }
  bool FitsInPlank(const CFramePlankBody&, CFrameMcFitContext& context) override {
    if (fits != nullptr) ++*fits;
    if (fit == kDrop) return false;
    if (fit == kSplit && (fits == nullptr || *fits < 5)) {
      auto piece = std::make_unique<TestMc>(*this);
      piece->par[1] += 0.5;
      context.AddPiece(std::move(piece));
    }
    return true;
  }
  void Move(double along, double, bool) override { par[1] += along; }
  void ShiftCut(double) override {}
  void Reverse(const CFramePlankBody&) override {}
  void MirrorAcross(const CFramePlankBody&) override {}
};

// A drilling at x on side 2 (of operation op).
inline std::unique_ptr<CFrameMcBase> Drill(double x, int op = 0, int side = 2) {
  auto mc = CFrameMcBase::CreateByType(McCode::Drill);
  mc->par[1] = x;
  mc->par[3] = 0.012;
  mc->par[5] = side;
  mc->par[15] = op;
  return mc;
}

inline std::unique_ptr<TestMc> Probe(double x, int op = 0) {
  auto mc = std::make_unique<TestMc>();
  mc->par[1] = x;
  mc->par[5] = 2;
  mc->par[15] = op;
  return mc;
}

using Row = std::vector<double>;

struct McFixture : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    ResetBlocksForTest();
    CFrameMcList::ResetMissingArraysLog();
  }
  void TearDown() override {
    ResetBlocksForTest();
    coretest::CoreFixture::TearDown();
  }

  // A plank part whose "iMc" has the columns and rows (an all-zero row when none)
  // and whose "iMcStr" has the texts (one empty text when none).
  Int32 Part(int columns = 16, std::vector<Row> rows = {}, std::vector<std::u16string> texts = {},
             bool withArrays = true) {
    if (rows.empty()) rows.push_back(Row(std::size_t(columns), 0.0));
    if (texts.empty()) texts.push_back(u"");
    std::vector<double> cells;
    for (const Row& r : rows) cells.insert(cells.end(), r.begin(), r.end());
    std::vector<SpHost::Param> params{SpHost::TextParam("iMatId", u"")};
    if (withArrays) {
      params.push_back(SpHost::NumberArrayParam("iMc", HostParType::RealNum, Int32(rows.size()), columns, cells));
      params.push_back(SpHost::TextArrayParam("iMcStr", Int32(texts.size()), 0, texts));
    }
    return Test().AddLibPart(
        SpHost::MakeLibPart(HostLibType::Object, u"TestPlank", GS::Guid::Generate(), 2.0, 0.1, std::move(params)));
  }
  // A plank handler on a new object of the part.
  std::unique_ptr<TestPlank> Plank(Int32 part) {
    const API_Guid guid = Test().Create(SpHost::MakeObject(part, {0, 0}, 0, 2.0, 0.1));
    HostElementRecord rec{};
    kl::GetElemByGuidX(0, guid, rec);
    auto plank = std::make_unique<TestPlank>();
    plank->OpenElem(&rec);
    return plank;
  }
  // A second handler on the same element with a copy of the first one's parameters
  // as they are now: its Changed() tells whether a later save wrote anything.
  static std::unique_ptr<TestPlank> Copy(TestPlank& plank) {
    auto copy = std::make_unique<TestPlank>();
    copy->OpenElem(&plank.Elem(), &plank.GetParams().MemoWithList());
    copy->frame = plank.frame;
    return copy;
  }
  static std::vector<Row> Rows(TestPlank& plank) {
    kl::CParamArrayRef numbers;
    EXPECT_TRUE(plank.GetParams().GetArrayParam("iMc", numbers));
    std::vector<Row> rows;
    for (Int32 r = 0; r < numbers.Rows(); ++r) {
      rows.emplace_back();
      for (Int32 k = 0; k < numbers.Columns(); ++k) rows.back().push_back(numbers.GetNum(r, k));
    }
    return rows;
  }
  static std::vector<std::u16string> Texts(TestPlank& plank) {
    kl::CParamArrayRef texts;
    EXPECT_TRUE(plank.GetParams().GetArrayParam("iMcStr", texts));
    std::vector<std::u16string> out;
    for (Int32 r = 0; r < texts.Rows(); ++r) out.emplace_back(texts.GetStrW(r, 0));
    return out;
  }
};

}  // namespace mctest
