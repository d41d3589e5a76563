/*
 * Draws random points and looks up a live, located block for each. sample joins the two steps and
 * gives each one's failure its own kind of error, while sample_at depends only on the index and
 * the points it is given. As repeats are dropped, there can be fewer samples than points.
 */
#include "daemon/core/durability/snapshot/sample.h"

#include <algorithm>

#include "daemon/core/durability/snapshot/random_bytes.h"

namespace pelk::snapshot {
namespace {

// Callers append AND or ORDER BY directly, so this text has to end inside its WHERE clause.
constexpr const char* kLiveLocated =
    "SELECT l.okey, l.offset, l.sealed_len, b.hash FROM blocks b "
    "JOIN files f ON f.id = b.file_id JOIN locations l ON l.hash = b.hash "
    "WHERE f.displaced IS NULL";

}  // namespace

IoResult<SamplePoints> random_sample_points() {
  SamplePoints points{};
  PELK_TRY(random(std::span<uint8_t>(reinterpret_cast<uint8_t*>(points.data()), sizeof(points))));
  return points;
}

sql::SqlResult<std::vector<Sample>> sample_at(sql::Conn& conn, const SamplePoints& points) {
  std::vector<Sample> out;
  PELK_ASSIGN(sql::Stmt at, conn.prepare(std::string(kLiveLocated) + " AND b.hash >= ?1 ORDER BY b.hash LIMIT 1"));
  PELK_ASSIGN(sql::Stmt first, conn.prepare(std::string(kLiveLocated) + " ORDER BY b.hash LIMIT 1"));
  for (const SamplePoint& point : points) {
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    at.reset();
    at.bind(1, sql::Blob{point});
    PELK_ASSIGN(bool row, at.step());
    sql::Stmt* answer = &at;
    if (!row) {
      first.reset();
      PELK_ASSIGN(row, first.step());
      if (!row) break;  // nothing to sample at all
      answer = &first;
    }
    Sample s;
    s.okey = answer->text(0);
    s.offset = answer->int64(1);
    s.sealed_len = answer->int64(2);
    sql::Bytes hash = answer->blob(3);
    // The copy is bounded by both sizes: a shorter blob leaves zeros at the end, and a longer one
    // is cut to 32 bytes.
    std::copy_n(hash.begin(), std::min(hash.size(), s.hash.size()), s.hash.begin());
    if (std::none_of(out.begin(), out.end(), [&](const Sample& t) { return t.hash == s.hash; })) out.push_back(s);
  }
  return out;
}

SnapshotResult<std::vector<Sample>> sample(sql::Conn& conn) {
  auto points = random_sample_points();
  if (!points) return Err(SnapshotError::io(points.error()));
  auto samples = sample_at(conn, *points);
  if (!samples) return Err(SnapshotError::db(samples.error()));
  return std::move(samples).value();
}

}  // namespace pelk::snapshot
