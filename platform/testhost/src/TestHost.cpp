// A stand-in host for one test, in process.
#include "SpTest/TestHost.hpp"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "SpHost/LibraryFiles.hpp"
#include "SpSystem/Folders.hpp"
#include "SpSystem/Reset.hpp"
#include "SpSystem/UnansweredPrompt.hpp"

namespace SpTest {

namespace {
// mkdtemp overwrites the six X characters with the name it picked, so it gets the string's own
// buffer and `pattern` afterwards holds the real path. The added slash lets callers append a file
// name directly, as the fault sweep does with Root().
std::string MakeTempRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sparvik-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("TestHost: cannot make a temporary folder");
  return pattern + "/";
}
}  // namespace

// The temporary folder exists before the body runs, because SpSystem::Reset takes its path. The
// host follows, since both the token and the imported table come from it.
TestHost::TestHost(const std::string& addOnName) : root_(MakeTempRoot()) {
  SpSystem::Reset(root_);
  host_ = std::make_unique<SpHost::Host>();
  token_ = host_->AttachAddOn(addOnName);
  ACAPI::ImportTable(host_->Table());
  ACAPI::SetToken(token_);
}

// The imported table goes before the host it came from, so no table of a destroyed host stays in
// use. remove_all gets an error code because an exception must not leave a destructor: a folder
// that cannot be removed is simply left behind.
TestHost::~TestHost() {
  ACAPI::ClearTable();
  host_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

Int32 TestHost::AddLibPart(const SpHost::LibPart& part) { return host_->MutableDb().AddLibPart(part); }

// The element is taken by value: the GUID is read from this copy after the host call, and the
// caller's element stays as it was.
API_Guid TestHost::Create(SpHost::Element e) {
  GSErrCode err = host_->Create(e);
  if (err != NoError) throw std::runtime_error("TestHost::Create: the host refused the element");
  return e.rec.header().guid;
}

std::vector<std::string> TestHost::LoadLibrary(const std::string& folderOrFile) {
  std::error_code ec;
  // A path that does not exist is no directory either, so it goes to the file loader; with `ec`
  // the test itself does not throw.
  const SpHost::LibraryLoad load = std::filesystem::is_directory(folderOrFile, ec)
                                       ? SpHost::LoadLibraryFolder(host_->MutableDb(), folderOrFile)
                                       : SpHost::LoadLibraryFile(host_->MutableDb(), folderOrFile);
  if (!load.errors.empty()) {
    std::string all = "TestHost::LoadLibrary:";
    for (const std::string& e : load.errors) all += "\n  " + e;
    throw std::runtime_error(all);
  }
  return load.loaded;
}

namespace {
constexpr const char* kElementLayerGuid = "62E4BE5A-8A8D-4332-BCEF-576D35CFDF77";
}  // namespace

// Looks the GUID up before loading, so a second call reads no file. The answer is 0 when the
// loaded file brought no part with that GUID.
Int32 TestHost::PartFrom(const char* guid, const std::string& path) {
  const GS::Guid main = GS::Guid::Parse(guid);
  if (Int32 found = host_->Db().FindLibPartByGuid(main); found != 0) return found;
  LoadLibrary(path);
  return host_->Db().FindLibPartByGuid(main);
}

Int32 TestHost::TimberPlankPart() {
  return PartFrom("B42736C9-1A6B-4166-BC7C-6F3634E90C73", SpSystem::DataFilePath("library/TimberPlank.xml"));
}

Int32 TestHost::LogPart() {
  return PartFrom("9277F2C2-B9EE-11D8-A788-000A9575B220", SpSystem::DataFilePath("library/Log.xml"));
}

Int32 TestHost::LogColumnPart() {
  return PartFrom("FDDF39BA-935A-4A61-B2EC-A0F9BAC3197A", SpSystem::DataFilePath("library/LogColumn.xml"));
}

Int32 TestHost::SteelSectionPart(int set) {
  static const char* const kParts[4][2] = {{"5E7E0001-0000-4000-8000-000000000001", "SteelBeamIPE.xml"},
                                           {"5E7E0001-0000-4000-8000-000000000002", "SteelColumnHEA.xml"},
                                           {"5E7E0001-0000-4000-8000-000000000003", "SteelSectionST.xml"},
                                           {"5E7E0001-0000-4000-8000-000000000004", "SteelSectionGS.xml"}};
  // Checked before the table is indexed: set 3 reads row 2, SteelSectionST.xml.
  if (set < 1 || set > 4) throw std::invalid_argument("TestHost::SteelSectionPart: the sets are 1 to 4");
  return PartFrom(kParts[set - 1][0], SpSystem::DataFilePath(std::string("library/steel/") + kParts[set - 1][1]));
}

// Shares its GUID with LogPart, so only one of the two can be had per host: after this call
// LogPart finds this variant, and a second call here throws.
Int32 TestHost::LogPartWithoutMc() {
  const GS::Guid log = GS::Guid::Parse("9277F2C2-B9EE-11D8-A788-000A9575B220");
  if (host_->Db().FindLibPartByGuid(log) != 0) throw std::logic_error("TestHost::LogPartWithoutMc: the log is loaded");
  LoadLibrary(TestDataPath("LogWithoutMc.xml"));
  return host_->Db().FindLibPartByGuid(log);
}

Int32 TestHost::ElementLayerPart() {
  return PartFrom(kElementLayerGuid, SpSystem::DataFilePath("library/FrameElement.xml"));
}

Int32 TestHost::ElementLayerPartWithoutVersion() {
  // Without this test PartFrom would find the GUID and hand back the part already loaded, never
  // reading the variant's file.
  if (host_->Db().FindLibPartByGuid(GS::Guid::Parse(kElementLayerGuid)) != 0)
    throw std::logic_error("TestHost::ElementLayerPartWithoutVersion: the element layer is loaded");
  return PartFrom(kElementLayerGuid, TestDataPath("FrameElementWithoutVersion.xml"));
}

std::string TestHost::TestDataPath(const std::string& name) {
  return std::string(SPARVIK_SOURCE_DIR) + "/tests/platform/host/data/" + name;
}

void FaultExpectations::Expect(const std::string& type, const std::string& text) { expected_.push_back({type, text}); }

// Pairs each logged fault with at most one expectation, so a fault logged twice must be expected
// twice. Expectations are tried in the order added: with "" before "wall" for one type, the log
// "wall", "door" gives "wall" to the empty text, and "door" is then unexpected.
std::vector<std::string> FaultExpectations::Check(const std::vector<SpHost::LoggedFault>& log) const {
  std::vector<bool> met(expected_.size(), false);
  std::vector<std::string> failures;
  for (const SpHost::LoggedFault& fault : log) {
    bool taken = false;
    for (size_t i = 0; i < expected_.size() && !taken; ++i) {
      const Expected& e = expected_[i];
      // An empty expected text is found in every string, so it matches on the type alone.
      if (!met[i] && fault.type == e.type && fault.text.find(e.text) != std::string::npos) met[i] = taken = true;
    }
    // allowAll_ silences only unexpected faults; an expectation left unmet is still reported
    // below.
    if (!taken && !allowAll_) failures.push_back("unexpected fault in the host's fault log: " + SpHost::FormatFault(fault));
  }
  for (size_t i = 0; i < expected_.size(); ++i)
    if (!met[i])
      failures.push_back("expected fault not logged: " + expected_[i].type +
                         (expected_[i].text.empty() ? "" : " \"" + expected_[i].text + "\""));
  return failures;
}

void HostFixture::SetUp() { test_ = std::make_unique<TestHost>(); }

void HostFixture::TearDown() {
  if (!allowUnanswered_) {
    for (const std::string& message : SpSystem::UnansweredPromptLog()) ADD_FAILURE() << message;
  }
  // The fault log belongs to the host, so it is read before the reset destroys it. ADD_FAILURE
  // does not stop the function, so every message is reported and the reset is still reached.
  for (const std::string& message : faults_.Check(Host().LoggedFaults())) ADD_FAILURE() << message;
  test_.reset();
}

}  // namespace SpTest
