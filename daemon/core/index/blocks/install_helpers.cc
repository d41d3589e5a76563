/*
 * Supplies what installs and other writers share: the per-thread settings that decide when a step
 * ends, the check that blocks tile a file, and the row changes that make a new version current.
 * publish_install ties the row helpers together, counting the generation up through
 * bump_generation and reading the result back with generation_of. Nothing here begins or commits a
 * transaction, so after an error the caller must roll back the statements that already ran.
 */
#include <cstdio>
#include <utility>

#include "daemon/core/index/blocks/install.h"
#include "daemon/core/index/blocks/step_clock.h"
#include "daemon/core/index/paths.h"

namespace pelk::index {

namespace {
thread_local uint64_t STEP_ROWS = kStepRows;
thread_local platform::NanosClock STEP_CLOCK;
}  // namespace

std::atomic<uint64_t> STEP_MAX_US{0};
uint64_t step_rows() { return STEP_ROWS; }
// Zero is raised to 1, so the limit never falls below one row.
void set_step_rows(uint64_t rows) { STEP_ROWS = rows == 0 ? 1 : rows; }
void set_step_clock(platform::NanosClock clock) { STEP_CLOCK = std::move(clock); }
std::chrono::steady_clock::time_point step_now() {
  if (!STEP_CLOCK) return std::chrono::steady_clock::now();
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(STEP_CLOCK()));
}

std::string Install::describe() const {
  struct D {
    std::string operator()(const Path& p) const { return p.path; }
    std::string operator()(const Child& c) const { return c.name + " in folder " + std::to_string(c.folder); }
    std::string operator()(const Item& i) const {
      return "item " + std::to_string(i.id) + " at version " + std::to_string(i.version);
    }
    std::string operator()(const ConflictCopy& c) const {
      return "a conflict copy of " + c.name + " in folder " + std::to_string(c.folder);
    }
    std::string operator()(const Retained& r) const { return "a retained generation of item " + std::to_string(r.of); }
  };
  return std::visit(D{}, where);
}

IndexResult<void> check_map(const std::string& description, uint64_t size, const std::vector<chunk::Block>& blocks) {
  // Where the next block must start, so blocks have to come in file order. Offsets 0 and 15 with
  // lengths 10 and 5 fail at the second block, as 15 is not 10; an empty map passes only for size
  // 0.
  uint64_t end = 0;
  for (const chunk::Block& b : blocks) {
    if (b.offset != end) return Err(IndexError::BadMap{description, "has a gap or overlap"});
    end += b.len;
  }
  if (end != size) return Err(IndexError::BadMap{description, "does not cover the file size"});
  return {};
}

IndexResult<void> bump_generation(sql::Conn& conn, int64_t id) {
  PELK_TRY(conn.run("UPDATE files SET generation = generation + 1 WHERE id = ?1", id));
  PELK_TRY(conn.run("DELETE FROM created_empty WHERE id = ?1", id));
  return {};
}

IndexResult<uint64_t> generation_of(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(auto g, conn.query_int("SELECT generation FROM files WHERE id = ?1", id));
  if (!g) return Err(sql::SqlError{SQLITE_NOTFOUND, "file " + std::to_string(id) + " has no row"});
  return static_cast<uint64_t>(*g);
}

IndexResult<bool> installing(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(auto v, conn.query_int("SELECT 1 FROM installing WHERE file_id = ?1", id));
  return v.has_value();
}

IndexResult<std::pair<std::string, uint64_t>> publish_install(sql::Conn& conn, int64_t id, uint64_t size,
                                                              int64_t mtime_ms) {
  // An id without a row changes nothing here and is no error; generation_of below reports it.
  PELK_TRY(conn.run("UPDATE files SET size = ?2, mtime = ?3 WHERE id = ?1", id, static_cast<int64_t>(size), mtime_ms));
  PELK_TRY(conn.run("DELETE FROM installing WHERE file_id = ?1", id));
  PELK_TRY(bump_generation(conn, id));
  auto path = path_of_id(conn, id);
  // A path that cannot be built becomes an empty string instead of failing the install.
  std::string p = path && *path ? **path : std::string();
  PELK_ASSIGN(uint64_t g, generation_of(conn, id));
  return std::pair<std::string, uint64_t>(p, g);
}

}  // namespace pelk::index
