// Adopting a big page of the change feed: 1,000 changes from another Mac, each a file whose sealed
// committed row is 1 MiB (16,000 blocks or so), applied by one convergence pass into a fresh index.
// A batch holds about 64 MiB of sealed manifests, so the page should commit in about 16 batches and
// the pass should need about 64 MiB plus one manifest over what the process held before it.
//
// Printed: the batches committed and the most manifests fetched for one of them, the time of the
// pass, changes per second, the peak resident size of the process (ru_maxrss) and its growth over
// the size just before the pass, next to the expected growth; and that growth split into heap
// (anonymous) and mapped index file pages. The sealed manifests wait in files of a temporary folder, so they do not count
// in the resident size; the fetcher reads one into memory as a GET of the object store would.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/core/index/turns.h"
#include "daemon/core/publication/adopt/cursor.h"
#include "daemon/core/publication/adopt/sync.h"
#include "daemon/core/publication/manifest/committed.h"
#include "daemon/core/publication/manifest/sealing.h"
#include "platform/crypto.h"
#include "testing/memory_feed.h"
#include "testing/temp_dir.h"

namespace {

using namespace pelk;

constexpr size_t kChanges = 1000;
constexpr uint64_t kManifestBytes = uint64_t{1} << 20;
constexpr uint32_t kBlockLen = 262144;
constexpr uint64_t kBudget = 67108864;  // sealed manifest bytes one batch takes on

const std::string kPrefix = "d/bench/";
const std::string kThisMac = "11111111-2222-4333-8444-555555555555";
const std::string kOtherMac = "0a1b2c3d-0000-4000-8000-00000000abcd";
const std::string kFolder = "d0c5d0c5d0c5d0c5d0c5d0c5d0c5d0c5";

cipher::Cipher drive_cipher() {
  cipher::Key k{};
  k.fill(1);
  return cipher::Cipher(k);
}

std::string public_id(uint64_t n) {
  char text[33];
  std::snprintf(text, sizeof text, "%032llx", static_cast<unsigned long long>(n));
  return text;
}

// File n's first version: as many 256 KiB blocks as keep its sealed row within 1 MiB, every block
// with a hash of its own (no block is shared between files).
manifest::CommittedRow big_file(uint64_t n) {
  manifest::CommittedRow r;
  r.public_id = public_id(n);
  r.version = 1;
  r.parent_public_id = kFolder;
  r.name = "take " + std::to_string(n) + ".mov";
  r.mtime = 5000;
  r.packs = {"c/" + kOtherMac + "/p/" + std::string(64, 'e')};
  uint64_t blocks = (kManifestBytes - manifest::sealed_len(r)) / 64;
  r.blocks.reserve(blocks);
  for (uint64_t i = 0; i < blocks; ++i) {
    manifest::CommittedBlock b;
    b.idx = static_cast<uint32_t>(i);
    b.byte_offset = i * kBlockLen;
    for (int k = 0; k < 8; ++k) b.hash[k] = static_cast<uint8_t>(n >> (8 * k));
    for (int k = 0; k < 8; ++k) b.hash[8 + k] = static_cast<uint8_t>(i >> (8 * k));
    b.len = kBlockLen;
    b.offset = i * (kBlockLen + 40);
    b.sealed_len = kBlockLen + 40;
    r.blocks.push_back(b);
  }
  r.size = blocks * kBlockLen;
  return r;
}

// Sealed manifests kept as files named by their object keys' 64-digit names.
class ManifestFiles {
 public:
  explicit ManifestFiles(const testing::TempDir& dir) : dir_(dir) {}

  // Seals the row as the other Mac publishes it; answers its object key, or empty on failure.
  std::string publish(const manifest::CommittedRow& row) {
    auto sealed = manifest::seal_committed(drive_cipher(), kPrefix, row);
    if (!sealed.ok()) return {};
    sealed_bytes += sealed->size();
    std::string name = platform::to_hex(platform::sha256(*sealed));
    dir_.write("m/" + name, std::string_view(reinterpret_cast<const char*>(sealed->data()), sealed->size()));
    return kPrefix + "c/" + kOtherMac + "/m/" + name;
  }

  adopt::Fetcher fetcher() const {
    return [this](const std::string& key) -> Result<std::vector<uint8_t>, adopt::FetchFailure> {
      fetches.fetch_add(1);
      std::ifstream in(dir_.join("m/" + key.substr(key.size() - 64)), std::ios::binary);
      if (!in) return Err("NoSuchKey: " + key);
      return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
  }

  uint64_t sealed_bytes = 0;
  mutable std::atomic<uint64_t> fetches{0};

 private:
  const testing::TempDir& dir_;
};

// Counts the commits of one connection and the manifests fetched before each. The index's own
// commit hook only tells waiting writers that this connection had its turn, so the count hands that
// on, and the index's hooks are set again when counting ends.
class Commits {
 public:
  Commits(sqlite3* db, const std::atomic<uint64_t>& fetches) : db_(db), fetches_(fetches) {
    sqlite3_commit_hook(db_, &Commits::on_commit, this);
  }
  ~Commits() { (void)index::wait_for_the_writer_on(db_); }
  Commits(const Commits&) = delete;
  Commits& operator=(const Commits&) = delete;

  uint64_t count = 0;
  uint64_t most_fetched = 0;  // the most manifests fetched for one commit

 private:
  static int on_commit(void* self) {
    auto* me = static_cast<Commits*>(self);
    ++me->count;
    uint64_t now = me->fetches_.load();
    me->most_fetched = std::max(me->most_fetched, now - me->fetched_);
    me->fetched_ = now;
    index::had_its_turn();
    return 0;
  }

  sqlite3* db_;
  const std::atomic<uint64_t>& fetches_;
  uint64_t fetched_ = fetches_.load();
};

// The anonymous and the file-backed parts of the resident size now, from /proc/self/status:
// ru_maxrss counts the pages of the index file the connection maps for reading together with the
// heap, and these tell them apart.
struct Resident {
  uint64_t anon = 0;  // bytes
  uint64_t file = 0;
};
Resident resident_now() {
  Resident r;
  std::ifstream in("/proc/self/status");
  std::string line;
  auto kib = [&] { return std::stoull(line.substr(line.find(':') + 1)) * 1024; };
  while (std::getline(in, line)) {
    if (line.rfind("RssAnon:", 0) == 0) r.anon = kib();
    if (line.rfind("RssFile:", 0) == 0) r.file = kib();
  }
  return r;
}

// The highest of each part seen while it lives, sampled every millisecond on a thread of its own.
class ResidentSampler {
 public:
  ResidentSampler() : thread_([this] { run(); }) {}
  ~ResidentSampler() { stop(); }
  ResidentSampler(const ResidentSampler&) = delete;
  ResidentSampler& operator=(const ResidentSampler&) = delete;

  // Ends the sampling; the peaks are final afterwards.
  void stop() {
    if (!thread_.joinable()) return;
    done_ = true;
    thread_.join();
  }
  Resident peak;

 private:
  void run() {
    while (!done_) {
      Resident now = resident_now();
      peak.anon = std::max(peak.anon, now.anon);
      peak.file = std::max(peak.file, now.file);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::atomic<bool> done_{false};
  std::thread thread_;
};

double mib(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The process's peak resident size so far, in bytes (Linux reports kibibytes).
uint64_t peak_resident() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<uint64_t>(u.ru_maxrss) * 1024;
}

void BM_AdoptPageOf1000BigManifests(benchmark::State& state) {
  testing::TempDir dir("pelk-adopt-page-bench");
  ManifestFiles store(dir);
  std::vector<adopt::Change> changes;
  for (uint64_t n = 1; n <= kChanges; ++n) {
    std::string key = store.publish(big_file(n));
    if (key.empty()) return state.SkipWithError("sealing a manifest failed");
    changes.push_back(adopt::Change{public_id(n), 1, false, key, n, n, kOtherMac});
  }

  auto ix = index::Index::open(dir.join("index.sqlite"));
  if (!ix) return state.SkipWithError(ix.error().display().c_str());
  auto folder = ix->conn().exec(
      "INSERT INTO files (id, parent, name, dir, size, mtime, public_id) VALUES (10, 0, 'Takes', 1, 0, 1000, '" +
      kFolder + "'); DELETE FROM manifest_dirty;");
  if (!folder) return state.SkipWithError(folder.error().message.c_str());

  adopt::Identity identity{kPrefix, kThisMac, drive_cipher()};
  adopt::Fetcher fetcher = store.fetcher();
  adopt::Synced synced;
  uint64_t batches = 0, most_fetched = 0, before = 0, peak = 0, anon_before = 0;
  Resident resident_peak;
  double seconds = 0;
  for (auto _ : state) {
    testing::MemoryFeed feed;
    feed.pages.push_back(testing::MemoryFeed::page(changes, adopt::format_cursor(1, kChanges)));
    Commits commits(ix->conn().raw(), store.fetches);
    before = peak_resident();
    anon_before = resident_now().anon;
    ResidentSampler resident;
    auto start = std::chrono::steady_clock::now();
    auto r = adopt::sync(ix->conn(), identity, feed, fetcher);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak = peak_resident();
    resident.stop();
    resident_peak = resident.peak;
    if (!r) return state.SkipWithError(r.error().display().c_str());
    synced = std::move(r).value();
    batches = commits.count;
    most_fetched = commits.most_fetched;
    state.SetIterationTime(seconds);
  }
  if (synced.halt) return state.SkipWithError("the pass halted before the page was applied");
  if (synced.applied.recorded != kChanges) return state.SkipWithError("not every change was recorded");

  double manifest = mib(store.sealed_bytes / kChanges);
  state.counters["batches"] = static_cast<double>(batches);
  state.counters["pass_s"] = seconds;
  state.counters["changes_per_s"] = static_cast<double>(kChanges) / seconds;
  state.counters["manifest_MiB"] = manifest;
  state.counters["peak_rss_MiB"] = mib(peak);
  state.counters["baseline_rss_MiB"] = mib(before);
  state.counters["growth_MiB"] = mib(peak - before);
  state.counters["expected_growth_MiB"] = mib(kBudget) + manifest;
  state.counters["most_manifests_in_a_batch"] = static_cast<double>(most_fetched);
  state.counters["anon_growth_MiB"] = mib(resident_peak.anon - anon_before);
  state.counters["peak_file_backed_MiB"] = mib(resident_peak.file);
}
BENCHMARK(BM_AdoptPageOf1000BigManifests)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
