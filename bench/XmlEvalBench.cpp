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
#include <sstream>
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
      s += "\t\t\t<layer type=\"" + std::string(l == 2 ? "core" : "boarding") + "\" offset=\"" +
           std::to_string(l * 22) +
           "\">\n\t\t\t\t<planks spacing=\"options.this.elemsettings.spacing\" width=\"45\" height=\"145\">\n";
      for (int p = 0; p < 4; ++p) {
        s += "\t\t\t\t\t<plank material=\"C24\" x=\"" + std::to_string(p * 600) +
             ".5\" rule=\"round(height/600)*600\"/>\n";
      }
      s += "\t\t\t\t</planks>\n\t\t\t\t<!-- layer " + std::to_string(l) +
           " -->\n\t\t\t\t<note>Runko &lt;k600&gt;</note>\n\t\t\t</layer>\n";
    }
    s += "\t\t</layers>\n\t</elemtype>\n";
  }
  s += "</elemtypes>\n</elem>\n";
  return s;
}

// pugixml reads the bytes as they are, as this parser does in single-byte mode;
// left to guess it would convert the declared ISO-8859-1 text to UTF-8 first.
constexpr pugi::xml_encoding kPugiEncoding = pugi::encoding_utf8;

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
    XMLItem root = XMLItem::ParseBuffer(doc.data(), doc.size(), nullptr, &st);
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
    XMLItem root = XMLItem::ParseBuffer(doc.data(), doc.size());
    benchmark::DoNotOptimize(root.GetChildCount());
    state.PauseTiming();
    root.Release();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

// pugixml's parse alone, its document released outside the timing.
void BM_ParseKeep_Pugixml(benchmark::State& state) {
  const std::string& doc = Document();
  for (auto _ : state) {
    auto d = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result r = d->load_buffer(
        doc.data(), doc.size(), pugi::parse_default | pugi::parse_comments | pugi::parse_declaration, kPugiEncoding);
    benchmark::DoNotOptimize(r.status);
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_Parse_Pugixml(benchmark::State& state) {
  const std::string& doc = Document();
  for (auto _ : state) {
    pugi::xml_document d;
    // Comments kept and whitespace-only texts dropped, as this parser does.
    pugi::xml_parse_result r = d.load_buffer(
        doc.data(), doc.size(), pugi::parse_default | pugi::parse_comments | pugi::parse_declaration, kPugiEncoding);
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
    state.SetBytesProcessed(state.bytes_processed() + len);
  }
}

void BM_Write_Pugixml(benchmark::State& state) {
  pugi::xml_document d;
  d.load_buffer(Document().data(), Document().size(),
                pugi::parse_default | pugi::parse_comments | pugi::parse_declaration, kPugiEncoding);
  for (auto _ : state) {
    struct Sink : pugi::xml_writer {
      std::string out;
      void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
    } sink;
    d.save(sink, "\t");
    benchmark::DoNotOptimize(sink.out.data());
    state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(sink.out.size()));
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
SP_BENCH(BM_ParseKeep_Pugixml, benchmark::kMillisecond);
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
      if (r.aggregate_name == "median") medians[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::map<std::string, double> medians;
};

// Bytes of the formatted text each writer makes of the benchmark document.
std::size_t WrittenLength() {
  XMLItem::SetGlobalOptions(true, false, true);
  XMLItem root = XMLItem::Parse(Document().c_str());
  Int32 len = 0;
  std::free(XMLItem::ToText(root, true, &len));
  return static_cast<std::size_t>(len);
}
std::size_t PugiWrittenLength() {
  pugi::xml_document d;
  d.load_buffer(Document().data(), Document().size(),
                pugi::parse_default | pugi::parse_comments | pugi::parse_declaration, kPugiEncoding);
  std::ostringstream out;
  d.save(out, "\t");
  return out.str().size();
}

// Heap bytes in use (the C library's count).
std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Heap each parser's document of the benchmark text takes while it lives.
void PrintDocumentMemory() {
  const std::string& doc = Document();
  XMLItem::SetGlobalOptions(true, false, true);
  std::size_t before = HeapInUse();
  XMLItem root = XMLItem::Parse(doc.c_str());
  std::size_t ours = HeapInUse() - before;
  root.Release();
  before = HeapInUse();
  auto d = std::make_unique<pugi::xml_document>();
  d->load_buffer(doc.data(), doc.size(), pugi::parse_default | pugi::parse_comments | pugi::parse_declaration,
                 kPugiEncoding);
  std::size_t theirs = HeapInUse() - before;
  std::printf("Document memory for %.2f MB of text: this system %.2f MB, pugixml %.2f MB (ratio %.2f)\n",
              static_cast<double>(doc.size()) / 1e6, static_cast<double>(ours) / 1e6, static_cast<double>(theirs) / 1e6,
              static_cast<double>(ours) / static_cast<double>(theirs));
}

// The parsed trees agree with pugixml's: the same elements in the same order with
// the same attributes, texts and comments. Returns false at the first difference.
bool SameTree(const XMLItem& a, pugi::xml_node b) {
  if (std::string(a.GetName()) != b.name()) return false;
  auto attr = b.attributes_begin();
  for (Int32 i = 0; i < a.GetAttrCount(); ++i, ++attr) {
    if (attr == b.attributes_end() || std::string(a.GetAttrName(i)) != attr->name() ||
        std::string(a.GetAttrValue(i)) != attr->value()) {
      return false;
    }
  }
  if (attr != b.attributes_end()) return false;
  pugi::xml_node c = b.first_child();
  for (Int32 p = 0; p < a.GetOrderCount(); ++p, c = c.next_sibling()) {
    Int32 e = a.GetOrderEntry(p);
    if (!c) return false;
    if ((e & 3) == 0 && (c.type() != pugi::node_element || !SameTree(a.GetChild(e >> 2), c))) return false;
    if ((e & 3) == 2 && (c.type() != pugi::node_pcdata || std::string(a.GetText(e >> 2)) != c.value())) return false;
    if ((e & 3) == 3 && (c.type() != pugi::node_comment || std::string(a.GetClearValue(e >> 2)) != c.value()))
      return false;
  }
  return !c;
}

bool OutputsAgree() {
  const std::string& doc = Document();
  XMLItem::SetGlobalOptions(true, false, true);
  XMLItem root = XMLItem::Parse(doc.c_str());
  pugi::xml_document d;
  d.load_buffer(doc.data(), doc.size(), pugi::parse_default | pugi::parse_comments | pugi::parse_declaration,
                kPugiEncoding);
  // This model nests what follows a declaration inside it; pugixml makes it a sibling.
  XMLItem top = root.IsDeclaration() ? root.GetChildByName("elem") : root;
  if (top.IsEmpty() || !SameTree(top, d.child("elem"))) return false;
  // Written and read again, the text is the same document.
  char* text = XMLItem::ToText(root, true);
  XMLItem again = XMLItem::Parse(text);
  std::free(text);
  return XMLItem::Compare(root, again) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Keep freed memory in the process: otherwise each iteration of a library that
  // frees its document pays the page faults of fresh memory, and the figures
  // measure the C library's trimming policy instead of the parsers.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (!OutputsAgree()) {
    std::fprintf(stderr, "The parsed document differs from pugixml's, or does not survive writing.\n");
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const std::string& a, const std::string& b) {
    auto x = reporter.times.find(a);
    auto y = reporter.times.find(b);
    if (x == reporter.times.end() || y == reporter.times.end() || y->second <= 0) return;
    std::printf("%-26s / %-28s = %.2f (min)", a.c_str(), b.c_str(), x->second / y->second);
    auto xm = reporter.medians.find(a);
    auto ym = reporter.medians.find(b);
    if (xm != reporter.medians.end() && ym != reporter.medians.end() && ym->second > 0) {
      std::printf("  %.2f (median)", xm->second / ym->second);
    }
    std::printf("\n");
  };
  std::printf("\nRatios (this system / comparison; time per iteration, min and median of the repetitions):\n");
  ratio("BM_Parse_Sparvik", "BM_Parse_Pugixml");
  ratio("BM_ParseKeep_Sparvik", "BM_ParseKeep_Pugixml");
  ratio("BM_Write_Sparvik", "BM_Write_Pugixml");
  // Throughput from the fastest and the median repetition (times are in ms).
  auto rate = [&](const std::string& name, double bytes) {
    auto x = reporter.times.find(name);
    auto m = reporter.medians.find(name);
    if (x == reporter.times.end() || m == reporter.medians.end() || x->second <= 0 || m->second <= 0) return;
    std::printf("%-26s %8.0f MB/s (min time)  %8.0f MB/s (median time)\n", name.c_str(), bytes / (x->second * 1e3),
                bytes / (m->second * 1e3));
  };
  const double text = static_cast<double>(Document().size());
  rate("BM_Parse_Sparvik", text);
  rate("BM_Parse_Pugixml", text);
  rate("BM_ParseKeep_Sparvik", text);
  rate("BM_ParseKeep_Pugixml", text);
  rate("BM_Write_Sparvik", static_cast<double>(WrittenLength()));
  rate("BM_Write_Pugixml", static_cast<double>(PugiWrittenLength()));
  ratio("BM_Eval_CEval", "BM_Eval_MuparserSetEach");
  ratio("BM_Eval_CEval", "BM_Eval_MuparserParsed");
  PrintDocumentMemory();
  benchmark::Shutdown();
  return 0;
}
