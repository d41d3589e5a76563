// What a drive index remembers of its own part in the snapshot history: the generation it descends
// from (the lineage), the generation it is in the middle of publishing (the pending row), the
// generations HEAD retains as this index last saw them and the payloads each one needs. Every change
// here is one transaction, so a crash or a failure leaves the tables as they were before it; the
// next take resolves a pending row left behind with reconcile before it decides anything else.
//
// All functions take the take's own connection (not opened through Index, so its transactions
// begin DEFERRED, with the index's busy handler installed).
//
// Thread-safety: a connection is used by one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "daemon/core/durability/snapshot/store.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::snapshot {

// The generation this index last published or was restored from, and its sealed body's digest.
struct Lineage {
  uint64_t generation = 0;
  Digest digest{};
  bool operator==(const Lineage&) const = default;
};

// The generation being published, as recorded; digest and map version once the body is sealed.
struct Pending {
  uint64_t generation = 0;
  BodyId id{};
  std::optional<Digest> digest;
  std::optional<uint64_t> map_version;
};

// The newest HEAD entry a restore had to pass over because its body could not be used: the next
// take publishes on top of it instead of failing StaleFork for good.
struct PassedOver {
  uint64_t generation = 0;
  Digest digest{};
  bool operator==(const PassedOver&) const = default;
};

SnapshotResult<std::optional<Lineage>> lineage(sql::Conn& conn);
SnapshotResult<std::optional<Pending>> pending(sql::Conn& conn);
SnapshotResult<std::optional<PassedOver>> passed_over(sql::Conn& conn);

// Written before the copy is taken.
SnapshotResult<void> record_pending(sql::Conn& conn, uint64_t generation, const BodyId& id, uint64_t at);
// Completes the pending row with the sealed body and stores the payloads the copy references, in one
// transaction.
SnapshotResult<void> record_sealed(sql::Conn& conn, uint64_t generation, const Digest& digest, uint64_t len,
                                   uint64_t map_version, const std::vector<std::string>& refs);

// Records a publication in one transaction: the lineage becomes `published` (one of `generations`,
// the list the new HEAD holds), the retained generations become that list (a generation once known
// to reference its payloads stays known), references of dropped generations go, and the pending row
// and any passed-over mark are cleared.
SnapshotResult<void> finish(sql::Conn& conn, const std::vector<Generation>& generations, const Generation& published,
                            uint64_t map_version);

// Forgets the pending generation and the references only it needed.
SnapshotResult<void> clear_pending(sql::Conn& conn);

// Resolves a pending row left by an interrupted take against the HEAD read before: a publication
// that completed is recorded; otherwise the body is deleted (unless HEAD still lists it, as it does
// after a lost reply to a HEAD put that another writer has since appended to) and the row cleared.
// Adds one note.
SnapshotResult<void> reconcile(Store& store, std::string_view prefix, const cipher::Cipher& cipher,
                               const std::string& index_path, sql::Conn& conn, const HeadState& head,
                               const Pending& pending, std::vector<std::string>& notes);

}  // namespace pelk::snapshot
