/*
 * Puts upload work on disk by hand, as sealed block files in a store with matching index rows, and
 * lets a test damage and query it. add writes the file first and then the rows; corrupt, restore
 * and remove touch only the file, so the index goes on listing a block whose file is bad or gone.
 * Contents follow from a length and a seed, so restore can remake them without a kept copy.
 * RecordingSink takes the payloads at the other end and names them by their bytes.
 */
#include "testing/dirty_drive.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "platform/crypto.h"
#include "platform/files.h"

namespace pelk::testing {
namespace {

void must(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

sql::Blob blob(const BlockHash& h) { return sql::Blob{std::span<const uint8_t>(h.data(), h.size())}; }

index::Index index_at(const std::string& path) {
  auto ix = index::Index::open(path);
  // The message is built even when the open succeeded, so the conditional keeps error() from being
  // asked of a good result.
  must(ix.ok(), ix.ok() ? "" : "open the index: " + ix.error().display());
  return std::move(ix).value();
}

stores::Stores open_stores(const std::string& root, const cipher::Key& key) {
  auto s = stores::Stores::open(root, key);
  must(s.ok(), s.ok() ? "" : "open the stores: " + s.error().text);
  return std::move(s).value();
}

cipher::Key drive_key() {
  cipher::Key k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(i * 7 + 3);
  return k;
}

}  // namespace

std::vector<uint8_t> block_bytes(uint32_t len, uint32_t seed) {
  std::vector<uint8_t> b(len);
  // Adding 1 keeps seed 0 from giving a zero state, which the shifts and XORs below could never
  // leave. The state does not depend on len, so a shorter block is a prefix of a longer one with
  // the same seed.
  uint64_t x = (uint64_t{seed} + 1) * 0x9E3779B97F4A7C15ull;
  for (uint32_t i = 0; i < len; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b[i] = static_cast<uint8_t>(x >> 24);
  }
  return b;
}

std::string payload_key(std::span<const uint8_t> bytes) {
  return "payloads/" + platform::to_hex(cipher::block_hash(bytes));
}

// Members are built in the order the class declares them: the index needs dir_, and the stores
// need both dir_ and key_.
DirtyDrive::DirtyDrive(std::string_view tag)
    : dir_(tag), key_(drive_key()), index_(index_at(dir_.join("index.sqlite"))),
      stores_(open_stores(dir_.path(), key_)) {}

void DirtyDrive::open_index() {
  // Closing first keeps two handles from being open at once, and makes this work with or without
  // an earlier close_index. References taken from index() before this call are no longer valid.
  index_.reset();
  index_.emplace(index_at(dir_.join("index.sqlite")));
}

BlockHash DirtyDrive::add(uint32_t len, uint32_t seed) {
  const std::vector<uint8_t> plain = block_bytes(len, seed);
  const BlockHash h = cipher::block_hash(plain);
  restore(h, len, seed);
  // One number serves as file id, name suffix and dirty_seq: the first block gets id 1, name
  // "block-1" and dirty_seq 1, which keeps the dirty order equal to the order of adding.
  const int64_t n = next_++;
  sql::Conn& c = index_->conn();
  auto file = c.run("INSERT INTO files (id, parent, name, dir, size) VALUES (?1, 0, ?2, 0, ?3)", n,
                    "block-" + std::to_string(n), int64_t{len});
  must(file.ok(), "insert a file row");
  auto object = c.run("INSERT INTO objects (hash, len, resident, dirty_seq) VALUES (?1, ?2, 1, ?3)", blob(h),
                      int64_t{len}, n);
  must(object.ok(), "insert an object row");
  auto block = c.run("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (?1, 0, 0, ?2)", n, blob(h));
  must(block.ok(), "insert a block row");
  return h;
}

std::string DirtyDrive::sealed(const BlockHash& hash) const {
  auto bytes = stores_.read(hash);
  must(bytes.ok(), "read a sealed block");
  return *bytes;
}

void DirtyDrive::corrupt(const BlockHash& hash) const {
  std::string bytes = sealed(hash);
  // XOR with a nonzero value is sure to change the byte, and the file keeps its length.
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
  must(platform::replace_file(stores_.mac.sharded(hash), bytes).ok(), "rewrite a block file");
}

// len and seed must be the pair that gave hash, since the plaintext is made again from them.
void DirtyDrive::restore(const BlockHash& hash, uint32_t len, uint32_t seed) const {
  auto sealed = cipher::Cipher(key_).seal(hash, block_bytes(len, seed));
  must(sealed.ok(), "seal a block");
  const std::string path = stores_.mac.sharded(hash);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  must(platform::replace_file(path, std::string(sealed->begin(), sealed->end())).ok(), "write a block file");
}

void DirtyDrive::remove(const BlockHash& hash) const {
  must(::unlink(stores_.mac.sharded(hash).c_str()) == 0, "remove a block file");
}

bool DirtyDrive::dirty(const BlockHash& hash) {
  auto v = index_->conn().query_int("SELECT dirty_seq FROM objects WHERE hash = ?1", blob(hash));
  must(v.ok(), "read a dirty mark");
  // The outer result says whether the query ran, the inner optional whether it gave a number.
  return v->has_value();
}

std::string DirtyDrive::location(const BlockHash& hash) {
  auto v = index_->conn().query_text("SELECT okey || '@' || offset FROM locations WHERE hash = ?1", blob(hash));
  must(v.ok(), "read a location");
  return v->value_or("");
}

int64_t DirtyDrive::intents() {
  auto v = index_->conn().query_int("SELECT COUNT(*) FROM ship_intents");
  must(v.ok(), "count intents");
  return v->value_or(-1);
}

void DirtyDrive::move_epoch() {
  must(index_->conn().run("UPDATE ship_epoch SET n = n + 1 WHERE only = 0").ok(), "move the epoch");
}

Result<std::string, std::string> RecordingSink::operator()(const upload::Payload& p) {
  calls_++;
  const uint64_t at_once = ++now_;
  // Raises most_ to at_once unless it is already as high. With most_ at 2 and at_once 3 the
  // exchange stores 3; if another thread stored 4 first, the failed exchange loads 4 into seen and
  // the loop ends.
  uint64_t seen = most_.load();
  while (at_once > seen && !most_.compare_exchange_weak(seen, at_once)) {
  }
  // Runs after this call is counted and without mu_, so blocked calls show up in most_at_once()
  // and puts() can still be read meanwhile.
  if (hold) hold();
  std::optional<std::string> failed = fail ? fail(p) : std::nullopt;
  std::string key = payload_key(p.bytes);
  // A refused payload counts in calls_ but leaves no entry in puts_.
  if (!failed) {
    std::lock_guard lock(mu_);
    puts_.push_back(Put{key, keep_bytes ? std::vector<uint8_t>(p.bytes.begin(), p.bytes.end()) : std::vector<uint8_t>{},
                        p.blocks});
  }
  --now_;
  if (failed) return Err(std::move(*failed));
  return key;
}

std::vector<RecordingSink::Put> RecordingSink::puts() const {
  std::lock_guard lock(mu_);
  return puts_;
}

}  // namespace pelk::testing
