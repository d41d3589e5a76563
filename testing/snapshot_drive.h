// SnapshotDrive: a drive root for snapshot tests: a real index file made by Index::open in a
// temporary folder, the drive's cipher, a plain connection to the index for the bookkeeping, and
// helpers that write HEAD records and bodies into a store as another writer would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/durability/snapshot/bookkeeping.h"
#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/durability/snapshot/store.h"
#include "daemon/core/durability/snapshot/take.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "testing/temp_dir.h"

namespace pelk::testing {

inline constexpr const char* kSnapshotPrefix = "/team/x/";

// The snapshot worker's options without its 5 GB free-space floor, so that a test's takes do not
// depend on how full this machine's disk is; tests of the floor set their own.
inline snapshot::TakeOptions roomy_take() {
  snapshot::TakeOptions options;
  options.floor = 0;
  return options;
}

class SnapshotDrive {
 public:
  explicit SnapshotDrive(uint8_t key_seed = 7);

  const std::string& index_path() const { return index_path_; }
  const std::string& root() const { return dir_.path(); }
  const cipher::Cipher& cipher() const { return cipher_; }

  // A plain connection to the index (name keys registered), like the one a take opens.
  sql::Conn conn() const;

  // A HEAD entry with fields derived from the number and a tag byte (another writer's entries
  // use another tag, so their ids and digests differ).
  static snapshot::Generation entry(uint64_t generation, uint8_t tag = 0, uint64_t at = 1'700'000'000);
  // Seals `list` as the HEAD and stores it.
  void put_head(snapshot::Store& store, const std::vector<snapshot::Generation>& list) const;
  // Stores a stand-in object under each entry's body key (bytes that do not open).
  void put_bodies(snapshot::Store& store, const std::vector<snapshot::Generation>& list) const;
  std::string body_key(const snapshot::Generation& g) const;
  std::string head_key() const;

  // Direct rows, as a restore or an earlier take would have left them.
  void set_lineage(const snapshot::Generation& g, uint64_t map_version = 0) const;
  void set_passed_over(const snapshot::Generation& g) const;
  void add_retained(uint64_t generation, bool refs_known) const;
  void add_ref(const std::string& okey, uint64_t generation) const;
  void set_pending(uint64_t generation, const snapshot::BodyId& id, std::optional<snapshot::Digest> digest) const;

  // Reads of the bookkeeping tables: (generation, refs_known), (okey, generation).
  std::vector<std::pair<uint64_t, bool>> retained() const;
  std::vector<std::pair<std::string, uint64_t>> refs() const;
  bool has_pending() const;
  bool has_passed_over() const;
  std::optional<snapshot::Lineage> lineage() const;

 private:
  TempDir dir_;
  std::string index_path_;
  cipher::Cipher cipher_;
};

}  // namespace pelk::testing
