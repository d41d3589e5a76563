// Fetching a batch's manifests on worker threads: what each key gets, how many threads fetch, and
// where the byte budget stops the batch. The fetchers here hand work over explicitly; nothing waits
// on the clock except for bounds no machine reaches.
#include "daemon/core/publication/adopt/fetch_some.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "daemon/core/publication/manifest/sealing.h"
#include "platform/crypto.h"
#include "testing/thread_refusal.h"

namespace pelk::adopt {
namespace {

const std::string kPrefix = "d/drv1/";
const std::string kDevice = "0a1b2c3d-0000-4000-8000-00000000abcd";

cipher::Key drive_key() {
  cipher::Key k{};
  k.fill(1);
  return k;
}

Identity identity() { return Identity{kPrefix, "11111111-2222-4333-8444-555555555555", cipher::Cipher(drive_key())}; }

// Changes whose keys are not committed names: verification refuses them by their key alone, so a
// test of fetching spends nothing on hashing.
std::vector<Change> plain_changes(size_t n) {
  std::vector<Change> out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(Change{"k" + std::to_string(i), 1, false, kPrefix + "plain/" + std::to_string(i), i + 1, {}, kDevice});
  }
  return out;
}

// Counts the fetcher's calls and lets the test hold them until it releases them. Once one wait has
// run out, no later call waits: a failing test ends instead of waiting call after call.
class Gate {
 public:
  // Blocks the call until `may_go` (its turn, the calls arrived, the calls released) holds.
  bool enter(std::function<bool(size_t turn, size_t arrived, size_t released)> may_go) {
    std::unique_lock<std::mutex> hold(lock_);
    const size_t turn = ++arrived_;
    threads_.insert(std::this_thread::get_id());
    changed_.notify_all();
    bool went = changed_.wait_for(hold, kBound, [&] { return gave_up_ || may_go(turn, arrived_, released_); });
    if (!went || gave_up_) gave_up_ = true;
    return !gave_up_;
  }
  void leave(size_t bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    ++returned_;
    handed_out_ += bytes;
    changed_.notify_all();
  }
  void release(size_t n) {
    std::lock_guard<std::mutex> hold(lock_);
    released_ = n;
    changed_.notify_all();
  }
  // Waits until `n` calls have arrived (or returned), within the same bound.
  bool arrived(size_t n) { return wait([&] { return arrived_ >= n; }); }
  bool returned(size_t n) { return wait([&] { return returned_ >= n; }); }

  size_t calls() {
    std::lock_guard<std::mutex> hold(lock_);
    return arrived_;
  }
  size_t threads() {
    std::lock_guard<std::mutex> hold(lock_);
    return threads_.size();
  }
  uint64_t handed_out() {
    std::lock_guard<std::mutex> hold(lock_);
    return handed_out_;
  }

 private:
  template <class C>
  bool wait(C holds) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, kBound, holds);
  }

  static constexpr std::chrono::seconds kBound{120};
  std::mutex lock_;
  std::condition_variable changed_;
  size_t arrived_ = 0;
  size_t released_ = 0;
  size_t returned_ = 0;
  bool gave_up_ = false;
  uint64_t handed_out_ = 0;
  std::set<std::thread::id> threads_;
};

TEST(FetchSome, EachKeyGetsItsRowRefusalOrFailure) {
  manifest::CommittedRow row{.public_id = "0123456789abcdef0123456789abcdef", .version = 3,
                             .parent_public_id = std::string(32, '0'), .name = "a.txt"};
  auto sealed = manifest::seal_committed(cipher::Cipher(drive_key()), kPrefix, row);
  ASSERT_TRUE(sealed.ok());
  const std::string good = kPrefix + "c/" + kDevice + "/m/" + platform::to_hex(platform::sha256(*sealed));
  const std::string wrong = kPrefix + "c/" + kDevice + "/m/" + std::string(64, 'a');
  const std::string missing = kPrefix + "c/" + kDevice + "/m/" + std::string(64, 'b');
  std::vector<Change> changes = {
      Change{row.public_id, 3, false, good, 1, {}, kDevice},
      Change{"k2", 1, false, std::nullopt, 2, {}, kDevice},  // names no manifest: no entry
      Change{"k3", 1, false, wrong, 3, {}, kDevice},
      Change{"k4", 1, false, missing, 4, {}, kDevice},
  };
  Fetcher fetcher = [&](const std::string& key) -> Result<std::vector<uint8_t>, FetchFailure> {
    if (key == missing) return Err(std::string("GET " + key + ": 404 NoSuchKey"));
    return *sealed;
  };
  Fetched f = fetch_some(identity(), changes, fetcher);
  EXPECT_EQ(f.taken, 4u);
  std::map<std::string, Got> want = {
      {good, Got::verified(row)},
      {wrong, Got::refused("sha256 of the bytes is " + platform::to_hex(platform::sha256(*sealed)) +
                           ", the key names " + std::string(64, 'a'))},
      {missing, Got::failed("GET " + missing + ": 404 NoSuchKey")},
  };
  EXPECT_EQ(f.got, want);

  Fetched none = fetch_some(identity(), {}, fetcher);
  EXPECT_EQ(none.taken, 0u);
  EXPECT_TRUE(none.got.empty());
}

TEST(FetchSome, OneWorkerPerChangeUpToSixteen) {
  for (size_t n : {1u, 3u, 16u, 40u}) {
    const size_t workers = std::min<size_t>(n, 16);
    Gate gate;
    bool all_met = true;
    std::mutex met_lock;
    // Each call waits until as many calls as there should be workers are in flight at once: only
    // that many threads can get them there.
    Fetcher fetcher = [&](const std::string&) -> Result<std::vector<uint8_t>, FetchFailure> {
      bool met = gate.enter([&](size_t, size_t arrived, size_t) { return arrived >= workers; });
      if (!met) {
        std::lock_guard<std::mutex> hold(met_lock);
        all_met = false;
      }
      gate.leave(1);
      return std::vector<uint8_t>(1, 0);
    };
    Fetched f = fetch_some(identity(), plain_changes(n), fetcher);
    EXPECT_TRUE(all_met) << n << " changes: fewer than " << workers << " fetches were ever in flight at once";
    EXPECT_EQ(gate.threads(), workers) << n << " changes";
    EXPECT_EQ(f.taken, n);
    EXPECT_EQ(f.got.size(), n);
  }
}

TEST(FetchSome, WithNoThreadToBeHadTheCallingThreadFetches) {
  testing::RefusedThreadStarts refuse;
  Gate gate;
  Fetcher fetcher = [&](const std::string&) -> Result<std::vector<uint8_t>, FetchFailure> {
    gate.enter([](size_t, size_t, size_t) { return true; });
    gate.leave(1);
    return std::vector<uint8_t>(1, 0);
  };
  Fetched f = fetch_some(identity(), plain_changes(5), fetcher);
  EXPECT_EQ(f.taken, 5u);
  EXPECT_EQ(f.got.size(), 5u);
  EXPECT_EQ(gate.threads(), 1u);
  EXPECT_EQ(refuse.refused(), 5u);
}

TEST(FetchSome, StopsTakingChangesOnOnceTheBudgetIsReached) {
  constexpr size_t kManifest = 40u << 20;  // 40 MiB each
  const std::vector<Change> changes = plain_changes(40);
  Gate gate;
  // The k-th call waits until the test has released k calls; its bytes are made only then, so at
  // most a couple of manifests are held at once.
  Fetcher fetcher = [&](const std::string&) -> Result<std::vector<uint8_t>, FetchFailure> {
    gate.enter([](size_t turn, size_t, size_t released) { return released >= turn; });
    std::vector<uint8_t> bytes(kManifest);
    gate.leave(bytes.size());
    return bytes;
  };
  Fetched f;
  std::thread batch([&] { f = fetch_some(identity(), changes, fetcher); });

  // Sixteen workers each take a change before any bytes are counted.
  ASSERT_TRUE(gate.arrived(16));
  // The first manifest (40 MiB) leaves the total under the budget: its worker takes one more.
  gate.release(1);
  ASSERT_TRUE(gate.returned(1));
  ASSERT_TRUE(gate.arrived(17));
  // Every later one finds the total at 80 MiB or more when it finishes, and stops.
  for (size_t k = 2; k <= 17; ++k) {
    gate.release(k);
    ASSERT_TRUE(gate.returned(k));
  }
  batch.join();

  EXPECT_EQ(f.taken, 17u);
  EXPECT_EQ(gate.calls(), 17u);
  EXPECT_EQ(gate.handed_out(), 17 * uint64_t{kManifest});
  ASSERT_EQ(f.got.size(), 17u);
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(f.got.count(*changes[i].manifest_key), i < 17 ? 1u : 0u) << "change " << i;
  }
}

}  // namespace
}  // namespace pelk::adopt
