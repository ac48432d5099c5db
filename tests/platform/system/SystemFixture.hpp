// Every test of the system stand-in starts from a fresh private root and a
// cleared system.
#pragma once
#include <gtest/gtest.h>

#include "SpSystem/Reset.hpp"

class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override { SpSystem::Reset(); }
  void TearDown() override { SpSystem::Reset(); }
};
