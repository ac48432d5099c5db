// The program's registry of process-wide state: entries live in the program in use,
// go with it when it is cleared (the module's unload), and an entry the module
// fills that is found empty fails the command naming it.
#include <fstream>
#include <stdexcept>
#include <string>

#include "CoreFixture.hpp"
#include "Core/Program.hpp"
#include "Core/RenumElems.hpp"
#include "Core/XmlBase.hpp"

namespace {

struct ProgramState : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
  }
  // Fills entries of each kind through their own faces: hooks a lower layer calls
  // up through, the palette set and its busy count, and a data file.
  void Fill(CFrameXmlBase& file) {
    RenumHooks().layerId = [](const API_Guid&, std::string& id) {
      id = "L";
      return true;
    };
    RenumSelectionCommand() = [](const CFrameServices&, const API_Guid&, DG::Item*, const char*, Int32, int, const std::vector<API_Guid>*) {};
    GetLifecycleHooks().reloadFascias = [] {};
    PaletteSet().toggle = [](int, int) { return true; };
    PaletteBusyCounter() = 2;
    std::ofstream(Test().Root() + "data.xml") << "<sparvik><materials/></sparvik>";
    std::string error;
    ASSERT_EQ(file.Load(Test().Root() + "data.xml", error), CFrameXmlBase::kLoaded) << error;
  }
  // Whether any entry Fill sets is still set in the program in use.
  static bool AnyFilled(const XMLItem& fileRoot) {
    return RenumHooks().layerId || RenumSelectionCommand() || GetLifecycleHooks().reloadFascias ||
           PaletteSet().toggle || PaletteBusyCounter() != 0 || CFrameXmlBase::OwnerOf(fileRoot) != nullptr;
  }
};

TEST_F(ProgramState, TheModulesProgramHoldsWhatItFilledAndItsUnloadEmptiesIt) {
  CFrameProgram module(Settings().Services());
  InstallProgram(&module);
  {
    CFrameXmlBase file(Settings().Services());
    Fill(file);
    EXPECT_TRUE(AnyFilled(file.Root()));
    EXPECT_EQ(CFrameXmlBase::OwnerOf(file.Root()), &file) << "the data file is listed in the module's program";

    // Another program sees none of it.
    CFrameProgram other(Settings().Services());
    InstallProgram(&other);
    EXPECT_FALSE(AnyFilled(file.Root()));
    other.Clear();
    InstallProgram(&module);
  }
  EXPECT_GT(module.Count(), 0u);

  // The unload: the entries go while the program is in use, then the program.
  module.Clear();
  EXPECT_EQ(module.Count(), 0u);
  CFrameXmlBase later(Settings().Services());
  EXPECT_FALSE(AnyFilled(later.Root())) << "every entry is made again empty";
  InstallProgram(nullptr);
}

TEST_F(ProgramState, AnUnfilledEntryFailsTheCommandNamingIt) {
  ASSERT_FALSE(RenumSelectionCommand());
  try {
    CFrameRenumElems::RenumberSelection(Settings().Services(), API_Guid{}, nullptr, "", 0, 0, nullptr);
    ADD_FAILURE() << "the renumbering ran without its command";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "RenumSelectionCommand: the entry is not filled (the add-on's start fills it)");
  }
}

}  // namespace
