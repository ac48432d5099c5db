// The template store's costs, host time excluded (the stand-in only holds the
// user folder and the configuration):
//   - expanding a template of about 20 KB with 50 tags, at 1×, 2× and 4× its length
//     (tags and text grow together): target under 200 µs at 1× and linear;
//   - the catalogue's lookup of an own composite of three layer instances with its
//     layers read (the expansion is built anew on every lookup): under 400 µs;
//   - loading 1,000 instances from their text, at 1×, 2× and 4×: under 30 ms at 1×
//     and linear (the id lookup while loading is an index).
// Measured on an 8-core machine under a load of about 20 (medians of three, runs
// apart): 83 to 147 µs, 280 to 290 µs and 330 to 580 µs for the expansions (the
// text's write and parse alone: 31 to 51, 56 to 60, 129 to 212 µs), 16 to 23 µs for
// the lookup, 2.0 to 3.3, 4.3 to 6.0 and 9.0 to 17.5 ms for the loads.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Core/Lifecycle.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElemTypes/Install.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// One block of a framed layer's body: about 400 bytes with one tag in it.
std::string Block(int i) {
  const std::string n = std::to_string(i);
  return "<planks group=\"g" + n + "\" axis=\"y\" spacing=\"[spacing" + n +
         ";type=length;default=0.6]\" framingrule=\"1\" opening_parallel=\"1\" opening_normal=\"1\">"
         "<material id=\"C24-45x145\" rotangle=\"0\" duplicate_zoff=\"0\"/>"
         "<opening_side><material id=\"C24-45x145\"/></opening_side>"
         "<opening_top><material id=\"C24-45x145\"/></opening_top>"
         "<opening_bot><material id=\"C24-45x145\"/></opening_bot>"
         "<force><parallel x2off=\"0\" handleto1=\"-thickness\"/></force></planks>";
}

// A template of `blocks` blocks, one tag each (50 blocks: about 20 KB), and the
// replacements of an instance that gives every other tag a value (the rest expand
// to their defaults).
struct Expansion {
  CFrameElemTemplates::CParsedTemplate parsed;
  XMLItem node;
  std::vector<CFrameElemTemplates::STag> values;
  std::size_t bytes = 0;

  explicit Expansion(int blocks) {
    XMLItem::SetGlobalOptions(true, false, true);
    std::string text = "<elemtemplate templateid=\"tpl\" class=\"layer\" id=\"[id]\"><layers><layer type=\"core\">";
    for (int i = 0; i < blocks; ++i) text += Block(i);
    text += "</layer></layers></elemtemplate>";
    bytes = text.size();
    node = XMLItem::Parse(text.c_str());
    parsed.Parse(Settings().Services(), node);
    values.push_back({"id", "id", "Own layer"});
    for (int i = 0; i < blocks; i += 2) {
      const std::string name = "spacing" + std::to_string(i);
      values.push_back({name, name, "0.625"});
    }
  }
};

void BM_ExpandTemplate(benchmark::State& state) {
  Expansion e(static_cast<int>(50 * state.range(0)));
  for (auto _ : state) {
    XMLItem out;
    e.parsed.ParseTags(e.node, e.values, out, "Own layer");
    benchmark::DoNotOptimize(out);
  }
  state.counters["kb"] = static_cast<double>(e.bytes) / 1024.0;
  state.counters["tags"] = static_cast<double>(e.parsed.Tags().size());
  state.counters["target_us"] = 200.0 * static_cast<double>(state.range(0));
}
BENCHMARK(BM_ExpandTemplate)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// The floor under the expansion: writing the template out and parsing a text of its
// length once, which every expansion does.
void BM_WriteAndParseTemplateText(benchmark::State& state) {
  Expansion e(static_cast<int>(50 * state.range(0)));
  for (auto _ : state) {
    Int32 length = 0;
    char* text = XMLItem::ToText(e.node, false, &length);
    XMLItem parsed = XMLItem::Parse(text);
    std::free(text);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_WriteAndParseTemplateText)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// The store set up as the add-on has it: the catalogue with its templates in the user
// folder, the instances loaded from a text.
struct Store {
  SpTest::TestHost test;

  explicit Store(const std::string& templates) {
    ResetLifecycleForTest(Settings());
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    ResetElemTypesForTest();
    std::ofstream(GetUserSettingsPath(Settings().Block(), kElemTypesFileName))
        << "<sparvik><elem><elemtypes/><elemtemplates>" << templates << "</elemtemplates></elem></sparvik>";
    ElemTypes().Load(false);
    InstallElemTypes();
    ElemTemplates().Load();
  }
  ~Store() {
    ElemTemplates().instances.clear();
    ElemTemplates().templates.clear();
    ResetElemTypesForTest();
  }
};

// The shipped templates' shape: a stud layer with its plates, a boarding, a wall.
constexpr const char* kTemplates =
    "<elemtemplate templateid=\"tpl-stud-layer\" class=\"layer\" id=\"[id]\" idstamp=\"[idstamp]\"><layers>"
    "<layer type=\"core\" thickness=\"[thickness;type=length;default=0.145]\" studmindist=\"[studmindist;type=length]\">"
    "<planks group=\"bottom\" axis=\"x\" skipaxis=\"1\"><material id=\"[matid_bot;type=matid;default=@matid]\"/>"
    "<force><parallel x2off=\"0\" handleto1=\"-thickness\"/></force></planks>"
    "<planks group=\"top\" axis=\"x\" skipaxis=\"1\"><material id=\"[matid_top;type=matid;default=@matid]\"/>"
    "<force><parallel x1off=\"0\" handleto1=\"thickness\"/></force></planks>"
    "<planks group=\"vertical\" axis=\"y\" spacing=\"[spacing;type=length;default=0.6]\" framingrule=\"1\">"
    "<material id=\"[matid;type=matid;default=C24-45x145]\"/></planks></layer></layers></elemtemplate>"
    "<elemtemplate templateid=\"tpl-board-layer\" class=\"boarding\" id=\"[id]\" idstamp=\"[idstamp]\"><layers>"
    "<boarding type=\"boarding_int\" thickness=\"[thickness;type=length;default=0.0125]\">"
    "<board width=\"[boardwidth;type=length;default=1.2]\" height=\"[boardheight;type=length;default=2.7]\" "
    "id=\"[boardid;type=matid;default=Gypsum-12.5]\"/></boarding></layers></elemtemplate>"
    "<elemtemplate templateid=\"tpl-wall\" class=\"composite\" id=\"[id]\" idstamp=\"[idstamp]\">"
    "<elemweight text=\"[weight_text;default=kg]\"/></elemtemplate>";

std::string Instance(const char* kind, const std::string& based, const std::string& id, const std::string& more) {
  return "<" + std::string(kind) + " based=\"" + based + "\" id=\"" + id + "\" idstamp=\"\" type=\"" + kind +
         "\"><strings><replace source=\"id\">" + id + "</replace><replace source=\"idstamp\"></replace>" + more +
         "</strings>" + (std::string(kind) == "composite"
                             ? "<layers><boarding ref=\"Gyp\" anchorname1=\"\" anchorname2=\"\" type=\"boarding_ext\" "
                               "studs=\"core\" spacepre=\"0\"/><layer ref=\"Studs\" anchorname1=\"\" anchorname2=\"\" "
                               "type=\"core\" studs=\"\" spacepre=\"0\"/><boarding ref=\"Gyp\" anchorname1=\"\" "
                               "anchorname2=\"\" type=\"boarding_int\" studs=\"core\" spacepre=\"0\"/></layers>"
                             : std::string()) +
         "</" + kind + ">";
}

void BM_GetElemTypeOwnComposite(benchmark::State& state) {
  Store store(kTemplates);
  const std::string text =
      "<templateinstances>" +
      Instance("layer", "tpl-stud-layer", "Studs", "<replace source=\"matid\">C24-45x145</replace>") +
      Instance("layer", "tpl-board-layer", "Gyp", "") + Instance("composite", "tpl-wall", "EW own", "") +
      "</templateinstances>";
  ElemTemplates().LoadInstancesFromText(text.c_str(), true);
  for (auto _ : state) {
    CFrameElemTypeDef def;
    benchmark::DoNotOptimize(ElemTypes().GetElemType("EW own", &def, true));
    if (def.layers.size() != 3) state.SkipWithError("the own composite did not expand into three layers");
  }
  state.counters["target_us"] = 400.0;
}
BENCHMARK(BM_GetElemTypeOwnComposite)->Unit(benchmark::kMicrosecond);

void BM_LoadInstances(benchmark::State& state) {
  Store store(kTemplates);
  const int n = static_cast<int>(1000 * state.range(0));
  std::string text = "<templateinstances>\n";
  for (int i = 0; i < n; ++i) {
    const std::string id = "Own-" + std::to_string((i * 7919) % n);  // not in id order
    text += i % 3 == 2 ? Instance("composite", "tpl-wall", id, "")
                       : Instance("layer", i % 3 == 0 ? "tpl-stud-layer" : "tpl-board-layer", id,
                                  "<replace source=\"thickness\">0.145</replace>");
    text += "\n";
  }
  text += "</templateinstances>\n";
  for (auto _ : state) {
    ElemTemplates().LoadInstancesFromText(text.c_str(), true);
    if (ElemTemplates().instances.size() != static_cast<std::size_t>(n))
      state.SkipWithError("not every instance was loaded");
  }
  state.counters["instances"] = n;
  state.counters["target_ms"] = 30.0 * static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadInstances)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

// The add-on runs in the host's process, whose heap is large and warm. A benchmark's
// small heap is not: every expansion frees a tree of its template's size at the top
// of the heap, the allocator gives those pages back and the next expansion faults
// them in again, which costs more than the expansion itself. Pages are kept, and
// blocks of these sizes stay in the heap, as they would in the host.
int main(int argc, char** argv) {
  constexpr int kKeepBytes = 64 << 20;
  mallopt(M_TRIM_THRESHOLD, kKeepBytes);
  mallopt(M_TOP_PAD, kKeepBytes / 4);
  mallopt(M_MMAP_THRESHOLD, kKeepBytes);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
