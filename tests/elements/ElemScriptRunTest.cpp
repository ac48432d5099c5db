// The request elem_runscript of the plain script host (what a selection automation
// runs in): a shared element script run on the element of a layer, plank or board,
// once per element, and what it answers for other objects and a missing script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemScriptRun.hpp"
#include "Elements/UserFileIds.hpp"
#include "ElemTypes/CornerTypes.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "ElemTypes/LayerOffsets.hpp"
#include "GSRoot/Guid.hpp"
#include "Plank/Relations.hpp"
#include "Script/LuaHandler.hpp"

namespace {

using elemtest::ElemFixture;

// The fixture's catalogue with one shared script that names the element's type, its
// layers and its ID (the element table of elem_quantities), and a second that fails.
std::string CatalogueWithScripts() {
  std::string text = elemtest::kCatalogue;
  const std::string scripts = R"(<settings><scripts>
<script id="probe"><![CDATA[
local q = sp_request('elem_quantities')
gProbe = q.comptype .. ' ' .. #q.tblelems .. ' ' .. q.tblelems[1].id
]]></script>
<script id="broken"><![CDATA[error('no quantities here')]]></script>
</scripts></settings>)";
  text.insert(text.find("</elem></sparvik>"), scripts);
  return text;
}

struct ElemScriptRun : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    WriteCatalogue(CatalogueWithScripts());
    InstallElemScriptRun();
  }
  void TearDown() override {
    LuaHooks().elemScript = nullptr;
    LuaHooks().userFiles = nullptr;
    ElemFixture::TearDown();
  }
  // Runs the script in the plain host; its error, empty when it ran.
  static std::string Run(const std::string& script) {
    std::string error;
    EXPECT_EQ(Command([&] {
                CFrameLuaHandler host(GetOpEnvX().Context(), false, true);
                char text[4096] = "";
                if (!host.LoadString(false, "test", script.c_str(), text, sizeof text, true)) error = text;
              }),
              NoError);
    return error;
  }
  static std::string Text(const API_Guid& g) { return "'" + GS::Guid(g).ToString() + "'"; }
};

TEST_F(ElemScriptRun, LayersAndMembersAnswerTheirElementOnce) {
  const auto a = MakeElement("W3");
  const auto b = MakeElement("W2", {0, 5, 0});
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0]));
              element.SetLayerIds("W1");
              element.Save();
            }),
            NoError);
  // A plank of the core layer, and a chair of nobody's.
  const API_Guid plank = Place(0, {1, 0.1});
  const API_Guid stray = Place(chair, {20, 20});
  ASSERT_EQ(Command([&] {
              CFrameElemRelations member;
              member.OpenGuid(plank, true);
              member.relations.Add(kRelMemberOf, a[1]);
              ASSERT_EQ(member.Save(true), NoError);
            }),
            NoError);
  const std::string run = "local function run(g) return sp_request('elem_runscript', g, 'probe', 'gProbe') end\n";
  // Every layer of an element and its plank answer the same element and text.
  EXPECT_EQ(Run(run + "local r0, r2, rp = run(" + Text(a[0]) + "), run(" + Text(a[2]) + "), run(" + Text(plank) +
                ")\n"
                "assert(r0.value == 'W3 3 W1', r0.value)\n"
                "assert(r0.id == 'W1' and r0.element == r2.element and r0.element == rp.element)\n"
                "assert(r2.value == r0.value and rp.value == r0.value)\n"
                "local rb = run(" + Text(b[1]) + ")\n"
                "assert(rb.value == 'W2 2 ' .. rb.id and rb.element ~= r0.element)\n"
                "assert(run(" + Text(stray) + ") == nil)\n"
                "assert(sp_request('elem_runscript', " + Text(a[0]) + ", 'probe', 'gNothing').value == '')"),
            "");
  // Errors: the arguments, a missing script, and what the script raises.
  struct Case {
    std::string script;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"sp_request('elem_runscript', " + Text(a[0]) + ", 'probe')", "elem_runscript: missing parameters"},
      {"sp_request('elem_runscript', 'nonsense', 'probe', 'g')", "elem_runscript: bad element guid"},
      {"sp_request('elem_runscript', " + Text(a[0]) + ", 'absent', 'g')", "The element script absent is missing"},
      {"sp_request('elem_runscript', " + Text(a[0]) + ", 'broken', 'g')", "no quantities here"},
  };
  for (const Case& c : cases) {
    const std::string error = Run(c.script);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.script << "\n" << error;
  }
}

// "elem_userfiles": each own type file read anew, its ids in the list's sorted order
// (a project's own entry is no file's), a file that is there but does not read said
// so and left byte for byte, a missing one said missing.
TEST_F(ElemScriptRun, UserFilesGiveTheIdsAFreshStartReads) {
  const std::string own = CFrameElemTemplates::GetTemplatesXmlPath(Settings().Services());
  std::ofstream(own) << "<templateinstances>\n"
                        "<composite based=\"tpl-wall\" id=\"Wall b\" idstamp=\"B\" type=\"composite\"><strings/></composite>\n"
                        "<layer based=\"tpl-stud-layer\" id=\"Studs a\" idstamp=\"S\" type=\"layer\"><strings/></layer>\n"
                        "<composite based=\"tpl-wall\" id=\"Mine\" idstamp=\"M\" type=\"composite\" local=\"1\"><strings/></composite>\n"
                        "</templateinstances>\n";
  const std::string corners = CFrameElemCorners::GetCornersXmlPath(Settings().Services());
  const std::string cutOff = "<corners>\n<corner id=\"L butt\" sides=\"1\">\n<offthis>";
  std::ofstream(corners) << cutOff;
  std::filesystem::remove(CFrameCustomLayerOffsets(Settings().Services(), false).FilePath());
  std::ofstream(CFrameCustomLayerOffsets(Settings().Services(), true).FilePath())
      << "<offitems>\n</offitems>\n";
  std::vector<CFrameUserFileIds> files;
  std::vector<std::string> recent;
  ListUserFiles(Settings().Services(), files, recent);
  ASSERT_EQ(files.size(), 4u);
  struct Expected {
    const char* file;
    bool exists, loaded;
    std::vector<std::string> ids;
  };
  const Expected expected[] = {{"SparvikOwnElems.xml", true, true, {"Studs a", "Wall b"}},
                               {"SparvikOffsetsEdge.xml", false, false, {}},
                               {"SparvikOffsetsOpening.xml", true, true, {}},
                               {"SparvikCorners.xml", true, false, {}}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].file, expected[i].file);
    EXPECT_EQ(files[i].exists, expected[i].exists) << files[i].file;
    EXPECT_EQ(files[i].loaded, expected[i].loaded) << files[i].file;
    EXPECT_EQ(files[i].ids, expected[i].ids) << files[i].file;
  }
  EXPECT_TRUE(recent.empty());
  std::stringstream left;
  left << std::ifstream(corners, std::ios::binary).rdbuf();
  EXPECT_EQ(left.str(), cutOff);
  // The same through the request, as an automation reads it.
  InstallUserFileIds(Settings().Services());
  EXPECT_EQ(Run("local files, recent = sp_request('elem_userfiles')\n"
                "assert(#files == 4 and #recent == 0)\n"
                "assert(files[1].file == 'SparvikOwnElems.xml' and files[1].loaded and files[1].ids[2] == 'Wall b')\n"
                "assert(not files[2].exists and files[4].exists and not files[4].loaded and #files[4].ids == 0)"),
            "");
  LuaHooks().userFiles = nullptr;
  EXPECT_NE(Run("sp_request('elem_userfiles')").find("elem_userfiles: element types are not available"),
            std::string::npos);
}

}  // namespace
