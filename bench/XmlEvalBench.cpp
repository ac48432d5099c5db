// Parses and writes large data-like XML documents with this parser and with
// pugixml, and evaluates data-file expressions with kl::CEval and with muparser
// (set anew before each evaluation, as kl::CEval works, and already parsed).
// Prints the time ratios after the runs.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <muParser.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "SpText/Eval.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

// Element types with layers, planks and framing rules, as the data files hold them.
std::string MakeDocument(int types) {
  std::string s = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<elem>\n<elemtypes>\n";
  for (int t = 0; t < types; ++t) {
    s += "\t<elemtype id=\"wall_" + std::to_string(t) + "\" name=\"Ulkosein&amp;\xE4 " + std::to_string(t) +
         "\" kind=\"wall\" thickness=\"198\">\n\t\t<layers>\n";
    for (int l = 0; l < 5; ++l) {
      s += "\t\t\t<layer type=\"" + std::string(l == 2 ? "core" : "boarding") + "\" offset=\"" + std::to_string(l * 22) +
           "\">\n\t\t\t\t<planks spacing=\"options.this.elemsettings.spacing\" width=\"45\" height=\"145\">\n";
      for (int p = 0; p < 4; ++p) {
        s += "\t\t\t\t\t<plank material=\"C24\" x=\"" + std::to_string(p * 600) +
             ".5\" rule=\"round(height/600)*600\"/>\n";
      }
      s += "\t\t\t\t</planks>\n\t\t\t\t<!-- layer " + std::to_string(l) + " -->\n\t\t\t\t<note>Runko &lt;k600&gt;</note>\n\t\t\t</layer>\n";
    }
    s += "\t\t</layers>\n\t</elemtype>\n";
  }
  s += "</elemtypes>\n</elem>\n";
  return s;
}

const std::string& Document() {
  static const std::string doc = MakeDocument(2000);  // about 5 MB
  return doc;
}

const std::vector<std::string>& Expressions() {
  static const std::vector<std::string> e = {
      "options.this.elemsettings.spacing*2+45",
      "(width-2*offset)/3",
      "round(height/600)*600",
      "height-2*45+abs(offset-22)",
      "sin(angle*pi/180)*width+cos(angle*pi/180)*height",
      "width/2-offset+spacing^2/1000",
      "x = 2*3+1",
      "12.5+((width-45)*(height-145))/(spacing+1)",
  };
  return e;
}

const std::map<std::string, double>& Values() {
  static const std::map<std::string, double> v = {{"options.this.elemsettings.spacing", 600},
                                                  {"width", 2400},
                                                  {"offset", 22},
                                                  {"height", 2750},
                                                  {"angle", 30},
                                                  {"spacing", 600},
                                                  {"x", 7}};
  return v;
}

void BM_Parse_Sparvik(benchmark::State& state) {
  XMLItem::SetGlobalOptions(true, false, true);
  const std::string& doc = Document();
  for (auto _ : state) {
    XMLParseStatus st;
    XMLItem root = XMLItem::Parse(doc.c_str(), nullptr, &st);
    benchmark::DoNotOptimize(root.GetChildCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

// The same parse with the tree released outside the timing: how much of the parse
// time goes to releasing the reference-counted nodes.
void BM_ParseKeep_Sparvik(benchmark::State& state) {
  XMLItem::SetGlobalOptions(true, false, true);
  const std::string& doc = Document();
  for (auto _ : state) {
    XMLItem root = XMLItem::Parse(doc.c_str());
    benchmark::DoNotOptimize(root.GetChildCount());
    state.PauseTiming();
    root.Release();
    state.ResumeTiming();
  }
}

void BM_Parse_Pugixml(benchmark::State& state) {
  const std::string& doc = Document();
  for (auto _ : state) {
    pugi::xml_document d;
    // Comments kept and whitespace-only texts dropped, as this parser does.
    pugi::xml_parse_result r = d.load_buffer(doc.data(), doc.size(), pugi::parse_default | pugi::parse_comments | pugi::parse_declaration);
    benchmark::DoNotOptimize(r.status);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_Write_Sparvik(benchmark::State& state) {
  XMLItem::SetGlobalOptions(true, false, true);
  XMLItem root = XMLItem::Parse(Document().c_str());
  for (auto _ : state) {
    Int32 len = 0;
    char* text = XMLItem::ToText(root, true, &len);
    benchmark::DoNotOptimize(text);
    std::free(text);
  }
}

void BM_Write_Pugixml(benchmark::State& state) {
  pugi::xml_document d;
  d.load_buffer(Document().data(), Document().size(), pugi::parse_default | pugi::parse_comments | pugi::parse_declaration);
  for (auto _ : state) {
    struct Sink : pugi::xml_writer {
      std::string out;
      void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
    } sink;
    d.save(sink, "\t");
    benchmark::DoNotOptimize(sink.out.data());
  }
}

struct ValueHook : kl::IEvalSymHook {
  Int32 LookupSymbol(const char* name, double& value) override {
    auto it = Values().find(name);
    if (it == Values().end()) return kl::kEvalSymUnknown;
    value = it->second;
    return kl::kEvalSymFound;
  }
};

void BM_Eval_CEval(benchmark::State& state) {
  kl::CEval eval;
  ValueHook hook;
  eval.hook = &hook;
  for (auto _ : state) {
    for (const std::string& e : Expressions()) {
      double v = 0;
      bool ok = eval.Eval(e.c_str(), v);
      benchmark::DoNotOptimize(ok);
      benchmark::DoNotOptimize(v);
    }
  }
}

// muparser: '=' becomes '==' and '.' is allowed in names.
std::string ForMuparser(const std::string& e) {
  std::string s;
  for (char c : e) s += c == '=' ? std::string("==") : std::string(1, c);
  return s;
}

std::unique_ptr<mu::Parser> MakeMuparser(std::map<std::string, double>& vars) {
  auto p = std::make_unique<mu::Parser>();
  p->DefineNameChars("0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.");
  for (auto& kv : vars) p->DefineVar(kv.first, &kv.second);
  p->DefineConst("pi", 3.141592653589793);
  p->DefineFun("round", [](double x) { return static_cast<double>(static_cast<int>(x > 0 ? x + 0.5 : x - 0.5)); });
  return p;
}

void BM_Eval_MuparserSetEach(benchmark::State& state) {
  std::map<std::string, double> vars = Values();
  auto p = MakeMuparser(vars);
  std::vector<std::string> exprs;
  for (const std::string& e : Expressions()) exprs.push_back(ForMuparser(e));
  for (auto _ : state) {
    for (const std::string& e : exprs) {
      p->SetExpr(e);
      benchmark::DoNotOptimize(p->Eval());
    }
  }
}

void BM_Eval_MuparserParsed(benchmark::State& state) {
  std::map<std::string, double> vars = Values();
  std::vector<std::unique_ptr<mu::Parser>> parsers;
  for (const std::string& e : Expressions()) {
    parsers.push_back(MakeMuparser(vars));
    parsers.back()->SetExpr(ForMuparser(e));
    parsers.back()->Eval();
  }
  for (auto _ : state) {
    for (auto& p : parsers) benchmark::DoNotOptimize(p->Eval());
  }
}

// The ratios use the fastest of several repetitions: on a shared machine the
// slower ones measure the neighbours more than the code.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
#define SP_BENCH(fn, unit) \
  BENCHMARK(fn)->Unit(unit)->Repetitions(5)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true)
SP_BENCH(BM_Parse_Sparvik, benchmark::kMillisecond);
SP_BENCH(BM_ParseKeep_Sparvik, benchmark::kMillisecond);
SP_BENCH(BM_Parse_Pugixml, benchmark::kMillisecond);
SP_BENCH(BM_Write_Sparvik, benchmark::kMillisecond);
SP_BENCH(BM_Write_Pugixml, benchmark::kMillisecond);
SP_BENCH(BM_Eval_CEval, benchmark::kMicrosecond);
SP_BENCH(BM_Eval_MuparserSetEach, benchmark::kMicrosecond);
SP_BENCH(BM_Eval_MuparserParsed, benchmark::kMicrosecond);

// Keeps each run's time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.aggregate_name == "min") times[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  // Keep freed memory in the process: otherwise each iteration of a library that
  // frees its document pays the page faults of fresh memory, and the figures
  // measure the C library's trimming policy instead of the parsers.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const std::string& a, const std::string& b) {
    auto x = reporter.times.find(a);
    auto y = reporter.times.find(b);
    if (x == reporter.times.end() || y == reporter.times.end() || y->second <= 0) return;
    std::printf("%-26s / %-28s = %.2f\n", a.c_str(), b.c_str(), x->second / y->second);
  };
  std::printf("\nRatios (this system / comparison; fastest time per iteration):\n");
  ratio("BM_Parse_Sparvik", "BM_Parse_Pugixml");
  ratio("BM_ParseKeep_Sparvik", "BM_Parse_Pugixml");
  ratio("BM_Write_Sparvik", "BM_Write_Pugixml");
  ratio("BM_Eval_CEval", "BM_Eval_MuparserSetEach");
  ratio("BM_Eval_CEval", "BM_Eval_MuparserParsed");
  benchmark::Shutdown();
  return 0;
}
