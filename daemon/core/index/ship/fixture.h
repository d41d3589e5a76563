// Rows for the tests of shipments, packs and owed manifests, written straight into a real index.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "daemon/core/index/test_support.h"

namespace pelk::index::test {

// Writes single rows into the index tables with plain SQL and reads a few values back, so a test
// can set up a state without the calls it is testing. One byte stands for an object: hash_n
// repeats it over the whole hash, and Rows reaches the same object in objects, blocks and
// locations through that byte. Rows borrows the connection and must not outlive it. A failed
// insert ends the helper with a fatal failure, but the test body that called it goes on.
inline Hash hash_n(uint8_t n) {
  Hash h{};
  h.fill(n);
  return h;
}

// Built from a span over h's bytes, so h has to stay alive while the blob is in use; a temporary
// passed inside a call lasts until that full expression ends.
inline sql::Blob blob(const Hash& h) { return sql::Blob{std::span<const uint8_t>(h.data(), h.size())}; }

struct Rows {
  sql::Conn& c;

  void object(uint8_t n, int64_t len, bool resident, std::optional<int64_t> dirty_seq) {
    auto r = c.run("INSERT INTO objects (hash, len, resident, dirty_seq) VALUES (?1, ?2, ?3, ?4)", blob(hash_n(n)),
                   len, resident ? 1 : 0, dirty_seq);
    ASSERT_TRUE(r.ok()) << r.error().message;
  }
  void file(int64_t id, int64_t size, bool dir = false, int64_t parent = 0) {
    auto r = c.run("INSERT INTO files (id, parent, name, dir, size) VALUES (?1, ?2, ?3, ?4, ?5)", id, parent,
                   "f" + std::to_string(id), dir ? 1 : 0, size);
    ASSERT_TRUE(r.ok()) << r.error().message;
  }
  void block(int64_t file, int64_t idx, uint8_t n, int64_t byte_offset = 0) {
    auto r = c.run("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (?1, ?2, ?3, ?4)", file, idx,
                   byte_offset, blob(hash_n(n)));
    ASSERT_TRUE(r.ok()) << r.error().message;
  }
  void location(uint8_t n, const std::string& okey, int64_t offset, int64_t sealed_len) {
    auto r = c.run("INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (?1, ?2, ?3, ?4)", blob(hash_n(n)),
                   okey, offset, sealed_len);
    ASSERT_TRUE(r.ok()) << r.error().message;
  }
  std::optional<int64_t> dirty_seq(uint8_t n) {
    auto v = c.query_int("SELECT dirty_seq FROM objects WHERE hash = ?1", blob(hash_n(n)));
    EXPECT_TRUE(v.ok());
    return v.ok() ? *v : std::nullopt;
  }
  // "okey@offset" of the object's location, or "" without one.
  std::string where(uint8_t n) {
    auto v = c.query_text("SELECT okey || '@' || offset FROM locations WHERE hash = ?1", blob(hash_n(n)));
    EXPECT_TRUE(v.ok());
    return v.ok() ? v->value_or("") : "";
  }
  int64_t count(const std::string& q) { return int_of(c, q); }
};

}  // namespace pelk::index::test
