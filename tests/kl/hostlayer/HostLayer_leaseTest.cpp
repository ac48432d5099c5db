// kl::CParamHandler on an element's list read in place from the host (a lease):
// reading without a copy, the copy at the first write, Close, lending, and the
// lease always given back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "HostAPI/FunctionTable.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamHandler.hpp"
#include "ParamFixture.hpp"

namespace {

using kl::CParamHandler;

struct Lease : hostlayer::PlankProject {
  size_t Live() { return Host().LiveParamLeases(); }
  UInt64 Stamp() {
    UInt64 stamp = 0;
    EXPECT_EQ(HostElementGetParamsStamp(&object, &stamp), NoError);
    return stamp;
  }
  double StoredLength() { return Stored("iLength")->rec.value.real; }
};

// A handler opened on an element reads the host's records: no list of its own, one
// lease, every value and array cell as a copy of the list reads it.
TEST_F(Lease, AnElementsListIsReadInPlace) {
  const size_t live = Live();
  CParamHandler leased;
  ASSERT_TRUE(leased.OpenElem(Record(), true, false));
  EXPECT_TRUE(leased.IsLeased());
  EXPECT_EQ(leased.Memo().params, nullptr) << "no copy of the list";
  EXPECT_EQ(Live(), live + 1);
  EXPECT_EQ(leased.ElemParamsStamp(), Stamp());

  CParamHandler copy(true);
  HostElementMemo memo{};
  memo.params = leased.CopyList();
  ASSERT_NE(memo.params, nullptr);
  EXPECT_TRUE(kl::SameParamList(leased, memo.params));
  ASSERT_TRUE(copy.OpenMemo(memo, true, libInd));
  std::string fromLease, fromCopy;
  leased.ToXml(fromLease);
  copy.ToXml(fromCopy);
  EXPECT_EQ(fromLease, fromCopy);
  EXPECT_NE(fromLease.find("<str>ab</str>"), std::string::npos) << fromLease;
  EXPECT_EQ(leased.CompareParams(copy), 0);
  EXPECT_EQ(leased.IndexOf(leased.FindParam("iMc")), copy.IndexOf(copy.FindParam("iMc")));
  EXPECT_TRUE(leased.IsLeased()) << "reading copied nothing";
}

// The first write of any kind takes a private copy and gives the lease back; the
// element keeps its list until Close writes the copy.
TEST_F(Lease, TheFirstWriteCopiesAndCloseWritesTheCopy) {
  const GS::UniChar text[] = {'x', 0};
  const struct {
    const char* name;
    std::function<void(CParamHandler&)> write;
    std::function<void(CParamHandler&)> check;
  } cases[] = {
      {"SetNum", [](CParamHandler& h) { EXPECT_TRUE(h.SetNum("iLength", 7.0)); },
       [](CParamHandler& h) { EXPECT_EQ(h.GetNumX("iLength"), 7.0); }},
      {"SetStrW", [&](CParamHandler& h) { EXPECT_TRUE(h.SetStrW("iName", text)); },
       [](CParamHandler& h) { EXPECT_EQ(std::u16string(h.StrValueW("iName")), u"x"); }},
      {"array cell",
       [](CParamHandler& h) {
         kl::CParamArrayRef mc;
         ASSERT_TRUE(h.GetArrayParam("iMc", mc));
         EXPECT_TRUE(mc.SetNum(2, 1, 9.0));
       },
       [](CParamHandler& h) {
         double cell = 0;
         EXPECT_TRUE(h.GetNum("iMc", cell, 3, 2));
         EXPECT_EQ(cell, 9.0);
       }},
      {"text array cell",
       [&](CParamHandler& h) {
         kl::CParamArrayRef strs;
         ASSERT_TRUE(h.GetArrayParam("iStrs", strs));
         EXPECT_TRUE(strs.SetStrW(0, 1, text));
       },
       [](CParamHandler& h) {
         kl::CParamArrayRef strs;
         ASSERT_TRUE(h.GetArrayParam("iStrs", strs));
         EXPECT_EQ(std::u16string(strs.GetStrW(0, 1)), u"x");
       }},
      {"Copy from another handler",
       [](CParamHandler& h) {
         CParamHandler other(true);
         ASSERT_TRUE(other.OpenLibPart(h.LibInd()));
         ASSERT_TRUE(other.SetNum("iMatId", 8.0));
         EXPECT_TRUE(h.Copy("iMatId", other, true));
       },
       [](CParamHandler& h) { EXPECT_EQ(h.GetNumX("iMatId"), 8.0); }},
      {"FindParamV",
       [](CParamHandler& h) {
         HostAddParType* rec = static_cast<kl::IParamHandlerBase&>(h).FindParamV("iMatAlt");
         ASSERT_NE(rec, nullptr);
         rec->value.real = 6.0;
       },
       [](CParamHandler& h) { EXPECT_EQ(h.GetNumX("iMatAlt"), 6.0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t live = Live();
    const UInt64 stamp = Stamp();
    CParamHandler h;
    ASSERT_TRUE(h.OpenElem(Record(), true, false));
    ASSERT_TRUE(h.IsLeased());
    c.write(h);
    EXPECT_FALSE(h.IsLeased());
    EXPECT_NE(h.Memo().params, nullptr);
    EXPECT_EQ(Live(), live) << "the lease went back at the copy";
    EXPECT_EQ(Stamp(), stamp) << "the element is unchanged until Close";
    c.check(h);
    ASSERT_TRUE(h.Close());
    EXPECT_NE(Stamp(), stamp) << "Close wrote the list";
    CParamHandler after(true);
    ASSERT_TRUE(after.OpenElem(Record(), false, false));
    c.check(after);
  }
  EXPECT_TRUE(Host().LoggedFaults().empty());
}

// Array references bound before the first write follow their records to the copy:
// the second one writes the copy too, not the host's records nor nowhere.
TEST_F(Lease, ArrayReferencesFollowTheCopy) {
  CParamHandler h;
  ASSERT_TRUE(h.OpenElem(Record(), true, false));
  kl::CParamArrayRef mc, col;
  ASSERT_TRUE(h.GetArrayParam("iMc", mc));
  ASSERT_TRUE(h.GetArrayParam("iCol", col));
  kl::CParamArrayRef copied(col);
  EXPECT_TRUE(mc.SetNum(0, 0, 11.0));
  EXPECT_FALSE(h.IsLeased());
  EXPECT_TRUE(col.SetNum(1, 0, 22.0));
  EXPECT_EQ(copied.GetNum(1, 0), 22.0) << "a copied reference follows too";
  ASSERT_TRUE(h.Close());
  EXPECT_FALSE(col.IsBound()) << "closing unbinds";
  EXPECT_EQ(Stored("iMc")->numbers[0], 11.0);
  EXPECT_EQ(Stored("iCol")->numbers[1], 22.0);
  EXPECT_TRUE(Host().LoggedFaults().empty());
}

// A handler that never wrote its list does not hand it back: Close still changes
// the element (one undo step) and writes the ID text it was given, the list and its
// stamp stay the host's. A list only copied out (MemoWithList) is no write either.
TEST_F(Lease, CloseLeavesAnUnwrittenListAlone) {
  for (const bool materialise : {false, true}) {
    SCOPED_TRACE(materialise);
    const UInt64 stamp = Stamp();
    const size_t undo = Host().UndoDepth();
    const size_t live = Live();
    CParamHandler h;
    ASSERT_TRUE(h.OpenElem(Record(), true, false));
    h.SetIdText(materialise ? "B-2" : "A-1");
    EXPECT_TRUE(h.IsLeased()) << "the ID text is no write of the list";
    if (materialise) {
      ASSERT_NE(h.MemoWithList().params, nullptr);
      EXPECT_FALSE(h.IsLeased());
      EXPECT_EQ(Live(), live);
      EXPECT_EQ(h.GetNumX("iLength"), 2.0);
    }
    ASSERT_TRUE(h.Close());
    EXPECT_EQ(Live(), live);
    EXPECT_EQ(Host().UndoDepth(), undo + 1);
    EXPECT_EQ(Stamp(), stamp);
    const SpHost::Element* e = Host().Db().Find(object);
    EXPECT_EQ(e->memo().idText, materialise ? u"B-2" : u"A-1");
    EXPECT_EQ(e->memo().params.size(), 9u);
  }
}

// A state before reads its element's unwritten list through the lender's lease: no
// second lease, no copy, until the lender writes or goes.
TEST_F(Lease, ABorrowerSharesTheLease) {
  for (const bool lenderWrites : {true, false}) {
    SCOPED_TRACE(lenderWrites);
    const size_t live = Live();
    auto lender = std::make_unique<CParamHandler>(true);
    ASSERT_TRUE(lender->OpenElem(Record(), true, false));
    CParamHandler before;
    ASSERT_TRUE(before.BorrowFrom(*lender, libInd));
    EXPECT_TRUE(before.IsBorrowing());
    EXPECT_TRUE(before.IsView());
    EXPECT_EQ(before.Record(0), lender->Record(0));
    EXPECT_EQ(before.Memo().params, nullptr);
    EXPECT_EQ(Live(), live + 1) << "one lease for both";
    if (lenderWrites)
      EXPECT_TRUE(lender->SetNum("iLength", 5.0));
    else
      lender.reset();
    EXPECT_FALSE(before.IsBorrowing());
    EXPECT_FALSE(before.IsLeased());
    EXPECT_EQ(before.GetNumX("iLength"), 2.0) << "the state before keeps the value before";
    EXPECT_EQ(Live(), live);
  }
  CParamHandler lender(true), view, other;
  ASSERT_TRUE(lender.OpenElem(Record(), true, false));
  ASSERT_TRUE(view.BorrowFrom(lender, libInd));
  EXPECT_FALSE(other.BorrowFrom(view, libInd)) << "a view lends nothing";
  EXPECT_EQ(other.GetErrCode(), APIERR_BADPARS);
  EXPECT_EQ(other.OpenedKind(), CParamHandler::Closed);
}

// A share reads its source's list in place while that costs no copy: an element's
// unwritten list through a lease of its own (the host's records, which the source's
// later writes do not reach), a list in a handle borrowed until the source writes
// again; a view's list is copied at once. The share keeps the values it was given.
TEST_F(Lease, AShareCopiesNoListUntilItMust) {
  const struct Case {
    const char* name;
    std::function<void(CParamHandler&, HostElementMemo&)> open;
    bool leased, borrowing;
    std::size_t copiesAtShare, copiesAtWrite;  // the source's write: its own copy, or the borrower's
    double shared;
  } cases[] = {
      {"an element's list, unwritten",
       [this](CParamHandler& h, HostElementMemo&) { ASSERT_TRUE(h.OpenElem(Record(), true, false)); }, true, false, 0,
       1, 2.0},
      {"an element's list, written",
       [this](CParamHandler& h, HostElementMemo&) {
         ASSERT_TRUE(h.OpenElem(Record(), true, false));
         ASSERT_TRUE(h.SetNum("iLength", 5.0));
       },
       false, true, 0, 1, 5.0},
      {"a view of a memo",
       [this](CParamHandler& h, HostElementMemo& memo) {
         CParamHandler element(true);
         ASSERT_TRUE(element.OpenElem(Record(), false, false));
         memo.params = element.CopyList();
         ASSERT_TRUE(h.OpenMemoView(memo, libInd));
       },
       false, false, 1, 1, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t live = Live();
    HostElementMemo memo{};
    {
      CParamHandler source(true), share(true);
      c.open(source, memo);
      std::size_t copies = kl::ParamListCopies();
      ASSERT_TRUE(share.ShareFrom(source));
      EXPECT_EQ(kl::ParamListCopies() - copies, c.copiesAtShare);
      EXPECT_EQ(share.IsLeased(), c.leased);
      EXPECT_EQ(share.IsBorrowing(), c.borrowing);
      EXPECT_EQ(share.LibInd(), source.LibInd());
      EXPECT_EQ(share.GetNumX("iLength"), c.shared);
      copies = kl::ParamListCopies();
      ASSERT_TRUE(source.SetNum("iLength", 7.0));
      EXPECT_EQ(kl::ParamListCopies() - copies, c.copiesAtWrite);
      EXPECT_EQ(share.GetNumX("iLength"), c.shared) << "the share keeps its values";
      std::vector<std::string> differing;
      share.CompareParams(source, nullptr, &differing);
      EXPECT_EQ(differing, std::vector<std::string>{"iLength"});
    }
    kl::DisposeParamList(memo.params);
    EXPECT_EQ(Live(), live) << "every lease given back";
    EXPECT_EQ(Stored("iLength")->rec.value.real, 2.0) << "the element unchanged";
  }
}

// A copy opened from a handler that reads an element's list in place is made from
// the host's records: one copy (the new handler's), the source still reading in
// place, and what the copy writes reaching neither the source nor the element. A
// handler without a list gives no copy.
TEST_F(Lease, ACopyOfALeasedListLeavesTheSourceLeased) {
  const size_t live = Live();
  {
    CParamHandler source(true), copy(true);
    ASSERT_TRUE(source.OpenElem(Record(), true, false));
    const std::size_t copies = kl::ParamListCopies();
    ASSERT_TRUE(copy.OpenCopyOf(source, libInd));
    EXPECT_EQ(kl::ParamListCopies() - copies, 1u);
    EXPECT_TRUE(source.IsLeased()) << "the source took no copy of its own";
    EXPECT_FALSE(copy.IsLeased());
    EXPECT_NE(copy.Memo().params, nullptr);
    EXPECT_EQ(copy.LibInd(), libInd);
    EXPECT_EQ(copy.CompareParams(source), 0);
    ASSERT_TRUE(copy.SetNum("iLength", 7.0));
    EXPECT_EQ(source.GetNumX("iLength"), 2.0);
    EXPECT_EQ(StoredLength(), 2.0);
    EXPECT_EQ(Live(), live + 1) << "the source's lease alone";

    CParamHandler closed(true);
    EXPECT_FALSE(copy.OpenCopyOf(closed, libInd));
    EXPECT_EQ(copy.GetErrCode(), APIERR_BADPARS);
    EXPECT_EQ(copy.OpenedKind(), CParamHandler::Closed);
  }
  EXPECT_EQ(Live(), live);
}

// Every lease goes back: at Close, Discard, destruction, reopening, and when the
// open fails (an element without parameters, one that is gone).
TEST_F(Lease, EveryLeaseIsGivenBack) {
  const size_t live = Live();
  const struct {
    const char* name;
    std::function<void(CParamHandler&)> end;
  } cases[] = {
      {"Close", [](CParamHandler& h) { EXPECT_TRUE(h.Close()); }},
      {"Discard", [](CParamHandler& h) { h.Discard(); }},
      {"reopened on a library part", [&](CParamHandler& h) { EXPECT_TRUE(h.OpenLibPart(libInd)); }},
      {"reopened on the element", [&](CParamHandler& h) {
         EXPECT_TRUE(h.OpenElem(Record(), false, false));
         EXPECT_EQ(Live(), live + 1);
         h.Discard();
       }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CParamHandler h;
    ASSERT_TRUE(h.OpenElem(Record(), false, false));
    c.end(h);
    EXPECT_EQ(Live(), live);
  }
  {
    CParamHandler h;
    ASSERT_TRUE(h.OpenElem(Record(), false, false));
  }
  EXPECT_EQ(Live(), live) << "destruction";

  const API_Guid bare = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  HostElementRecord line{};
  line.header.guid = bare;
  ASSERT_EQ(ACAPI_Element_Get(&line, 0), NoError);
  CParamHandler h;
  EXPECT_FALSE(h.OpenElem(line, false, false));
  EXPECT_EQ(h.GetErrCode(), APIERR_BADPARS);
  EXPECT_EQ(h.OpenedKind(), CParamHandler::Closed);
  EXPECT_EQ(Live(), live);

  const HostElementRecord rec = Record();
  ASSERT_EQ(HostElementDelete(&object, 1), NoError);
  ASSERT_TRUE(h.OpenElem(rec, false, false)) << "a deleted element's list is still read";
  EXPECT_EQ(h.GetNumX("iLength"), 2.0);
  EXPECT_EQ(h.ElemParamsStamp(), 0u);
  h.Discard();
  EXPECT_EQ(Live(), live);
}

// A host without the lease calls: the list is copied out as before, and Close
// writes it back.
TEST_F(Lease, AHostWithoutLeasesIsServedAsBefore) {
  const int slots[] = {int(HostAPI::Slot::HostElementLeaseParams), int(HostAPI::Slot::HostParamLeaseRelease)};
  void* saved[2] = {};
  for (int i = 0; i < 2; ++i) {
    saved[i] = ACAPI::detail::gTable.slot[slots[i]];
    ACAPI::detail::gTable.slot[slots[i]] = nullptr;
  }
  const UInt64 stamp = Stamp();
  CParamHandler h;
  const bool opened = h.OpenElem(Record(), true, false);
  const bool leased = h.IsLeased();
  const bool copied = h.Memo().params != nullptr;
  const double length = h.GetNumX("iLength");
  const bool closed = h.Close();
  for (int i = 0; i < 2; ++i) ACAPI::detail::gTable.slot[slots[i]] = saved[i];
  EXPECT_TRUE(opened);
  EXPECT_FALSE(leased);
  EXPECT_TRUE(copied);
  EXPECT_EQ(length, 2.0);
  EXPECT_TRUE(closed);
  EXPECT_EQ(Stamp(), stamp) << "the same list given back";
}

}  // namespace
