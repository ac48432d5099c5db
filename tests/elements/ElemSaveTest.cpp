// Saving elements: new elements created, linked both ways by 4003 and grouped; an
// element read and saved writes back what it read; a save that cannot be whole
// fails the whole command.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "SpHost/Host.hpp"

namespace {

using elemtest::ElemFixture;

struct ElemSave : ElemFixture {
  // The layer's relations of a type, read from the host.
  static std::vector<API_Guid> Related(const API_Guid& layer, Int32 type) {
    // Reads the relations by GUID alone, without opening an element, so the result doesn't depend
    // on how CFrameElemParent treats them.
    CFrameElemRelations r;
    r.OpenGuid(layer, false);
    std::vector<API_Guid> out;
    for (const auto& [key, relation] : r.relations.Relations())
      if (relation.type == type) out.push_back(relation.guid);
    return out;
  }
  // Flattens the numeric parameters into one list, arrays value by value and texts left out, so
  // that two readings can be compared by index. The GUID must name an existing element, as the
  // result of Find is used unchecked.
  std::vector<double> Params(const API_Guid& guid) {
    std::vector<double> out;
    for (const SpHost::Param& p : Host().Db().Find(guid)->memo().params) {
      if (p.IsText()) continue;
      if (p.IsArray())
        out.insert(out.end(), p.numbers.begin(), p.numbers.end());
      else
        out.push_back(p.rec.value.real);
    }
    return out;
  }
};

TEST_F(ElemSave, ANewTwoLayerElementIsCreatedLinkedBothWaysAndGrouped) {
  // The counts are taken before the element is made and only the differences are checked, so
  // earlier calls don't matter.
  const UInt64 creates = Host().CallCount(HostAPI::Slot::HostElementCreate);
  const UInt64 changes = Host().CallCount(HostAPI::Slot::HostElementChange);
  const std::vector<API_Guid> layers = MakeElement("W2");
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(Host().CallCount(HostAPI::Slot::HostElementCreate) - creates, 2u) << "two creates";
  EXPECT_EQ(Host().CallCount(HostAPI::Slot::HostElementChange) - changes, 2u) << "one second save each";
  // Each list must hold exactly the other layer: a missing link, a link to itself or a doubled one
  // would all fail the comparison.
  EXPECT_EQ(Related(layers[0], kRelLayerLayer), std::vector<API_Guid>{layers[1]});
  EXPECT_EQ(Related(layers[1], kRelLayerLayer), std::vector<API_Guid>{layers[0]});
  const API_Guid group = Record(layers[0]).header.groupGuid;
  EXPECT_FALSE(IsNullGuid(group));
  EXPECT_EQ(Record(layers[1]).header.groupGuid, group) << "one group";
}

// A layer opened alone keeps its links to its element's other layers: they name
// layers of its element, so its relations are not refused (they were, as naming no
// layer of the element, and were then kept as stored at every save of the command).
TEST_F(ElemSave, ALayerOpenedWithoutItsSiblingsKeepsItsLinksToThem) {
  const std::vector<API_Guid> layers = MakeElement("W2");
  ASSERT_EQ(layers.size(), 2u);
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              // The false leaves the siblings closed, so the element has one layer while that
              // layer's stored link names another that isn't among them.
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0], false));
              ASSERT_EQ(element.layers.size(), 1u);
              EXPECT_FALSE(element.layers[0]->Damaged());
              element.Save();
            }),
            NoError)
      << LogText();
  EXPECT_EQ(LogText().find("refused"), std::string::npos) << LogText();
  // Read again from the host after the save, to show that the link was written back and not
  // dropped.
  EXPECT_EQ(Related(layers[0], kRelLayerLayer), std::vector<API_Guid>{layers[1]});
}

TEST_F(ElemSave, LayersInAGroupAreNotRegrouped) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  const API_Guid group = Record(layers[0]).header.groupGuid;
  // MakeElement has already grouped the layers, so from here on a save must not create another
  // group, whichever layer the element was opened from.
  const UInt64 groups = Host().CallCount(HostAPI::Slot::HostGroupCreate);
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[1]));
              element.Save();
            }),
            NoError);
  EXPECT_EQ(Host().CallCount(HostAPI::Slot::HostGroupCreate), groups);
  for (const API_Guid& g : layers) EXPECT_EQ(Record(g).header.groupGuid, group);
}

TEST_F(ElemSave, AnElementReadAndSavedWritesWhatItRead) {
  // The tilts run from 0 past the right angle, and the element stands off the origin, along a
  // slanting line of unit direction (0.6, 0.8). An error in turning the geometry into stored
  // values and back would thus show in the position, the level or the angle.
  for (double tilt : {0.0, 0.3, GS::Pi / 2, 2.5}) {
    const std::vector<API_Guid> layers = MakeElement("W2", {1, 2, 0.4}, {0.6, 0.8, 0}, 3.5, 2.4, tilt);
    std::vector<HostElementRecord> records;
    std::vector<std::vector<double>> params;
    for (const API_Guid& g : layers) {
      records.push_back(Record(g));
      params.push_back(Params(g));
    }
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                element.Save();
              }),
              NoError);
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const HostElementRecord now = Record(layers[i]);
      EXPECT_NEAR(now.object.pos.x, records[i].object.pos.x, 1e-9) << tilt;
      EXPECT_NEAR(now.object.pos.y, records[i].object.pos.y, 1e-9) << tilt;
      EXPECT_NEAR(now.object.level, records[i].object.level, 1e-9) << tilt;
      EXPECT_NEAR(now.object.angle, records[i].object.angle, 1e-9) << tilt;
      const std::vector<double> p = Params(layers[i]);
      // The sizes must agree first, or the loop below would compare values of different parameters
      // or read past the end. Values are compared within 1e-9 because the way through the geometry
      // may round.
      ASSERT_EQ(p.size(), params[i].size()) << tilt;
      for (std::size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(p[k], params[i][k], 1e-9) << tilt << " value " << k;
    }
  }
}

TEST_F(ElemSave, TheBoxParametersAndTheirTwinsHoldTheOutlinesBox) {
  const API_Guid layer = MakeElement("L-CORE", {0, 0, 0}, {1, 0, 0}, 3.5, 2.4).front();
  for (const char* name : {"iXMax", "iPrevXMax"}) {
    // Starts at 0, so a parameter that is missing fails the check like a wrong one. Both names
    // must give 3.5, the length the layer was made with.
    double v = 0;
    for (const SpHost::Param& p : Host().Db().Find(layer)->memo().params)
      if (p.Name() == name) v = p.rec.value.real;
    EXPECT_NEAR(v, 3.5, 1e-9) << name;
  }
}

TEST_F(ElemSave, AnOutlineOfTwoPolygonsIsNotSaved) {
  const API_Guid layer = MakeElement("L-CORE").front();
  const std::vector<double> before = Params(layer);
  std::string what;
  EXPECT_NE(Command([&] {
              CFrameElem l;
              l.Open(GetOpEnvX().Context(), layer);
              CFrameElemGeo& g = l.ModelGeoForEdit();
              // Doubling the one polygon makes the outline two polygons long, which is the 2 in
              // the expected text.
              g.outline.push_back(g.outline.front());
              try {
                l.Save();
              } catch (const std::exception& e) {
                what = e.what();
                // Thrown on after its text is kept, because a swallowed exception would let the
                // command end with NoError.
                throw;
              }
            }),
            NoError);
  EXPECT_NE(what.find("CFrameElem::Save, bad poly (2)"), std::string::npos) << what;
  EXPECT_EQ(Params(layer), before);
}

TEST_F(ElemSave, ALayerTheHostRefusesFailsTheWholeElement) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  std::vector<HostElementRecord> before;
  for (const API_Guid& g : layers) before.push_back(Record(g));
  // The reserved layer is the last one, so the layers before it may already have been written when
  // the host refuses it; the failing command has to take those changes back.
  Test().ReserveByOther(layers[2]);
  EXPECT_NE(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              for (auto& layer : element.layers) {
                CFrameElemGeo& g = layer->ModelGeoForEdit();
                // Every layer is raised by 0.5, so each has a real change to save and a layer
                // saved by itself would show in its level.
                g.origin.z += 0.5;
                g.SetPlane();
              }
              element.Save();
            }),
            NoError);
  // The levels are compared without the usual 1e-9 tolerance, since after a failed command the old
  // values must still stand, not values computed anew.
  for (std::size_t i = 0; i < layers.size(); ++i)
    EXPECT_DOUBLE_EQ(Record(layers[i]).object.level, before[i].object.level) << "never some layers saved and one not";
}

TEST_F(ElemSave, SavingANewThreeLayerElementIsAllOrNothing) {
  AllowFaults();
  // A new element takes several host calls, the creates, the second saves that link the layers,
  // and the group. The sweep puts faults in their way, and a run that fails must not leave some
  // layers behind without the others.
  Sweep([&] { return MakeElementQuiet("W3"); });
}

}  // namespace
