// The fetch pool reading sealed blocks from a real S3-compatible store (moto_server on loopback).
#include "daemon/remote/pool/store_backend.h"

#include <gtest/gtest.h>

#include <future>

#include "daemon/core/fetch/pool/memory_drive.h"
#include "daemon/core/fetch/pool/pool.h"
#include "testing/moto.h"

namespace pelk::remote {
namespace {

using namespace std::chrono_literals;
constexpr uint32_t kBlock = 262144;

// Packs the six sealed blocks of one file back to back into a single stored object, then reads
// them through the pool in two ways: five whole blocks as one range, and the sixth alone with a
// location that cannot be filled.
TEST(StoreBackend, ThePoolReadsRunsAndSingleBlocksFromTheStore) {
  std::string why;
  auto server = testing::MotoServer::start(&why);
  // Stops the test here, since the lines below dereference the server.
  ASSERT_NE(server, nullptr) << why;
  ASSERT_TRUE(server->create_bucket("drive", &why)) << why;
  auto client = std::make_shared<const s3::R2>("127.0.0.1:" + std::to_string(server->port()), "drive", "AKIDTEST",
                                               "SECRETTEST");
  auto backend = std::make_shared<StoreBackend>(client);
  auto cache = std::make_shared<pool::testing::MemoryCache>();
  pool::testing::MemoryBackend scratch;  // only to number the rows the way the pool's tests do
  cache->add_file(1, 6 * uint64_t{kBlock}, kBlock, scratch, "unused");
  const auto rows = cache->rows(1);
  pool::Bytes object;
  for (const auto& r : rows) {
    pool::Bytes sealed = pool::testing::seal(pool::testing::plain_of(r), r.hash);
    // object.size() is taken before this block is appended, so it is the block's own offset: 0 for
    // the first, the first sealed size for the second.
    backend->place(r.hash, pool::Location{"packs/one", object.size(), static_cast<uint32_t>(sealed.size())});
    object.insert(object.end(), sealed.begin(), sealed.end());
  }
  ASSERT_TRUE(client->put_with("packs/one", object, s3::send_limit_for(object.size()), std::nullopt, nullptr).ok());
  // The last block's location runs past the object's end: the store answers it short.
  backend->place(rows[5].hash, pool::Location{"packs/one", object.size() - kBlock + 1, kBlock});

  auto made = pool::Pool::with_config(cache, backend, 4, 2, opening::OpeningConfig{});
  ASSERT_TRUE(made.ok());
  auto p = std::move(made).value();
  pool::LockedPrefetcher prefetcher{prefetch::PrefetchConfig{}};
  // The range covers rows 0 to 4, so the sixth row's bad location plays no part in it.
  auto read = std::async(std::launch::async, [&] { return p->read_pinned(prefetcher, 1, 0, 5 * uint64_t{kBlock}, false, 0); });
  ASSERT_EQ(read.wait_for(120s), std::future_status::ready);
  auto got = read.get();
  ASSERT_TRUE(got.ok()) << got.error();
  pool::Bytes want;
  for (size_t i = 0; i < 5; ++i) {
    auto plain = pool::testing::plain_of(rows[i]);
    want.insert(want.end(), plain.begin(), plain.end());
  }
  EXPECT_EQ(std::get<pool::Bytes>(got.value()), want);
  EXPECT_LT(backend->silent_for(), 2s) << "the store was heard from";

  auto last = std::async(std::launch::async, [&] { return p->demand_row(rows[5]); });
  ASSERT_EQ(last.wait_for(120s), std::future_status::ready);
  auto short_read = last.get();
  ASSERT_FALSE(short_read.ok());
  // The location starts at the object's size minus 262143, so 262143 bytes remain where 262144
  // were asked for, and the error must give both numbers.
  EXPECT_EQ(short_read.error(), std::to_string(kBlock - 1) + " bytes where " + std::to_string(kBlock) +
                                    " were asked for");
}

}  // namespace
}  // namespace pelk::remote
