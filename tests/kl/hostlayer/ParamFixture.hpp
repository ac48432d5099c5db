// A small stand-in project for parameter tests: one library part "Plank" with
// scalars, a text, arrays of numbers (3 x 2 and a one-column 3 x 0) and a text
// array (1 x 3), and one object placed from it.
#pragma once
#include <string>

#include "SpHost/Host.hpp"
#include "SpTest/TestHost.hpp"

namespace hostlayer {

inline const GS::Guid kPlankGuid = GS::Guid::Parse("11111111-2222-3333-4444-555555555555");

struct PlankProject : SpTest::HostFixture {
  Int32 libInd = 0;
  API_Guid object{};

  void SetUp() override {
    SpTest::HostFixture::SetUp();
    using namespace SpHost;
    libInd = Test().AddLibPart(MakeLibPart(
        HostLibType::Object, u"Plank", kPlankGuid, 1.0, 0.5,
        {NumberParam("A", HostParType::Length, 1.0), NumberParam("B", HostParType::Length, 0.5),
         NumberParam("iLength", HostParType::Length, 2.0), NumberParam("iMatId", HostParType::Integer, 3),
         NumberParam("iMatAlt", HostParType::Integer, 4), TextParam("iName", u"Plank 1"),
         NumberArrayParam("iMc", HostParType::RealNum, 3, 2, {1, 2, 3, 4, 5, 6}),
         NumberArrayParam("iCol", HostParType::RealNum, 3, 0, {10, 20, 30}),
         TextArrayParam("iStrs", 1, 3, {u"a", u"ab", u"c"})}));
    object = Test().Create(MakeObject(libInd, {1, 1}, 0.0, 1.0, 0.5));
  }

  const SpHost::Param* Stored(const std::string& name) {
    const SpHost::Element* e = Host().Db().Find(object);
    for (const SpHost::Param& p : e->memo().params)
      if (p.Name() == name) return &p;
    return nullptr;
  }
  HostElementRecord Record() {
    HostElementRecord rec{};
    rec.header.guid = object;
    EXPECT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
    return rec;
  }
};

}  // namespace hostlayer
