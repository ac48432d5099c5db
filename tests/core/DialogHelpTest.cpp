// The guard of a page's or dialog's work, a hot key's failure and the shared help
// key: a failure lands in the notices of the services the page or dialog was made
// with, and the help key, armed by any page's or dialog's idle, opens their help once.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/DialogHelp.hpp"
#include "Core/LogSink.hpp"
#include "Core/Services.hpp"
#include "CoreFixture.hpp"
#include "DG/Dialog.hpp"
#include "SpSystem/Shell.hpp"

namespace {

// An owner of services that only notes the manual's anchors it is asked for.
struct HelpNotes : IFrameServicesOwner {
  void ShowHelp(const char* anchor) override { helps.push_back(anchor); }
  void RequestRebuild() override {}
  void SetDrawingPlane(const double*) override {}
  void RunSettingsDialog() override {}
  std::vector<std::string> helps;
};

struct DialogHelp : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    EnvOwn().InitLanguageRecord();
    // The settings' parts with a log sink and a help of their own: a line or a help
    // that reaches these did not go through the settings' services.
    const CFrameServices& s = Settings().Services();
    log = std::make_unique<CFrameLogSink>(s.Texts());
    own = std::make_unique<CFrameServices>(s.Config(), s.Texts(), *log, s.Notifications(), s.Kinds());
    own->BindOwner(&notes);
  }
  void TearDown() override {
    own.reset();
    log.reset();
    coretest::CoreFixture::TearDown();
  }
  std::unique_ptr<CFrameLogSink> log;
  std::unique_ptr<CFrameServices> own;
  HelpNotes notes;
  std::vector<std::string>& helps = notes.helps;
};

// A page whose one key (Alt+1) runs a command that fails.
class FailingKeys : public CFrameHotKeyObserver {
 public:
  static constexpr SHotKey kKeys[] = {{7, '1', DG::Key::Alt, 0, 0}, {0, 0, 0, 0, 0}};
  FailingKeys(const CFrameServices& services, DG::Panel& panel) : CFrameHotKeyObserver(services, panel, nullptr) {
    RegisterHotKeys(kKeys);
  }
  void DoCommand(Int32) override { throw std::logic_error("no plank chosen"); }
  void ShowPageHelp() override {}
};

TEST_F(DialogHelp, AFailureIsLoggedWithItsPlaceInTheServicesHandedIn) {
  const UInt32 settingsLines = Settings().Services().Log().LineCount();
  bool ran = false;
  GuardPanelCall(*own, "quiet page", [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(log->LineCount(), 0u) << "work that does not fail logs nothing";

  GuardPanelCall(*own, "fascia dialog opened", [] { throw std::runtime_error("no types"); });
  GuardPanelCall(*own, "fascia dialog closed", [] { throw 42; });
  DG::ModalDialog dialog("Keys", 200, 100);
  FailingKeys keys(*own, dialog);
  EXPECT_TRUE(dialog.SendHotKey(dialog.FindHotKey('1', DG::Key::Alt))) << "the key is the page's, failing or not";

  const std::string text = LogText();
  EXPECT_NE(text.find("Sparvik exception std::runtime_error: no types\nfascia dialog opened\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Sparvik exception (unknown): fascia dialog closed\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Sparvik exception std::logic_error: no plank chosen\nhot key\n"), std::string::npos) << text;
  EXPECT_GE(log->LineCount(), 3u);
  EXPECT_EQ(Settings().Services().Log().LineCount(), settingsLines) << "nothing went through the settings' services";
}

TEST_F(DialogHelp, TheHelpKeyOpensTheHelpOfTheServicesHandedInOncePerIdle) {
  DG::ModalDialog joint("Joint settings", 300, 200), beam("Beam", 300, 200);
  CFrameModalDlgHelp jointHelp(*own, joint, "spdlgjoint"), beamHelp(*own, beam, "spdlgbeam");
  jointHelp.OnOpened(joint);
  beamHelp.OnOpened(beam);
  EXPECT_EQ(joint.GetTitle(), "Joint settings, Alt+Shift+F1 Help");
  const short jointKey = joint.FindHotKey(DG::Key::F1, DG::Key::Alt | DG::Key::Shift);
  const short beamKey = beam.FindHotKey(DG::Key::F1, DG::Key::Alt | DG::Key::Shift);

  joint.SendIdle();
  EXPECT_TRUE(joint.SendHotKey(jointKey));
  EXPECT_TRUE(joint.SendHotKey(jointKey)) << "a repeated key is still the dialog's";
  EXPECT_EQ(helps, (std::vector<std::string>{"spdlgjoint"})) << "twice without an idle: once";
  EXPECT_TRUE(beam.SendHotKey(beamKey));
  EXPECT_EQ(helps.size(), 1u) << "the use disarmed the key of every dialog";

  joint.SendIdle();  // one dialog's idle arms the key of every one
  EXPECT_TRUE(beam.SendHotKey(beamKey));
  EXPECT_EQ(helps, (std::vector<std::string>{"spdlgjoint", "spdlgbeam"}));
  EXPECT_TRUE(SpSystem::ShellOpenLog().empty()) << "not through the settings' help";
}

}  // namespace
