// A stand-in host with the timber-plank library part loaded (its GUID and the
// parameters the plank kind reads) and a materials file of the test's own.
#pragma once
#include <fstream>
#include <string>
#include <vector>

#include "CoreFixture.hpp"
#include "Core/BlocksXml.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankTimber.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "SpHost/Model.hpp"
#include "SpXml/XMLItem.hpp"

namespace coretest {

// The timber plank's parameters with the defaults of a new plank; `leave` names
// parameters the part does not have.
inline std::vector<SpHost::Param> TimberParams(const std::vector<std::string>& leave = {}) {
  using SpHost::NumberParam;
  using SpHost::TextParam;
  // The whole set is built first and thinned at the end, so a name in `leave` drops its parameter
  // whichever group below adds it; a name that matches none has no effect.
  std::vector<SpHost::Param> all;
  all.push_back(NumberParam("iEndX", HostParType::Length, 2));  // placed planks are 2 m long
  for (const char* n : {"iBegX", "iBegY", "iBegZ", "iEndY", "iEndZ", "zzyzx", "iLen", "iMaxLen",
                        "iMatFixLen", "iProfY1", "iProfY2", "iProjBegX", "iProjBegY", "iProjEndX", "iProjEndY"})
    all.push_back(NumberParam(n, HostParType::Length, 0));
  // The ID label's offsets and letter size (0: no label shows).
  for (const char* n : {"iXoffID", "iYoffID", "iFontSizeBase"}) all.push_back(NumberParam(n, HostParType::RealNum, 0));
  // The section 0.045 by 0.095 is also what AddPart and Place pass as the object's sizes and what
  // the material C24-45x95 has; change them together.
  all.push_back(NumberParam("iWidth", HostParType::Length, 0.045));
  all.push_back(NumberParam("iHeight", HostParType::Length, 0.095));
  for (const char* n : {"iTiltAngle", "iRotAngle"}) all.push_back(NumberParam(n, HostParType::Angle, 0));
  for (const char* n : {"iTiltAngleConverted", "iMatShape", "iPriority", "iElemLocked", "iCnc", "iCncFraming",
                        "iIncludeDim", "iIncludeWeight", "iIncludeCutlist", "iFlags", "iProfBlock", "iShowIn2D",
                        "iIsProjOnly", "iForceUpdateProj", "iProjDelRelated", "iShowID", "iPenID"})
    all.push_back(NumberParam(n, HostParType::Integer, 0));
  for (const char* n : {"iMatId", "iMatIdBase", "iUsageId", "iQuality", "iElemModule", "iCncPackage",
                        "cnc_matindex", "cnc_matname", "iShow2dStrList"})
    all.push_back(TextParam(n, u""));
  // The cell vector holds rows times columns numbers, here 1 x 16 zeros, so a change of the column
  // count must change the vector's length too.
  all.push_back(SpHost::NumberArrayParam("iMc", HostParType::RealNum, 1, 16, std::vector<double>(16, 0.0)));
  all.push_back(SpHost::TextArrayParam("iMcStr", 1, 0, {u""}));
  for (const char* n : {"iMatProfileTbl", "iMatProfileXzBeg", "iMatProfileXzMid", "iMatProfileXzEnd"})
    all.push_back(SpHost::NumberArrayParam(n, HostParType::RealNum, 1, 3, {0, 0, 0}));
  all.push_back(SpHost::NumberArrayParam("iProjTbl", HostParType::RealNum, 1, 9, std::vector<double>(9, 0.0)));
  std::vector<SpHost::Param> kept;
  // The loop takes each parameter by non-const reference because the kept ones are moved out of
  // `all`; their order stays as built.
  for (SpHost::Param& p : all) {
    bool left = false;
    // Names are compared whole: leaving out "iMc" still keeps "iMcStr".
    for (const std::string& name : leave) left = left || p.Name() == name;
    if (!left) kept.push_back(std::move(p));
  }
  return kept;
}

// Two materials with sizes, one without, plank defaults of the file and of one
// material; the observer counts its calls and answers gAnswer.
constexpr const char* kTimberBlocks = R"(<sparvik><materials>
<material id="C24-45x145" name="C24 45x145" shape="rect" thickness="0.045" height="0.145" maxlen="6" kgpermeter="3.0"/>
<material id="C24-45x95" shape="rect" thickness="0.045" height="0.095" maxlen="5" density="420">
  <profile><point xym="0 0 15"/><point xym="0.045 0 15"/><point xym="bad"/></profile>
  <settings><plankdefaults><objparam name="iQuality">T2</objparam></plankdefaults></settings>
</material>
<material id="Free" shape="rect" thickness="0" height="0"/>
<material id="Keep" shape="rect" thickness="0.045" height="0.095" noswap="1"/>
<material id="Flat" shape="rect" thickness="0.045" height="0.095" density="400"/>
<material id="Shaped" shape="rect" thickness="0.045" height="0.095">
  <profile_xz><beg><point xym="0 0 15"/><point xym="0.01 0.02 15"/></beg></profile_xz>
</material>
</materials>
<settings><plankdefaults><objparam name="iUsageId">Stud</objparam></plankdefaults></settings>
<observer>calls = 0
gAnswer = 0
function OnPostClean(ref, reason) calls = calls + 1; return gAnswer end</observer>
</sparvik>)";

// Each test starts with two library parts, the timber plank and a chair, and with the materials of
// kTimberBlocks loaded. A test places planks with Place, reads them back with Record and reaches
// the timber handler's own members through Timber; it may call LoadBlocks again to work with other
// materials.
struct TimberFixture : CoreFixture {
  // Set by SetUp; Place relies on it whenever its `part` is 0.
  Int32 timber = 0;
  // A part with a GUID of its own and just a "seat" parameter, for tests that need an object which
  // is no timber plank.
  Int32 chair = 0;

  void SetUp() override {
    CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    timber = AddPart(TimberParams());
    chair = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Chair", GS::Guid::Generate(), 1, 1,
                                                      {SpHost::NumberParam("seat", HostParType::Length, 0.45)}));
    // Comes after both parts are added, since the map is built from the parts loaded by then.
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    LoadBlocks(kTimberBlocks);
  }
  // The blocks are reached through a global accessor and would outlive the fixture, so they are
  // reset before the base is torn down.
  void TearDown() override {
    ResetBlocksForTest();
    CoreFixture::TearDown();
  }
  // Every part added here carries the timber plank's GUID, whatever its parameters; a test can
  // pass TimberParams({"iMc"}) to get a timber plank without that array.
  Int32 AddPart(std::vector<SpHost::Param> params) {
    return Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Timber plank", GS::Guid(TimberPlankGuid()),
                                                 0.045, 0.095, std::move(params)));
  }
  static void LoadBlocks(const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before Load reads it; earlier content of the file is replaced.
    std::ofstream(GetUserSettingsPath(Settings().Block(), kBlocksFileName)) << text;
    Blocks().Load(true);
  }
  // A placed plank of the part (the timber part unless given).
  API_Guid Place(Int32 part = 0, API_Coord pos = {0, 0}, Int16 story = 0) {
    // The sizes given are the section's; the 2 m length comes from the part's iEndX default.
    return Test().Create(SpHost::MakeObject(part != 0 ? part : timber, pos, 0, 0.045, 0.095, story));
  }
  static HostElementRecord Record(const API_Guid& guid) {
    // Zeroed first, and the read's result is not passed on: a test that must know whether the
    // element exists has to ask for itself.
    HostElementRecord rec{};
    kl::GetElemByGuidX(0, guid, rec);
    return rec;
  }
  static CFramePlankHandlerPlank& Timber(IFramePlankHandler* plank) {
    EXPECT_NE(plank, nullptr);
    // The cast to a reference throws std::bad_cast for a plank of another kind, which fails the
    // test; the result refers to the caller's handler and lives no longer than it.
    return dynamic_cast<CFramePlankHandlerPlank&>(*plank);
  }
};

}  // namespace coretest
