/*
 * Exercises how plank handlers are opened, registered, listed, referenced and saved inside a
 * command environment. The fixture puts two test kinds ahead of the built-in ones, so opening an
 * element leads from its library part's GUID through TestType::CreateHandler to a TestPlank. The
 * environment's container then holds that handler, and lists, references and relation walks are
 * checked by comparing what they return with the handler or GUID the container knows. A
 * CFrameOpEnv has to exist before GetPlankX or a plank list is used; without one they throw.
 * Elements that must already be copies or deleted are prepared in the host before the environment
 * opens, so the handlers read the prepared state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FramePlank.hpp"
#include "ACAPI/HostCalls.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/OutlineCopy.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankRefs.hpp"
#include "Plank/RelationWalks.hpp"
#include "Plank/Relations.hpp"
#include "CoreFixture.hpp"
#include "EnvTestSupport.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Groups.hpp"
#include "KlHost/LibParts.hpp"
#include "KlLua/LuaHandler.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/MessageBox.hpp"

namespace {

// A plank kind of the tests: its projection-only property is the parameter "iProj",
// its "delete related with the projection" property "iProjDelRelated".
class TestPlank : public optest::FramePlank {
 public:
  // The frame stays default-constructed: these tests look at identity, parameters and relations,
  // not at geometry.
  explicit TestPlank(UInt32 kind) : FramePlank(CFramePlankFrame{}, kind) {}
  // The command the plank worked for while it was being opened.
  void PostOpen() override { openedFor = CmdContext(); }
  // Null until PostOpen runs, and null afterwards too when the handler was made outside a
  // container.
  const CFrameCmdContext* openedFor = nullptr;
  // False means "no answer" and covers both a plank without parameters and a property kind these
  // tests don't model; in both cases value is left untouched.
  bool GetProp(int kind, double& value) override {
    if (!HasParams()) return false;
    if (kind == kPropProjOnly) return GetParams().GetNum("iProj", value);
    if (kind == kPropProjDelRelated) return GetParams().GetNum("iProjDelRelated", value);
    return false;
  }
};

// Ties one library part GUID to one kind bit, so two instances of the same class serve as the
// plank kind and the log kind.
class TestType : public IFrameType {
 public:
  TestType(const API_Guid& part, UInt32 kind) : part_(part), kind_(kind) {}
  std::pair<API_Guid, UInt32> GetLibPartGuid() const override { return {part_, kind_}; }
  std::unique_ptr<IFramePlankHandler> CreateHandler(const HostElementRecord* element, const CFrameCmdContext* context) override {
    auto plank = std::make_unique<TestPlank>(kind_);
    // Set before OpenElem, because PostOpen records the command while the element is being opened;
    // assigned afterwards, openedFor would miss it.
    plank->cmdContext = context;
    plank->OpenElem(element);
    return plank;
  }

 private:
  API_Guid part_;
  UInt32 kind_;
};

// Three planks, a log, an object of a part that belongs to no plank kind, and a plain wall.
// Together they cover own kinds, the host kind and "no kind" for the mask and flag checks.
struct PlankContainer_ : coretest::CoreFixture {
  // Generated per test and shared by the library part and its TestType; this GUID is what links an
  // element to its kind.
  API_Guid plankPart = GS::Guid::Generate(), logPart = GS::Guid::Generate();
  Int32 plankInd = 0, logInd = 0, otherInd = 0;
  std::vector<API_Guid> planks;
  API_Guid log{}, other{}, wall{};
  // Non-owning pointers to the two registered types. They stay valid when the vector of unique_ptr
  // shifts its entries, so TearDown can find the types by address whatever their index is by then.
  std::vector<const IFrameType*> testTypes;

  void SetUp() override {
    coretest::CoreFixture::SetUp();
    EnvOwn().InitLanguageRecord();
    // Both test parts share this parameter list. The projection parameters start at 0, so an
    // element is no projection copy until MakeCopy sets "iProj".
    const std::vector<SpHost::Param> params = {SpHost::NumberParam("iWidth", HostParType::Length, 0.045),
                                               SpHost::NumberParam("iProj", HostParType::Integer, 0),
                                               SpHost::NumberParam("iProjDelRelated", HostParType::Integer, 0)};
    plankInd = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"TPlank", plankPart, 1, 0.1, params));
    logInd = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"TLog", logPart, 1, 0.1, params));
    otherInd = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Chair", GS::Guid::Generate(), 1, 1));
    // The map has to be built after the parts are added, or it would not know their GUIDs.
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    // Asked before any built-in kind, and taken out again after the test.
    std::vector<std::unique_ptr<IFrameType>>& types = FrameTypes();
    types.insert(types.begin(), std::make_unique<TestType>(logPart, kElemKindLog));
    types.insert(types.begin(), std::make_unique<TestType>(plankPart, kElemKindPlank));
    // Both inserts went to the front, so index 0 is the plank type and index 1 the log type.
    testTypes = {types[0].get(), types[1].get()};
    for (int i = 0; i < 3; ++i)
      planks.push_back(Test().Create(SpHost::MakeObject(plankInd, {double(i), 0}, 0, 1, 0.1)));
    log = Test().Create(SpHost::MakeObject(logInd, {5, 0}, 0, 1, 0.1));
    other = Test().Create(SpHost::MakeObject(otherInd, {6, 0}, 0, 1, 1));
    wall = Test().Create(SpHost::MakeWall({0, 5}, {4, 5}, 0.3, 2.7));
  }
  void TearDown() override {
    std::vector<std::unique_ptr<IFrameType>>& types = FrameTypes();
    // The type list outlives the fixture, so types left in it would take part in later tests. A
    // test must not remove them itself: erase needs an entry that is still there.
    for (const IFrameType* t : testTypes)
      types.erase(std::find_if(types.begin(), types.end(), [&](const auto& p) { return p.get() == t; }));
    coretest::CoreFixture::TearDown();
  }
  // Makes the element a projection copy of the master: "iProj" 1 and a 2000 relation.
  void MakeCopy(const API_Guid& copy, const API_Guid& master) {
    // A failed step returns APIERR_GENERAL from the command, which this assertion then reports.
    // ASSERT_EQ leaves just this helper; the calling test goes on.
    ASSERT_EQ(
        ACAPI_CallUndoableCommand("copy",
                                  [&] {
                                    kl::CParamHandler p;
                                    HostElementRecord rec{};
                                    kl::GetElemByGuidX(0, copy, rec);
                                    HostElementMask none{};
                                    if (!p.OpenElem(rec, true, false) || !p.SetNum("iProj", 1) || !p.Close(&rec, &none))
                                      return APIERR_GENERAL;
                                    // The relation is stored on the copy and points to the master;
                                    // the master gets no relation back. Callers run this before
                                    // they open an environment, so no handler holds an older state
                                    // of the element.
                                    CFrameElemRelations holder;
                                    holder.OpenGuid(copy, false);
                                    holder.relations.Add(kRelMaster, master);
                                    return holder.Save(false);
                                  }),
        NoError);
  }
  // Reads the stored width in whole millimetres, past any handler of an environment, so it shows
  // what really reached the host.
  static Int32 Width(const API_Guid& guid) {
    kl::CParamHandler p;
    EXPECT_TRUE(p.OpenElem(HostElemType::Object, guid, false, false));
    // Adding 0.5 before the cut to an integer rounds to the nearest millimetre: 0.1 gives 100.5
    // and so 100, even if the product falls slightly short of 100.
    return Int32(p.GetNumX("iWidth") * 1000 + 0.5);
  }
};

TEST_F(PlankContainer_, OneHandlerPerElementAndKindMasksThatExcludeAnswerNull) {
  CFrameOpEnv env;
  CFrameContainerBase& c = env.GetContainer();
  bool isNew = false;
  CFrameElemBase* first = c.GetElemByGuid(planks[0], kElemKindsAll, &isNew);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(isNew);
  EXPECT_TRUE(first->registered);
  // Asked again with a narrower mask that still includes the kind: the same pointer comes back,
  // and isNew turns from true to false.
  EXPECT_EQ(c.GetElemByGuid(planks[0], kElemKindPlank, &isNew), first);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(GetElemX(planks[0], kElemKindsOwn), first) << "the environment's lookup finds the same";
  EXPECT_EQ(c.GetElemByGuid(planks[0], kElemKindLog), nullptr) << "registered, but of another kind";
  EXPECT_EQ(c.Count(), 1u) << "no second handler";
  EXPECT_EQ(dynamic_cast<TestPlank&>(*first).openedFor, &env.Context())
      << "the kind opens the plank for the command of the container that asks";

  // Each element by the kind of its library part; a kind outside the mask is null.
  const struct {
    const char* name;
    API_Guid guid;
    UInt32 mask;
    bool opens;
  } cases[] = {
      {"log", log, kElemKindLog, true},
      {"log, planks only", log, kElemKindPlank, false},
      {"other part", other, kElemKindsAll, false},
      {"wall, own kinds", wall, kElemKindsOwn, false},
      {"wall, host kinds", wall, kElemKindsAll, true},
      {"unknown GUID", GS::Guid::Generate(), kElemKindsAll, false},
  };
  // The order of the cases matters. The log is registered by the first case, so the second checks
  // the mask against a known handler, while the wall is refused by its mask before it has ever
  // been opened.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(c.GetElemByGuid(k.guid, k.mask) != nullptr, k.opens);
  }
  // The first plank, the log and the wall; the refused requests left nothing behind.
  EXPECT_EQ(c.Count(), 3u);
  EXPECT_EQ(GetPlankX(log, true), c.Find(log)->ToPlank());
  EXPECT_TRUE(c.Contains(first));
  EXPECT_FALSE(c.Contains(nullptr));

  // A second handler for a registered GUID is refused and stays the caller's.
  std::unique_ptr<CFrameElemBase> again = CreateElemHandler(first->Elem(), kElemKindsAll);
  // Builds a handler straight from the record, bypassing the container, to get a second one for a
  // GUID that is already registered.
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(dynamic_cast<TestPlank&>(*again).openedFor, nullptr) << "made outside a container: for no command";
  // TryAdd takes the unique_ptr by reference and empties it only on success, so after a refusal
  // the caller still owns the handler and must dispose of it.
  EXPECT_FALSE(c.TryAdd(again));
  EXPECT_NE(again, nullptr);
  EXPECT_FALSE(again->registered);
  env.End();
}

TEST_F(PlankContainer_, WithoutAnEnvironmentListsAndSavesThrow) {
  HostElementRecord rec{};
  kl::GetElemByGuidX(0, planks[0], rec);
  // No CFrameOpEnv is created anywhere in this test; declaring one would make the expected
  // exceptions disappear.
  CFramePlankList list;
  EXPECT_THROW(list.AddElem(rec, 0), kl::CAcadException);
  CFrameContainerBase alone;
  EXPECT_THROW(alone.SaveAll(), kl::CAcadException);
  EXPECT_THROW(GetPlankX(planks[0], true), kl::CAcadException);
  EXPECT_EQ(alone.GetElemByGuid(planks[0], kElemKindsAll)->Guid(), planks[0]) << "a container alone still opens";
}

TEST_F(PlankContainer_, ADeletedElementStillOpens) {
  // Deleted before the environment opens, so the handler cannot come from an earlier registration
  // and has to be made from an element the host already reports as deleted.
  ASSERT_EQ(ACAPI_CallUndoableCommand("delete", [&] { return HostElementDelete(&planks[1], 1); }), NoError);
  CFrameOpEnv env;
  CFrameElemBase* h = GetElemX(planks[1], kElemKindsAll);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Guid(), planks[1]);
  env.End();
}

TEST_F(PlankContainer_, ATakenGuidAtCreationThrowsAndADeletedHandlerLeaves) {
  CFrameOpEnv env;
  CFrameContainerBase& c = env.GetContainer();
  CFrameElemBase* existing = GetElemX(planks[0], kElemKindsAll);
  // NewPlank registers the handler although it has no host element yet, which is why the count
  // below is 2: the opened plank and this one.
  IFramePlankHandler* fresh = c.NewPlank();
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->registered);
  EXPECT_EQ(c.Count(), 2u);
  fresh->Elem().header.guid = planks[0];  // as if the host had handed out that GUID again
  try {
    c.OnPlankCreatedAc(*fresh);
    FAIL() << "a GUID taken by another handler";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "CFrameContainerBase::OnPlankCreatedAc");
  }
  // The failed call must not replace the entry: the GUID still leads to the handler that had it
  // first.
  EXPECT_EQ(c.Find(planks[0]), existing);
  // NewPlankOwned hands the handler to the caller without registering it, so the same GUID clash
  // that threw above has no effect here.
  std::unique_ptr<IFramePlankHandler> loose = c.NewPlankOwned();
  loose->Elem().header.guid = planks[0];
  c.OnPlankCreatedAc(*loose);  // not registered: ignored
  EXPECT_EQ(c.Find(planks[0]), existing);
  c.Delete(existing);
  // The fresh handler still carries this GUID in its record, yet the lookup finds nothing: the
  // refused call left no entry for it. The one handler still counted is that fresh one.
  EXPECT_EQ(c.Find(planks[0]), nullptr);
  EXPECT_EQ(c.Count(), 1u);
  env.End();
}

TEST_F(PlankContainer_, SaveAllCountsWhatItSavedAndDeletesWhatWasMarked) {
  AllowUnansweredPrompts();
  // Starts at -1 so that a command that stopped before SaveAll cannot be mistaken for one that
  // saved nothing.
  int saved = -1;
  {
    CFrameOpEnv env;
    ASSERT_EQ(RunEnvCommand(env, false,
                            [&] {
                              CFrameElemBase* changed = GetElemX(planks[0], kElemKindsAll);
                              ASSERT_TRUE(changed->GetParams().SetNum("iWidth", 0.1));
                              GetElemX(planks[1], kElemKindsAll);  // untouched
                              GetElemX(planks[2], kElemKindsAll)->MarkDeleted(false);
                              // Registered like the others but never created in the host, so there
                              // is nothing to delete there and it must not raise the count.
                              IFramePlankHandler* unborn = env.GetContainer().NewPlank();
                              unborn->MarkDeleted(false);  // deleted before it was created: not counted
                              saved = env.GetContainer().SaveAll();
                            }),
              NoError);
  }
  EXPECT_EQ(saved, 2) << "the changed plank and the deleted one";
  // Up from the 45 mm the part starts with, read from the host after the environment is gone.
  EXPECT_EQ(Width(planks[0]), 100);
  HostElementRecord rec{};
  EXPECT_EQ(kl::GetElemByGuid(0, planks[2], rec), APIERR_DELETED);
  EXPECT_EQ(kl::GetElemByGuid(0, planks[1], rec), NoError);
}

TEST_F(PlankContainer_, PlankListsHoldEachPlankOnceAndResolveCopies) {
  MakeCopy(planks[1], planks[0]);
  MakeCopy(planks[2], planks[0]);
  CFrameOpEnv env;
  CFramePlankList list;
  HostElementRecord rec{};
  // The record is captured by reference because AddElem may overwrite it: when a copy is resolved,
  // it holds the master afterwards.
  const auto add = [&](const API_Guid& g, UInt32 flags) {
    kl::GetElemByGuidX(0, g, rec);
    return list.AddElem(rec, flags);
  };
  EXPECT_EQ(add(planks[1], 0), nullptr) << "a copy without flags";
  IFramePlankHandler* master = add(planks[1], kListResolveCopies);
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->Guid(), planks[0]);
  EXPECT_EQ(rec.header.guid, planks[0]) << "the caller's record becomes the master's";
  EXPECT_EQ(add(planks[2], kListResolveCopies), nullptr) << "the master is listed already";
  // Keyed by the master's GUID. The second copy is recorded although its AddElem returned null, so
  // null does not mean the call had no effect.
  ASSERT_EQ(list.Copies().count(planks[0]), 1u);
  EXPECT_EQ(list.Copies().at(planks[0]).size(), 2u) << "both copies remembered";
  EXPECT_EQ(add(planks[0], 0), nullptr) << "no duplicates";

  // The same element that was resolved to its master above now enters as itself, at index 1 behind
  // the master.
  ASSERT_NE(add(planks[1], kListAcceptCopies), nullptr);
  EXPECT_EQ(list[1].flags, kListAcceptCopies) << "an accepted copy is marked";
  IFramePlankHandler* logPlank = add(log, kListOwnKindsOnly);
  ASSERT_NE(logPlank, nullptr);
  EXPECT_EQ(logPlank->Guid(), log);
  EXPECT_EQ(add(other, 0), nullptr) << "no plank kind";
  EXPECT_EQ(add(wall, kListOwnKindsOnly), nullptr) << "a host element is no own plank";
  // The wanted kinds travel in the same flags word, shifted up by 16 bits, beside the list options
  // in the lower part.
  EXPECT_NE(add(wall, kListAnyKind | (kElemKindHost << 16)), nullptr) << "read-only, as a host element";
  kl::GuidSet guids;
  // The master, the accepted copy, the log and the wall; the refused additions do not show.
  EXPECT_EQ(list.CollectGuids(guids), 4u);
  EXPECT_EQ(guids.size(), 4u);

  // A selection added twice lists each plank once.
  Host().UserSelect({planks[0], log, other, wall});
  CFramePlankList selected;
  // Of the four selected elements two remain: the chair is an object but of no own kind, and the
  // wall is neither an object nor an own kind. The order of the selection is kept.
  selected.AddSelection(HostElemType::Object, kListOwnKindsOnly);
  selected.AddSelection(HostElemType::Object, kListOwnKindsOnly);
  ASSERT_EQ(selected.Count(), 2u);
  EXPECT_EQ(selected[0].plank->Guid(), planks[0]);
  EXPECT_EQ(selected[1].plank->Guid(), log);
  env.End();
}

// A selection the host cannot read is an error, never an empty selection: the
// machining palette and the rafter tools read the selection through this list.
TEST_F(PlankContainer_, ASelectionTheHostCannotReadThrowsWithItsCode) {
  CFrameOpEnv env;
  // The empty selection is tried too, because there a swallowed error would look exactly like a
  // correct answer.
  for (bool selected : {true, false}) {
    Host().UserSelect(selected ? std::vector<API_Guid>{planks[0]} : std::vector<API_Guid>{});
    CFramePlankList list;
    // The fault strikes one call, so the second AddSelection below reaches a working host.
    Host().FailFunction(HostAPI::Slot::HostSelectionGet, APIERR_MEMFULL, 1);
    try {
      list.AddSelection(0, kListOwnKindsOnly);
      ADD_FAILURE() << "no throw, selected " << selected;
    } catch (const kl::CAcadException& e) {
      EXPECT_EQ(e.errorCode, APIERR_MEMFULL);
      EXPECT_NE(std::string(e.what()).find("the selection cannot be read"), std::string::npos) << e.what();
    }
    // The exception leaves the list as it was, so the caller can use the same list again.
    EXPECT_EQ(list.Count(), 0u);
    list.AddSelection(0, kListOwnKindsOnly);  // read again, as the host answers now
    EXPECT_EQ(list.Count(), selected ? 1u : 0u) << "nothing selected is no error";
  }
  env.End();
}

TEST_F(PlankContainer_, CountSavesAndTheNothingAffectedAlert) {
  CFrameOpEnv env;
  CFramePlankList list;
  for (const API_Guid& g : planks) ASSERT_TRUE(list.Add(*GetPlankX(g, true), 0));
  // With 0 the count is returned silently; with 1 a count of zero also brings up the alert, whose
  // answer therefore has to be queued first.
  EXPECT_EQ(list.CountSaves(0), 0);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_EQ(list.CountSaves(1), 0);
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text, "Operation did not affect any element.");

  ASSERT_TRUE(list[0].plank->GetParams().SetNum("iWidth", 0.2));
  list[1].plank->MarkDeleted(false);
  IFramePlankHandler* unborn = env.GetContainer().NewPlank();
  // The list now holds four planks: one changed, one marked deleted, one untouched and this one,
  // which never existed in the host. Only the first two count.
  ASSERT_TRUE(list.Add(*unborn, 0));
  unborn->MarkDeleted(false);
  EXPECT_EQ(list.CountSaves(1), 2) << "a change and a deletion; a new plank to be deleted is none";
  // Still the one message from before: a count above zero raises no alert.
  EXPECT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  env.End();
}

TEST_F(PlankContainer_, ReferencesResolveOnlyToLiveRegisteredHandlers) {
  EXPECT_EQ(FindPlankByRef("@1"), nullptr) << "no environment";
  std::string ref;
  {
    CFrameOpEnv env;
    IFramePlankHandler* plank = GetPlankX(planks[0], true);
    ref = MakePlankRef(*plank);
    ASSERT_TRUE(ParsePlankRef(ref).has_value()) << ref;
    EXPECT_LE(ref.size(), kPlankRefMaxLength);
    EXPECT_EQ(FindPlankByRef(ref), plank);
    // The text is "@" followed by the number in plain decimal, so parsing and printing must give
    // back the same string.
    EXPECT_EQ("@" + std::to_string(*ParsePlankRef(ref)), ref);
    EXPECT_EQ(FindPlankByRef(GS::Guid(planks[0]).ToString()), plank) << "a GUID text";
    EXPECT_EQ(FindPlankByRef(GS::Guid(log).ToString())->Guid(), log) << "opened by its GUID";
    // Malformed texts must give null rather than throw or match by a prefix: a lone "@", trailing
    // letters, a sign, and more digits than a 64-bit integer can hold.
    for (const char* bad : {"@", "@2", "@1x", "@-1", "@99999999999999999999999", "", "nonsense"}) {
      SCOPED_TRACE(bad);
      EXPECT_EQ(FindPlankByRef(bad), nullptr);
    }
    TestPlank loose(kElemKindPlank);
    EXPECT_EQ(MakePlankRef(loose), "") << "an unregistered handler has no reference";
    const std::string logRef = MakePlankRef(*GetPlankX(log, true));
    // The handler goes, but the element stays in the host. A GUID text could open it again; a
    // reference names the handler and must not.
    env.GetContainer().Delete(env.GetContainer().Find(log));
    EXPECT_EQ(FindPlankByRef(logRef), nullptr) << "a stale reference";
    env.End();
  }
  CFrameOpEnv later;
  // The later environment hands out references of its own: none is the old one.
  for (const API_Guid& guid : planks) EXPECT_NE(MakePlankRef(*GetPlankX(guid, true)), ref);
  EXPECT_EQ(FindPlankByRef(ref), nullptr) << "a reference of an ended environment";
  later.End();
}

TEST_F(PlankContainer_, AScriptTableOfReferencesAddsEachPlankOnce) {
  CFrameOpEnv env;
  const std::string ref = MakePlankRef(*GetPlankX(planks[0], true));
  CLuaHandler lua;
  ASSERT_TRUE(lua.CreateState());
  lua_State* L = lua.State();
  lua_newtable(L);
  const std::string values[] = {ref, GS::Guid(planks[2]).ToString(), "@77", "junk", ref};
  for (int i = 0; i < 5; ++i) {
    lua_pushstring(L, values[i].c_str());
    // lua_rawseti pops the pushed value, so the table is back on top of the stack for the next
    // round. Keys start at 1, as in a Lua sequence.
    lua_rawseti(L, -2, i + 1);
  }
  // An entry that is no string at all; like the unknown reference and the junk text it is passed
  // over without an error.
  lua_pushnumber(L, 6);
  lua_rawseti(L, -2, 6);
  CFramePlankList list;
  list.AddLuaTable(L, -1, 0);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list[0].plank->Guid(), planks[0]);
  EXPECT_EQ(list[1].plank->Guid(), planks[2]);
  // The number now lies on top of the table, so index -1 no longer names a table. Bad entries are
  // skipped, but a wrong argument throws.
  lua_pushnumber(L, 1);
  try {
    list.AddLuaTable(L, -1, 0);
    FAIL() << "not a table";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "AddLuaTable: expected table");
  }
  env.End();
}

TEST_F(PlankContainer_, TheMasterOfAProjection) {
  MakeCopy(planks[1], planks[0]);
  CFrameOpEnv env;
  EXPECT_EQ(GetMasterOfProjection(planks[1]), GetElemX(planks[0], kElemKindsAll));
  EXPECT_EQ(GetMasterOfProjection(planks[2]), GetElemX(planks[2], kElemKindsAll)) << "no copy: itself";
  EXPECT_EQ(GetMasterOfProjection(GS::Guid::Generate()), nullptr);
  env.End();
}

// CollectRelated needs two things before it takes the master: the copy's own "iProjDelRelated"
// must be set, and the relation must not carry kRelKeepMaster. "iProj" stays 0 here, so the walk
// goes by the relation, not by that parameter.
TEST_F(PlankContainer_, ACopyPlankTakesItsMasterAlongOnlyWhenItAsks) {
  const struct {
    const char* name;
    double deleteRelated;
    UInt8 flag2;
    bool master;
  } cases[] = {{"not asked", 0, 0, false}, {"asked", 1, 0, true}, {"asked, master kept", 1, kRelKeepMaster, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A new environment for each case, so the copy's handler is opened afresh instead of carrying
    // over the relation added in the case before.
    CFrameOpEnv env;
    CFrameElemBase* copy = GetElemX(planks[1], kElemKindsAll);
    ASSERT_TRUE(copy->GetParams().SetNum("iProjDelRelated", k.deleteRelated));
    copy->GetRelations().Add(kRelMaster, planks[0], 0, k.flag2);
    kl::GuidSet related;
    CollectRelated(*copy, related);
    EXPECT_EQ(kl::GuidSetContains(related, planks[0]), k.master);
    env.End();
  }
}

TEST_F(PlankContainer_, AContainerCommandIsOneStepUnderEveryFault) {
  AllowUnansweredPrompts();
  // A read the fault refused opens nothing: the command stops there.
  const auto open = [](const API_Guid& g) -> CFrameElemBase& {
    CFrameElemBase* h = GetElemX(g, kElemKindsAll);
    if (h == nullptr) throw std::runtime_error("not opened");
    return *h;
  };
  const API_Guid group = GS::Guid::Generate();
  // The command mixes a parameter change, a new group, relations in both directions and a
  // deletion, so a fault can strike between kinds of change that belong together.
  const SpTest::SweepReport r = coretest::SweepEnvCommand(Test(), [&](CFrameOpEnv& env) {
    if (!open(planks[0]).GetParams().SetNum("iWidth", 0.2)) throw std::runtime_error("not set");
    kl::AddToNewGroup(env.Groups(), group, planks[0]);
    kl::AddToNewGroup(env.Groups(), group, log);
    open(planks[1]).GetRelations().Add(kRelMaster, planks[0]);
    open(planks[0]).GetRelations().Add(kRelProjCopy, planks[1]);
    open(planks[2]).MarkDeleted(false);
  });
  // Guards the sweep itself: with no failing run it would have shown nothing about faults.
  EXPECT_GT(r.failures, 0u);
}

// Keeps its own copies of the records, so they can be examined after the command has ended.
struct Receiver : IFrameOutlineReceiver {
  std::vector<HostElementRecord> copies;
  void OnCopyCreated(const HostElementRecord& copy) override { copies.push_back(copy); }
};

TEST_F(PlankContainer_, AnOutlineCopyLiesOnTheTemporaryLayerAsAPlainWall) {
  CFrameOpEnv env;
  HostElementRecord source{};
  kl::GetElemByGuidX(0, wall, source);
  // Changed in the local record only; the stored wall stays basic. The copy is made from this
  // record, so the zeros checked below show that the profile fields were cleared.
  source.wall.structureKind = 2;  // profiled: copied as a basic wall without profiles
  source.wall.profile = 3;
  source.wall.profile2 = 4;
  Receiver receiver;
  std::vector<CklgeoPolyList> cuts(2);
  // The plane x = 2 cuts the wall, which runs from x = 0 to 4 at y = 5, across its middle, and z =
  // 1 lies within its 2.7 height. One section polygon is therefore expected. xDir lies in the
  // plane, at right angles to the normal.
  const kl::SectionVec point{2, 5, 1}, normal{1, 0, 0}, xDir{0, 1, 0};
  ASSERT_EQ(ACAPI_CallUndoableCommand("outline",
                                      [&] {
                                        // Runs once with createOnly false and once with true, each
                                        // filling its own list; both must report the copy and
                                        // deliver the section.
                                        for (int createOnly = 0; createOnly < 2; ++createOnly)
                                          FRMISC_PrepareForOutLine(source, env, point, normal, xDir, receiver,
                                                                   &cuts[createOnly], createOnly != 0);
                                        return NoError;
                                      }),
            NoError);
  ASSERT_EQ(receiver.copies.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const HostElementRecord& copy = receiver.copies[i];
    HostElementRecord stored{};
    ASSERT_EQ(kl::GetElemByGuid(0, copy.header.guid, stored), NoError);
    EXPECT_NE(copy.header.guid, wall);
    EXPECT_EQ(stored.header.layer, env.GetTempLayer());
    EXPECT_EQ(stored.wall.structureKind, 0);
    EXPECT_EQ(stored.wall.profile, 0);
    EXPECT_EQ(stored.wall.profile2, 0);
    EXPECT_EQ(cuts[i].size(), 1u) << "the wall's section";
  }
  // One refused creation. The exception has to leave the command and reach the catch below, and
  // the receiver must not hear of a copy that was never made: its count stays at 2.
  Host().FailFunction(HostAPI::Slot::HostElementCreate, APIERR_GENERAL, 1);
  try {
    kl::CallUndoableCommand("outline", [&] {
      FRMISC_PrepareForOutLine(source, env, point, normal, xDir, receiver, nullptr, true);
      return NoError;
    });
    FAIL() << "a refused copy";
  } catch (const kl::CAcadException& e) {
    EXPECT_NE(std::string(e.what()).find("FRMISC_PrepareForOutLine failed"), std::string::npos) << e.what();
  }
  EXPECT_EQ(receiver.copies.size(), 2u);
  env.End();
}

TEST_F(PlankContainer_, APlankSelectedInASectionIsOpenedBeforeTheSwitchToTheFloorPlan) {
  // The selection holds the GUID that the section view shows for the plank, not the plank's own,
  // so it has to be resolved while the section is still current.
  Host().UserSelect({coretest::EnterSectionShowing(Test(), planks[1])});
  {
    CFrameOpEnv env;
    env.Begin(true);
    EXPECT_EQ(coretest::CurrentView(), HostDatabaseType::FloorPlan);
    // Find looks up without opening, so a hit proves that Begin itself had opened the plank.
    EXPECT_NE(env.GetContainer().Find(planks[1]), nullptr) << "the selection resolved to its plank";
    env.End();
  }
  EXPECT_EQ(coretest::CurrentView(), HostDatabaseType::Section);
  // End went back to the section, so the test returns to the floor plan itself and leaves no
  // section view current.
  ASSERT_EQ(SetCurrentDatabase(HostDatabaseType::FloorPlan), NoError);
}

}  // namespace
