// "FRRE" parse and write of ten relations with two texts: the block read into a
// set and the set written back into a chunk store. The keep flag is set so that no
// host call (the existence check of pruning) is timed. Target: under 5 µs.
#include <benchmark/benchmark.h>

#include <vector>

#include "Plank/Relations.hpp"
#include "GSRoot/Guid.hpp"

namespace {

void BM_RelationsParseWrite10(benchmark::State& state) {
  CFrameRelationSet source;
  source.keep = true;
  for (int i = 0; i < 10; ++i) source.Add(i % 2 == 0 ? kRelMemberOf : kRelProjCopy, GS::Guid::Generate(), 1, 0, 2);
  source.Texts() = {"wall A", "layer 2"};
  const std::vector<unsigned char> block = source.Serialize();
  kl::CAcadChunkStore store;
  const API_Guid master = GS::Guid::Generate();
  CFrameRelationSet set;
  set.keep = true;
  for (auto _ : state) {
    set.Parse(block.data(), static_cast<UInt32>(block.size()), kRelationsVersion);
    set.Add(kRelMaster, master);  // a change, so the write is not skipped
    set.WriteChunks(store);
    benchmark::DoNotOptimize(store.GetChunk(kRelationsTag));
  }
  state.counters["target_us"] = 5.0;
}
BENCHMARK(BM_RelationsParseWrite10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
