// The timber plank: which elements open as one, its properties, sizes, floors,
// defaults of a new plank, material changes and weight.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamArray.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/OpBlock.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankKinds.hpp"
#include "TimberFixture.hpp"

namespace {

using coretest::TimberFixture;

// Adds ways to open a placed plank without an environment. Such a handler is owned by the test
// through its unique_ptr, and what a test sets on it stays in memory.
struct TimberPlank : TimberFixture {
  // A handler of a placed plank, outside any environment.
  std::unique_ptr<IFramePlankHandler> Open(const API_Guid& guid) {
    const HostElementRecord rec = Record(guid);
    return CFrameTypePlank().CreateHandler(&rec, nullptr);
  }
  std::unique_ptr<CFramePlankHandlerPlank> OpenTimber(const API_Guid& guid) {
    // Ownership moves from the interface pointer to a pointer of the concrete type, so the tests
    // reach the members the interface does not have.
    return std::unique_ptr<CFramePlankHandlerPlank>(&Timber(Open(guid).release()));
  }
  static std::string Str(CFrameElemBase& h, const char* name) {
    // Starts out empty, so a parameter that writes nothing reads as an empty text.
    char text[256] = "";
    h.GetParams().GetStr(name, text, sizeof text);
    return text;
  }
  static double Num(CFrameElemBase& h, const char* name, Int32 row = 0, Int32 column = 0) {
    double v = -1;
    h.GetParams().GetNum(name, v, row, column);
    return v;
  }
};

TEST_F(TimberPlank, OneFactoryOpensTimberPlanksAndRefusesOtherObjects) {
  const std::vector<std::unique_ptr<IFrameType>>& types = Settings().GetTypes();
  ASSERT_EQ(types.size(), 3u) << "the timber plank, the log and the log column are built in";
  EXPECT_EQ(GS::Guid(types[0]->GetLibPartGuid().first), GS::Guid(TimberPlankGuid()));
  EXPECT_EQ(types[0]->GetLibPartGuid().second, kElemKindPlank);
  EXPECT_EQ(FindPlankType(timber), types[0].get());
  EXPECT_EQ(FindPlankType(chair), nullptr);

  Settings().ReloadTypes();
  EXPECT_EQ(Settings().OwnLibIndices().count(timber), 1u) << "the add-on's own library parts include the plank's";

  const API_Guid plank = Place();
  EXPECT_EQ(Open(plank)->kindMask, kElemKindPlank);

  const API_Guid other = Place(chair);
  // FAIL returns from the test body and throws nothing, so a chair that opened could not end up in
  // the catch below and pass.
  try {
    Open(other);
    FAIL() << "a chair is no plank";
  } catch (const kl::CAcadException& e) {
    EXPECT_EQ(e.errorCode, APIERR_BADID);
    // Searching backwards from position 0 finds the text only at the very start, so this checks
    // the message's beginning and leaves its rest free.
    EXPECT_EQ(std::string(e.what()).rfind("CFramePlankHandlerPlank::CFramePlankHandlerPlank, not a plank", 0), 0u)
        << e.what();
    EXPECT_EQ(e.elemGuid, other);
  }
  CFrameOpEnv env;
  EXPECT_NE(dynamic_cast<CFramePlankHandlerPlank*>(GetPlankX(plank, true)), nullptr);
  // The two ways in differ: the type's CreateHandler throws for an element that is no plank, while
  // GetPlankX answers null, which its callers have to check.
  EXPECT_EQ(GetPlankX(other, true), nullptr) << "the environment opens no plank of another part";
}

TEST_F(TimberPlank, PropertiesOfAPartWithoutTheirParameters) {
  // The part is built without the five named parameters, so each read below shows either the
  // default answer or the error for a parameter that is not there.
  const Int32 lean =
      AddPart(coretest::TimberParams({"iPriority", "iCnc", "iForceUpdateProj", "iIncludeDim", "iQuality"}));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  std::unique_ptr<IFramePlankHandler> h = Open(Place(lean));
  const struct {
    int kind;
    // The value put into iFlags before the read. With 1, bit 0 is set and bit 1 clear, so both
    // flag kinds answer 1; with 2 it is the other way round and both answer 0. The other kinds do
    // not depend on it.
    double flags, expected;
  } cases[] = {{kPropProjOnly, 0, 0},      {kPropForceUpdateProj, 0, 0}, {kPropCnc, 0, 1},
               {kPropInDimensions, 0, 1},  {kPropInWeight, 0, 0},        {kPropBeginExtension, 0, 0},
               {kPropFlagBit0, 1, 1},      {kPropNotFlagBit1, 1, 1},     {kPropFlagBit0, 2, 0},
               {kPropNotFlagBit1, 2, 0},   {kPropHasBaseMaterial, 0, 0}, {42, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    h->GetParams().SetNum("iFlags", c.flags);
    // Neither 0 nor 1, so a value left unwritten cannot pass as the expected answer.
    double value = -1;
    // Even kind 42, which has no meaning here, is answered with true and 0. The return value is
    // therefore no test of whether a kind is known.
    EXPECT_TRUE(h->GetProp(c.kind, value));
    EXPECT_EQ(value, c.expected);
  }
  h->GetParams().SetStr("iMatIdBase", "C24-45x95");
  double base = 0;
  h->GetProp(kPropHasBaseMaterial, base);
  EXPECT_EQ(base, 1);

  double priority = 0;
  try {
    // Priority has no default answer: without its parameter the read throws, unlike CNC and
    // dimensions, which answer 1 in the same situation.
    h->GetProp(kPropPriority, priority);
    FAIL() << "the priority is required";
  } catch (const kl::CAcadException& e) {
    EXPECT_NE(std::string(e.what()).find("does not have parameter [iPriority]"), std::string::npos) << e.what();
  }
  // The leftover x shows that a usage read from an empty parameter, and a kind without a meaning,
  // really write an empty text.
  std::string text = "x";
  EXPECT_THROW(h->GetTextProp(kTextPropQuality, text), kl::CAcadException);
  h->GetTextProp(kTextPropUsage, text);
  EXPECT_EQ(text, "");
  h->GetTextProp(7, text);
  EXPECT_EQ(text, "");
  // Writing is gentler than reading: the same priority that throws when read just gives false when
  // set. A kind may also be readable without being settable, as the weight kind shows.
  EXPECT_FALSE(h->SetProp(kPropPriority, 3)) << "no parameter to write";
  EXPECT_TRUE(h->SetProp(kPropProjOnly, 1));
  EXPECT_EQ(Num(*h, "iIsProjOnly"), 1);
  EXPECT_FALSE(h->SetProp(kPropInWeight, 0)) << "not a settable kind";
}

TEST_F(TimberPlank, SizeTextIsTheMaterialUnlessItHasNoSize) {
  std::unique_ptr<IFramePlankHandler> h = Open(Place());
  std::string text;
  h->GetParams().SetStr("iMatId", "C24-45x145");
  h->GetTextProp(kTextPropSizeOrMaterial, text);
  EXPECT_EQ(text, "C24-45x145");
  h->GetParams().SetStr("iMatId", "Free");
  h->GetTextProp(kTextPropSizeOrMaterial, text);
  // The height comes first, 0.095 and then 0.045, both through the shared length formatting.
  EXPECT_EQ(text, FormatLengthText(0.095) + " x " + FormatLengthText(0.045)) << "height x width";
}

TEST_F(TimberPlank, SizesAreNeverWrittenBelowTheMinimum) {
  std::unique_ptr<CFramePlankHandlerPlank> owner = OpenTimber(Place());
  CFramePlankHandlerPlank& h = *owner;
  // False tells that the size asked for was not taken, but something is written all the same: the
  // minimum. A caller that ignores the answer ends up with a plank of minimum width.
  EXPECT_FALSE(h.SetWidth(0));
  EXPECT_DOUBLE_EQ(Num(h, "iWidth"), kMinPlankSize);
  EXPECT_TRUE(h.SetWidth(0.06));
  EXPECT_DOUBLE_EQ(h.GetWidth(), 0.06);
  // Written straight to the parameter, past SetWidth and its minimum. Reading then takes the
  // object's own size, so a plank with a 0 here still has a usable width.
  h.GetParams().SetNum("iWidth", 0);
  EXPECT_DOUBLE_EQ(h.GetWidth(), 0.045) << "a width of 0 reads the object's A";

  // A part without iHeight keeps the height in the object's B.
  const Int32 lean = AddPart(coretest::TimberParams({"iHeight"}));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  std::unique_ptr<CFramePlankHandlerPlank> leanOwner = OpenTimber(Place(lean));
  CFramePlankHandlerPlank& l = *leanOwner;
  EXPECT_TRUE(l.SetHeight(0.2));
  EXPECT_DOUBLE_EQ(l.Elem().object.yRatio, 0.2);
  // The mask tells the save which fields of the element changed. The height sits in the element
  // itself here and not in a parameter, so its bytes have to be marked.
  EXPECT_EQ(l.Mask().bytes[offsetof(HostObjectPart, yRatio)], 0xFF) << "B marked for the save";
  EXPECT_DOUBLE_EQ(l.GetHeight(), 0.2);
}

TEST_F(TimberPlank, FloorsItIsDrawnOn) {
  std::unique_ptr<CFramePlankHandlerPlank> owner = OpenTimber(Place());
  CFramePlankHandlerPlank& h = *owner;
  // A floor must pass both the plank's range and its list. The home floor 0 is drawn even though
  // 1,3 does not name it, unless iShowIn2D is 0. A star takes in the whole range, so 5 and -1 pass
  // while 6 and -2 fall outside; spaces in the list do no harm.
  const struct {
    double show;
    const char* list;
    Int16 floor;
    bool expected;
  } cases[] = {{1, "1,3", 3, true}, {1, "1,3", 2, false}, {1, "1,3", 0, true}, {1, "*", 5, true},
               {1, "", 2, false},   {1, "2, 4", 4, true}, {0, "*", 0, false}, {1, "*", 6, false},
               {1, "*", -1, true},  {1, "*", -2, false}};
  // Drawn up to five floors above and one below its home floor.
  h.Elem().object.showFloorsAbove = 5;
  h.Elem().object.showFloorsBelow = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " floor " + std::to_string(c.floor));
    h.GetParams().SetNum("iShowIn2D", c.show);
    h.GetParams().SetStr("iShow2dStrList", c.list);
    EXPECT_EQ(h.IsShownOnFloor(c.floor), c.expected);
  }
  const Int32 lean = AddPart(coretest::TimberParams({"iShow2dStrList"}));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  std::unique_ptr<CFramePlankHandlerPlank> leanOwner = OpenTimber(Place(lean));
  CFramePlankHandlerPlank& l = *leanOwner;
  l.GetParams().SetNum("iShowIn2D", 1);
  // This lifts the upper limit of the range, so floor 20 is within it, and without the list
  // parameter nothing narrows the range further.
  l.Elem().object.showAllAbove = 1;
  EXPECT_TRUE(l.IsShownOnFloor(20)) << "without a floor list every floor of its range";
}

TEST_F(TimberPlank, NewPlankTakesMaterialAndBothPlankDefaults) {
  // A handler with no element behind it: InitNewPlank has to fill in the whole record, from the
  // element type to the library part, and leaves the GUID null until something creates the
  // element.
  CFramePlankHandlerPlank h;
  h.InitNewPlank(1, 2, Blocks().FindMaterial("C24-45x95").get());
  const HostElementRecord& r = h.Elem();
  EXPECT_EQ(r.header.typeID, HostElemType::Object);
  EXPECT_TRUE(IsNullGuid(r.header.guid));
  EXPECT_EQ(r.header.floorInd, 1);
  EXPECT_EQ(r.header.layer, 2);
  EXPECT_EQ(r.object.libInd, timber);
  EXPECT_EQ(r.object.reflected, 0);
  // The three switches are added up, so 3 means that each of them is on.
  EXPECT_EQ(r.object.useOwnPen + r.object.useOwnLtype + r.object.useOwnMat, 3) << "its own pens, line type, material";
  EXPECT_EQ(r.object.fixedSize, 1);
  EXPECT_EQ(r.object.sizeFlag, 1);
  EXPECT_EQ(Str(h, "iMatId"), "C24-45x95");
  EXPECT_EQ(Str(h, "iMatIdBase"), "");
  EXPECT_DOUBLE_EQ(Num(h, "iWidth"), 0.045);
  EXPECT_DOUBLE_EQ(Num(h, "iMaxLen"), 5);
  // Two sets of defaults apply. The usage comes from the defaults of the whole file and the
  // quality from those of the material, which is why the plank without a material further down has
  // a usage but no quality.
  EXPECT_EQ(Str(h, "iUsageId"), "Stud") << "the file's plank defaults";
  EXPECT_EQ(Str(h, "iQuality"), "T2") << "the material's own plank defaults";
  EXPECT_EQ(Num(h, "iShowIn2D"), 1);
  kl::CParamArrayRef table;
  ASSERT_TRUE(h.GetParams().GetArrayParam("iMatProfileTbl", table));
  ASSERT_EQ(table.Rows(), 2) << "two points of three numbers; the bad one skipped";
  EXPECT_DOUBLE_EQ(table.GetNum(1, 0), 0.045);
  // Rows and columns count from 0 on the table reference, so this is the third number of the
  // second point.
  EXPECT_DOUBLE_EQ(table.GetNum(1, 2), 15);
  ASSERT_TRUE(h.GetParams().GetArrayParam("iMc", table));
  EXPECT_EQ(table.Rows(), 1);

  CFramePlankHandlerPlank bare;
  bare.InitNewPlank(0, 1, nullptr);
  EXPECT_EQ(Str(bare, "iMatId"), "");
  EXPECT_EQ(Str(bare, "iQuality"), "") << "no material, no material defaults";
  EXPECT_EQ(Str(bare, "iUsageId"), "Stud");
}

TEST_F(TimberPlank, ANewPlankIsCreatedByTheEnvironmentsClose) {
  CFrameOpEnv env;
  CFramePlankHandlerPlank& plank = Timber(env.GetContainer().NewPlank());
  plank.InitNewPlank(0, 1, Blocks().FindMaterial("C24-45x145").get());
  plank.SetBegEnd({1, 0, 0}, {4, 0, 0}, {0, 0, 1}, true);
  // Until this call the plank is just a handler in the container; the close creates the element
  // and gives it the GUID read next.
  ASSERT_TRUE(env.Close());
  ASSERT_FALSE(IsNullGuid(plank.Guid()));
  const HostElementRecord rec = Record(plank.Guid());
  EXPECT_EQ(rec.object.libInd, timber);
  kl::CParamHandler saved;
  // The parameters are opened afresh from the element, so the checks do not read back the values
  // still held by the handler. The length is 4 - 1 = 3.
  ASSERT_TRUE(saved.OpenElem(HostElemType::Object, plank.Guid(), false, false));
  char id[64] = "";
  saved.GetStr("iMatId", id, sizeof id);
  EXPECT_STREQ(id, "C24-45x145");
  EXPECT_NEAR(saved.GetNumX("iLen"), 3, 1e-9);
  EXPECT_NEAR(rec.object.pos.x, 1, 1e-9) << "saved in the normal form";
}

TEST_F(TimberPlank, MaterialChangeTakesWhatTheMaterialImplies) {
  CFramePlankHandlerPlank h;
  h.InitNewPlank(0, 1, Blocks().FindMaterial("C24-45x145").get());
  h.GetParams().SetStr("iUsageId", "Rafter");
  // Gives the plank a profile block, so that the 0 expected after the change of material shows
  // that it was removed.
  h.SetProfBlock(3, 0.1, 0.2);
  // Old and new material are compared default by default. The quality differs between them and is
  // replaced; the usage is the same for both, so the user's Rafter is not overwritten.
  h.SetMaterial("C24-45x95", nullptr);
  EXPECT_EQ(Str(h, "iMatId"), "C24-45x95");
  EXPECT_DOUBLE_EQ(Num(h, "iHeight"), 0.095);
  EXPECT_EQ(Str(h, "iQuality"), "T2") << "the new material's own default differs from the old one's";
  EXPECT_EQ(Str(h, "iUsageId"), "Rafter") << "both materials default it alike: the plank keeps its own";
  EXPECT_EQ(Num(h, "iProfBlock"), 0);

  kl::CParamArrayRef profile;
  ASSERT_TRUE(h.GetParams().GetArrayParam("iMatProfileTbl", profile));
  EXPECT_EQ(profile.Rows(), 2);
  // With a second argument the first becomes the base material and the second the plank's own. The
  // new material has no profile, and the table shrinks to a single row of zeros instead of keeping
  // the old points.
  h.SetMaterial("C24-45x145", "C24-45x145-V");
  ASSERT_TRUE(h.GetParams().GetArrayParam("iMatProfileTbl", profile));
  EXPECT_EQ(profile.Rows(), 1) << "a material without a profile leaves one row";
  EXPECT_EQ(profile.GetNum(0, 0), 0);
  EXPECT_EQ(Str(h, "iMatIdBase"), "C24-45x145");
  EXPECT_EQ(Str(h, "iMatId"), "C24-45x145-V");
  // The two ids differ only in upper and lower case and count as the same, so no base material is
  // stored.
  h.SetMaterial("C24-45x95", "c24-45X95");
  EXPECT_EQ(Str(h, "iMatIdBase"), "") << "a variant equal to the id is none";
  EXPECT_EQ(Str(h, "iMatId"), "C24-45x95");
  h.SetMaterial("No-such", nullptr);
  EXPECT_EQ(Str(h, "iMatId"), "C24-45x95") << "an unknown material changes nothing";

  // A materials file read again is what the next change takes.
  std::string text = coretest::kTimberBlocks;
  // Changes the quality default in the text before it is loaded again, so a result of T9 can only
  // come from the new reading.
  text.replace(text.find(">T2<"), 4, ">T9<");
  LoadBlocks(text);
  // A detour over another material. The plank already has C24-45x95, and a default is taken over
  // where the old and the new material differ in it.
  h.SetMaterial("C24-45x145", nullptr);
  h.SetMaterial("C24-45x95", nullptr);
  EXPECT_EQ(Str(h, "iQuality"), "T9");
}

TEST_F(TimberPlank, ADuplicateIsCreatedAsANewPlank) {
  const API_Guid g = Place(0, {1, 1});
  CFrameOpEnv env;
  CFramePlankHandlerPlank& plank = Timber(GetPlankX(g, true));
  // Set on the open handler and not saved before the copy is made. Finding it on the created copy
  // shows that the duplicate takes the handler's present values and not the stored ones.
  plank.GetParams().SetStr("iMatId", "C24-45x95");
  plank.flags |= kElemFlagCarriedToCopies;
  // The duplicate belongs to the caller and lies outside the environment; unless it is added to a
  // container, as below, the close would not create it.
  std::unique_ptr<CFramePlankHandlerPlank> made = plank.Duplicate(0);
  EXPECT_TRUE(IsNullGuid(made->Guid()));
  EXPECT_NE(made->flags & kElemFlagCarriedToCopies, 0u);
  made->Move(0, 2, 0);
  CFramePlankHandlerPlank& copy = Timber(env.GetContainer().Add(std::move(made)).ToPlank());
  ASSERT_TRUE(env.Close());
  ASSERT_FALSE(IsNullGuid(copy.Guid()));
  EXPECT_NE(copy.Guid(), g);
  // The source stands at y = 1 and the copy was moved by 2 before it was added.
  EXPECT_EQ(Record(copy.Guid()).object.pos.y, 3);
  kl::CParamHandler saved;
  ASSERT_TRUE(saved.OpenElem(HostElemType::Object, copy.Guid(), false, false));
  char id[64] = "";
  saved.GetStr("iMatId", id, sizeof id);
  EXPECT_STREQ(id, "C24-45x95") << "the parameters as they were when copied";
}

// Copies made into the environment with their operations: the copy is registered,
// created so that the operations can name it, and given the source's operations;
// the source is marked as having handed them on.
TEST_F(TimberPlank, DuplicateToEnvRegistersTheCopyWithTheSourcesOperations) {
  const API_Guid g = Place(0, {1, 1});
  CFrameOpEnv env;
  CFramePlankHandlerPlank& plank = Timber(GetPlankX(g, true));
  const struct {
    const char* name;
    UInt32 flags;
    bool sourceHasOps;
    bool created;
    std::size_t ops;
  } cases[] = {
      {"operations if any, with one", kDuplicateOpsIfAny, true, true, 1},
      {"always with operations", kDuplicateWithOps, true, true, 1},
      {"no operation flag", 0, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the mark checked at the end of the loop was set by this case's
    // copy. It is expected for the case without an operation flag too.
    plank.flags &= ~kElemFlagOpsHandedOn;
    // The cut is added in the first case and stays for the others. The last case thus has an
    // operation to hand on, and its count of 0 comes from the flag and not from an empty source.
    if (c.sourceHasOps && plank.GetOps().Count() == 0) {
      std::unique_ptr<CFrameOpBase> op = CFrameOpBase::CreateInstance(kOpCut);
      op->id = plank.GetOps().NewOpId();
      plank.GetOps().AddOp(std::move(op));
    }
    CFrameElemBase* copy = plank.DuplicateToEnv(c.flags);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(env.GetContainer().Contains(copy));
    EXPECT_NE(copy->ToPlank(), nullptr);
    EXPECT_EQ(!IsNullGuid(copy->Guid()), c.created);
    ASSERT_EQ(copy->GetOps().Count(), c.ops);
    if (c.ops != 0) {
      // The copy's operation keeps the source's id, so ids name an operation within one plank and
      // are not unique across planks.
      EXPECT_EQ(copy->GetOps().At(0).id, plank.GetOps().At(0).id);
    }
    EXPECT_NE(plank.flags & kElemFlagOpsHandedOn, 0u);
  }
  // Without operations of its own the source hands on none, and the copy waits for
  // the close to be created; with the flag to copy always, it is created at once.
  const API_Guid bare = Place(0, {1, 3});
  CFramePlankHandlerPlank& other = Timber(GetPlankX(bare, true));
  // Both copies are of a plank without operations, so only the flag decides whether the element is
  // created at once.
  EXPECT_TRUE(IsNullGuid(other.DuplicateToEnv(kDuplicateOpsIfAny)->Guid()));
  EXPECT_FALSE(IsNullGuid(other.DuplicateToEnv(kDuplicateWithOps)->Guid()));
  // A clone is a copy the caller keeps: not registered, not created.
  std::unique_ptr<CFrameElemBase> clone = plank.Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_FALSE(env.GetContainer().Contains(clone.get()));
  EXPECT_TRUE(IsNullGuid(clone->Guid()));
}

// A piece split off a plank goes to the container handed in (an operation's plank
// list's), takes no ID text, and leaves the source unflagged: a piece is a new plank
// beside its source, not a copy that follows it. A piece of a plank that never saves
// never saves either, also when it takes the operations.
TEST_F(TimberPlank, APieceGoesToTheContainerHandedInWithoutTheSourcesIdOrFlag) {
  const API_Guid g = Place(0, {1, 1});
  CFrameOpEnv env;
  CFramePlankHandlerPlank& plank = Timber(GetPlankX(g, true));
  plank.SetId("B-7");
  plank.flags &= ~kElemFlagOpsHandedOn;
  // Declared before the list that works on it, so it also outlives the list.
  CFrameContainerBase own;
  CFramePlankList list(own);
  CFrameElemBase* piece = plank.DuplicateToEnv(list.Container(), kDuplicatePiece);
  ASSERT_NE(piece, nullptr);
  EXPECT_TRUE(own.Contains(piece));
  EXPECT_FALSE(env.GetContainer().Contains(piece));
  EXPECT_EQ(piece->GetId(), "");
  EXPECT_EQ(plank.GetId(), "B-7");
  EXPECT_EQ(plank.flags & kElemFlagOpsHandedOn, 0u);
  EXPECT_EQ(piece->flags & kElemFlagNeverSave, 0u);

  // The flag is set just for the next copy and taken off again straight after, so the source
  // itself is not left marked.
  plank.flags |= kElemFlagNeverSave;
  CFrameElemBase* scratch = plank.DuplicateToEnv(own, kDuplicatePiece | kDuplicateWithOps);
  plank.flags &= ~kElemFlagNeverSave;
  ASSERT_NE(scratch, nullptr);
  EXPECT_NE(scratch->flags & kElemFlagNeverSave, 0u);
  // Taking the operations would normally create the copy at once. The flag against saving wins,
  // and the piece stays without a GUID.
  EXPECT_TRUE(IsNullGuid(scratch->Guid()));
}

TEST_F(TimberPlank, CopyOpsFromCreatesANewPlankFirstAndGivesADeletedOneNothing) {
  const API_Guid g = Place(0, {1, 1});
  CFrameOpEnv env;
  CFramePlankHandlerPlank& plank = Timber(GetPlankX(g, true));
  std::unique_ptr<CFrameOpBase> op = CFrameOpBase::CreateInstance(kOpCut);
  op->id = plank.GetOps().NewOpId();
  plank.GetOps().AddOp(std::move(op));
  CFrameElemBase& fresh = env.GetContainer().Add(plank.Duplicate(0));
  fresh.CopyOpsFrom(plank);
  EXPECT_FALSE(IsNullGuid(fresh.Guid())) << "created so that its operations can name it";
  EXPECT_EQ(fresh.GetOps().Count(), 1u);
  CFrameElemBase& gone = env.GetContainer().Add(plank.Duplicate(0));
  // Marked as deleted before the operations are offered. CopyOpsFrom must not create such an
  // element to make room for them, so its GUID stays null and its save result stays at deleted.
  gone.MarkDeleted(false);
  gone.CopyOpsFrom(plank);
  EXPECT_TRUE(IsNullGuid(gone.Guid()));
  EXPECT_EQ(gone.GetOps().Count(), 0u);
  EXPECT_EQ(gone.saveResult, kSaveDeleted);
}

TEST_F(TimberPlank, IdSettingsAndMaterialReachCopies) {
  const API_Guid master = Place(), copy = Place(timber, {0, 3});
  CFrameOpEnv env;
  CFramePlankHandlerPlank& m = Timber(GetPlankX(master, true));
  CFramePlankHandlerPlank& c = Timber(GetPlankX(copy, true));
  m.GetParams().SetNum("iShowID", 1);
  m.GetParams().SetNum("iPenID", 7);
  m.Elem().object.pen = 5;
  kl::CParamArrayRef table;
  ASSERT_TRUE(m.GetParams().GetArrayParam("iProjTbl", table));
  // The table reference counts from 0, while the reads further down count from 1: column 7 set
  // here is column 8 there.
  table.SetNum(0, 6, 0.25);
  table.SetNum(0, 7, 0.5);
  c.CopyIdSettingsFrom(m);
  EXPECT_EQ(Num(c, "iShowID"), 1);
  EXPECT_EQ(Num(c, "iPenID"), 7);
  EXPECT_EQ(c.Elem().object.pen, 5);
  // The pen is a field of the element and not a parameter, so the copy must also mark it in its
  // mask to have it saved.
  EXPECT_NE(c.Mask().bytes[offsetof(HostObjectPart, pen)], 0) << "marked for the save";
  EXPECT_EQ(Num(c, "iProjTbl", 1, 8), 0.5);
  EXPECT_EQ(Num(c, "iProjTbl", 1, 9), 1) << "the projection scale of a timber plank";

  // SetMaterialAll finds the copies through the relations. The copy is already open in this
  // environment, so its handler c shows the new material directly.
  m.GetRelations().Add(kRelProjCopy, copy);
  m.SetMaterialAll("C24-45x95", nullptr);
  EXPECT_EQ(Str(m, "iMatId"), "C24-45x95");
  EXPECT_EQ(Str(c, "iMatId"), "C24-45x95");
}

// A projection copy that cannot be opened (deleted by another program, or no plank)
// keeps its old material: the user is told which one, the others still change.
TEST_F(TimberPlank, AProjectionCopyThatCannotBeOpenedIsLoggedBySetMaterialAll) {
  const API_Guid master = Place(), copy = Place(timber, {0, 3});
  const API_Guid gone = GS::Guid::Parse("0A1B2C3D-0000-4000-8000-00000000C0DE");
  CFrameOpEnv env;
  CFramePlankHandlerPlank& m = Timber(GetPlankX(master, true));
  m.GetRelations().Add(kRelProjCopy, gone);
  // The second copy hangs on another relation type, kRelDrawingCopy, and is to get the material as
  // well.
  m.GetRelations().Add(kRelDrawingCopy, copy);
  // The log is read from this point on, so earlier messages cannot satisfy the check.
  const std::size_t mark = LogText().size();
  m.SetMaterialAll("C24-45x95", nullptr);
  EXPECT_EQ(Str(Timber(GetPlankX(copy, true)), "iMatId"), "C24-45x95");
  const std::string log = LogText().substr(mark);
  EXPECT_NE(log.find("Material not set on the projection copy " + GS::Guid(gone).ToString()), std::string::npos)
      << log;
}

TEST_F(TimberPlank, WeightNeverDividesByAMissingSection) {
  std::unique_ptr<CFramePlankHandlerPlank> owner = OpenTimber(Place());
  CFramePlankHandlerPlank& h = *owner;
  // In the first case 3 kg per metre spread over the section gives 3 / (0.045 × 0.145 × 1000),
  // about 0.4598. The second has the same material on a section of nearly nothing; dividing by it
  // would give an enormous value, so 0.46 is used and the weight counts as not known.
  const struct {
    const char* material;
    double width, height, density;
    bool known;
  } cases[] = {
      {"C24-45x145", 0.045, 0.145, 3.0 / (0.045 * 0.145 * 1000), true},
      {"C24-45x145", 1e-9, 1e-9, 0.46, false},  // no kilograms per metre without a section
      {"Flat", 0.09, 0.095, 800, true},         // twice the nominal section
      {"Free", 0.09, 0.095, 0.46, false},       // no weight given
      {"None", 0.09, 0.095, 0.46, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.material);
    h.GetParams().SetStr("iMatId", c.material);
    h.GetParams().SetNum("iWidth", c.width);
    h.GetParams().SetNum("iHeight", c.height);
    CFrameWeightInfo info;
    h.GetWeightInfo(info);
    EXPECT_NEAR(info.density, c.density, 1e-9);
    EXPECT_EQ(info.known, c.known);
    EXPECT_TRUE(std::isfinite(info.density));
  }
  // A nominal section of 0 gives no ratio to scale by, so the density has to come out exactly as
  // the material states it.
  LoadBlocks(R"(<sparvik><materials><material id="Sheet" shape="plane" thickness="0" height="0" density="500"/>
                </materials></sparvik>)");
  h.GetParams().SetStr("iMatId", "Sheet");
  CFrameWeightInfo info;
  h.GetWeightInfo(info);
  EXPECT_EQ(info.density, 500) << "a material without a nominal section scales nothing";
}

}  // namespace

namespace {

// Both planks start out equal in what is compared, so a test changes one thing on b and sees the
// effect of that alone.
struct TimberPieces : TimberPlank {
  // Two planks 2 m long at one place, both of C24-45x145, opened outside any environment.
  std::unique_ptr<CFramePlankHandlerPlank> a, b;
  void SetUp() override {
    TimberPlank::SetUp();
    a = OpenTimber(Place());
    b = OpenTimber(Place());
    for (CFramePlankHandlerPlank* h : {a.get(), b.get()}) {
      h->GetParams().SetNum("iEndX", 2);
      h->GetParams().SetStr("iMatId", "C24-45x145");
    }
  }
};

TEST_F(TimberPieces, UsageCountsOnlyBetweenPlanksOfOneKind) {
  a->GetParams().SetStr("iUsageId", "Stud");
  b->GetParams().SetStr("iUsageId", "Plate");
  EXPECT_NE(a->ComparePlankParams(*b), 0) << "two model planks";
  // Turned into a projection copy, b no longer counts by its usage: Stud against Plate now
  // compares equal, and the quality set next is the only difference left.
  b->SetProp(kPropProjOnly, 1);
  EXPECT_EQ(a->ComparePlankParams(*b), 0) << "a projection copy and a model plank";
  b->GetParams().SetStr("iQuality", "T3");
  EXPECT_NE(a->ComparePlankParams(*b), 0) << "the quality still counts";
}

TEST_F(TimberPieces, SizesWithinHalfAMillimetreAndMachiningsApartFromTheirIds) {
  // The tolerance is 0.0005: 0.0454 is off by 0.0004 and counts as equal, while 0.0456 is off by
  // 0.0006. The sign then gives an order, -1 for the narrower plank and 1 with the two swapped.
  b->GetParams().SetNum("iWidth", 0.0454);
  EXPECT_EQ(a->ComparePlankParams(*b), 0);
  b->GetParams().SetNum("iWidth", 0.0456);
  EXPECT_EQ(a->ComparePlankParams(*b), -1);
  EXPECT_EQ(b->ComparePlankParams(*a), 1);
  // A static answer about the comparison made last, whichever planks it was between, so it has to
  // be read before the next one.
  EXPECT_FALSE(CFramePlankHandlerPlank::LastDifferenceInMachinings());
  b->GetParams().SetNum("iWidth", 0.045);

  kl::CParamArrayRef mc;
  // The reference works on b's own data, so the values set through it below change the plank
  // without being written back.
  ASSERT_TRUE(b->GetParams().GetArrayParam("iMc", mc));
  mc.SetNum(0, 14, 9);  // the machining's id
  mc.SetNum(0, 15, 4);  // its operation's id
  EXPECT_EQ(a->ComparePlankParams(*b), 0) << "ids tell nothing of the piece";
  mc.SetNum(0, 2, 0.3);
  EXPECT_NE(a->ComparePlankParams(*b), 0);
  EXPECT_TRUE(CFramePlankHandlerPlank::LastDifferenceInMachinings());
}

// Held for a renumbering run, a plank's compared values are read once: every
// comparison answers as one reading them each time, both planks held or one (a
// turned scratch copy is never held), and a plank let go is read afresh. Their
// compare bytes are equal only for planks that compare equal, and are equal for
// planks apart only in what the comparison leaves out (the machinings' ids).
TEST_F(TimberPieces, ValuesHeldForARunCompareAsValuesReadEachTime) {
  using Change = std::function<void(CFramePlankHandlerPlank&)>;
  auto cell = [](const char* name, Int32 column, double value) {
    // The values are captured by copy because the returned function runs long after this call has
    // ended. Its asserts return from the function itself, not from the test.
    return [=](CFramePlankHandlerPlank& h) {
      kl::CParamArrayRef array;
      ASSERT_TRUE(h.GetParams().GetArrayParam(name, array)) << name;
      ASSERT_TRUE(array.SetNum(0, column, value)) << name;
    };
  };
  const std::vector<std::pair<const char*, Change>> cases = {
      {"the same piece", [](CFramePlankHandlerPlank&) {}},
      {"longer within the tolerance", [](CFramePlankHandlerPlank& h) { h.GetParams().SetNum("iEndX", 2.0004); }},
      {"longer", [](CFramePlankHandlerPlank& h) { h.GetParams().SetNum("iEndX", 2.01); }},
      {"wider", [](CFramePlankHandlerPlank& h) { h.GetParams().SetNum("iWidth", 0.0456); }},
      {"another usage", [](CFramePlankHandlerPlank& h) { h.GetParams().SetStr("iUsageId", "Plate"); }},
      {"another usage on a projection copy",
       [](CFramePlankHandlerPlank& h) {
         h.GetParams().SetStr("iUsageId", "Plate");
         h.SetProp(kPropProjOnly, 1);
       }},
      {"another quality", [](CFramePlankHandlerPlank& h) { h.GetParams().SetStr("iQuality", "T3"); }},
      {"a longer maximum", [](CFramePlankHandlerPlank& h) { h.GetParams().SetNum("iMaxLen", 7); }},
      {"a machining's ids", cell("iMc", 14, 9)},
      {"a machining's place", cell("iMc", 2, 0.3)},
      {"a machining's place within the tolerance", cell("iMc", 2, 0.0004)},
      {"a begin profile", cell("iMatProfileXzBeg", 0, 0.02)},
      {"a machining text",
       [](CFramePlankHandlerPlank& h) {
         kl::CParamArrayRef texts;
         ASSERT_TRUE(h.GetParams().GetArrayParam("iMcStr", texts));
         ASSERT_TRUE(texts.SetStrAnsi(0, 0, "notch"));
       }},
      // Texts lie one after another in the data: a longer first one moves the
      // later ones, which still compare cell by cell.
      {"a longer text before an equal one",
       [](CFramePlankHandlerPlank& h) {
         kl::CParamArrayRef texts;
         ASSERT_TRUE(h.GetParams().GetArrayParam("iMcStr", texts));
         ASSERT_TRUE(texts.SetStrAnsi(0, 0, "a long first text"));
       }},
      {"a text in a later row",
       [](CFramePlankHandlerPlank& h) {
         kl::CParamArrayRef texts;
         ASSERT_TRUE(h.GetParams().GetArrayParam("iMcStr", texts));
         ASSERT_TRUE(texts.SetStrAnsi(texts.Rows() - 1, 0, "last"));
       }},
  };
  // The only cases whose bytes may match those of the unchanged plank. A length of 2.0004 compares
  // equal to 2 but has other bytes: a tolerance cannot be expressed in bytes.
  const std::set<std::string> sameBytes = {"the same piece", "a machining's ids"};
  std::string bytesA;
  bool pure = false;
  ASSERT_TRUE(a->ReadCompareBytes(bytesA, pure));
  EXPECT_TRUE(pure) << "no turned copies are tried outside an environment";
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    // A fresh plank for each case, set up like a, so changes do not pile up.
    std::unique_ptr<CFramePlankHandlerPlank> c = OpenTimber(Place());
    c->GetParams().SetNum("iEndX", 2);
    c->GetParams().SetStr("iMatId", "C24-45x145");
    change(*c);
    const int ac = a->ComparePlankParams(*c), ca = c->ComparePlankParams(*a);
    // Belongs to the second comparison, c against a. The held run below ends on the same
    // comparison, so the two answers can be set against each other.
    const bool inMachinings = CFramePlankHandlerPlank::LastDifferenceInMachinings();
    std::string bytesC;
    ASSERT_TRUE(c->ReadCompareBytes(bytesC, pure));
    EXPECT_TRUE(pure);
    // Equal bytes are a shortcut to an equal comparison, and different bytes prove nothing. A
    // different usage on a projection copy, for one, compares equal with different bytes.
    EXPECT_EQ(bytesA == bytesC, sameBytes.count(what) == 1);
    if (ac != 0 || ca != 0) {
      EXPECT_NE(bytesA, bytesC) << "planks that compare apart never share their bytes";
    }
    // One side is held first and then both, since a held plank also has to match one whose values
    // are read at the time of comparison.
    a->HoldCompareData(true);
    EXPECT_EQ(a->ComparePlankParams(*c), ac) << "one held";
    EXPECT_EQ(c->ComparePlankParams(*a), ca) << "one held";
    c->HoldCompareData(true);
    EXPECT_EQ(a->ComparePlankParams(*c), ac) << "both held";
    EXPECT_EQ(c->ComparePlankParams(*a), ca) << "both held";
    EXPECT_EQ(CFramePlankHandlerPlank::LastDifferenceInMachinings(), inMachinings);
    // Let go before the next case, so the following comparisons start again from values read each
    // time.
    a->HoldCompareData(false);
    c->HoldCompareData(false);
  }
  a->HoldCompareData(true);
  b->HoldCompareData(true);
  EXPECT_EQ(a->ComparePlankParams(*b), 0);
  // Released before the quality changes: held values are read once, so a plank must be let go for
  // a later change to count.
  a->HoldCompareData(false);
  b->HoldCompareData(false);
  b->GetParams().SetStr("iQuality", "T3");
  EXPECT_NE(a->ComparePlankParams(*b), 0) << "a plank let go is read afresh";
}

TEST_F(TimberPlank, AMirroredObjectOpensUnmirroredWhereItWas) {
  SpHost::Element e = SpHost::MakeObject(timber, {1, 2}, 0.3, 0.045, 0.095);
  // Set in the record before the element is created, so the plank is stored as mirrored and
  // opening it has to deal with that.
  e.rec.object().reflected = 1;
  const API_Guid g = Test().Create(e);
  {
    kl::CParamHandler p;
    // Opened for writing and closed within this block, so that the length is stored before the
    // handler is opened on the element.
    ASSERT_TRUE(p.OpenElem(HostElemType::Object, g, true, false));
    p.SetNum("iEndX", 2);
    ASSERT_TRUE(p.Close());
  }
  std::unique_ptr<CFramePlankHandlerPlank> h = OpenTimber(g);
  EXPECT_EQ(h->Elem().object.reflected, 0);
  // Clearing the mirror flag in memory would not be enough: the field is marked so that the stored
  // element loses it too.
  EXPECT_NE(h->Mask().bytes[offsetof(HostObjectPart, reflected)], 0) << "the change is saved";
  CFramePlankFrame frame;
  h->GetBottomLine3D(frame);
  EXPECT_NEAR(frame.L, 2, 1e-9);
}

}  // namespace

namespace {

// The plank library part of the data folder with the installed materials.
struct InstalledPlankPart : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    part = Test().TimberPlankPart();
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    // Loads the installed materials where the other fixtures load the test's own text, so the
    // sizes checked below come from the materials file as it is installed.
    Blocks().Load(true);
  }
  void TearDown() override {
    ResetBlocksForTest();
    coretest::CoreFixture::TearDown();
  }
  Int32 part = 0;
};

TEST_F(InstalledPlankPart, ANewPlankIsPlacedSavedAndReadBack) {
  // Stops here if the plank's library part was not found, instead of failing later for reasons
  // that are harder to read.
  ASSERT_GT(part, 0);
  API_Guid made{};
  {
    CFrameOpEnv env;
    CFramePlankHandlerPlank& plank = coretest::TimberFixture::Timber(env.GetContainer().NewPlank());
    plank.InitNewPlank(0, 1, Blocks().FindMaterial("C24-45x145").get());
    plank.SetBegEnd({1, 2, 0}, {1, 5, 0}, {0, 0, 1}, true);
    ASSERT_TRUE(env.Close());
    // Read while the environment that owns the handler still exists; only the GUID is carried over
    // to the second environment.
    made = plank.Guid();
  }
  CFrameOpEnv env;
  CFramePlankHandlerPlank& plank = coretest::TimberFixture::Timber(GetPlankX(made, true));
  CFramePlankFrame frame;
  plank.GetBottomLine3D(frame);
  EXPECT_NEAR(frame.L, 3, 1e-9);
  EXPECT_NEAR(frame.S.x, 1, 1e-9);
  EXPECT_NEAR(frame.S.y, 2, 1e-9);
  EXPECT_NEAR(plank.GetWidth(), 0.045, 1e-9);
  EXPECT_NEAR(plank.GetHeight(), 0.145, 1e-9);
  std::string text;
  plank.GetTextProp(kTextPropMaterialId, text);
  EXPECT_EQ(text, "C24-45x145");
  // Starts at the wrong value, so the 0 has to come from GetProp. The plank runs from y = 2 to y =
  // 5, hence the length 3 above.
  double projOnly = 1;
  plank.GetProp(kPropProjOnly, projOnly);
  EXPECT_EQ(projOnly, 0);
  EXPECT_TRUE(plank.IsShownOnFloor(0));
  // The log must be empty after the whole round of making, saving and reading back, so a complaint
  // that did not stop the work still fails the test.
  EXPECT_EQ(LogText(), "") << "nothing missing, nothing refused";
}

}  // namespace
