// DirtyDrive: a drive root with a real index and real block stores holding saved blocks that are
// not uploaded yet, for tests and benchmarks of the upload path. Each block is one small file's
// only block, written sealed into this Mac's store and listed dirty in the index in the order added.
//
// RecordingSink: an upload sink that keeps what it was given, names each pack by the BLAKE3 of its
// bytes, counts how many calls overlap, and fails on demand.
//
// Thread-safety: DirtyDrive is used by the test's thread; RecordingSink may be called from many.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/durability/upload/payload.h"
#include "daemon/core/index/index.h"
#include "daemon/core/stores/stores.h"
#include "platform/result.h"
#include "testing/temp_dir.h"

namespace pelk::testing {

using BlockHash = std::array<uint8_t, 32>;

class DirtyDrive {
 public:
  explicit DirtyDrive(std::string_view tag = "dirty-drive");

  const std::string& root() const { return dir_.path(); }
  const cipher::Key& key() const { return key_; }
  index::Index& index() { return *index_; }
  // Closes the index, so that another process may open it, and opens it again.
  void close_index() { index_.reset(); }
  void open_index();
  const stores::Stores& stores() const { return stores_; }

  // Adds a dirty block of `len` bytes made from `seed` and answers its hash.
  BlockHash add(uint32_t len, uint32_t seed);
  // The block's sealed bytes as its store holds them.
  std::string sealed(const BlockHash& hash) const;
  // Rewrites the block's file with one byte changed: it no longer opens under its hash.
  void corrupt(const BlockHash& hash) const;
  // Writes the block's file again from its plaintext (after corrupt or remove).
  void restore(const BlockHash& hash, uint32_t len, uint32_t seed) const;
  // Removes the block's file.
  void remove(const BlockHash& hash) const;

  bool dirty(const BlockHash& hash);
  // "okey@offset" of the block's location, or "" without one.
  std::string location(const BlockHash& hash);
  int64_t intents();
  // Moves the shipment epoch, as payload collection does when it forgets a payload.
  void move_epoch();

 private:
  TempDir dir_;
  cipher::Key key_{};
  std::optional<index::Index> index_;
  stores::Stores stores_;
  int64_t next_ = 1;
};

// The bytes `seed` gives, `len` of them.
std::vector<uint8_t> block_bytes(uint32_t len, uint32_t seed);
// "payloads/" and the 64 lowercase hex digits of the BLAKE3 of the bytes.
std::string payload_key(std::span<const uint8_t> bytes);

class RecordingSink {
 public:
  struct Put {
    std::string key;
    std::vector<uint8_t> bytes;
    std::vector<upload::PackedBlock> blocks;
  };

  // Each call first runs `hold` (a test may block it there), then fails with `fail`'s text when
  // that answers one.
  std::function<void()> hold;
  std::function<std::optional<std::string>(const upload::Payload&)> fail;
  // When false, only the keys and tables are kept, not the bytes.
  bool keep_bytes = true;

  Result<std::string, std::string> operator()(const upload::Payload& p);

  std::vector<Put> puts() const;
  uint64_t calls() const { return calls_.load(); }
  uint64_t most_at_once() const { return most_.load(); }

 private:
  mutable std::mutex mu_;
  std::vector<Put> puts_;
  std::atomic<uint64_t> calls_{0};
  std::atomic<uint64_t> now_{0};
  std::atomic<uint64_t> most_{0};
};

}  // namespace pelk::testing
