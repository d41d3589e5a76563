// A drive index on a real file set up for applying other Macs' changes: this Mac's identity, a
// folder /Docs, verified committed rows built directly, changes as the feed gives them, one
// application in its own transaction inside the remote-apply context, and a dump of every table to
// compare an index before and after.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/test_support.h"
#include "daemon/core/publication/adopt/apply_one.h"
#include "daemon/core/publication/adopt/as_remote.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"
#include "daemon/core/publication/manifest/committed.h"
#include "platform/crypto.h"

namespace pelk::testing {

class AdoptDrive : public ::testing::Test {
 public:
  static constexpr const char* kPrefix = "d/drv/";
  static constexpr const char* kThisMac = "thismac0123456789";
  static constexpr const char* kPeer = "peermac9876543210";

  index::test::HeldWallClock clock;
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  adopt::ApplyScope scope{adopt::Identity{kPrefix, kThisMac}};

  // /Docs is folder 10 with key "k10"; nothing is owed.
  void SetUp() override {
    run("INSERT INTO files (id, parent, name, dir, size, mtime, public_id) VALUES (10, 0, 'Docs', 1, 0, 1000, 'k10');"
        "DELETE FROM manifest_dirty;");
  }

  void run(const std::string& q) { index::test::exec(c, q); }
  int64_t num(const std::string& q) { return index::test::int_of(c, q); }
  std::string text(const std::string& q) { return index::test::text_of(c, q); }

  // A hash whose bytes are all `fill`.
  static manifest::Hash hash(uint8_t fill) {
    manifest::Hash h{};
    h.fill(fill);
    return h;
  }
  static std::string hex_blob(uint8_t fill) {
    static const char* digits = "0123456789abcdef";
    std::string one{digits[fill >> 4], digits[fill & 15]};
    std::string out = "x'";
    for (int i = 0; i < 32; ++i) out += one;
    return out + "'";
  }

  // A file of one 4-byte block per fill, in another Mac's committed pack.
  static manifest::CommittedRow row(const std::string& key, const std::string& parent, const std::string& name,
                                    const std::vector<uint8_t>& fills, uint64_t version = 2) {
    manifest::CommittedRow r;
    r.public_id = key;
    r.version = version;
    r.parent_public_id = parent;
    r.name = name;
    r.size = 4 * fills.size();
    r.mtime = 5000;
    r.packs = {std::string("c/") + kPeer + "/p" + std::string(64, 'e')};
    for (size_t i = 0; i < fills.size(); ++i) {
      r.blocks.push_back(manifest::CommittedBlock{static_cast<uint32_t>(i), 4 * i, hash(fills[i]), 4, 0, 100 * i, 40});
    }
    return r;
  }
  static std::string key_from(const std::string& device, const std::string& file) {
    return std::string(kPrefix) + "c/" + device + "/m/" + file;
  }
  static adopt::Change live(const std::string& key, uint64_t version, uint64_t seq,
                            std::optional<uint64_t> first_seq = std::nullopt, const std::string& device = kPeer) {
    return adopt::Change{key, version,   false, key_from(device, key + "-v" + std::to_string(version)),
                         seq, first_seq, device};
  }
  static adopt::Change tombstone(const std::string& key, uint64_t version, uint64_t seq,
                                 const std::string& device = kPeer) {
    return adopt::Change{key, version, true, std::nullopt, seq, std::nullopt, device};
  }

  // A live file row with blocks of the given fills (objects created as needed).
  void file(int64_t id, int64_t parent, const std::string& name, const std::string& key,
            const std::vector<uint8_t>& fills, int64_t generation = 1) {
    run("INSERT INTO files (id, parent, name, size, mtime, public_id, generation) VALUES (" + std::to_string(id) +
        ", " + std::to_string(parent) + ", '" + name + "', " + std::to_string(4 * fills.size()) + ", 1000, '" + key +
        "', " + std::to_string(generation) + ")");
    for (size_t i = 0; i < fills.size(); ++i) {
      run("INSERT OR IGNORE INTO objects (hash, len, resident) VALUES (" + hex_blob(fills[i]) + ", 4, 1)");
      run("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + std::to_string(id) + ", " +
          std::to_string(i) + ", " + std::to_string(4 * i) + ", " + hex_blob(fills[i]) + ")");
    }
  }
  // What this Mac holds for a key: a version published by `device`.
  void held(const std::string& key, int64_t version, const std::string& device = kPeer,
            std::optional<int64_t> first_seq = std::nullopt) {
    run("INSERT INTO publication (public_id, version, kind, manifest_key, seq, first_seq) VALUES ('" + key + "', " +
        std::to_string(version) + ", 'live', '" + key_from(device, key) + "', " + std::to_string(version) + ", " +
        (first_seq ? std::to_string(*first_seq) : "NULL") + ")");
  }

  // One change applied in its own transaction; the transaction commits only when it succeeds.
  index::IndexResult<adopt::ApplyOutcome> apply(const adopt::Change& change, const manifest::CommittedRow* manifest) {
    EXPECT_TRUE(c.begin().ok());
    auto r = outbox::as_remote(c, [&](sql::Conn& k) { return adopt::apply_one(k, scope, change, manifest); });
    if (r.ok())
      EXPECT_TRUE(c.commit().ok());
    else
      c.rollback();
    return r;
  }

  // Every row of every table of the main database, one line each, sorted.
  std::vector<std::string> dump() {
    std::vector<std::string> tables;
    {
      auto s =
          c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
      EXPECT_TRUE(s.ok());
      while (s->step().value_or(false)) tables.push_back(s->text(0));
    }
    std::vector<std::string> lines;
    for (const auto& t : tables) {
      auto s = c.prepare("SELECT * FROM \"" + t + "\"");
      EXPECT_TRUE(s.ok()) << t;
      const int cols = sqlite3_column_count(s->raw());
      while (s->step().value_or(false)) {
        std::string line = t + ":";
        for (int i = 0; i < cols; ++i) {
          line += " ";
          if (s->is_null(i))
            line += "NULL";
          else if (sqlite3_column_type(s->raw(), i) == SQLITE_BLOB)
            line += "x'" + platform::to_hex(s->blob(i)) + "'";
          else
            line += s->text(i);
        }
        lines.push_back(std::move(line));
      }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
};

}  // namespace pelk::testing
