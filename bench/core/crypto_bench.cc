// What every save and every read pays per byte: content-defined cutting, BLAKE3, AES-256-GCM, the
// whole cut + hash + seal pipeline, and opening a sealed block with its hash check. Each runs over
// 1 GiB of random bytes, on one thread and on every core (each thread takes its own slice); the
// per_core column is bytes per second per thread.
#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/core/bench_bytes.h"
#include "daemon/core/sealing/chunk/cut.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/sealing/cipher/gcm.h"

namespace {

using pelk::platform::Bytes;
namespace chunk = pelk::chunk;
namespace cipher = pelk::cipher;

constexpr size_t kDataBytes = pelk::bench::kGiB;

const Bytes& data() { return pelk::bench::random_gib(); }
cipher::Key drive_key() { return pelk::bench::bench_key(); }

std::span<const uint8_t> slice(const benchmark::State& state) {
  size_t threads = static_cast<size_t>(state.threads());
  size_t i = static_cast<size_t>(state.thread_index());
  size_t begin = kDataBytes / threads * i;
  size_t end = i + 1 == threads ? kDataBytes : kDataBytes / threads * (i + 1);
  return std::span<const uint8_t>(data()).subspan(begin, end - begin);
}

std::vector<std::span<const uint8_t>> blocks_of(std::span<const uint8_t> bytes) {
  std::vector<std::span<const uint8_t>> out;
  while (!bytes.empty()) {
    size_t n = chunk::cut(bytes).len;
    out.push_back(bytes.first(n));
    bytes = bytes.subspan(n);
  }
  return out;
}

void finish(benchmark::State& state, size_t bytes) {
  auto processed = static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes);
  state.SetBytesProcessed(processed);
  state.counters["per_core"] =
      benchmark::Counter(static_cast<double>(processed), benchmark::Counter::kIsRate | benchmark::Counter::kAvgThreads);
}

void BM_GearChunking(benchmark::State& state) {
  auto mine = slice(state);
  for (auto _ : state) {
    auto rest = mine;
    size_t blocks = 0;
    while (!rest.empty()) {
      rest = rest.subspan(chunk::cut(rest).len);
      ++blocks;
    }
    benchmark::DoNotOptimize(blocks);
  }
  finish(state, mine.size());
}

void BM_Blake3(benchmark::State& state) {
  auto mine = slice(state);
  auto blocks = blocks_of(mine);
  for (auto _ : state) {
    for (auto b : blocks) benchmark::DoNotOptimize(cipher::block_hash(b));
  }
  finish(state, mine.size());
}

void BM_AesGcm(benchmark::State& state) {
  auto mine = slice(state);
  auto blocks = blocks_of(mine);
  Bytes out(chunk::kSizes.maximum);
  uint8_t tag[16];
  const uint8_t nonce[12] = {1, 2, 3};
  cipher::Key key = drive_key();
  for (auto _ : state) {
    for (auto b : blocks) {
      cipher::gcm::seal(key, nonce, {}, b, out.data(), tag);
      benchmark::DoNotOptimize(tag);
    }
  }
  finish(state, mine.size());
}

// What a save does per block: cut, name by BLAKE3, seal (which checks the hash again).
void BM_ChunkHashSeal(benchmark::State& state) {
  auto mine = slice(state);
  cipher::Cipher c(drive_key());
  for (auto _ : state) pelk::bench::cut_hash_seal(c, mine, state);
  finish(state, mine.size());
}

// What a read does per block: open and check the plaintext against its hash.
void BM_OpenVerify(benchmark::State& state) {
  auto mine = slice(state);
  cipher::Cipher c(drive_key());
  struct Sealed {
    cipher::Hash hash;
    Bytes bytes;
  };
  std::vector<Sealed> sealed;
  for (auto b : blocks_of(mine)) {
    cipher::Hash h = cipher::block_hash(b);
    sealed.push_back({h, c.seal(h, b).value()});
  }
  for (auto _ : state) {
    for (const auto& s : sealed) {
      auto plain = c.open(s.hash, s.bytes);
      if (!plain.ok()) state.SkipWithError("a sealed block failed to open");
      benchmark::DoNotOptimize(plain);
    }
  }
  finish(state, mine.size());
}

void on_one_and_all_cores(benchmark::internal::Benchmark* b) {
  b->Threads(1)->Threads(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_GearChunking)->Apply(on_one_and_all_cores);
BENCHMARK(BM_Blake3)->Apply(on_one_and_all_cores);
BENCHMARK(BM_AesGcm)->Apply(on_one_and_all_cores);
BENCHMARK(BM_ChunkHashSeal)->Apply(on_one_and_all_cores);
BENCHMARK(BM_OpenVerify)->Apply(on_one_and_all_cores);

}  // namespace
