// kl::CParamHandler: opening, reading, writing, change detection and Close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <vector>
#include <string>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamHandler.hpp"
#include "ParamFixture.hpp"

namespace {

using kl::CParamHandler;
using Params = hostlayer::PlankProject;

TEST_F(Params, IfChangedSetterSwitchesToEditAndCloseWritesOnce) {
  CParamHandler h;
  ASSERT_TRUE(h.OpenElem(Record(), false, false));
  EXPECT_EQ(h.LibInd(), libInd);
  EXPECT_TRUE(h.PlacementKnown());
  bool flag = false;
  EXPECT_TRUE(h.SetNumIfChanged("iLength", 2.000009, &flag));
  EXPECT_FALSE(flag) << "closer than the tolerance is no change";
  EXPECT_FALSE(h.Changed());
  EXPECT_TRUE(h.SetNumIfChanged("iLength", 2.00001, &flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(h.IsEdit());
  const size_t undo = Host().UndoDepth();
  EXPECT_TRUE(h.Close());
  EXPECT_EQ(Host().UndoDepth(), undo + 1) << "one host change";
  EXPECT_DOUBLE_EQ(Stored("iLength")->rec.value.real, 2.00001);
  EXPECT_TRUE(h.Close()) << "a closed handler has nothing to write";
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
}

// Values set without edit stay in memory: Close writes nothing and answers true
// (element lists and script handlers close such handlers routinely); the caller
// that must know asks Changed() first.
TEST_F(Params, CloseWithoutEditAfterSettersAnswersTrueAndWritesNothing) {
  const GS::UniChar text[] = {'x', 0};
  const struct {
    const char* name;
    std::function<bool(CParamHandler&)> set;
  } cases[] = {
      {"SetNum", [](CParamHandler& h) { return h.SetNum("iLength", 7.0); }},
      {"SetStr", [](CParamHandler& h) { return h.SetStr("iName", "other"); }},
      {"SetStrW", [&](CParamHandler& h) { return h.SetStrW("iName", text); }},
  };
  for (const auto& c : cases) {
    CParamHandler h;
    ASSERT_TRUE(h.OpenElem(Record(), false, false)) << c.name;
    const size_t undo = Host().UndoDepth();
    EXPECT_TRUE(c.set(h)) << c.name;
    EXPECT_TRUE(h.Changed()) << c.name;
    EXPECT_TRUE(h.Close()) << c.name;
    EXPECT_EQ(h.GetErrCode(), NoError) << c.name;
    EXPECT_FALSE(h.Changed()) << c.name;
    EXPECT_EQ(Host().UndoDepth(), undo) << c.name << ": nothing written";
    EXPECT_DOUBLE_EQ(Stored("iLength")->rec.value.real, 2.0) << c.name;
    EXPECT_EQ(Stored("iName")->rec.value.uStr[0], u'P') << c.name;
  }
}

TEST_F(Params, ReadsScalarsArraysAndTexts) {
  CParamHandler h;
  ASSERT_TRUE(h.OpenElem(HostElemType::Object, object, false, false));
  struct Case {
    const char* name;
    Int32 row, column;
    bool ok;
    double value;
  } cases[] = {
      {"iLength", 0, 0, true, 2.0},  {"ILENGTH", 0, 0, true, 2.0}, {"iMc", 0, 0, false, 0},
      {"iMc", 2, 2, true, 4.0},      {"iMc", 2, 0, true, 3.0},     {"iMc", 4, 1, false, 0},
      {"iMc", 1, 3, false, 0},       {"iCol", 2, 0, true, 20.0},   {"iCol", 3, 1, true, 30.0},
      {"iCol", 1, 2, false, 0},      {"nothing", 0, 0, false, 0},  {"iLength", 1, 1, false, 0},
  };
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_EQ(h.GetNum(c.name, v, c.row, c.column), c.ok) << c.name << " " << c.row << "/" << c.column;
    EXPECT_DOUBLE_EQ(v, c.value) << c.name << " " << c.row << "/" << c.column;
  }
  EXPECT_EQ(h.GetErrCode(), APIERR_NOMORE);
  EXPECT_DOUBLE_EQ(h.GetNumX("iMatId"), 3.0);
  try {
    h.GetNumX("iMc");
    FAIL();
  } catch (const kl::CAcadException& e) {
    EXPECT_STREQ(e.what(), "Library part [Plank] does not have parameter [iMc]\n\nAPIERR_NOMORE");
    EXPECT_EQ(e.elemGuid, object);
  }
  char text[5];
  EXPECT_TRUE(h.GetStr("iname", text, sizeof text));
  EXPECT_STREQ(text, "Plan");
  EXPECT_FALSE(h.GetStr("iLength", text, sizeof text));
  EXPECT_STREQ(text, "");
  EXPECT_THROW(h.GetStrX("iLength", text, sizeof text), kl::CAcadException);
  EXPECT_EQ(std::u16string(h.StrValueW("iName")), u"Plank 1");
  EXPECT_EQ(h.StrValueW("iMc"), nullptr);
}

TEST_F(Params, NamesFoldOnlyAsciiLetters) {
  Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Odd", GS::Guid::Parse("1-1"), 1, 1,
                                        {SpHost::NumberParam("x\xC4", HostParType::RealNum, 1)}));
  CParamHandler h;
  ASSERT_TRUE(h.OpenLibPart(libInd + 1));
  EXPECT_NE(h.FindParam("X\xC4"), nullptr);
  EXPECT_EQ(h.FindParam("x\xE4"), nullptr) << "letters outside A-Z are compared as bytes";
}

TEST_F(Params, SettersAndGrowth) {
  CParamHandler h;
  ASSERT_TRUE(h.OpenElem(Record(), true, true));
  EXPECT_FALSE(h.SetNum("iMc", 9.0, 4, 1)) << "no growth unless asked";
  h.SetGrowArrays(true);
  EXPECT_TRUE(h.SetNum("iMc", 9.0, 5, 2));
  EXPECT_TRUE(h.SetNum("iCol", 40.0, 4, 0));
  EXPECT_FALSE(h.SetNum("iName", 1.0));
  EXPECT_TRUE(h.SetStr("iName", "K\xE4yt"));
  bool flag = false;
  EXPECT_TRUE(h.SetStrIfChanged("iName", "K\xE4yt", &flag));
  EXPECT_FALSE(flag);
  ASSERT_TRUE(h.Close());
  const SpHost::Param* mc = Stored("iMc");
  EXPECT_EQ(mc->rec.dim1, 5);
  EXPECT_EQ(mc->numbers, (std::vector<double>{1, 2, 3, 4, 5, 6, 0, 0, 0, 9}));
  EXPECT_EQ(Stored("iCol")->numbers, (std::vector<double>{10, 20, 30, 40}));
  EXPECT_EQ(std::u16string(Stored("iName")->rec.value.uStr), u"K\u00e4yt");
}

TEST_F(Params, CopyBetweenHandlers) {
  CParamHandler a, b;
  ASSERT_TRUE(a.OpenLibPart(libInd));
  ASSERT_TRUE(b.OpenElem(Record(), false, true));
  a.SetNum("iMc", 42.0, 1, 1);
  EXPECT_TRUE(b.Copy("iMc", a, true));
  EXPECT_TRUE(b.Changed());
  EXPECT_FALSE(b.Copy("iNothing", a, false));
  ASSERT_TRUE(b.Close());
  EXPECT_DOUBLE_EQ(Stored("iMc")->numbers[0], 42.0);
}

TEST_F(Params, CopyOfTextOntoNumberFails) {
  CParamHandler a, b;
  ASSERT_TRUE(a.OpenLibPart(libInd));
  ASSERT_TRUE(b.OpenLibPart(libInd));
  // Give a's text record the number's name, so that the kinds differ under one name.
  HostAddParType* text = a.FindParam("iName");
  HostAddParType* number = a.FindParam("iLength");
  std::strcpy(number->name, "zz");
  std::strcpy(text->name, "iLength");
  CParamHandler a2;
  ASSERT_TRUE(a2.AssignFrom(a));
  EXPECT_FALSE(b.Copy("iLength", a2, false));
  EXPECT_EQ(b.GetErrCode(), kl::kErrCopyKinds);
  EXPECT_STREQ(b.GetErrContext(), "Copy");
}

TEST_F(Params, MemoCopyKeepsPatternedValues) {
  CParamHandler h;
  ASSERT_TRUE(h.OpenLibPart(libInd));
  h.SetNum("iMatId", 30);
  h.SetNum("iMatAlt", 40);
  h.SetNum("iLength", 5);
  CParamHandler fresh;
  ASSERT_TRUE(fresh.OpenLibPart(libInd));
  const char* keep[] = {"iMat*", nullptr};
  ASSERT_TRUE(h.OpenMemoCopy(fresh.Memo(), libInd, keep));
  double v = 0;
  h.GetNum("iMatId", v);
  EXPECT_EQ(v, 30);
  h.GetNum("iMatAlt", v);
  EXPECT_EQ(v, 40);
  h.GetNum("iLength", v);
  EXPECT_EQ(v, 2) << "taken from the new list";
  EXPECT_EQ(h.OpenedKind(), CParamHandler::OnMemo);

  HostElementMemo empty{};
  EXPECT_FALSE(h.OpenMemoCopy(empty, 0));
  EXPECT_EQ(h.GetErrCode(), APIERR_BADPARS);
}

// A view reads its source's list in place; every kind of write first gives it a
// copy of its own, so the source keeps its values and the view sees its write.
TEST_F(Params, AViewSharesItsSourceUntilItsFirstWrite) {
  const GS::UniChar text[] = {'x', 0};
  CParamHandler other;
  ASSERT_TRUE(other.OpenLibPart(libInd));
  ASSERT_TRUE(other.SetNum("iLength", 5.0));
  const struct {
    const char* name;
    std::function<bool(CParamHandler&)> write;
    std::function<bool(CParamHandler&)> written;  // the write as the handler reads it
  } cases[] = {
      {"SetNum", [](CParamHandler& h) { return h.SetNum("iLength", 7.0); },
       [](CParamHandler& h) { return h.GetNumX("iLength") == 7.0; }},
      {"SetNumIfChanged", [](CParamHandler& h) { return h.SetNumIfChanged("iLength", 7.0); },
       [](CParamHandler& h) { return h.GetNumX("iLength") == 7.0; }},
      {"SetStrW", [&](CParamHandler& h) { return h.SetStrW("iName", text); },
       [](CParamHandler& h) { return std::u16string(h.StrValueW("iName")) == u"x"; }},
      {"Copy", [&](CParamHandler& h) { return h.Copy("iLength", other, true); },
       [](CParamHandler& h) { return h.GetNumX("iLength") == 5.0; }},
      {"array cell",
       [](CParamHandler& h) {
         kl::CParamArrayRef ref;
         return h.GetArrayParam("iMc", ref) && ref.GetNum(0, 0) == 1.0 && h.IsView() && ref.SetNum(0, 0, 8.0);
       },
       [](CParamHandler& h) {
         double cell = 0;
         return h.GetNum("iMc", cell, 1, 1) && cell == 8.0;
       }},
      {"text array",
       [&](CParamHandler& h) {
         kl::CParamArrayRef ref;
         return h.GetArrayParam("iStrs", ref) && ref.SetStrW(0, 1, text);
       },
       [](CParamHandler& h) {
         kl::CParamArrayRef ref;
         return h.GetArrayParam("iStrs", ref) && std::u16string(ref.GetStrW(0, 1)) == u"x";
       }},
      {"array size",
       [](CParamHandler& h) {
         kl::CParamArrayRef ref;
         return h.GetArrayParam("iCol", ref) && ref.Resize(1);
       },
       [](CParamHandler& h) {
         kl::CParamArrayRef ref;
         return h.GetArrayParam("iCol", ref) && ref.Rows() == 1;
       }},
  };
  CParamHandler source;
  ASSERT_TRUE(source.OpenElem(Record(), false, false));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CParamHandler view;
    ASSERT_TRUE(view.OpenMemoView(source.MemoWithList(), libInd));
    EXPECT_TRUE(view.IsView());
    EXPECT_EQ(view.Record(0), source.Record(0)) << "read in place, not copied";
    EXPECT_EQ(view.GetNumX("iLength"), 2.0);
    EXPECT_TRUE(c.write(view));
    EXPECT_FALSE(view.IsView());
    EXPECT_NE(view.Record(0), source.Record(0));
    EXPECT_TRUE(c.written(view));
    // The source as it was.
    double cell = 0;
    EXPECT_EQ(source.GetNumX("iLength"), 2.0);
    EXPECT_EQ(std::u16string(source.StrValueW("iName")), u"Plank 1");
    EXPECT_TRUE(source.GetNum("iMc", cell, 1, 1));
    EXPECT_EQ(cell, 1.0);
    kl::CParamArrayRef strs, col;
    ASSERT_TRUE(source.GetArrayParam("iStrs", strs) && source.GetArrayParam("iCol", col));
    EXPECT_EQ(std::u16string(strs.GetStrW(0, 1)), u"ab");
    EXPECT_EQ(col.Rows(), 3);
  }

  // The ID text goes the same way; a list the handler never wrote stays shared.
  CParamHandler view;
  ASSERT_TRUE(view.OpenMemoView(source.Memo(), libInd));
  kl::CParamArrayRef ref;
  ASSERT_TRUE(view.GetArrayParam("iMc", ref));
  EXPECT_EQ(ref.GetNum(2, 1), 6.0);
  EXPECT_TRUE(view.IsView()) << "reading an array copies nothing";
  view.SetIdText("P-1");
  EXPECT_FALSE(view.IsView());
  EXPECT_TRUE(view.Close()) << "a view writes nothing back";
  HostElementMemo empty{};
  EXPECT_FALSE(view.OpenMemoView(empty, 0));
  EXPECT_EQ(view.GetErrCode(), APIERR_BADPARS);
}

// A handler lends its list to a view holding the same records (the state before a
// move and the moved element's handler): the view then reads the lender's records.
// Every kind of write on the lender, an array reference bound before the lending
// among them, first gives the view a copy of its own, so the view keeps the values
// it had and the lender's record pointers stay valid. A lender that closes or goes
// does the same; a view that goes first leaves no trace in its lender.
TEST_F(Params, ALenderGivesItsBorrowersACopyBeforeItWrites) {
  const GS::UniChar text[] = {'x', 0};
  const struct {
    const char* name;
    std::function<void(CParamHandler&, kl::CParamArrayRef&)> write;
  } cases[] = {
      {"SetNum", [](CParamHandler& h, kl::CParamArrayRef&) { EXPECT_TRUE(h.SetNum("iLength", 7.0)); }},
      {"SetNumIfChanged",
       [](CParamHandler& h, kl::CParamArrayRef&) { EXPECT_TRUE(h.SetNumIfChanged("iLength", 7.0)); }},
      {"SetStrW", [&](CParamHandler& h, kl::CParamArrayRef&) { EXPECT_TRUE(h.SetStrW("iName", text)); }},
      {"array cell bound before", [](CParamHandler&, kl::CParamArrayRef& mc) { EXPECT_TRUE(mc.SetNum(0, 0, 8.0)); }},
      {"close", [](CParamHandler& h, kl::CParamArrayRef& mc) {
         mc.Unbind();
         h.Discard();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CParamHandler lender(true);  // discarded: nothing goes back to the element
    ASSERT_TRUE(lender.OpenElem(Record(), true, true));
    ASSERT_NE(lender.MemoWithList().params, nullptr);  // a list of its own (leased lists: Lease tests)
    kl::CParamArrayRef mc;
    ASSERT_TRUE(lender.GetArrayParam("iMc", mc));
    HostElementMemo before{};
    before.params = kl::CopyParamList(lender.Memo().params, nullptr, nullptr);
    ASSERT_TRUE(kl::SameParamList(before.params, lender.Memo().params));
    CParamHandler view;
    ASSERT_TRUE(view.OpenMemoView(before, libInd));
    ASSERT_TRUE(lender.LendTo(view));
    kl::DisposeParamList(before.params);  // the view's own source goes
    EXPECT_EQ(view.Record(0), lender.Record(0)) << "read in place";
    EXPECT_EQ(view.GetNumX("iLength"), 2.0);
    const HostAddParType* first = lender.Record(0);
    c.write(lender, mc);
    EXPECT_FALSE(lender.HasBorrowers());
    EXPECT_FALSE(view.IsView()) << "the view has a copy of its own";
    EXPECT_NE(view.Record(0), first);
    if (lender.OpenedKind() != CParamHandler::Closed) {
      EXPECT_EQ(lender.Record(0), first) << "the lender keeps its list";
    }
    EXPECT_EQ(view.GetNumX("iLength"), 2.0);
    EXPECT_EQ(std::u16string(view.StrValueW("iName")), u"Plank 1");
    double cell = 0;
    EXPECT_TRUE(view.GetNum("iMc", cell, 1, 1));
    EXPECT_EQ(cell, 1.0);
  }
  // A view that goes first: the lender writes without it.
  CParamHandler lender(true);
  ASSERT_TRUE(lender.OpenElem(Record(), true, true));
  {
    CParamHandler view;
    ASSERT_TRUE(view.OpenMemoView(lender.MemoWithList(), libInd));
    EXPECT_FALSE(lender.LendTo(lender)) << "no handler borrows from itself";
    EXPECT_FALSE(view.LendTo(lender)) << "a view lends nothing";
    ASSERT_TRUE(lender.LendTo(view));
    EXPECT_TRUE(lender.HasBorrowers());
  }
  EXPECT_FALSE(lender.HasBorrowers());
  EXPECT_TRUE(lender.SetNum("iLength", 3.0));
}

// Lists compare by their records' bytes, the handles left out and array data
// compared by content.
TEST_F(Params, SameParamListComparesRecordsAndArrayData) {
  CParamHandler h;
  ASSERT_TRUE(h.OpenElem(Record(), false, true));
  const struct {
    const char* name;
    std::function<void(CParamHandler&)> change;
    bool same;
  } cases[] = {
      {"a copy", [](CParamHandler&) {}, true},
      {"a number", [](CParamHandler& c) { c.SetNum("iLength", 2.5); }, false},
      {"an array cell", [](CParamHandler& c) { c.SetNum("iMc", 9.0, 2, 1); }, false},
      {"a text", [](CParamHandler& c) { c.SetStr("iName", "Plank 2"); }, false},
      {"an auxiliary handle", [](CParamHandler& c) { c.Record(0)->auxHandle = BMAllocateHandle(4, 0, 0); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CParamHandler copy;
    ASSERT_TRUE(copy.OpenMemoCopy(h.MemoWithList(), libInd));
    c.change(copy);
    EXPECT_EQ(kl::SameParamList(copy.Memo().params, h.Memo().params), c.same);
  }
  EXPECT_FALSE(kl::SameParamList(h.Memo().params, nullptr));
  EXPECT_TRUE(kl::SameParamList(nullptr, nullptr));
}

TEST_F(Params, LibPartDefaultsAndMemoCopy) {
  CParamHandler h;
  ASSERT_TRUE(h.OpenLibPartX(libInd));
  EXPECT_EQ(h.OpenedKind(), CParamHandler::OnLibPart);
  EXPECT_DOUBLE_EQ(h.SizeA(), 1.0);
  EXPECT_DOUBLE_EQ(h.SizeB(), 0.5);
  char name[32];
  EXPECT_STREQ(h.GetLibPartName(name, sizeof name), "Plank");
  HostElementMemo memo{};
  double a = 0, b = 0;
  ASSERT_EQ(h.GetMemoCopy(&memo, &a, &b), NoError);
  EXPECT_DOUBLE_EQ(a, 1.0);
  EXPECT_DOUBLE_EQ(b, 0.5);
  CParamHandler copy;
  ASSERT_TRUE(copy.OpenMemo(memo, true, libInd));  // the copy belongs to the caller
  EXPECT_EQ(copy.Count(), h.Count());
  try {
    h.OpenLibPartX(99);
    FAIL();
  } catch (const kl::CAcadException& e) {
    EXPECT_STREQ(e.what(), "Libpart not found\n\nAPIERR_BADINDEX");
  }
  EXPECT_STREQ(h.GetLibPartName(name, sizeof name), "? (APIERR_BADINDEX)");
}

TEST_F(Params, RefusedHostCallsAreErrors) {
  CParamHandler h;
  // A refused lease is read as before (the copy), whose refusal is the error.
  Host().FailFunction(HostAPI::Slot::HostElementLeaseParams, APIERR_MEMFULL, 1);
  Host().FailFunction(HostAPI::Slot::HostElementGetMemo, APIERR_MEMFULL, 1);
  EXPECT_FALSE(h.OpenElem(Record(), true, true));
  EXPECT_EQ(h.GetErrCode(), APIERR_MEMFULL);
  EXPECT_STREQ(h.GetErrContext(), "OpenElem");

  API_Guid missing{};
  missing.time_low = 77;
  EXPECT_FALSE(h.OpenElem(HostElemType::Object, missing, true, true));
  EXPECT_STREQ(h.GetErrContext(), "OpenElem");

  ASSERT_TRUE(h.OpenElem(Record(), true, true));
  h.SetNum("iLength", 3.0);
  Host().FailFunction(HostAPI::Slot::HostElementChangeList, APIERR_REFUSEDCMD, 1);
  EXPECT_FALSE(h.Close(nullptr, nullptr, false));
  EXPECT_EQ(h.GetErrCode(), APIERR_REFUSEDCMD);
  EXPECT_STREQ(h.GetErrContext(), "Close()");
  double v = 0;
  EXPECT_TRUE(h.GetNum("iLength", v));
  EXPECT_EQ(v, 3.0) << "not released: the data stays";
  EXPECT_TRUE(h.Close());
  EXPECT_DOUBLE_EQ(Stored("iLength")->rec.value.real, 3.0);
}

TEST_F(Params, DeletedElementOpensButCannotBeWritten) {
  ASSERT_EQ(Host().Delete({object}), NoError);
  CParamHandler h;
  ASSERT_TRUE(h.OpenElem(HostElemType::Object, object, true, true));
  EXPECT_EQ(h.GetErrCode(), NoError);
  double v = 0;
  EXPECT_TRUE(h.GetNum("iLength", v));
  h.SetNum("iLength", 4.0);
  EXPECT_FALSE(h.Close());
  EXPECT_EQ(h.GetErrCode(), APIERR_DELETED);
  EXPECT_STREQ(h.GetErrContext(), "Close()");
}

TEST_F(Params, CloseWithRecordAndGroupSuspends) {
  API_Guid group{};
  ASSERT_EQ(HostGroupCreate(&object, 1, &group, nullptr), NoError);
  CParamHandler h;
  ASSERT_TRUE(h.OpenElem(Record(), true, true));
  h.SetNum("iLength", 6.0);
  ASSERT_TRUE(h.Close());
  EXPECT_DOUBLE_EQ(Stored("iLength")->rec.value.real, 6.0);
  EXPECT_FALSE(Host().Db().suspendGroups) << "switched back after the write";

  HostElementRecord rec = Record();
  ASSERT_TRUE(h.OpenElem(rec, true, true));
  h.SetNum("iLength", 8.0);
  ASSERT_TRUE(h.Close(&rec, nullptr, true));
  EXPECT_DOUBLE_EQ(Stored("iLength")->rec.value.real, 8.0);
}

}  // namespace

namespace {
// A parameter list whose names repeat in another case ("p7" and "P7"): the name
// index used to be sorted unstably, so a name could find the second record while
// FindAddPar (a linear first match) finds the first.
TEST(ParamIndex, DuplicateFoldedNamesFindTheFirstRecordAsFindAddParDoes) {
  constexpr int kNames = 40;
  GSHandle list = BMAllocateHandle(GSSize(2 * kNames * sizeof(HostAddParType)), ALLOCATE_CLEAR, 0);
  ASSERT_NE(list, nullptr);
  auto* recs = reinterpret_cast<HostAddParType*>(*list);
  for (int i = 0; i < 2 * kNames; ++i) {
    const int name = (i * 7) % kNames;  // every name twice, the copies far apart
    std::snprintf(recs[i].name, sizeof recs[i].name, i < kNames ? "p%d" : "P%d", name);
    recs[i].typeID = HostParType::RealNum;
    recs[i].index = Int16(i);
    recs[i].value.real = i;
  }
  HostElementMemo memo{};
  memo.params = list;
  kl::CParamHandler h(true);
  ASSERT_TRUE(h.OpenMemo(memo, true, 0));
  int checked = 0;
  for (int n = 0; n < kNames; ++n) {
    const std::string name = "p" + std::to_string(n);
    HostAddParType* linear = kl::FindAddPar(name.c_str(), h.Memo().params);
    ASSERT_NE(linear, nullptr) << name;
    EXPECT_EQ(h.FindParam(name.c_str()), linear) << name;
    EXPECT_LT(linear->index, kNames) << name << ": the first of the two";
    ++checked;
  }
  EXPECT_EQ(checked, kNames);
}
// Lookups by names of every length the name field allows, against names that are
// prefixes of one another: only a whole name matches, letters A-Z in either case.
TEST(ParamIndex, OnlyWholeNamesMatchAtEveryLength) {
  const std::string full(sizeof(HostAddParType::name), 'q');  // fills the field, no end byte
  const std::string names[] = {"a", "ab", "abc", std::string(31, 'z'), "iWidth"};
  GSHandle list = BMAllocateHandle(GSSize((std::size(names) + 1) * sizeof(HostAddParType)), ALLOCATE_CLEAR, 0);
  ASSERT_NE(list, nullptr);
  auto* recs = reinterpret_cast<HostAddParType*>(*list);
  for (std::size_t i = 0; i < std::size(names); ++i) {
    std::memcpy(recs[i].name, names[i].data(), names[i].size());
    recs[i].typeID = HostParType::RealNum;
    recs[i].value.real = double(i);
  }
  std::memcpy(recs[std::size(names)].name, full.data(), full.size());
  HostElementMemo memo{};
  memo.params = list;
  kl::CParamHandler h(true);
  ASSERT_TRUE(h.OpenMemo(memo, true, 0));
  const struct {
    std::string name;
    int record;  // -1: none
  } cases[] = {{"a", 0},      {"A", 0},     {"ab", 1},       {"aB", 1},         {"abc", 2},
               {"abcd", -1},  {"", -1},     {"b", -1},       {std::string(31, 'Z'), 3},
               {std::string(30, 'z'), -1},  {"IWIDTH", 4},   {"iWidt", -1},     {"iWidth_", -1},
               {full, -1},    {full.substr(0, 31), -1}};
  for (const auto& c : cases) {
    HostAddParType* found = h.FindParam(c.name.c_str());
    if (c.record < 0)
      EXPECT_EQ(found, nullptr) << c.name;
    else
      EXPECT_EQ(found, &recs[c.record]) << c.name;
  }
}
// Names of random bytes (letters of both cases, the bytes around 'A'-'Z' and
// 'a'-'z', high bytes, bytes left after the end, fields without an end) are found
// exactly as a byte-wise reading of the field finds them: the first record whose
// name folds ('A'-'Z' only) to the wanted one up to its end.
TEST(ParamIndex, LookupsAgreeWithAByteWiseReadingOfTheNames) {
  constexpr std::size_t kField = sizeof(HostAddParType::name);
  const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
  const auto same = [&](const char* field, const std::string& wanted) {
    for (std::size_t i = 0; i < kField; ++i) {
      const unsigned char x = fold(static_cast<unsigned char>(field[i]));
      const unsigned char y = i < wanted.size() ? fold(static_cast<unsigned char>(wanted[i])) : 0;
      if (x != y) return false;
      if (x == 0) return true;
    }
    return false;  // a wanted name always ends within the field
  };
  const char alphabet[] = {'a', 'A', 'z', 'Z', '@', '[', '`', '{', 'q', 'Q', '_', '1', '\x80', '\xC1', '\xDA', '\xFF'};
  std::mt19937 random(7);
  const auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
  constexpr int kRecords = 300;
  GSHandle list = BMAllocateHandle(GSSize(kRecords * sizeof(HostAddParType)), ALLOCATE_CLEAR, 0);
  ASSERT_NE(list, nullptr);
  auto* recs = reinterpret_cast<HostAddParType*>(*list);
  std::vector<std::string> wanted;
  for (int i = 0; i < kRecords; ++i) {
    const std::size_t length = i % 37 == 0 ? kField : 1 + pick(kField - 1);  // some fill the field
    std::string name;
    for (std::size_t k = 0; k < length; ++k) name += alphabet[pick(i % 3 == 0 ? 4 : sizeof alphabet)];
    std::memcpy(recs[i].name, name.data(), name.size());
    for (std::size_t k = length + 1; k < kField; ++k) recs[i].name[k] = alphabet[pick(sizeof alphabet)];  // after the end
    recs[i].typeID = HostParType::RealNum;
    if (length < kField) {
      wanted.push_back(name);
      std::string other = name;  // the same name in other cases, and one byte longer or shorter
      for (char& c : other) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : (c >= 'A' && c <= 'Z' ? c + 32 : c));
      wanted.push_back(other);
      wanted.push_back(name.substr(0, name.size() - 1));
      wanted.push_back(name + alphabet[pick(sizeof alphabet)]);
    }
  }
  HostElementMemo memo{};
  memo.params = list;
  kl::CParamHandler h(true);
  ASSERT_TRUE(h.OpenMemo(memo, true, 0));
  int found = 0;
  for (const std::string& name : wanted) {
    HostAddParType* expected = nullptr;
    for (int i = 0; i < kRecords && expected == nullptr && name.size() < kField; ++i)
      if (same(recs[i].name, name)) expected = &recs[i];
    EXPECT_EQ(h.FindParam(name.c_str()), expected) << name;
    found += expected != nullptr;
  }
  EXPECT_GT(found, kRecords / 2);
}
// Lists opened one after another, of the same size: equal names in equal order, a
// name renamed, two names swapped, a name differing only after its end. Each list
// finds its own records by its own names.
TEST(ParamIndex, EachListFindsItsOwnNamesWhateverWasOpenedBefore) {
  constexpr std::size_t kField = sizeof(HostAddParType::name);
  const auto open = [&](const std::vector<std::string>& names, std::vector<GSHandle>& handles) {
    GSHandle list = BMAllocateHandle(GSSize(names.size() * sizeof(HostAddParType)), ALLOCATE_CLEAR, 0);
    auto* recs = reinterpret_cast<HostAddParType*>(*list);
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::memcpy(recs[i].name, names[i].data(), std::min(names[i].size(), kField));
      recs[i].typeID = HostParType::RealNum;
    }
    handles.push_back(list);
    return recs;
  };
  std::vector<std::string> base;
  for (int i = 0; i < 20; ++i) base.push_back("n" + std::to_string(i));
  std::vector<std::string> renamed = base, swapped = base, tail = base;
  renamed[7] = "other";
  std::swap(swapped[3], swapped[12]);
  tail[5] = std::string("n5\0x", 4);  // the same name, other bytes after its end
  const std::vector<std::string>* lists[] = {&base, &base, &renamed, &base, &swapped, &tail, &base};
  for (const std::vector<std::string>* names : lists) {
    std::vector<GSHandle> handles;
    HostAddParType* recs = open(*names, handles);
    HostElementMemo memo{};
    memo.params = handles.front();
    kl::CParamHandler h(true);
    ASSERT_TRUE(h.OpenMemo(memo, true, 0));
    for (std::size_t i = 0; i < names->size(); ++i)
      EXPECT_EQ(h.FindParam((*names)[i].c_str()), &recs[i]) << (*names)[i];
    if (names == &renamed) {
      EXPECT_EQ(h.FindParam("n7"), nullptr);
    }
  }
}
// One buffer holds the wanted names in turn while handlers on lists of different
// names ask it by turns: each answers from its own list, the first record of a
// folded name, whatever the same address answered before in this or another list.
TEST(ParamIndex, ANameBufferReusedAcrossListsFindsEachListsOwnRecord) {
  const auto make = [](const std::vector<const char*>& names) {
    GSHandle list = BMAllocateHandle(GSSize(names.size() * sizeof(HostAddParType)), ALLOCATE_CLEAR, 0);
    auto* recs = reinterpret_cast<HostAddParType*>(*list);
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::snprintf(recs[i].name, sizeof recs[i].name, "%s", names[i]);
      recs[i].typeID = HostParType::RealNum;
    }
    return list;
  };
  // first and third share names at every position; the second holds "x" at the
  // first's position of "x" too, but an "X" before it.
  const std::vector<const char*> first = {"p", "q", "x", "r"}, second = {"X", "q", "x", "p"};
  kl::CParamHandler a(true), b(true), c(true);
  HostElementMemo ma{}, mb{}, mc{};
  ma.params = make(first);
  mb.params = make(second);
  mc.params = make(first);
  ASSERT_TRUE(a.OpenMemo(ma, true, 0));
  ASSERT_TRUE(c.OpenMemo(mc, true, 0));  // the same names as a's, opened next
  ASSERT_TRUE(b.OpenMemo(mb, true, 0));
  const struct {
    kl::CParamHandler* h;
    const char* name;
    int record;  // -1: none
  } cases[] = {{&a, "x", 2}, {&b, "x", 0}, {&a, "x", 2}, {&c, "x", 2}, {&b, "x", 0}, {&a, "q", 1},
               {&a, "x", 2}, {&a, "Q", 1}, {&a, "q", 1}, {&b, "p", 3}, {&a, "p", 0}, {&c, "p", 0},
               {&b, "r", -1}, {&a, "r", 3}, {&b, "r", -1}, {&c, "X", 2}, {&c, "x", 2}};
  char buffer[32];
  int found = 0;
  for (const auto& k : cases) {
    std::snprintf(buffer, sizeof buffer, "%s", k.name);
    HostAddParType* expected = k.record < 0 ? nullptr : k.h->Record(k.record);
    EXPECT_EQ(k.h->FindParam(buffer), expected) << k.name << " in list " << (k.h == &a ? 'a' : k.h == &b ? 'b' : 'c');
    found += expected != nullptr;
  }
  EXPECT_EQ(found, 15);
  // A handler reopened on other names answers from the new names.
  HostElementMemo md{};
  md.params = make(second);
  ASSERT_TRUE(a.OpenMemo(md, true, 0));
  std::snprintf(buffer, sizeof buffer, "x");
  EXPECT_EQ(a.FindParam(buffer), a.Record(0));
}
}  // namespace
