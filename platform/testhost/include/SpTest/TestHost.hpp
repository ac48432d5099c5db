// A stand-in host for one test, in process.
//
// TestHost makes a fresh host (empty model with the default attributes and one
// story), gives the system stand-in a fresh temporary root folder, attaches an
// add-on and binds the add-on side of the function table (ACAPI::ImportTable,
// ACAPI::SetToken) to it. Its destructor unbinds the table, drops the host and
// removes the root folder, so nothing passes from one test to the next.
// HostFixture is the same as a GoogleTest fixture; it also fails a test that let
// the program ask the user something without a scripted answer, and a test that
// leaves a fault in the host's fault log (an exception a catch-all of the host or
// of the add-on side stopped) that it did not declare with ExpectFault.
//
//   TEST_F(MyTest, Creates) {            // struct MyTest : SpTest::HostFixture {};
//     SpHost::Element wall = SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7);
//     ASSERT_EQ(Host().Create(wall), NoError);
//     HostElementRecord rec{};
//     rec.header.guid = wall.rec.header().guid;
//     EXPECT_EQ(ACAPI_Element_Get(&rec, 0), NoError);   // through the table
//   }
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
  // Loads library parts from part files (SpHost/LibraryFiles.hpp): a folder (every
  // "*.xml" under it) or a single file. Throws with the loader's errors when a file
  // is refused; returns the names loaded.
  std::vector<std::string> LoadLibrary(const std::string& folderOrFile);
  // The library index of the timber plank part of the data folder's library/
  // (loaded first when the library does not hold it yet).
  Int32 TimberPlankPart();
  // The same for the log and the log column, and the steel section of parameter set
  // 1 to 4 (library/steel/).
  Int32 LogPart();
  Int32 LogColumnPart();
  Int32 SteelSectionPart(int set);
  // An older log without the common machining storage (iMc, iMcStr), from the tests'
  // data: it has the log's GUID, so a test loads it instead of LogPart, never both.
  Int32 LogPartWithoutMc();
  // The element layer part "FrameElement" of the data folder's library/, and an
  // older one without "iVersion" from the tests' data (contours closed by repeating
  // their first point): the same GUID, so a test loads one of them, never both.
  Int32 ElementLayerPart();
  Int32 ElementLayerPartWithoutVersion();
  // A file of the tests' data (tests/platform/host/data/): "KevraBlocks.xml", a
  // materials file naming the manufacturer KEVRA, and the project files of each format.
  static std::string TestDataPath(const std::string& name);
  // Marks an element as reserved by another team member (APIERR_NOTMINE to changes).
  void ReserveByOther(const API_Guid& guid, bool reserved = true) { host_->ReserveByOther(guid, reserved); }

 private:
  // The part of that main GUID, loaded from `path` first when the library lacks it.
  Int32 PartFrom(const char* guid, const std::string& path);
  std::string root_;
  std::unique_ptr<SpHost::Host> host_;
  HostToken token_ = nullptr;
};

// Faults a test expects to leave in the host's fault log. Each expectation takes
// one logged fault whose type is `type` (as the log names it: "std::runtime_error")
// and, when `text` is not empty, whose text contains it.
class FaultExpectations {
 public:
  void Expect(const std::string& type, const std::string& text = std::string());
  // Every fault of the log is allowed (for tests that provoke faults in numbers
  // they do not count).
  void AllowAll() { allowAll_ = true; }
  // Failure messages: each logged fault no expectation took, each expectation no
  // logged fault met. Empty when the log is as expected.
  std::vector<std::string> Check(const std::vector<SpHost::LoggedFault>& log) const;

 private:
  struct Expected {
    std::string type;
    std::string text;
  };
  std::vector<Expected> expected_;
  bool allowAll_ = false;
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
  // The test leaves one fault of this type (and text) in the host's fault log; a
  // declared fault that is not logged fails the test too.
  void ExpectFault(const std::string& type, const std::string& text = std::string()) { faults_.Expect(type, text); }
  void AllowFaults() { faults_.AllowAll(); }

 private:
  std::unique_ptr<TestHost> test_;
  bool allowUnanswered_ = false;
  FaultExpectations faults_;
};

}  // namespace SpTest
