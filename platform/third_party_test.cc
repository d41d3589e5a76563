// The libraries we compile ourselves behave as the index and the sealing code expect.
#include <blake3.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/crypto.h"

namespace pelk::platform {
namespace {

// Inputs of the official vectors: byte i is i % 251.
std::vector<uint8_t> vector_input(size_t len) {
  // For a length of 1025 the last byte, at index 1024, is 20.
  std::vector<uint8_t> v(len);
  for (size_t i = 0; i < len; ++i) v[i] = static_cast<uint8_t>(i % 251);
  return v;
}

enum class Mode { hash, keyed, derive };

// Hashes the input in one of BLAKE3's three modes, each with its own initializer, and answers the
// first 32 bytes of output as hex.
std::string blake3_hex(Mode mode, const std::vector<uint8_t>& in) {
  blake3_hasher h;
  if (mode == Mode::hash) blake3_hasher_init(&h);
  if (mode == Mode::keyed) {
    // The initializer takes no length and reads exactly 32 bytes, which is the length of this text
    // without its terminator.
    const char* key = "whats the Elvish word for friend";
    blake3_hasher_init_keyed(&h, reinterpret_cast<const uint8_t*>(key));
  }
  // The context string is part of the result, so changing a character of it changes the derived
  // output; the input acts as the key material.
  if (mode == Mode::derive) blake3_hasher_init_derive_key(&h, "BLAKE3 2019-12-27 16:29:52 test vectors context");
  blake3_hasher_update(&h, in.data(), in.size());
  uint8_t out[32];
  blake3_hasher_finalize(&h, out, sizeof out);
  return to_hex(out);
}

TEST(Blake3, MatchesOfficialVectors) {
  struct Case {
    Mode mode;
    size_t len;
    const char* hex;
  } cases[] = {
      {Mode::hash, 0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
      {Mode::keyed, 0, "92b2b75604ed3c761f9d6f62392c8a9227ad0ea3f09573e783f1498a4ed60d26"},
      {Mode::derive, 0, "2cc39783c223154fea8dfb7c1b1660f2ac2dcbd1c1de8277b0b0dd39b7e50d7d"},
      // Past one 1024-byte chunk, so the tree and the SIMD kernels are exercised.
      {Mode::hash, 1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
      {Mode::keyed, 1025, "357dc55de0c7e382c900fd6e320acc04146be01db6a8ce7210b7189bd664ea69"},
      {Mode::derive, 1025, "effaa245f065fbf82ac186839a249707c3bddf6d3fdda22d1b95a3c970379bcb"},
  };
  for (const auto& c : cases) {
    // The mode prints as a number: 0 for hash, 1 for keyed, 2 for derive.
    EXPECT_EQ(blake3_hex(c.mode, vector_input(c.len)), c.hex) << "mode " << int(c.mode) << " len " << c.len;
  }
}

// A private in-memory database for one test, gone when the connection closes. Copying it would
// close the same handle twice.
struct Db {
  sqlite3* db = nullptr;
  // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot be
  // used in a constructor.
  Db() { EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK); }
  ~Db() { sqlite3_close(db); }
  void exec(const std::string& sql) {
    char* err = nullptr;
    // A failure here ends only exec; the test that called it goes on.
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << " in " << sql;
  }
  // Runs a query and answers the first column of its rows as text, with NULL as an empty string.
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // st stays null when the statement did not prepare; the loop is then skipped, and finalizing
    // null does nothing.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      auto* t = sqlite3_column_text(st, 0);
      // Copied at once, because SQLite's pointer lasts only until the next step or the finalize.
      out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    // Must come before the connection closes: sqlite3_close refuses while a statement is still
    // open.
    sqlite3_finalize(st);
    return out;
  }
};

TEST(Sqlite, IsRecentEnoughForTheIndex) {
  Db db;
  auto v = db.column("SELECT sqlite_version()");
  // Fatal, because v[0] is read below.
  ASSERT_EQ(v.size(), 1u);
  int major = 0, minor = 0;
  ASSERT_EQ(std::sscanf(v[0].c_str(), "%d.%d", &major, &minor), 2);
  // Compared as numbers, major first: 3.46 passes, 3.9 does not, and any 4.x does.
  EXPECT_TRUE(major > 3 || (major == 3 && minor >= 46)) << v[0];
  // 2 is SQLite's multi-thread mode: threads may work at once, but no two may use the same
  // connection at the same time.
  EXPECT_EQ(sqlite3_threadsafe(), 2);
}

TEST(Sqlite, ContentlessTrigramSearchFindsWithoutDiacriticsAndDeletes) {
  Db db;
  // A contentless table keeps the index but not the names, so the queries below ask for rowids;
  // contentless_delete is what lets a row be deleted without supplying its old text.
  db.exec(
      "CREATE VIRTUAL TABLE names USING fts5(name, content='', contentless_delete=1, "
      "tokenize='trigram remove_diacritics 1')");
  db.exec("INSERT INTO names(rowid, name) VALUES (1, 'Café menu.pdf'), (2, 'Budget 2026.xlsx'), (3, 'cafeteria')");
  // The inner double quotes make the term one phrase. It matches "Café" and "cafeteria" because
  // the tokenizer folds case and drops the accent.
  EXPECT_EQ(db.column("SELECT rowid FROM names WHERE names MATCH '\"cafe\"' ORDER BY rowid"),
            (std::vector<std::string>{"1", "3"}));
  db.exec("DELETE FROM names WHERE rowid = 1");
  EXPECT_EQ(db.column("SELECT rowid FROM names WHERE names MATCH '\"cafe\"'"), (std::vector<std::string>{"3"}));
  // Trigrams run across the space, so a piece from the middle of "Budget 2026.xlsx" is found.
  EXPECT_EQ(db.column("SELECT rowid FROM names WHERE names MATCH '\"dget 20\"'"), (std::vector<std::string>{"2"}));
}

}  // namespace
}  // namespace pelk::platform
