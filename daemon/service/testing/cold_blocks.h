// Blocks of a file that this Mac does not hold, written straight into a served drive's index: as
// many 4 GiB blocks as a test needs to make a pin more than any disk has room for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/names/name_key.h"
#include "daemon/service/testing/served_drive.h"

namespace pelk::testing {

// Gives the file `count` blocks of 4 GiB less a byte that this Mac does not hold: more than any
// disk has room for. The block hashes are the same for every call: one such file per drive.
inline constexpr int64_t kColdBlockLen = 4294967295;
inline void give_cold_blocks(ServedDrive& d, int64_t file, int count) {
  auto conn = index::open_connection(d.drive().cache->index_path());
  ASSERT_TRUE(conn.ok());
  ASSERT_TRUE(names::register_name_key(conn->raw()).ok());
  const std::string id = std::to_string(file);
  const std::string n = std::to_string(count);
  const std::string len = std::to_string(kColdBlockLen);
  const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " + n + ") ";
  for (const std::string& q :
       {numbers + "INSERT INTO objects (hash, len, resident) SELECT CAST(printf('%032d', i) AS BLOB), " + len +
            ", 0 FROM n",
        numbers + "INSERT INTO blocks (file_id, idx, byte_offset, hash) SELECT " + id + ", i, i * " + len +
            ", CAST(printf('%032d', i) AS BLOB) FROM n",
        "UPDATE files SET size = " + n + " * " + len + " WHERE id = " + id}) {
    auto done = conn->exec(q);
    ASSERT_TRUE(done.ok()) << q << ": " << done.error().message;
  }
}

}  // namespace pelk::testing
