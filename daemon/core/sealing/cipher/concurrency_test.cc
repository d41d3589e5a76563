// Each thread keeps its own AES context: seals and opens running at once on many threads must give
// exactly what one thread gives.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "daemon/core/sealing/cipher/cipher.h"

namespace pelk::cipher {
namespace {

TEST(CipherThreads, SealsAndOpensOnManyThreadsMatchOneThread) {
  Key k{};
  k[0] = 42;
  const Cipher shared(k);
  std::vector<Bytes> plains;
  std::vector<Bytes> expected;
  for (size_t i = 0; i < 16; ++i) {
    plains.emplace_back(1000 + i * 4099, static_cast<uint8_t>(i));
    expected.push_back(shared.seal(block_hash(plains.back()), plains.back()).value());
  }
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      Cipher mine = shared;  // copies are as good as the original
      for (int round = 0; round < 20; ++round) {
        for (size_t i = 0; i < plains.size(); ++i) {
          size_t j = (i + t) % plains.size();
          Hash h = block_hash(plains[j]);
          auto sealed = (round % 2 ? mine : shared).seal(h, plains[j]);
          if (!sealed.ok() || *sealed != expected[j]) ++mismatches[t];
          auto opened = mine.open(h, expected[j]);
          if (!opened.ok() || *opened != plains[j]) ++mismatches[t];
          if (mine.open(h, expected[(j + 1) % plains.size()]).ok()) ++mismatches[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < mismatches.size(); ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace pelk::cipher
