// Declaration-language parsing: throughput on a configuration-like text
// (many small blocks) and on a long numeric array, each beside reading the
// same tree from its intern-format bytes.

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "quorel/bio.h"
#include "quorel/decl_parser.h"
#include "quorel/diag.h"
#include "quorel/error.h"

namespace quorel {

namespace {

// Two hundred blocks of the same shape, each a slider, a button and a list, with the block number
// spliced into the names, numbers and strings so no two blocks read alike.
std::string blocksText() {
  std::string text = "{\n";
  for (int b = 0; b < 200; ++b) {
    const std::string n = std::to_string(b);
    text += "  struct block" + n + " { string type = block // panel " + n + "\n" +
            "    struct slider { string type = slider string stype = log float min = 0.1 float max = 40*" + n +
            " float value = 3 }\n" + "    struct button { string type = button string cap = \"Press " + n + "\" }\n" +
            "    struct list[] { {int case = " + n + "} {\"One\"} {\"Two\"} }\n  }\n";
  }
  return text + "}\n";
}

// One array of 100000 values; std::to_string prints six decimals, so i = 3 gives 0.750000, and
// every element but the first is preceded by a comma and a space.
std::string arrayText() {
  std::string text = "{ float values[100,] = {";
  for (int i = 0; i < 100000; ++i) text += (i == 0 ? "" : ", ") + std::to_string(i * 0.25);
  return text + "} }\n";
}

pnt parse(const std::string& text) {
  DeclParser parser(std::make_unique<std::istringstream>(text));
  pnt root;
  parser.parse(root);
  // A parse that is not complete raises, so a broken benchmark text fails the run instead of being
  // timed.
  if (!parser.complete()) raiseError("benchmark text does not parse");
  return root;
}

void parseText(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(parse(text));
  // The rate is in bytes of declaration text per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void readIntern(benchmark::State& state, const std::string& text) {
  BIOBuffer buffer;
  // Parsing and writing happen once, before the loop, so only the read from memory is timed.
  parse(text).write(buffer);
  const std::string& bytes = buffer.bytes();
  for (auto _ : state) {
    BIOM in(bytes.data(), static_cast<int>(bytes.size()));
    pnt root;
    root.read(in);
    benchmark::DoNotOptimize(root);
  }
  // Counting text bytes rather than intern bytes makes this rate directly comparable with the
  // matching parse benchmark.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));  // per byte of text
}

// Each text is built before its benchmark's timed loop starts, so making it is not measured.
void BM_DeclParseBlocks(benchmark::State& state) { parseText(state, blocksText()); }
void BM_InternReadBlocks(benchmark::State& state) { readIntern(state, blocksText()); }
void BM_DeclParseArray(benchmark::State& state) { parseText(state, arrayText()); }
void BM_InternReadArray(benchmark::State& state) { readIntern(state, arrayText()); }

BENCHMARK(BM_DeclParseBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InternReadBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeclParseArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InternReadArray)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace quorel
