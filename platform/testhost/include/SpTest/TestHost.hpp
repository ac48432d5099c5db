// A stand-in host for one test, in process.
//
// TestHost makes a fresh host (empty model with the default attributes and one
// story), gives the system stand-in a fresh temporary root folder, attaches an
// add-on and binds the add-on side of the function table (ACAPI::ImportTable,
// ACAPI::SetToken) to it. Its destructor unbinds the table, drops the host and
// removes the root folder, so nothing passes from one test to the next.
// HostFixture is the same as a GoogleTest fixture; it also fails a test that let
// the program ask the user something without a scripted answer.
//
//   TEST_F(MyTest, Creates) {            // struct MyTest : SpTest::HostFixture {};
//     SpHost::Element wall = SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7);
//     ASSERT_EQ(Host().Create(wall), NoError);
//     HostElementRecord rec{};
//     rec.header.guid = wall.rec.header.guid;
//     EXPECT_EQ(ACAPI_Element_Get(&rec, 0), NoError);   // through the table
//   }
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "SpHost/Host.hpp"
#include "SpTest/FaultSweep.hpp"

namespace SpTest {

class TestHost {
 public:
  explicit TestHost(const std::string& addOnName = "Sparvik");
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  SpHost::Host& Host() { return *host_; }
  HostToken Token() const { return token_; }
  // The temporary root of the system stand-in's folders, with a trailing "/".
  const std::string& Root() const { return root_; }
  // Adds a library part to the model directly (not a command); returns its index.
  Int32 AddLibPart(const SpHost::LibPart& part);
  // Creates the element as a command of the host program; returns its GUID.
  API_Guid Create(SpHost::Element e);

 private:
  std::string root_;
  std::unique_ptr<SpHost::Host> host_;
  HostToken token_ = nullptr;
};

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  SpHost::Host& Host() { return test_->Host(); }
  TestHost& Test() { return *test_; }
  // The fault sweep of a command on this test's host (FaultSweep.hpp).
  template <class F>
  SweepReport Sweep(F&& command, const SweepOptions& options = {}) {
    return SpTest::Sweep(*test_, std::forward<F>(command), options);
  }
  // For tests of unanswered questions themselves.
  void AllowUnansweredPrompts() { allowUnanswered_ = true; }

 private:
  std::unique_ptr<TestHost> test_;
  bool allowUnanswered_ = false;
};

}  // namespace SpTest
