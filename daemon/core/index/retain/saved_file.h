// A saved file for the retention tests: two 100-byte blocks, size 200 and a stream, in a folder of
// a real index, so that copies, versions and late generations have content to carry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/core/index/test_support.h"

namespace pelk::retain::test {

inline int64_t saved_file(index::Index& ix, int64_t folder, const std::string& name) {
  int64_t id = ix.create_file(folder, name).value();
  for (int i = 0; i < 2; ++i) {
    char hex[65];
    std::snprintf(hex, sizeof hex, "%064x", static_cast<int>(id * 10 + i));
    std::string hash = std::string("unhex('") + hex + "')";
    index::test::exec(ix.conn(), "INSERT INTO objects (hash, len) VALUES (" + hash + ", 100)");
    index::test::exec(ix.conn(), "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + std::to_string(id) +
                                     ", " + std::to_string(i) + ", " + std::to_string(i * 100) + ", " + hash + ")");
  }
  index::test::exec(ix.conn(), "UPDATE files SET size = 200, mtime = 1234 WHERE id = " + std::to_string(id));
  EXPECT_TRUE(ix.set_stream(id, "tag", std::vector<uint8_t>{1, 2}).ok());
  return id;
}

}  // namespace pelk::retain::test
