// A small SQLite wrapper shared by every part of the drive index: one connection with its cache of
// prepared statements, typed binds and columns, and transactions that always begin IMMEDIATE (the
// write lock is taken at BEGIN, so a transaction never fails half-way for want of it).
//
// Thread-safety: a Conn and the statements it hands out are used by one thread at a time. A Conn
// may move between threads between uses.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/result.h"

namespace pelk::sql {

// A failed SQLite call: the extended result code and SQLite's (or our) message.
struct SqlError {
  int code = 0;
  std::string message;

  int primary() const { return code & 0xff; }
  bool is_busy() const { return primary() == SQLITE_BUSY; }
  const std::string& display() const { return message; }
};

template <class T>
using SqlResult = Result<T, SqlError>;

// Bytes bound or read as a BLOB.
using Bytes = std::vector<uint8_t>;
struct Blob {
  std::span<const uint8_t> bytes;
};
struct Null {};

// A statement kept by a connection's cache, and whether it is lent out now. A connection closed
// while one is lent leaves it to the borrower, which finalises it when done.
struct KeptStmt {
  sqlite3_stmt* s = nullptr;
  bool lent = false;
  bool orphaned = false;
};

// One prepared statement. Owned statements are finalised when dropped; statements lent by the
// connection's cache are reset and cleared instead, and go back to the cache.
class Stmt {
 public:
  Stmt() = default;
  Stmt(sqlite3_stmt* s, bool owned) : s_(s), owned_(owned) {}
  // A statement lent from a connection's cache.
  explicit Stmt(std::shared_ptr<KeptStmt> kept) : s_(kept->s), owned_(false), kept_(std::move(kept)) {
    kept_->lent = true;
  }
  Stmt(Stmt&& o) noexcept : s_(o.s_), owned_(o.owned_), kept_(std::move(o.kept_)) { o.s_ = nullptr; }
  Stmt& operator=(Stmt&& o) noexcept;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt();

  // Binds by 1-based position.
  Stmt& bind(int i, int64_t v);
  Stmt& bind(int i, int v) { return bind(i, static_cast<int64_t>(v)); }
  Stmt& bind(int i, uint32_t v) { return bind(i, static_cast<int64_t>(v)); }
  Stmt& bind(int i, bool v) { return bind(i, static_cast<int64_t>(v ? 1 : 0)); }
  Stmt& bind(int i, double v);
  Stmt& bind(int i, std::string_view text);
  Stmt& bind(int i, const std::string& text) { return bind(i, std::string_view(text)); }
  Stmt& bind(int i, const char* text) { return bind(i, std::string_view(text)); }
  Stmt& bind(int i, Blob blob);
  Stmt& bind(int i, Null);
  template <class T>
  Stmt& bind(int i, const std::optional<T>& v) {
    return v ? bind(i, *v) : bind(i, Null{});
  }
  template <class... A>
  Stmt& bind_all(const A&... a) {
    int i = 0;
    (bind(++i, a), ...);
    return *this;
  }

  // Steps once: true when a row is ready, false when the statement is done.
  SqlResult<bool> step();
  // Steps to the end, discarding rows.
  SqlResult<void> run();
  void reset();

  int64_t int64(int col) const { return sqlite3_column_int64(s_, col); }
  double real(int col) const { return sqlite3_column_double(s_, col); }
  bool is_null(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
  std::string text(int col) const;
  Bytes blob(int col) const;
  std::optional<int64_t> opt_int64(int col) const;
  std::optional<std::string> opt_text(int col) const;
  // A column that must hold a 32-byte hash; any other length fails with "hash is not 32 bytes".
  SqlResult<std::array<uint8_t, 32>> hash(int col) const;
  // Position of a result column by name, or -1.
  int column_index(std::string_view name) const;

  sqlite3_stmt* raw() const { return s_; }
  bool valid() const { return s_ != nullptr; }

 private:
  sqlite3_stmt* s_ = nullptr;
  bool owned_ = true;
  std::shared_ptr<KeptStmt> kept_;
};

class Conn {
 public:
  Conn() = default;
  // Takes ownership of an open handle; it is closed when the Conn is dropped.
  explicit Conn(sqlite3* db) : db_(db) {}
  Conn(Conn&& o) noexcept;
  Conn& operator=(Conn&& o) noexcept;
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;
  ~Conn();

  // sqlite3_open_v2 with the given flags; a failed open closes the half-made handle. The first
  // read, which maps a log's shared memory, is made here under the mapping gate held shared.
  static SqlResult<Conn> open(const std::string& path, int flags);
  // The same without the gate, for a connection whose caller holds the gate alone for as long as
  // the connection is open: one that maps the shared memory read-only (readonly_shm).
  static SqlResult<Conn> open_holding_mapping_gate(const std::string& path, int flags);
  // SQLite keeps one mapping of a database's -shm per process, made by whichever connection maps
  // it first, and every later connection joins it. A read-only mapping joined by a read-write
  // connection refuses all its writes and checkpoints ("attempt to write a readonly database"),
  // for as long as any connection holds the mapping. So a connection that maps read-only holds
  // this gate exclusively for its whole life, and every other connection makes its first read
  // under it shared: none can join a read-only mapping, and one made read-write first is simply
  // shared with the read-only one.
  static std::shared_mutex& mapping_gate();

  sqlite3* raw() const { return db_; }
  bool valid() const { return db_ != nullptr; }
  // The main database's file name; empty for an in-memory database.
  std::string filename() const;
  bool autocommit() const { return sqlite3_get_autocommit(db_) != 0; }

  // The last error on this connection as a SqlError (with `context` in front when given).
  SqlError error(int rc, std::string_view context = {}) const;

  // Runs a batch of statements.
  SqlResult<void> exec(std::string_view sql);
  // A statement for this text: the connection's kept one, prepared on its first use, or, while
  // that one is lent out (the same text stepped inside its own loop) or once the cache holds
  // kKeptMost texts, one prepared for this call only. Preparing costs more than most of the
  // index's statements take to run, so a connection that lives across calls keeps them.
  SqlResult<Stmt> prepare(std::string_view sql);
  // The same as prepare.
  SqlResult<Stmt> cached(const std::string& sql) { return prepare(sql); }
  void clear_cache();
  // How many statement texts a connection keeps prepared: more than the index's fixed texts, so
  // that texts made with values inside them (IN lists of a given length) do not grow it without
  // end.
  static constexpr size_t kKeptMost = 512;

  // Single-value helpers: the first column of the first row (none when there is no row).
  template <class... A>
  SqlResult<std::optional<int64_t>> query_int(std::string_view sql, const A&... args) {
    PELK_ASSIGN(Stmt s, prepare(sql));
    s.bind_all(args...);
    PELK_ASSIGN(bool row, s.step());
    if (!row || s.is_null(0)) return std::optional<int64_t>{};
    return std::optional<int64_t>{s.int64(0)};
  }
  template <class... A>
  SqlResult<std::optional<std::string>> query_text(std::string_view sql, const A&... args) {
    PELK_ASSIGN(Stmt s, prepare(sql));
    s.bind_all(args...);
    PELK_ASSIGN(bool row, s.step());
    if (!row || s.is_null(0)) return std::optional<std::string>{};
    return std::optional<std::string>{s.text(0)};
  }
  template <class... A>
  SqlResult<void> run(std::string_view sql, const A&... args) {
    PELK_ASSIGN(Stmt s, prepare(sql));
    s.bind_all(args...);
    return s.run();
  }

  // "PRAGMA name = value", discarding any row it answers.
  SqlResult<void> pragma(std::string_view name, std::string_view value);

  // Transactions: always "BEGIN IMMEDIATE".
  SqlResult<void> begin();
  SqlResult<void> commit();
  // Rolls back when a transaction is open; errors are dropped (there is nothing left to undo).
  void rollback();
  int changes() const { return sqlite3_changes(db_); }
  int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  void close();
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::shared_ptr<KeptStmt>, TextHash, std::equal_to<>> cache_;
};

}  // namespace pelk::sql
