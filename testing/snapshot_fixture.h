// SnapshotFixture: a drive's snapshots built by hand for tests of reading and restoring them. It
// makes a real index holding files whose blocks are sealed into payload objects in an in-memory
// store, turns its database into a sealed snapshot body, and publishes HEAD records listing such
// bodies, each step callable on its own so a test can break exactly one thing.
//
// Thread-safety: one test thread; the store it holds takes calls from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "testing/memory_store.h"
#include "testing/temp_dir.h"

namespace pelk::testing {

// One file in the drive's root folder, and the contents of its blocks in order.
struct FixtureFile {
  std::string name;
  std::vector<std::string> blocks;
};

class SnapshotFixture {
 public:
  explicit SnapshotFixture(uint8_t key_seed = 7, std::string prefix = "/team/drive/");

  MemoryStore store;
  cipher::Cipher cipher;
  std::string prefix;
  TempDir dir{"pelk-snapshots"};

  // The drive root a restore installs into (not created).
  std::string root() const { return dir.join("root"); }
  std::string index_path() const { return dir.join("root/index.sqlite"); }

  // The payload object holding a file's sealed blocks.
  std::string payload_key(const std::string& file) const;
  // A database image of a fresh index holding the files, each block's object resident, recently
  // used and owed; every file's blocks are sealed back to back into its payload in the store.
  // `edit` runs on the index's connection afterwards, to break or add what a test needs.
  snapshot::Bytes index_image(const std::vector<FixtureFile>& files,
                              const std::function<void(sql::Conn&)>& edit = {});

  // The unsealed body: 12 placeholder bytes, "pelkidx2", flags 0, the image's length and the image.
  static snapshot::Bytes body_plaintext(std::span<const uint8_t> image);
  // The plaintext sealed under the body's associated data (of this fixture's or another cipher).
  snapshot::Bytes seal_body(uint64_t generation, const snapshot::BodyId& id, snapshot::Bytes plaintext) const;
  // A sealed body put under its key, and the HEAD entry that vouches for it.
  snapshot::Generation put_sealed(uint64_t generation, const snapshot::BodyId& id, snapshot::Bytes sealed,
                                  const snapshot::Digest& parent = {});
  snapshot::Generation put_body(uint64_t generation, std::span<const uint8_t> image,
                                const snapshot::Digest& parent = {});
  std::string body_key(const snapshot::Generation& g) const;
  void put_head(const std::vector<snapshot::Generation>& generations);

  // A plain connection on the restored index, for looking at it from outside.
  sql::Conn open_restored() const;

 private:
  int images_ = 0;
};

}  // namespace pelk::testing
