// A stand-in host for weatherboards: the timber plank part, a materials file with
// trims, a window and a door part with the parameters the outlines read, a types
// file of the test's own in the user settings folder, and the weatherboard model
// installed. Walls and openings are placed as the user draws them; the weatherboard
// planks are read back from the model with their group, ID, ends and relations.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Cladding/CoverCommands.hpp"
#include "Cladding/CoverHandler.hpp"
#include "Cladding/CoverSetData.hpp"
#include "Cladding/CoverTypes.hpp"
#include "Cladding/Install.hpp"
#include "Operations/Install.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Operations/Install.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/MessageBox.hpp"
#include "TimberFixture.hpp"

namespace covertest {

// Trim materials (thickness the board's face-to-back size).
constexpr const char* kCoverBlocks = R"(<sparvik><materials>
<material id="Trim-22x120" shape="rect" thickness="0.022" height="0.12"/>
<material id="Trim-22x45" shape="rect" thickness="0.022" height="0.045"/>
<material id="Trim-28x170" shape="rect" thickness="0.028" height="0.17"/>
<material id="Trim-22x145" shape="rect" thickness="0.022" height="0.145"/>
<material id="Block-28x140" shape="rect" thickness="0.028" height="0.14"/>
</materials></sparvik>)";

// A types file: the settings, then the types given.
inline std::string TypesFile(const std::string& types, const std::string& settings = "",
                             const std::string& minlen = "0.05") {
  return R"(<sparvik><cover><settings><plank><misc minlen=")" + minlen + R"(" layer="" floor=""/></plank>
<newplank><objparam name="iUsageId">trim</objparam></newplank>)" +
         settings + "</settings><covertypes>" + types + "</covertypes></cover></sparvik>";
}

// A type with one line group of one rule per kind name pattern.
inline std::string SimpleType(const std::string& id, const std::string& rules, const std::string& extra = "") {
  return "<covertype id=\"" + id + "\"" + extra + "><create><linegroup>" + rules + "</linegroup></create></covertype>";
}

// One rule: every line of the kinds, a 22x120 board.
inline std::string Rule(const std::string& type, const std::string& attrs = "") {
  return "<planks type=\"" + type + "\" " + attrs + "><material id=\"Trim-22x120\"/></planks>";
}

// A plank's bottom line in the face coordinates of the wall (0,0)-(6,0) at level 0,
// and its 3D box.
struct Laid {
  API_Guid guid{};
  std::string group;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  API_Box3D box{};
  double Length() const { return std::hypot(x2 - x1, y2 - y1); }
};

struct PlankSeen {
  API_Guid guid{};
  std::string group, id;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the bottom line's ends, in the wall's face coordinates
  double length = 0;
};

struct CoverFixture : coretest::CoreFixture {
  Int32 timber = 0;
  Int32 windowPart = 0;
  Int32 doorPart = 0;

  void SetUp() override {
    CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    timber = Test().TimberPlankPart();  // every parameter the weatherboards write
    coretest::TimberFixture::LoadBlocks(kCoverBlocks);
    InstallReinforceRuns();
    auto params = [](double frame) {
      std::vector<SpHost::Param> p;
      p.push_back(SpHost::NumberParam("gs_wallhole_nominal", HostParType::RealNum, 0));
      for (const char* n : {"gs_tolerance_left", "gs_tolerance_right", "gs_tolerance_lower", "gs_tolerance_upper"})
        p.push_back(SpHost::NumberParam(n, HostParType::Length, 0.01));
      p.push_back(SpHost::NumberParam("gs_frame_thk", HostParType::Length, frame));
      p.push_back(SpHost::NumberParam("ac_wido_sill", HostParType::Length, 0.05));
      return p;
    };
    windowPart = Test().AddLibPart(
        SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1.2, 1.2, params(0.07)));
    doorPart =
        Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 0.9, 2.1, params(0.09)));
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    Settings().ReloadTypes();  // the add-on's own parts known, as after a project opens
    ResetCoverXml();
    InstallCoverModel(Settings().Services());
  }
  void TearDown() override {
    UninstallCoverModel(Settings().Services());
    ResetBlocksForTest();
    CoreFixture::TearDown();
  }

  static void WriteTypes(const std::string& text) {
    std::ofstream(GetUserSettingsPath(Settings().Block(), kCoverTypesFileName)) << text;
    ResetCoverXml();
  }

  API_Guid Wall(API_Coord a = {0, 0}, API_Coord b = {6, 0}, double thickness = 0.3) {
    return Test().Create(SpHost::MakeWall(a, b, thickness, 2.7));
  }
  API_Guid Window(const API_Guid& wall, double at, double width = 1.2, double height = 1.2, double sill = 0.9,
                  const char16_t* id = nullptr) {
    SpHost::Element e = SpHost::MakeOpening(HostElemType::Window, wall, windowPart, at, width, height, sill);
    if (id != nullptr) {
      e.memo().hasIdText = true;
      e.memo().idText = id;
    }
    return Test().Create(e);
  }
  // A timber plank of the user's own.
  API_Guid PlacePlank(API_Coord pos = {0, -3}) {
    return Test().Create(SpHost::MakeObject(timber, pos, 0, 0.045, 0.095, 0));
  }
  API_Guid Door(const API_Guid& wall, double at, double width = 0.9) {
    return Test().Create(SpHost::MakeOpening(HostElemType::Door, wall, doorPart, at, width, 2.1, 0.0));
  }

  // Settings of a run: side 1 the type at the distance, side 2 none, side 1 on the
  // right of the reference line.
  static CFrameCoverToolSettings Settings1(const std::string& type, double distance = 0.0) {
    CFrameCoverToolSettings s{};
    s.side1.SetTypeId(type);
    s.side1.distance = distance;
    s.placement = kCoverPlaceRight;
    return s;
  }

  // A command expected to fail: its alert is answered; the alerts' texts.
  static std::string Failing(const std::function<GSErrCode()>& command, GSErrCode* answer = nullptr) {
    SpSystem::ClearMessageBoxes();
    SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
    const GSErrCode err = command();
    if (answer != nullptr) *answer = err;
    std::string text;
    for (const SpSystem::MessageBoxRecord& m : SpSystem::MessageBoxLog()) text += m.text + "\n";
    SpSystem::ClearMessageBoxes();
    return text;
  }
  static GSErrCode Create(const std::vector<API_Guid>& selection, const CFrameCoverToolSettings& settings,
                          int code = kCoverCodeCreate) {
    return RunCoverCreate(Settings().Services(), selection, settings, code);
  }

  // The timber planks of the model with their group and ends along the wall (0,0)->(1,0).
  std::vector<PlankSeen> Planks() {
    std::vector<PlankSeen> out;
    for (const SpHost::Element& e : Host().Db().Elements()) {
      if (e.deleted || e.Type() != HostElemType::Object || e.rec.object().libInd != timber) continue;
      PlankSeen p;
      p.guid = e.rec.header().guid;
      kl::CParamHandler params(true);
      HostElementRecord rec = e.rec;
      if (!params.OpenElem(rec, false, false)) continue;
      char text[256] = "";
      params.GetStr("iElemGroup", text, sizeof text);
      p.group = text;
      std::string id;
      kl::GetElemInfoString(rec.header, id);
      p.id = id;
      p.length = e.rec.object().xRatio;
      out.push_back(p);
    }
    return out;
  }
  std::vector<Laid> LaidPlanks() {
    std::vector<Laid> out;
    CFrameOpEnv env(Settings().Services(), true);
    env.Open();
    for (const PlankSeen& p : Planks()) {
      IFramePlankHandler* h = env.GetContainer().FindOrOpenPlank(p.guid, true);
      CFramePlankFrame f;
      h->GetBottomLine3D(f);
      Laid l;
      l.guid = p.guid;
      l.group = p.group;
      l.x1 = f.S.x, l.y1 = f.S.z, l.x2 = f.E.x, l.y2 = f.E.z;
      l.box = CFramePlankBody(h).GetBoundBox();
      out.push_back(l);
    }
    env.Close();
    return out;
  }
  std::vector<Laid> Group(const std::string& group) {
    std::vector<Laid> out;
    for (const Laid& l : LaidPlanks())
      if (l.group == group) out.push_back(l);
    return out;
  }
  std::size_t CountGroup(const std::string& group) {
    const auto planks = Planks();
    return std::size_t(std::count_if(planks.begin(), planks.end(), [&](const PlankSeen& p) { return p.group == group; }));
  }
  static CFrameRelationSet Relations(const API_Guid& guid) {
    CFrameElemRelations r;
    r.OpenGuid(guid, false);
    return r.relations;
  }
  static std::vector<API_Guid> Related(const API_Guid& guid, Int32 type) {
    std::vector<API_Guid> out;
    const CFrameRelationSet set = Relations(guid);
    for (const auto& entry : set.Relations())
      if (entry.second.type == type) out.push_back(entry.second.guid);
    return out;
  }
  // The holders of the element's sets.
  static std::vector<API_Guid> Holders(const API_Guid& element) { return Related(element, kRelCoverHolder); }
};

}  // namespace covertest
