// Fixtures for the block tests: hashes made from a number, and rows written straight into an
// index's tables so each test states the residency it starts from.
#pragma once

#include <string>

#include "daemon/core/index/test_support.h"

namespace pelk::index::test {

// Writes n big-endian into the last four bytes, so hashes sort bytewise in the order of their
// numbers: h(258) ends in 00 00 01 02. Tests can therefore predict the order of queries sorted by
// hash.
inline Hash h(uint32_t n) {
  Hash x{};
  x[28] = static_cast<uint8_t>(n >> 24);
  x[29] = static_cast<uint8_t>(n >> 16);
  x[30] = static_cast<uint8_t>(n >> 8);
  x[31] = static_cast<uint8_t>(n);
  return x;
}

// An SQL blob literal for h(n).
inline std::string hx(uint32_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s = "x'";
  for (uint8_t b : h(n)) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s + "'";
}

// A negative stamp makes a resident object count as speculative in the eviction queries. Without
// dirty the column is NULL, which reads as already sent.
inline void object(sql::Conn& c, uint32_t n, uint32_t len, bool resident, int64_t stamp,
                   std::optional<int64_t> dirty = std::nullopt) {
  exec(c, "INSERT INTO objects (hash, len, resident, last_used, dirty_seq) VALUES (" + hx(n) + ", " +
              std::to_string(len) + ", " + (resident ? "1" : "0") + ", " + std::to_string(stamp) + ", " +
              (dirty ? std::to_string(*dirty) : "NULL") + ")");
}

// An empty name becomes "f" and the id, so file 7 is "f7". The row is never a folder.
inline void file(sql::Conn& c, int64_t id, uint64_t size, int64_t parent = 0, std::string name = "") {
  if (name.empty()) name = "f" + std::to_string(id);
  exec(c, "INSERT INTO files (id, parent, name, dir, size) VALUES (" + std::to_string(id) + ", " +
              std::to_string(parent) + ", '" + name + "', 0, " + std::to_string(size) + ")");
}

// Stores no length: the block queries take it from the object, so object(c, n, ...) must also be
// written for the block to show up in them.
inline void block(sql::Conn& c, int64_t file_id, uint32_t idx, uint64_t offset, uint32_t n) {
  exec(c, "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + std::to_string(file_id) + ", " +
              std::to_string(idx) + ", " + std::to_string(offset) + ", " + hx(n) + ")");
}

// Offset 0 and length 100 pass the range check of BlockOps::location.
inline void located(sql::Conn& c, uint32_t n, const std::string& okey = "c/s/p/pack") {
  exec(c, "INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (" + hx(n) + ", '" + okey + "', 0, 100)");
}

inline int64_t stamp_of(sql::Conn& c, uint32_t n) {
  return int_of(c, "SELECT last_used FROM objects WHERE hash = " + hx(n));
}

}  // namespace pelk::index::test
