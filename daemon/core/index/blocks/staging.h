// Staging sessions: the blocks a save in progress has already sealed into the store, held in
// `pending` so nothing releases, evicts or collects them, with the record (`staged_map`,
// `staged_file`, `staged_stamp`) that lets a restarted daemon take the save up again.
//
// Thread-safety: plain values; forget_staged takes a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/sealing/chunk/block.h"
#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {


// When a staging claim reaches the device. Now: flushed before the claim answers. WithTheInstall:
// the claim of a commit's own staging, which its install follows at once, is committed without a
// flush of its own, since the install's durable commit flushes the log that holds it. Lost to a
// power cut before the install is durable, such a claim leaves block files no row claims, which the
// boot scrub removes, and nothing was installed from them.
enum class ClaimFlush : uint8_t { Now, WithTheInstall };

struct StagedStamp {
  int64_t size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const StagedStamp&) const = default;
};

// The scratch copy a session was read off, with the size and time it had when the session began
// when the session keeps them (a commit's own session, so that a commit stopped part-way can be
// taken up). The stamp is recorded in the claim's transaction with the file, not on its own: a
// stamp is of use only beside its file's row, and a transaction of its own would queue once more
// for the index's write lock.
struct StagedFile {
  std::string path;
  int64_t dev = 0;
  int64_t ino = 0;
  std::optional<StagedStamp> stamp = std::nullopt;
};

// One claim of a group that commits together (BlockOps::claim_together); the pointed-to values
// outlive the call. The check is asked inside the group's transaction, just before its claim.
struct TogetherClaim {
  uint64_t session = 0;
  const std::vector<chunk::Block>* blocks = nullptr;
  const std::optional<StagedFile>* file = nullptr;
  const std::function<bool()>* check = nullptr;
};

struct StagedSession {
  uint64_t session = 0;
  std::string path;
  int64_t dev = 0;
  int64_t ino = 0;
  std::optional<StagedStamp> stamp;
  std::vector<chunk::Block> blocks;  // offset order
};

// Deletes the staged_map, staged_file and staged_stamp rows of one session, or of every session;
// inside the caller's transaction.
IndexResult<void> forget_staged(sql::Conn& conn, std::optional<uint64_t> session);

// Clears the upload obligation of an object that no map and no session names any more; inside the
// caller's transaction. Answers whether it changed the object.
IndexResult<bool> drop_obligation_if_unused(sql::Conn& conn, const uint8_t* hash);

// Gives an object an upload obligation unless it has one or lies in a payload not claimed for
// deletion; inside the caller's transaction.
IndexResult<void> owe_upload(sql::Conn& conn, const uint8_t* hash);

// Enters an object as resident with the newest stamp (inserting it when missing); inside the
// caller's transaction.
IndexResult<void> enter_resident(sql::Conn& conn, const uint8_t* hash, uint32_t len);

}  // namespace pelk::index
