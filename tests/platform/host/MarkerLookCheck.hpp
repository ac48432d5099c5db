// The marker parts' looks under test: a marker part read from its library file, and
// the cross every marker draws in plan.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ElementKinds.hpp"
#include "SpHost/LibraryFiles.hpp"
#include "SpHost/PlanLook.hpp"
#include "SpSystem/Folders.hpp"

namespace markerlook {

// The part with this main GUID, read from the data folder's library file; 0 (and a
// failure) when the file does not load.
inline Int32 LoadMarkerPart(SpHost::Model& model, const char* file, const char* guid) {
  const SpHost::LibraryLoad load = SpHost::LoadLibraryFile(model, SpSystem::DataFilePath(file));
  EXPECT_TRUE(load.errors.empty()) << (load.errors.empty() ? std::string() : load.errors[0]);
  return load.errors.empty() ? model.FindLibPartByGuid(GS::Guid::Parse(guid)) : 0;
}

// The element's plan primitives of one kind.
inline std::vector<SpHost::Primitive> PlanPrimitives(const SpHost::Model& model, const SpHost::Element& e, Int32 kind) {
  std::vector<SpHost::Primitive> out;
  for (const SpHost::Primitive& p : SpHost::ElementPrimitives(model, e, 100.0))
    if (p.rec.header.typeID == kind) out.push_back(p);
  return out;
}

// Two lines, each across width × height and centred on the centre.
inline void ExpectCross(const std::vector<SpHost::Primitive>& lines, API_Coord centre, double width, double height) {
  ASSERT_EQ(lines.size(), 2u);
  for (const SpHost::Primitive& l : lines) {
    EXPECT_NEAR((l.rec.line.c1.x + l.rec.line.c2.x) / 2, centre.x, 1e-9);
    EXPECT_NEAR((l.rec.line.c1.y + l.rec.line.c2.y) / 2, centre.y, 1e-9);
    EXPECT_NEAR(std::abs(l.rec.line.c2.x - l.rec.line.c1.x), width, 1e-9);
    EXPECT_NEAR(std::abs(l.rec.line.c2.y - l.rec.line.c1.y), height, 1e-9);
  }
}

}  // namespace markerlook
