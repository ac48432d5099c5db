// A stand-in host for one test, in process.
#include "SpTest/TestHost.hpp"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "SpSystem/Reset.hpp"
#include "SpSystem/UnansweredPrompt.hpp"

namespace SpTest {

namespace {
std::string MakeTempRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sparvik-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("TestHost: cannot make a temporary folder");
  return pattern + "/";
}
}  // namespace

TestHost::TestHost(const std::string& addOnName) : root_(MakeTempRoot()) {
  SpSystem::Reset(root_);
  host_ = std::make_unique<SpHost::Host>();
  token_ = host_->AttachAddOn(addOnName);
  ACAPI::ImportTable(host_->Table());
  ACAPI::SetToken(token_);
}

TestHost::~TestHost() {
  ACAPI::ClearTable();
  host_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

Int32 TestHost::AddLibPart(const SpHost::LibPart& part) { return host_->MutableDb().AddLibPart(part); }

API_Guid TestHost::Create(SpHost::Element e) {
  GSErrCode err = host_->Create(e);
  if (err != NoError) throw std::runtime_error("TestHost::Create: the host refused the element");
  return e.rec.header.guid;
}

void HostFixture::SetUp() { test_ = std::make_unique<TestHost>(); }

void HostFixture::TearDown() {
  if (!allowUnanswered_) {
    for (const std::string& message : SpSystem::UnansweredPromptLog()) ADD_FAILURE() << message;
  }
  test_.reset();
}

}  // namespace SpTest
