// pelkos-dev roundtrip ROOT FILE: the storage core end to end on a fresh drive root. It opens the
// drive's block cache, commits FILE into it (cut, sealed, stored, installed in the index), reads
// the file back through the fetch pool from this Mac's blocks and compares the bytes. With an
// object store configured (the PELKOS_R2_* settings), it then uploads the blocks through the upload
// buffer in packs, records where each lies, evicts every block from the cache, reads the file again
// through the pool from the store and compares once more. One line per step, with
// sizes and speeds.
//
// pelkos-dev bucket create: creates the configured bucket with a signed PUT, for a fresh local
// store.
//
// The drive key is PELKOS_DEV_DRIVE_KEY (64 hex digits) when it is set, else a random key made for
// this run: no key is built in, and the key is never printed.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/evict.h"
#include "daemon/core/durability/upload/upload_buffer.h"
#include "daemon/core/fetch/pool/cache_drive.h"
#include "daemon/core/fetch/pool/pool.h"
#include "daemon/remote/pool/store_backend.h"
#include "daemon/remote/s3/r2.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "tools/pelkos-dev/command.h"
#include "tools/pelkos-dev/roundtrip_inputs.h"

namespace pelk::dev {
namespace {

// Reads go through the pool in pieces of this size, as an application's reads would.
constexpr uint64_t kReadPiece = 8u << 20;
// Room the cache gives read-ahead, so the pool may fetch ahead of the reads.
constexpr uint64_t kReadAheadReserve = 64u << 20;

const char* const kHelp =
    "usage: pelkos-dev roundtrip ROOT FILE\n"
    "\n"
    "Commits FILE into a new drive at ROOT (a missing or empty folder), reads it back through the\n"
    "fetch pool from this machine's blocks and compares the bytes. When an object store is\n"
    "configured (PELKOS_R2_ENDPOINT for a loopback store, or PELKOS_R2_ACCOUNT_ID with\n"
    "PELKOS_R2_HOST_SUFFIX; and PELKOS_R2_BUCKET, PELKOS_R2_ACCESS_KEY_ID,\n"
    "PELKOS_R2_SECRET_ACCESS_KEY), it uploads the sealed blocks in packs of up to 32 MiB\n"
    "(PELKOS_UPLOAD_STREAMS fixes the number of parallel uploads), evicts every block from the\n"
    "cache, and reads and compares the file again, fetched from the store.\n"
    "\n"
    "The drive key is PELKOS_DEV_DRIVE_KEY (64 hex digits) when set; otherwise a random key is\n"
    "made for this run. The key is never printed.\n";

// The pool's backend when no object store is configured: every block is said to have no place.
class NoStore : public pool::Backend {
 public:
  std::vector<Result<pool::Location, std::string>> locate(const std::vector<opening::BlockRow>& rows) override {
    std::vector<Result<pool::Location, std::string>> out;
    for (size_t i = 0; i < rows.size(); ++i) out.emplace_back(Err(std::string("no object store is configured")));
    return out;
  }
  Result<pool::Bytes, std::string> get(const std::string&, uint64_t, uint32_t) override {
    return Err(std::string("no object store is configured"));
  }
  pool::TimedGet get_timed(const std::string&, uint64_t, uint32_t) override {
    return pool::TimedGet{Err(std::string("no object store is configured")), std::nullopt};
  }
  std::chrono::nanoseconds silent_for() override { return std::chrono::nanoseconds{0}; }
};

// Counts what the pool fetched through the backend it wraps: requests, and the bytes they brought.
class Counted : public pool::Backend {
 public:
  explicit Counted(std::shared_ptr<pool::Backend> inner) : inner_(std::move(inner)) {}

  std::vector<Result<pool::Location, std::string>> locate(const std::vector<opening::BlockRow>& rows) override {
    return inner_->locate(rows);
  }
  Result<pool::Bytes, std::string> get(const std::string& key, uint64_t offset, uint32_t len) override {
    auto got = inner_->get(key, offset, len);
    if (got.ok()) note(got.value().size());
    return got;
  }
  pool::TimedGet get_timed(const std::string& key, uint64_t offset, uint32_t len) override {
    auto got = inner_->get_timed(key, offset, len);
    if (got.bytes.ok()) note(got.bytes.value().size());
    return got;
  }
  std::chrono::nanoseconds silent_for() override { return inner_->silent_for(); }

  // (requests answered, bytes they brought) since the last call.
  std::pair<uint64_t, uint64_t> take() { return {gets_.exchange(0), bytes_.exchange(0)}; }

 private:
  void note(uint64_t bytes) {
    gets_.fetch_add(1);
    bytes_.fetch_add(bytes);
  }
  std::shared_ptr<pool::Backend> inner_;
  std::atomic<uint64_t> gets_{0}, bytes_{0};
};

std::string mib(uint64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / 1048576.0);
  return buf;
}

std::string speed(uint64_t bytes, double seconds) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f s, %.1f MB/s", seconds,
                seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0);
  return buf;
}

int fail(const std::string& sentence) {
  std::fprintf(stderr, "pelkos-dev roundtrip: %s\n", sentence.c_str());
  return 1;
}

bool store_configured() {
  for (const char* name : {"PELKOS_R2_ENDPOINT", "PELKOS_R2_ACCOUNT_ID", "PELKOS_R2_BUCKET",
                           "PELKOS_R2_ACCESS_KEY_ID", "PELKOS_R2_SECRET_ACCESS_KEY"}) {
    if (std::getenv(name) != nullptr) return true;
  }
  return false;
}

// Reads [0, size) of the file through the pool and compares it with `want`.
Result<void, std::string> read_and_compare(pool::Pool& p, int64_t file, const std::string& want) {
  pool::LockedPrefetcher prefetcher{prefetch::PrefetchConfig{}};
  const uint64_t size = want.size();
  for (uint64_t at = 0; at < size; at += kReadPiece) {
    const uint64_t end = std::min(size, at + kReadPiece);
    auto got = p.read_pinned(prefetcher, file, at, end, false, 0);
    if (!got) return Err("the read of bytes " + std::to_string(at) + "-" + std::to_string(end) + " failed: " + got.error());
    const auto* bytes = std::get_if<pool::Bytes>(&got.value());
    if (bytes == nullptr) return Err(std::string("the file was replaced while it was read"));
    if (bytes->size() != end - at || std::memcmp(bytes->data(), want.data() + at, bytes->size()) != 0) {
      return Err("bytes " + std::to_string(at) + "-" + std::to_string(end) + " read back differ from the file's");
    }
  }
  return {};
}

struct BlockOf {
  cache::Hash hash{};
  uint32_t len = 0;
};

Result<std::vector<BlockOf>, std::string> distinct_blocks(index::Index& ix, int64_t file) {
  auto stmt = ix.conn().prepare(
      "SELECT b.hash, o.len FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = ?1 "
      "GROUP BY b.hash ORDER BY min(b.idx)");
  if (!stmt) return Err(stmt.error().message);
  stmt->bind(1, file);
  std::vector<BlockOf> out;
  while (true) {
    auto row = stmt->step();
    if (!row) return Err(row.error().message);
    if (!*row) break;
    auto hash = stmt->hash(0);
    if (!hash) return Err(hash.error().message);
    out.push_back(BlockOf{*hash, static_cast<uint32_t>(stmt->int64(1))});
  }
  return out;
}

int roundtrip(const Args& rest) {
  if (rest.size() == 1 && (rest[0] == "--help" || rest[0] == "-h")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (rest.size() != 2) {
    std::fputs(kHelp, stderr);
    return 2;
  }
  const std::string& root = rest[0];
  const std::string& path = rest[1];

  auto file_size = file_to_commit(path);
  if (!file_size) return fail(file_size.error());
  bool chosen = false;
  auto key = drive_key_from(std::getenv(kDriveKeySetting), &chosen);
  if (!key) return fail(key.error());
  std::optional<s3::R2> client;
  if (store_configured()) {
    auto made = s3::R2::from_env();
    if (!made) return fail("the object store settings do not make a client: " + made.error().text());
    client = std::move(made).value();
  }
  if (auto fresh = fresh_root(root); !fresh) return fail(fresh.error());

  // 1. The drive's cache.
  platform::Stopwatch opening;
  auto opened = cache::Cache::open(root, uint64_t{1} << 40, *key);
  if (!opened) return fail("the drive's cache did not open: " + opened.error().text());
  std::shared_ptr<cache::Cache> cache(std::move(opened).value());
  std::printf("opened the drive's cache at %s in %.1f ms (key %s)\n", root.c_str(), opening.millis(),
              chosen ? "from PELKOS_DEV_DRIVE_KEY" : "random for this run");

  // 2. The commit.
  const std::string name = platform::last_component(path);
  platform::Stopwatch committing;
  index::Installed installed;
  {
    std::lock_guard<std::mutex> hold(cache->mu);
    auto done = cache->commit_file_to(index::Install{index::Install::Child{0, name}}, path);
    if (!done) return fail("the commit of " + path + " failed: " + done.error().text());
    installed = *done;
  }
  const double commit_seconds = committing.seconds();
  std::vector<BlockOf> blocks;
  {
    std::lock_guard<std::mutex> hold(cache->mu);
    auto listed = distinct_blocks(cache->index, installed.id);
    if (!listed) return fail("the committed blocks could not be listed: " + listed.error());
    blocks = std::move(listed).value();
  }
  const uint64_t size = *file_size;
  std::printf("committed %s: %s in %zu distinct blocks, sealed and installed as file %lld, %s\n", name.c_str(),
              mib(size).c_str(), blocks.size(), static_cast<long long>(installed.id),
              speed(size, commit_seconds).c_str());

  auto want = platform::read_file(path);
  if (!want) return fail(want.error().text);
  if (want->size() != size) return fail(path + " changed while the round trip ran");

  // 3. Back through the fetch pool from this Mac's blocks.
  std::shared_ptr<remote::StoreBackend> store;
  std::shared_ptr<Counted> backend;
  if (client) {
    store = std::make_shared<remote::StoreBackend>(std::make_shared<const s3::R2>(*client));
    backend = std::make_shared<Counted>(store);
  } else {
    backend = std::make_shared<Counted>(std::make_shared<NoStore>());
  }
  {
    std::lock_guard<std::mutex> hold(cache->mu);
    cache->set_readahead_reserve(kReadAheadReserve);
  }
  auto made = pool::Pool::with_config(std::make_shared<pool::CacheDrive>(cache), backend, 4, 2,
                                      opening::OpeningConfig{});
  if (!made) return fail("the fetch pool did not start: " + made.error());
  std::shared_ptr<pool::Pool> p = std::move(made).value();
  platform::Stopwatch local_read;
  if (auto r = read_and_compare(*p, installed.id, *want); !r) return fail(r.error());
  const double local_seconds = local_read.seconds();
  const auto [local_gets, local_bytes] = backend->take();
  std::printf("read %s back through the fetch pool from this machine's blocks, identical, %llu GETs (%s) from the "
              "store, %s\n",
              mib(size).c_str(), static_cast<unsigned long long>(local_gets), mib(local_bytes).c_str(),
              speed(size, local_seconds).c_str());

  if (!client) {
    std::printf("no object store is configured (see pelkos-dev roundtrip --help): the store steps are skipped\n");
    std::fflush(stdout);
    return 0;
  }

  // 4a. The dirty blocks to the store through the upload buffer: packed into objects of up to
  // 32 MiB named by their bytes, each pack's intent recorded before its PUT and its blocks'
  // places recorded for the pool and in the index after it, which makes the cache's copies ones
  // it may give back.
  platform::Stopwatch putting;
  upload::Sink sink = [&](const upload::Payload& payload) -> Result<std::string, std::string> {
    auto put = client->put_payload(payload.bytes, nullptr);
    if (!put) return Err(put.error().text());
    for (const upload::PackedBlock& b : payload.blocks) {
      store->place(b.hash, pool::Location{put->first, b.offset, b.sealed_len});
    }
    return put->first;
  };
  upload::Shipped shipped;
  {
    std::lock_guard<std::mutex> hold(cache->mu);
    upload::UploadBuffer buffer(cache->stores, *key, upload::stream_count_from_env());
    auto flushed = buffer.flush(cache->index, sink);
    if (!flushed) return fail("the blocks could not be uploaded: " + flushed.error().text());
    shipped = *flushed;
  }
  if (shipped.blocks != blocks.size()) {
    return fail("the upload recorded " + std::to_string(shipped.blocks) + " of the file's " +
                std::to_string(blocks.size()) + " blocks");
  }
  std::printf("uploaded %llu sealed blocks (%s) to bucket %s at %s in %llu packs, %s\n",
              static_cast<unsigned long long>(shipped.blocks), mib(shipped.bytes).c_str(), client->bucket().c_str(),
              client->endpoint().c_str(), static_cast<unsigned long long>(shipped.packs),
              speed(shipped.bytes, putting.seconds()).c_str());

  // 4b. Every block out of the cache.
  platform::Stopwatch evicting;
  auto own = index::Index::open(cache->index_path());
  if (!own) return fail("a second connection to the drive's index did not open: " + own.error().display());
  auto cleared = cache::clear_unlocked_counting(*cache, *own, std::make_shared<std::atomic<uint64_t>>(0));
  if (!cleared) return fail("the cache was not cleared: " + cleared.error().text());
  {
    std::lock_guard<std::mutex> hold(cache->mu);
    for (const BlockOf& b : blocks) {
      if (cache->stores.locate(b.hash).ok()) return fail("a block's file is still on this machine after the clear");
    }
  }
  std::printf("evicted %llu blocks (%s) from the cache, %s kept unshipped, %s\n",
              static_cast<unsigned long long>(cleared->blocks), mib(cleared->bytes).c_str(),
              mib(cleared->unshipped).c_str(), speed(cleared->bytes, evicting.seconds()).c_str());

  // 4c. The file again, every block fetched from the store.
  platform::Stopwatch remote_read;
  if (auto r = read_and_compare(*p, installed.id, *want); !r) return fail(r.error());
  const double remote_seconds = remote_read.seconds();
  const auto [gets, fetched_bytes] = backend->take();
  std::printf("read %s again through the fetch pool, identical: %llu ranged GETs fetched %s of sealed blocks from "
              "the store, %s\n",
              mib(size).c_str(), static_cast<unsigned long long>(gets), mib(fetched_bytes).c_str(),
              speed(size, remote_seconds).c_str());
  if (gets == 0) return fail("nothing was fetched from the store, so the second read did not test it");
  std::fflush(stdout);
  return 0;
}

// Creates the configured bucket: a fresh local store has none.
int create_bucket(const Args& rest) {
  if (!rest.empty()) {
    std::fprintf(stderr, "usage: pelkos-dev bucket create\n");
    return 2;
  }
  auto client = s3::R2::from_env();
  if (!client) {
    std::fprintf(stderr, "pelkos-dev bucket create: %s\n", client.error().text().c_str());
    return 1;
  }
  s3::Call c;
  c.method = "PUT";
  c.path = "/" + client->bucket();
  c.label = "create bucket";
  c.key = client->bucket();
  c.expected = {200};
  // Requests are signed for region "auto", which a store only takes with a matching constraint.
  static constexpr std::string_view kConstraint =
      "<CreateBucketConfiguration><LocationConstraint>auto</LocationConstraint></CreateBucketConfiguration>";
  c.body = platform::as_bytes(kConstraint);
  auto answer = client->call(c);
  if (!answer) {
    std::fprintf(stderr, "pelkos-dev bucket create: %s\n", answer.error().text().c_str());
    return 1;
  }
  std::printf("created bucket %s at %s\n", client->bucket().c_str(), client->endpoint().c_str());
  return 0;
}

const bool registered_roundtrip = register_command(
    {{"roundtrip"},
     "ROOT FILE: commit FILE into a fresh drive, read it back through the fetch pool, and with an object store "
     "configured read it again from the store (--help: settings, including the drive key)",
     roundtrip});
const bool registered_bucket =
    register_command({{"bucket", "create"}, ": create the bucket the PELKOS_R2_* settings name", create_bucket});

}  // namespace
}  // namespace pelk::dev
