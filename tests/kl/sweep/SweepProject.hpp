// A small stand-in project for the fault sweeps: a wall with a window and a door
// (the wall linked to a column and cut by a roof), a grouped pair of objects of a
// library part "Plank", a wall on a hidden layer, a single-plane and a multi-plane
// roof, and chunk-store data on the first wall and in the project.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "SpHost/Host.hpp"
#include "SpTest/TestHost.hpp"

namespace sweep {

inline const GS::Guid kPlankGuid = GS::Guid::Parse("21111111-2222-3333-4444-555555555555");
constexpr Int32 kHiddenLayer = 2;

struct SweepProject : SpTest::HostFixture {
  Int32 libInd = 0;
  API_Guid wall{}, window{}, door{}, column{}, hiddenWall{}, roof{}, hip{};
  API_Guid plank1{}, plank2{}, group{};

  void SetUp() override {
    SpTest::HostFixture::SetUp();
    using namespace SpHost;
    libInd = Test().AddLibPart(MakeLibPart(HostLibType::Object, u"Plank", kPlankGuid, 1.0, 0.5,
                                           {NumberParam("A", HostParType::Length, 1.0),
                                            NumberParam("B", HostParType::Length, 0.5),
                                            NumberParam("iLength", HostParType::Length, 2.0),
                                            TextParam("iName", u"Plank 1")}));
    wall = Test().Create(MakeWall({0, 0}, {6, 0}, 0.3, 2.7));
    window = Test().Create(MakeOpening(HostElemType::Window, wall, libInd, 1.5, 1.0, 1.2, 0.9));
    door = Test().Create(MakeOpening(HostElemType::Door, wall, libInd, 4.0, 0.9, 2.1, 0.0));
    column = Test().Create(MakeColumn({8, 0}, 0.3, 0.3, 2.7));
    Element hidden = MakeWall({0, 4}, {6, 4}, 0.3, 2.7);
    hidden.rec.header().layer = kHiddenLayer;
    hiddenWall = Test().Create(hidden);
    const std::vector<API_Coord> rect = {{0, -1}, {7, -1}, {7, 5}, {0, 5}};
    roof = Test().Create(MakeRoof(rect, {0, -1}, {7, -1}, 2.7, 0.5, 0.2));
    hip = Test().Create(MakeMultiPlaneRoof(rect, 2.7, 0.6, 0.2));
    plank1 = Test().Create(MakeObject(libInd, {1, 2}, 0.0, 1.0, 0.5));
    plank2 = Test().Create(MakeObject(libInd, {3, 2}, 0.0, 1.0, 0.5));
    EXPECT_EQ(Command([&] { return HostElementLinkCreate(&wall, &column, 7); }), NoError);
    EXPECT_EQ(Command([&] { return HostSolidLinkCreate(&wall, &roof, HostSolidOperation::SubtractUp, 0); }),
              NoError);
    const API_Guid pair[] = {plank1, plank2};
    EXPECT_EQ(Command([&] { return HostGroupCreate(pair, 2, &group, nullptr); }), NoError);
    EXPECT_EQ(Command([&] { return SetLayerFlags(kHiddenLayer, HostLayerFlag::Hidden); }), NoError);
  }

  // Runs f as one undoable command; its result is the command's.
  GSErrCode Command(std::function<GSErrCode()> f) { return ACAPI_CallUndoableCommand("sweep fixture", f); }

  // Runs body as one command with the k-th call of `slot` it makes answering `code`
  // (found by a first run of body that is taken back); the command's result.
  GSErrCode WithNthFailing(HostAPI::Slot slot, int k, GSErrCode code, const std::function<GSErrCode()>& body) {
    const std::vector<int> trace = SpTest::TraceCalls(Test(), [&] {
      Command([&] {
        body();
        return APIERR_CANCEL;
      });
    });
    const UInt64 n = SpTest::NthCallOf(trace, slot, k);
    EXPECT_NE(n, 0u) << "the command does not make that call";
    Host().FailNthCall(n, code);
    const GSErrCode err = Command(body);
    Host().ClearFaults();
    return err;
  }

  HostElementRecord Rec(const API_Guid& g) {
    HostElementRecord r{};
    r.header.guid = g;
    EXPECT_EQ(ACAPI_Element_Get(&r, 0), NoError);
    return r;
  }
  bool Alive(const API_Guid& g) {
    HostElementRecord r{};
    r.header.guid = g;
    return ACAPI_Element_Get(&r, 0) == NoError;
  }
  static GSErrCode SetLayerFlags(Int32 layer, Int16 flags) {
    HostAttributeRecord attr{};
    attr.header.typeID = HostAttrType::Layer;
    attr.header.index = layer;
    GSErrCode err = HostAttributeGet(&attr);
    attr.header.flags = flags;
    return err != NoError ? err : HostAttributeModify(&attr, nullptr);
  }
  Int16 LayerFlags(Int32 layer) {
    HostAttributeRecord attr{};
    attr.header.typeID = HostAttrType::Layer;
    attr.header.index = layer;
    EXPECT_EQ(HostAttributeGet(&attr), NoError);
    return attr.header.flags;
  }
  // The live elements of a type, for counting copies.
  size_t Count(Int32 type) {
    GSHandle list = nullptr;
    EXPECT_EQ(HostElementGetList(type, &list, 0, 0, nullptr), NoError);
    const size_t n = list != nullptr ? size_t(BMGetHandleSize(list)) / sizeof(API_Guid) : 0;
    BMKillHandle(&list);
    return n;
  }
};

}  // namespace sweep
