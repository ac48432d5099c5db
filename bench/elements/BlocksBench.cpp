// An element layer's data blocks read and written as one layer's open and save do:
// the settings record "FRES", the sources block "FRET" with 20 sources and the
// option block "FREU", into and out of a chunk store. No host call is made.
// Target: under 10 µs per layer.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Elements/ElemBlocks.hpp"

namespace {

CFrameElemData Layer() {
  CFrameElemData data;
  CopyToField(data.settings.typeId, sizeof data.settings.typeId, "L-FRAME-195");
  CopyToField(data.settings.compositeId, sizeof data.settings.compositeId, "EW-195");
  for (unsigned char i = 0; i < 20; ++i) {
    API_Guid g{};
    std::memset(&g, i + 1, sizeof g);
    data.sources.insert(g);
  }
  data.xml.SetOptions(XMLItem::Parse("<elemoptions><option id=\"corner\" state=\"1\">dist=0.1</option></elemoptions>"));
  data.xml.SetCorners(XMLItem::Parse("<corners><corner nr=\"1\" id=\"L\"/></corners>"));
  return data;
}

void BM_LayerBlocksReadAndWritten(benchmark::State& state) {
  CFrameElemData data = Layer();
  kl::CAcadChunkStore store;
  data.Save(store);
  const auto exists = [](const API_Guid&) { return ElemSourceKind::Source; };
  for (auto _ : state) {
    CFrameElemData read;
    read.Load(store, exists);
    read.Save(store);
    benchmark::DoNotOptimize(store.GetCount());
  }
}
BENCHMARK(BM_LayerBlocksReadAndWritten)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
