// Placing and locating sealed blocks in this Mac's store: 100,000 small blocks written to tmp and
// placed into their shard folders, then each located through the store set.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/stores/stores.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace {

using pelk::stores::Hash;
using pelk::stores::Key;
using pelk::stores::Stores;

constexpr int kBlocks = 100000;

// The hash is that of the plain text, while the bytes are the sealed form that goes to disk.
struct Sealed {
  Hash hash;
  std::string bytes;
};

std::vector<Sealed> seal_blocks(const Key& key) {
  pelk::cipher::Cipher c(key);
  std::vector<Sealed> out;
  out.reserve(kBlocks);
  for (int i = 0; i < kBlocks; ++i) {
    // The number at the front gives each block its own text and so its own hash. The texts run
    // from 207 bytes for block 0 to 211 for block 99999.
    std::string text = "block " + std::to_string(i) + std::string(200, 'x');
    Hash h = pelk::cipher::block_hash(pelk::platform::as_bytes(text));
    auto s = c.seal(h, pelk::platform::as_bytes(text));
    out.push_back(Sealed{h, std::string(s->begin(), s->end())});
  }
  return out;
}

// On failure the benchmark is already marked as skipped, so a caller only has to return when this
// gives false.
bool place_all(const Stores& set, const std::vector<Sealed>& blocks, benchmark::State& state) {
  for (const Sealed& b : blocks) {
    std::string t = set.mac.tmp(b.hash);
    // O_EXCL turns a temporary file that already exists into an error instead of writing over it.
    auto fd = pelk::platform::open_file(t, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!fd || !pelk::platform::write_all(fd->get(), b.bytes, t).ok()) {
      state.SkipWithError("could not write a temporary block");
      return false;
    }
    if (auto placed = set.mac.place(t, b.hash, false); !placed) {
      state.SkipWithError(placed.error().text.c_str());
      return false;
    }
  }
  return true;
}

// Both benchmarks get the same bytes on every run (1, 4, 7 and so on), and each uses the one key
// for sealing and for opening its store.
Key bench_key() {
  Key k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(i * 3 + 1);
  return k;
}

void BM_Place100kSealedBlocks(benchmark::State& state) {
  Key key = bench_key();
  std::vector<Sealed> blocks = seal_blocks(key);
  for (auto _ : state) {
    state.PauseTiming();
    // Held by pointer so that the folder and its 100,000 files can be removed below while the
    // clock is stopped; a plain local would be cleaned up at the end of the loop body, with the
    // clock running.
    auto dir = std::make_unique<pelk::testing::TempDir>("stores-bench");
    auto set = Stores::open(dir->path(), key);
    if (!set) {
      state.SkipWithError(set.error().text.c_str());
      return;
    }
    state.ResumeTiming();
    if (!place_all(*set, blocks, state)) return;
    state.PauseTiming();
    dir.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_Place100kSealedBlocks)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Locate100kSealedBlocks(benchmark::State& state) {
  Key key = bench_key();
  std::vector<Sealed> blocks = seal_blocks(key);
  pelk::testing::TempDir dir("stores-bench");
  auto set = Stores::open(dir.path(), key);
  if (!set) {
    state.SkipWithError(set.error().text.c_str());
    return;
  }
  // Placing happens before the loop, so only the lookups are timed.
  if (!place_all(*set, blocks, state)) return;
  for (auto _ : state) {
    for (const Sealed& b : blocks) {
      auto found = set->locate(b.hash);
      if (!found) {
        state.SkipWithError(found.error().text.c_str());
        return;
      }
      // Keeps the compiler from dropping a result that nothing else reads.
      benchmark::DoNotOptimize(found->data());
    }
  }
  // Counts single blocks, so 3 iterations report 300,000 items and the rate reads as lookups per
  // second.
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_Locate100kSealedBlocks)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
