// A look at an existing index's schema floor that cannot change its files.
//
// A read-write connection is not neutral on a refused index: the last one to close checkpoints
// the log into index.sqlite and deletes -wal and -shm, and a read-only connection that may write
// the shared memory truncates and rebuilds -shm when no other process has it open. So the floor is
// read before any read-write connection exists: through the log with read-only shared memory when
// a log is there, or from the database file alone when none is.
//
// Thread-safety: free function; the connection it opens is its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelk::index {

struct ProbedFloor {
  int64_t user_version = 0;
  std::optional<int64_t> floor;
};

// The index at `path` as this build would read it, or none when there is no index yet or the probe
// could not read it (a damaged file, a log without its shared memory, a read racing a checkpoint
// of this process): then the read-write open that follows reads it again and answers for itself.
std::optional<ProbedFloor> probe_floor(const std::string& path);

// What damage a read of the whole index that cannot change its files finds, as SQLite words it;
// none when it reads whole, when the look could not be made (the read-write open then answers for
// itself), or when no log is beside it. Only then can a read-write open lose something a keeper
// of the damaged index needs: the last connection to close checkpoints the log and deletes it.
// The read covers every page, so it is kept to that case.
std::optional<std::string> probe_damage(const std::string& path);

}  // namespace pelk::index
