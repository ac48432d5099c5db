// The instance check of the type dialogs, which runs at every keystroke: a six-layer
// composite checked in a store of 1,000, 2,000 and 4,000 instances, host time
// excluded. Target: under 100 µs at 1×, within 1.2× at 2× and 4× (the id lookups go
// through the store's index, not along the list).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Lifecycle.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElemTypes/Install.hpp"
#include "SpTest/TestHost.hpp"

namespace {

constexpr const char* kTemplates =
    "<elemtemplate templateid=\"tpl-stud-layer\" class=\"layer\" id=\"[id]\" idstamp=\"[idstamp]\"><layers>"
    "<layer type=\"core\" thickness=\"[thickness;type=length;default=0.145]\">"
    "<planks group=\"vertical\" axis=\"y\" spacing=\"[spacing;type=length;default=0.6]\" framingrule=\"1\">"
    "<material id=\"[matid;type=matid;default=C24-45x145]\"/></planks></layer></layers></elemtemplate>"
    "<elemtemplate templateid=\"tpl-wall\" class=\"composite\" id=\"[id]\" idstamp=\"[idstamp]\"/>";

// Fills the id, thickness and material placeholders of tpl-stud-layer. Spacing gets no replacement
// here; the template names 0.6 as its default.
std::string Layer(const std::string& id) {
  return "<layer based=\"tpl-stud-layer\" id=\"" + id + "\" idstamp=\"\" type=\"layer\"><strings>"
         "<replace source=\"id\">" + id + "</replace><replace source=\"thickness\">0.145</replace>"
         "<replace source=\"matid\">C24-45x145</replace></strings></layer>\n";
}

// One layer line of the composite, pointing at a layer instance by its id.
std::string Entry(const std::string& ref, const char* type, const char* anchor = "") {
  return "<layer ref=\"" + ref + "\" anchorname1=\"" + anchor + "\" anchorname2=\"\" type=\"" + type +
         "\" studs=\"\" spacepre=\"0\"/>";
}

void BM_ValidateSixLayerComposite(benchmark::State& state) {
  SpTest::TestHost test;
  ResetLifecycleForTest(Settings());
  XMLItem::SetGlobalOptions(true, false, true);
  EnvOwn().InitLanguageRecord();
  Blocks().Load(false);
  ResetElemTypesForTest();
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before Load reads it.
  std::ofstream(GetUserSettingsPath(Settings().Block(), kElemTypesFileName))
      << "<sparvik><elem><elemtypes/><elemtemplates>" << kTemplates << "</elemtemplates></elem></sparvik>";
  ElemTypes().Load(false);
  InstallElemTypes();
  ElemTemplates().Load();
  const int n = static_cast<int>(1000 * state.range(0));
  std::string text = "<templateinstances>\n";
  // Writes n - 1 layers with scattered, distinct ids: 7919 shares no factor with n, so no
  // remainder repeats. At n = 1000 they run 0, 919, 838 and so on. The one id left out is Own-81
  // at all three sizes, so Own-1 to Own-6, which the composite needs, are present.
  for (int i = 0; i < n - 1; ++i) text += Layer("Own-" + std::to_string((i * 7919) % n));
  // The composite is the nth instance and stands last in the text, because the timed check picks
  // it up from the back of the store.
  text += "<composite based=\"tpl-wall\" id=\"EW own\" idstamp=\"\" type=\"composite\"><strings>"
          "<replace source=\"id\">EW own</replace></strings><layers>" +
          Entry("Own-1", "finish_ext", "front") + Entry("Own-2", "extstud") + Entry("Own-3", "boarding_ext") +
          Entry("Own-4", "core") + Entry("Own-5", "intstud") + Entry("Own-6", "boarding_int") +
          "</layers></composite>\n</templateinstances>\n";
  ElemTemplates().LoadInstancesFromText(text.c_str(), true);
  // A reference into the store, so instances must not be changed until the loop is done.
  CFrameElemTemplates::CParsedInstance& composite = *ElemTemplates().instances.back();
  std::string message;
  for (auto _ : state) {
    const bool complete = ElemTemplates().ValidateInstance(composite, message);
    benchmark::DoNotOptimize(complete);
    // An incomplete composite marks the row as failed, so a check that gave up early does not pass
    // for a fast one.
    if (!complete) state.SkipWithError(message.c_str());
  }
  state.counters["instances"] = n;
  state.counters["target_us"] = 100.0;
  // The stores outlive this function. Without clearing them, the next size would start with these
  // instances and templates still loaded.
  ElemTemplates().instances.clear();
  ElemTemplates().templates.clear();
  ResetElemTypesForTest();
}
BENCHMARK(BM_ValidateSixLayerComposite)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
