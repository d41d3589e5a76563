// Sampling a candidate index against the store: 16 random points in hash space, each answered by
// the first live block at or after it (wrapping around), so a copy that describes another store's
// data, or data since deleted, is noticed without reading everything.
//
// Thread-safety: takes a connection used by the calling thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "daemon/core/index/sql/sql.h"
#include "platform/io_error.h"

namespace pelk::snapshot {

inline constexpr size_t kSamplePoints = 16;

using SamplePoint = std::array<uint8_t, 32>;
using SamplePoints = std::array<SamplePoint, kSamplePoints>;

struct Sample {
  std::string okey;  // the payload object holding the block
  int64_t offset = 0;
  int64_t sealed_len = 0;
  std::array<uint8_t, 32> hash{};
  bool operator==(const Sample&) const = default;
};

// 512 bytes of /dev/urandom cut into 16 points.
IoResult<SamplePoints> random_sample_points();
// For each point the first live block at or after it in hash order, else the first of all; a
// block already taken is not taken again. An index without live located blocks gives none.
sql::SqlResult<std::vector<Sample>> sample_at(sql::Conn& conn, const SamplePoints& points);
// sample_at with random points: the database error as Db, the random source's as Io.
SnapshotResult<std::vector<Sample>> sample(sql::Conn& conn);

}  // namespace pelk::snapshot
