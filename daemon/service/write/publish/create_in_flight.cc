/*
 * Settles whether an empty file is still waiting for its bytes by asking in order after its
 * created-empty row, its age, and then its writers and staging folders, and deletes the row once
 * none of them holds it.
 */
#include "daemon/service/write/publish/create_in_flight.h"

#include <string>

#include "daemon/core/index/key.h"
#include "daemon/core/index/paths.h"
#include "daemon/service/write/save/commit_file_op.h"
#include "daemon/service/write/stage_files/owed_here.h"
#include "platform/log.h"

namespace pelk::service::publish {

index::IndexResult<bool> create_in_flight(index::Index& index, int64_t file, Daemon& drive,
                                          opens::Clock::time_point now) {
  PELK_ASSIGN(std::optional<int64_t> at,
              index.conn().query_int("SELECT c.at FROM created_empty c JOIN files f ON f.id = c.id "
                                     "WHERE c.id = ?1 AND f.generation = 0",
                                     file));
  if (!at) return false;
  const int64_t wall = index::now_millis();
  // Held at 0 so the bound cannot go negative; with a wall of 25000, creates stamped 15000 to
  // 25000 are still settling.
  const int64_t settles_from = wall < kCreateSettlesMs ? 0 : wall - kCreateSettlesMs;
  // A stamp ahead of the wall clock does not count as young, so a clock set back cannot hold the
  // file by age alone.
  if (*at <= wall && *at >= settles_from) return true;
  if (held_for_write(drive, file, now) || stage_files::owed_here(drive, file)) return true;

  PELK_TRY(index.conn().run("DELETE FROM created_empty WHERE id = ?1", file));
  PELK_ASSIGN(std::optional<std::string> path, index::path_of_id(index.conn(), file));
  log_line("pelkos-core: " + path.value_or("") + " (item " + std::to_string(file) +
           ") was created empty and no mount holds it open for write any more, with nothing committed onto it; it "
           "publishes as the empty file it is");
  return false;
}

}  // namespace pelk::service::publish
