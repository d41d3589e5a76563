// Cutting dirty blocks into packs.
#include "daemon/core/durability/upload/plan.h"

#include <gtest/gtest.h>

#include "daemon/core/durability/upload/payload.h"

namespace pelk::upload {
namespace {

constexpr uint32_t kMiB = 1 << 20;

// The block counts of each planned pack.
std::vector<size_t> shape(const std::vector<uint32_t>& lens, size_t most, uint64_t min_last) {
  std::vector<index::ObjectRow> rows;
  for (size_t i = 0; i < lens.size(); ++i) {
    index::ObjectRow r;
    // The hash carries the row's index, which lets the loop below check order.
    r.hash[0] = static_cast<uint8_t>(i);
    r.len = lens[i];
    rows.push_back(r);
  }
  std::vector<size_t> out;
  // Runs on across packs, so a row lost or swapped at a pack boundary shows too; a tail left out
  // is at the end and leaves no gap.
  uint8_t next = 0;
  for (const Pack& p : plan(rows, most, min_last)) {
    out.push_back(p.size());
    for (const index::ObjectRow& r : p) EXPECT_EQ(r.hash[0], next++) << "rows keep their order";
  }
  return out;
}

TEST(Plan, PacksFillToThirtyTwoMiBSealedAndKeepTheirOrder) {
  struct Case {
    const char* what;
    std::vector<uint32_t> lens;
    size_t most;
    uint64_t min_last;
    std::vector<size_t> want;
  };
  // 16 MiB less 28, so each block seals to 16 MiB and two make 33554432 exactly, which still fits.
  const uint32_t exact = static_cast<uint32_t>(kPackBytes / 2 - kSealOverhead);
  // Overhead decides the close cases: 20 + 12 MiB is 32 MiB of plaintext but 56 bytes more once
  // sealed, and a tail of 16 MiB - 28 seals to just the 16 MiB minimum.
  const std::vector<Case> cases = {
      {"20 MiB then 12 MiB pass 32 MiB sealed", {20 * kMiB, 12 * kMiB}, 8, 1, {1, 1}},
      {"two halves that fill it exactly", {exact, exact}, 8, 1, {2}},
      {"one byte more starts the next", {exact, exact + 1}, 8, 1, {1, 1}},
      {"a block above 32 MiB is a pack of its own", {40 * kMiB, 1}, 8, 1, {1, 1}},
      {"most packs stops the plan", {20 * kMiB, 20 * kMiB, 20 * kMiB}, 2, 1, {1, 1}},
      {"a tail below the minimum waits", {30 * kMiB, 10 * kMiB}, 8, kMiB * 16, {1}},
      {"a tail at the minimum ships", {30 * kMiB, 16 * kMiB - 28}, 8, kMiB * 16, {1, 1}},
      {"a lone 1 MiB block waits under drain", {kMiB}, 8, kMiB * 16, {}},
      {"and ships under flush", {kMiB}, 8, 1, {1}},
      {"nothing dirty plans nothing", {}, 8, 1, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(shape(c.lens, c.most, c.min_last), c.want) << c.what;
}

}  // namespace
}  // namespace pelk::upload
