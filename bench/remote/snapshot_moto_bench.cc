// Index snapshots against a real S3-compatible store on loopback (moto_server): an index of
// 1,000,000 objects (10,000 files of 100 blocks, located in 1,000 packs) is taken as a snapshot
// (copy, seal, one upload, one read-back, HEAD) and then restored into an empty drive root (one
// download, the checks, 16 sampled ranged reads, the reset). Prints seconds and MB/s of the sealed
// body for each, and the peak resident size of this process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/peak_rss.h"
#include "daemon/core/durability/snapshot/restore.h"
#include "daemon/core/durability/snapshot/take.h"
#include "daemon/core/index/index.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "daemon/remote/lease/stores.h"
#include "daemon/remote/s3/r2.h"
#include "platform/clock.h"
#include "testing/moto.h"
#include "testing/temp_dir.h"

namespace {

using namespace pelk;

constexpr const char* kPrefix = "bench/";
constexpr const char* kRealPack = "bench/c/bench/p/real";
constexpr uint64_t kNow = 1'765'000'000;

// 999,984 objects of random hashes located in 1,000 packs that are not in the store, and 16 real
// blocks sealed into one pack that is: the restore's samples are pointed at those 16, so the check
// reads real bytes while the index keeps the size of a drive with a million blocks.
const char* kFill = R"sql(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999983)
INSERT INTO objects (hash, len, resident, last_used, dirty_seq) SELECT randomblob(32), 65536, 1, i + 1, NULL FROM n;
CREATE TEMP TABLE numbered AS SELECT row_number() OVER (ORDER BY hash) - 1 AS i, hash FROM objects;
WITH RECURSIVE f(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM f WHERE i < 10000)
INSERT INTO files (id, parent, name, dir, size) SELECT i, 0, 'file ' || i, 0, 0 FROM f;
INSERT INTO blocks (file_id, idx, byte_offset, hash) SELECT i / 100 + 1, i % 100, (i % 100) * 65536, hash FROM numbered;
UPDATE files SET size = (SELECT COUNT(*) FROM blocks b WHERE b.file_id = files.id) * 65536 WHERE id <> 0;
INSERT INTO locations (hash, okey, offset, sealed_len)
  SELECT hash, 'bench/c/bench/p/' || printf('%064x', i / 1000), (i % 1000) * 65564, 65564 FROM numbered;
)sql";

struct Fixture {
  std::unique_ptr<testing::MotoServer> server;
  std::shared_ptr<const s3::R2> client;
  std::unique_ptr<lease::R2Store> store;
  testing::TempDir dir{"snapshot-moto-bench"};
  cipher::Cipher cipher{cipher::Key{7}};
  snapshot::SamplePoints points{};
  std::string index_path;
  std::string why;

  bool make() {
    server = testing::MotoServer::start(&why);
    if (!server || !server->create_bucket("drive", &why)) return false;
    client = std::make_shared<const s3::R2>("127.0.0.1:" + std::to_string(server->port()), "drive", "AKIDTEST",
                                            "SECRETTEST");
    store = std::make_unique<lease::R2Store>(client);
    index_path = dir.join("root/index.sqlite");
    std::filesystem::create_directories(dir.join("root"));
    auto ix = index::Index::open(index_path);
    if (!ix) return fail(ix.error().display());
    sql::Conn& c = ix->conn();
    if (auto r = c.exec(std::string("BEGIN IMMEDIATE;") + kFill); !r) return fail(r.error().message);
    // The real blocks: one more file of 16 blocks in one pack that the store holds.
    if (auto r = c.run("INSERT INTO files (id, parent, name, dir, size) VALUES (10001, 0, 'real', 0, ?1)",
                       int64_t{16 * 4096});
        !r)
      return fail(r.error().message);
    std::vector<uint8_t> pack;
    for (size_t i = 0; i < snapshot::kSamplePoints; ++i) {
      std::vector<uint8_t> plain(4096, static_cast<uint8_t>(i + 1));
      const cipher::Hash hash = cipher::block_hash(plain);
      auto sealed = cipher.seal(hash, plain);
      if (!sealed) return fail("sealing a block");
      points[i] = hash;
      if (auto r = c.run("INSERT INTO objects (hash, len, resident) VALUES (?1, 4096, 1)", sql::Blob{hash}); !r)
        return fail(r.error().message);
      if (auto r = c.run("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (10001, ?1, ?2, ?3)",
                         static_cast<int64_t>(i), static_cast<int64_t>(i * 4096), sql::Blob{hash});
          !r)
        return fail(r.error().message);
      if (auto r = c.run("INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (?1, ?2, ?3, ?4)",
                         sql::Blob{hash}, std::string(kRealPack), static_cast<int64_t>(pack.size()),
                         static_cast<int64_t>(sealed->size()));
          !r)
        return fail(r.error().message);
      pack.insert(pack.end(), sealed->begin(), sealed->end());
    }
    if (auto r = c.exec("COMMIT;"); !r) return fail(r.error().message);
    if (auto put = store->put(kRealPack, pack); !put) return fail(put.error().text());
    return true;
  }
  bool fail(std::string text) {
    why = std::move(text);
    return false;
  }
};

Fixture& fixture() {
  static Fixture f;
  static bool made = f.make();
  if (!made && f.why.empty()) f.why = "the fixture could not be made";
  return f;
}

void BM_TakeOfAMillionObjects(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.why.empty()) {
    state.SkipWithError(f.why.c_str());
    return;
  }
  snapshot::Taken taken;
  double seconds = 0;
  for (auto _ : state) {
    platform::Stopwatch took;
    snapshot::TakeOptions options;
    options.floor = 0;
    auto t = snapshot::take(f.index_path, f.cipher, *f.store, kPrefix, kNow, options);
    seconds = took.seconds();
    if (!t) {
      state.SkipWithError(t.error().text().c_str());
      return;
    }
    taken = *t;
  }
  state.counters["seconds"] = seconds;
  state.counters["copy_seconds"] = static_cast<double>(taken.copy_time.count()) / 1e9;
  state.counters["sealed_MB"] = static_cast<double>(taken.sealed) / 1e6;
  state.counters["MB_per_s"] = static_cast<double>(taken.sealed) / seconds / 1e6;
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_TakeOfAMillionObjects)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestoreOfAMillionObjects(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.why.empty()) {
    state.SkipWithError(f.why.c_str());
    return;
  }
  uint64_t sealed = 0;
  if (auto list = f.store->list(std::string(kPrefix) + "snapshots/"); list) {
    for (const auto& e : *list) sealed = std::max(sealed, e.size);
  }
  double seconds = 0;
  uint64_t files = 0;
  int round = 0;
  for (auto _ : state) {
    const std::string root = f.dir.join("restored-" + std::to_string(round++));
    platform::Stopwatch took;
    auto r = snapshot::restore(*f.store, kPrefix, f.cipher, root,
                               [&]() -> IoResult<snapshot::SamplePoints> { return f.points; });
    seconds = took.seconds();
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    files = r->files;
  }
  state.counters["seconds"] = seconds;
  state.counters["files"] = static_cast<double>(files);
  state.counters["sealed_MB"] = static_cast<double>(sealed) / 1e6;
  state.counters["MB_per_s"] = static_cast<double>(sealed) / seconds / 1e6;
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_RestoreOfAMillionObjects)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
