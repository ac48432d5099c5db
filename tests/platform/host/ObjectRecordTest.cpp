// The object record's attribute fields, its tool defaults and its drawing order
// with bringing to the front ('OFR0'); the layer's second hiding flag and its
// setting after the header kept by the project file.
#include <cstring>

#include "SpTest/TestHost.hpp"

namespace {

// Checks how object and layer fields fare on their way through the host: from tool defaults into a
// new object, through the bring-to-front tool and its undo, and through saving and loading a
// project. Each test writes through the calls and reads back either the returned record or the
// database.
struct ObjectRecordTest : SpTest::HostFixture {};

TEST_F(ObjectRecordTest, NewObjectsStartFromTheToolDefaults) {
  HostElementRecord rec{};
  rec.header.typeID = HostElemType::Object;
  ASSERT_EQ(HostElementGetDefaults(&rec, nullptr), NoError);
  const HostObjectPart& o = rec.object;
  EXPECT_EQ(o.pen, 1);
  EXPECT_EQ(o.ltypeInd, 1);
  EXPECT_EQ(o.mat, 1);
  EXPECT_EQ(o.cutFill, 1);
  EXPECT_EQ(o.cutFillPen, 1);
  EXPECT_EQ(o.cutLinePen, 1);
  // Adding the flags up tests them together: the sum is 0 when none is set.
  EXPECT_EQ(o.useOwnPen + o.useOwnLtype + o.useOwnMat, 0) << "the part's own attributes draw it";
  EXPECT_EQ(o.fixedSize, 1);
  EXPECT_EQ(o.reflected, 0);
  EXPECT_EQ(o.showFloorsAbove + o.showFloorsBelow + o.showAllAbove + o.showAllBelow, 0) << "home floor only";
  // Defaults lie from 1 to 13, below the 14 that bringing to the front assigns.
  EXPECT_GT(o.drwIndex, 0);
  EXPECT_LT(o.drwIndex, 14);

  const Int32 part = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Box", GS::Guid::Generate(), 2, 1));
  // The record still holds the defaults, so this is the usual order: fetch them, override a few
  // fields, create. The fields set here must survive, while the size is filled in from the part, 2
  // wide.
  rec.object.libInd = part;
  rec.object.useOwnMat = 1;
  rec.object.showAllAbove = 1;
  ASSERT_EQ(HostElementCreate(&rec, nullptr), NoError);
  EXPECT_EQ(rec.object.xRatio, 2.0) << "sizes from the part";
  EXPECT_EQ(rec.object.useOwnMat, 1);
  EXPECT_EQ(rec.object.showAllAbove, 1);
}

TEST_F(ObjectRecordTest, BringingToTheFrontIsOneUndoableStepForKindsWithADrawingOrder) {
  const Int32 part = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Box", GS::Guid::Generate(), 1, 1));
  const API_Guid object = Test().Create(SpHost::MakeObject(part, {0, 0}, 0, 1, 1));
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {3, 0}, 0.2, 2.5));
  const size_t depth = Host().UndoDepth();
  // The wall is in the list to show that it does not make the request fail; drawing order is
  // checked on the object and the line.
  const API_Guid all[] = {object, line, wall};
  ASSERT_EQ(HostElementTool(all, 3, HostSel("OFR0"), nullptr), NoError);
  EXPECT_EQ(Host().Db().Find(object)->rec.object().drwIndex, 14);
  EXPECT_EQ(Host().Db().Find(line)->rec.line().drwIndex, 14);
  EXPECT_EQ(Host().UndoDepth(), depth + 1);
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_NE(Host().Db().Find(object)->rec.object().drwIndex, 14);

  // One element the command may not change refuses the whole request.
  HostAttributeRecord layer{};
  layer.header.typeID = HostAttrType::Layer;
  layer.header.index = 2;
  ASSERT_EQ(HostAttributeGet(&layer), NoError);
  // Adds the lock and keeps the layer's other flags.
  layer.header.flags |= HostLayerFlag::Locked;
  ASSERT_EQ(HostAttributeModify(&layer, nullptr), NoError);
  SpHost::Element locked = SpHost::MakeLine({0, 2}, {1, 2});
  locked.rec.header().layer = 2;
  // The line is put straight into the database, without a command. The unlocked object stands
  // first in the list, so finding it unchanged shows that the refusal leaves no half-done work.
  const API_Guid mixed[] = {object, Host().MutableDb().Add(locked)};
  EXPECT_EQ(HostElementTool(mixed, 2, HostSel("OFR0"), nullptr), APIERR_LOCKEDLAY);
  EXPECT_NE(Host().Db().Find(object)->rec.object().drwIndex, 14);
}

TEST_F(ObjectRecordTest, TheLayersSecondHidingFlagAndItsSettingSurviveTheProjectFile) {
  HostAttributeRecord layer{};
  layer.header.typeID = HostAttrType::Layer;
  std::strcpy(layer.header.name, "Temp");
  layer.header.flags = HostLayerFlag::Hidden | HostLayerFlag::HiddenApart;
  layer.layer.setting = 3;
  ASSERT_EQ(HostAttributeCreate(&layer, nullptr), NoError);
  const std::string path = Test().Root() + "layers.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  // Loading replaces the state in memory, so what is read next comes from the file. The layer must
  // keep its index, as it is looked up by the old one.
  ASSERT_EQ(Host().LoadProject(path), NoError);
  HostAttributeRecord back{};
  back.header.typeID = HostAttrType::Layer;
  back.header.index = layer.header.index;
  ASSERT_EQ(HostAttributeGet(&back), NoError);
  EXPECT_EQ(back.header.flags, HostLayerFlag::Hidden | HostLayerFlag::HiddenApart);
  EXPECT_EQ(back.layer.setting, 3);
}

}  // namespace
