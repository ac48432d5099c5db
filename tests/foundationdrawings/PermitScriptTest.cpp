// The script host of element descriptions: scripts working on the element being
// prepared through its own parameter handler, their failures, "lang" children, the
// strict converter, fresh states and the restricted libraries of untrusted files.
#include "FoundationDrawings/PermitScript.hpp"
#include "PermitFixture.hpp"

namespace {

struct PermitScriptTest : permittest::PermitFixture {
  HostElementRecord record{};
  kl::CParamHandler params{true};
  CPermitScriptOptions options;

  void SetUp() override {
    PermitFixture::SetUp();
    CreateDetMarker(Services(), record, params, XMLItem());
  }
  // Applies the description's children to the marker; the exception's text, empty
  // when none.
  std::string Apply(const std::string& xml, const HostElementRecord* parent = nullptr) {
    XMLParseStatus status;
    const XMLItem node = XMLItem::ParseBuffer(xml.c_str(), xml.size(), "d", &status);
    EXPECT_FALSE(node.IsEmpty()) << xml;
    // Applied inside a command, as every caller does; the command fails with the error.
    return ErrorOf([&](CFrameCmdContext& ctx) { ApplyMarkerItems(ctx, node, record, &params, parent, options); });
  }
  std::string Text(const char* name) {
    char text[512] = {};
    EXPECT_TRUE(params.GetStr(name, text, sizeof text)) << name;
    return text;
  }
  double Value(const char* name) {
    double v = -1;
    EXPECT_TRUE(params.GetNum(name, v)) << name;
    return v;
  }
};

std::string Script(const std::string& body) { return "<d><script><![CDATA[" + body + "]]></script></d>"; }

TEST_F(PermitScriptTest, AScriptWorksOnTheElementBeingPrepared) {
  const HostElementRecord wall = Read(Wall({0, 0}, {4, 0}));
  // The parent's GUID text, a parameter set without closing, a record field set and closed.
  EXPECT_EQ(Apply(Script(R"(function OnCreateMarker(parent)
      ac_objectopen()
      ac_objectset("iText1", parent)
      ac_objectset("iTextXoff", ac_objectget("A") * 2)
    end)"),
                  &wall),
            "");
  EXPECT_EQ(Text("iText1"), GS::Guid(wall.header.guid).ToString());
  EXPECT_EQ(Value("iTextXoff"), 2.0) << "kept without ac_objectclose";
  EXPECT_EQ(Apply(Script(R"(function OnCreateMarker(parent)
      ac_objectopen() ac_objectset("iText2", "[" .. parent .. "]") ac_objectclose() end)")),
            "");
  EXPECT_EQ(Text("iText2"), "[]") << "no parent: the empty string";
  // Globals of one script are gone in the next, even in one description.
  EXPECT_EQ(Apply("<d><script>leftover = 7 function OnCreateMarker() end</script>"
                  "<script>function OnCreateMarker() ac_objectopen() ac_objectset('iText3', tostring(leftover)) "
                  "ac_objectclose() end</script></d>"),
            "");
  EXPECT_EQ(Text("iText3"), "nil");
}

TEST_F(PermitScriptTest, FailingScriptsNameTheStepLuasErrorAndTheScript) {
  struct Case {
    std::string xml;
    const char* starts;
    const char* holds;
  };
  const Case cases[] = {
      {Script("x = = 1"), "Loading script failed:\n\n", "(x = = 1)"},
      {Script("error('at load')"), "Loading script failed:\n\n", "at load"},
      {Script("x = 1"), "Running script failed:\n\n", "OnCreateMarker"},
      {Script("function OnCreateMarker() error('boom') end"), "Running script failed:\n\n", "boom"},
  };
  for (const Case& c : cases) {
    const std::string message = Apply(c.xml);
    EXPECT_NE(message.find(c.starts), std::string::npos) << message;
    EXPECT_NE(message.find(c.holds), std::string::npos) << message;
  }
  // The quoted script is its first 100 bytes, cut on a character boundary.
  const std::string longScript = "-- " + std::string(96, 'x') + "\xC3\xA5" + " more\nfunction OnCreateMarker() error('e') end";
  const std::string message = Apply(Script(longScript));
  EXPECT_NE(message.find("(-- " + std::string(96, 'x') + ")"), std::string::npos) << message;
  EXPECT_EQ(PermitCutText("ab\xC3\xA5", 3), "ab");
  EXPECT_EQ(PermitCutText("ab\xC3\xA5", 4), "ab\xC3\xA5");
}

TEST_F(PermitScriptTest, TagsLanguagesAndEmptyScripts) {
  // A script without text changes nothing and raises nothing.
  EXPECT_EQ(Apply("<d><script/><script>   </script></d>"), "");
  // "lang" applies a child only in the foundation language, any case.
  options.lang = "eng";
  EXPECT_EQ(Apply(R"(<d><objparam name="iTextXoff" lang="fin">5</objparam>
                      <objparam name="iTextYoff" lang="ENG">6</objparam><objparam name="iDimX">7</objparam></d>)"),
            "");
  EXPECT_EQ(Value("iTextXoff"), 0.0);
  EXPECT_EQ(Value("iTextYoff"), 6.0);
  EXPECT_EQ(Value("iDimX"), 7.0);
  options.lang = "fin";
  EXPECT_EQ(Apply(R"(<d><objparam name="iTextXoff" lang="FIN">5</objparam></d>)"), "");
  EXPECT_EQ(Value("iTextXoff"), 5.0);
  // "Script" is no script: the strict converter refuses it, and an exception ends the walk.
  EXPECT_NE(Apply(R"(<d><Script>function OnCreateMarker() end</Script><objparam name="iDimY">3</objparam></d>)"), "");
  EXPECT_EQ(Value("iDimY"), 0.0);
}

// Scripts of a file outside the data folders get no files, programs, modules or
// debugging; the data folders' own file's scripts get them.
TEST_F(PermitScriptTest, UntrustedScriptsRunRestricted) {
  const std::string probe = Script(R"(function OnCreateMarker()
      ac_objectopen()
      ac_objectset("iText1", type(io) .. type(os) .. type(require) .. type(debug) .. tostring(string.dump == nil))
      local ok = pcall(function() return io.open("/etc/hostname") end)
      ac_objectset("iText2", tostring(ok))
      ac_objectclose()
    end)");
  options.libraries = ScriptLibraries::Embedded;
  EXPECT_EQ(Apply(probe), "");
  EXPECT_EQ(Text("iText1").substr(0, 9), "nilnilnil") << Text("iText1");
  EXPECT_EQ(Text("iText2"), "false") << "io.open fails";
  // Bytecode is refused as a script.
  EXPECT_NE(Apply(Script("\x1bLua")).find("Loading script failed"), std::string::npos);
  options.libraries = ScriptLibraries::Standard;
  EXPECT_EQ(Apply(probe), "");
  EXPECT_EQ(Text("iText1").substr(0, 5), "table");
}

}  // namespace
