// Index: the handle on one drive's index.sqlite. One SQLite connection with the two lock holds that
// say this process may use the file. Opening creates a missing index, brings an older one up to the
// current schema, and refuses one written by a newer build without touching it.
//
// Thread-safety: a handle is used by one thread at a time (long-lived ones sit behind a mutex); any
// number of handles, in any number of threads, may be open on one index at once.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/index/block_ops.h"
#include "daemon/core/index/namespace_ops.h"
#include "daemon/core/index/outbox_ops.h"
#include "daemon/core/index/publication_ops.h"
#include "daemon/core/index/retain_ops.h"
#include "daemon/core/index/winnames/names_to_fix.h"

namespace pelk::index {

class Index final : public NamespaceOps, public BlockOps, public OutboxOps, public PublicationOps, public RetainOps {
 public:
  Index(Index&&) noexcept = default;
  Index& operator=(Index&& o) noexcept {
    IndexCore::operator=(std::move(o));
    return *this;
  }

  // Takes the lifecycle lock (shared) and the writer lock, opens the connection (creating the file
  // when missing) and sets it up with from_conn. On failure everything taken is given back.
  static IndexResult<Index> open(const std::string& path);
  // Sets up an already open connection and answers a handle without lock holds; on failure the
  // connection is closed.
  static IndexResult<Index> from_conn(sql::Conn conn);

  // "PRAGMA wal_checkpoint(PASSIVE)", its row discarded.
  IndexResult<void> checkpoint_passive();
  IndexResult<void> set_autocheckpoint(int32_t pages);

  // How many live names Windows clients cannot carry, and the first `limit` of them (by id).
  IndexResult<std::pair<uint64_t, std::vector<winnames::NameToFix>>> names_to_fix(uint64_t limit);

 private:
  explicit Index(sql::Conn conn) : IndexCore(std::move(conn)) {}
};

// How much of the database file each connection reads through a memory map (address space, not
// memory: the pages are the kernel's file cache, shared by every connection of the process).
inline constexpr int64_t kMappedBytes = int64_t{1} << 30;

// Opens the SQLite connection of an index the way Index::open does (read-write, created when
// missing, URI names, no per-connection mutex), without locks or set-up.
sql::SqlResult<sql::Conn> open_connection(const std::string& path);

}  // namespace pelk::index
