/*
 * Runs SQL through SQLite by lending out prepared statements and turning failed steps, opens and
 * prepares into error values. A connection's prepare hands out a statement, the caller binds and
 * steps it, and dropping it either finalises it or leaves it clean for the next borrower of the
 * same text. Cache and borrower share one small record per kept statement, whose flags decide who
 * finalises it, so a statement can outlive its connection. Connections opened the ordinary way
 * make their first read under a process-wide gate.
 */
#include "daemon/core/index/sql/sql.h"

#include <algorithm>
#include <utility>

namespace pelk::sql {

Stmt& Stmt::operator=(Stmt&& o) noexcept {
  if (this != &o) {
    this->~Stmt();
    s_ = std::exchange(o.s_, nullptr);
    owned_ = o.owned_;
    kept_ = std::move(o.kept_);
  }
  return *this;
}

Stmt::~Stmt() {
  if (s_ == nullptr) return;
  if (owned_ || (kept_ && kept_->orphaned)) {
    sqlite3_finalize(s_);
  } else {
    // The reset ends a half-stepped read, which would otherwise keep its transaction open. It
    // leaves bound values in place, so they are cleared separately.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  if (kept_) kept_->lent = false;
  kept_.reset();
  s_ = nullptr;
}

Stmt& Stmt::bind(int i, int64_t v) {
  sqlite3_bind_int64(s_, i, v);
  return *this;
}
Stmt& Stmt::bind(int i, double v) {
  sqlite3_bind_double(s_, i, v);
  return *this;
}
Stmt& Stmt::bind(int i, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's text need not
  // live until the step.
  sqlite3_bind_text64(s_, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return *this;
}
Stmt& Stmt::bind(int i, Blob blob) {
  sqlite3_bind_blob64(s_, i, blob.bytes.data(), blob.bytes.size(), SQLITE_TRANSIENT);
  return *this;
}
Stmt& Stmt::bind(int i, Null) {
  sqlite3_bind_null(s_, i);
  return *this;
}

SqlResult<bool> Stmt::step() {
  int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3* db = sqlite3_db_handle(s_);
  // The message is copied before the reset, while it still describes this step.
  SqlError e{sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
  sqlite3_reset(s_);
  return Err(std::move(e));
}

SqlResult<void> Stmt::run() {
  while (true) {
    PELK_ASSIGN(bool row, step());
    if (!row) return {};
  }
}

// Rewinds to before the first row but keeps the bound values, unlike dropping the statement.
void Stmt::reset() { sqlite3_reset(s_); }

std::string Stmt::text(int col) const {
  const unsigned char* p = sqlite3_column_text(s_, col);
  // Asked after the text call, which may convert the value: an integer 42 becomes "42", length 2.
  // Using the length also keeps embedded zero bytes.
  int n = sqlite3_column_bytes(s_, col);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

Bytes Stmt::blob(int col) const {
  const void* p = sqlite3_column_blob(s_, col);
  int n = sqlite3_column_bytes(s_, col);
  if (p == nullptr || n <= 0) return {};
  auto* b = static_cast<const uint8_t*>(p);
  return Bytes(b, b + n);
}

std::optional<int64_t> Stmt::opt_int64(int col) const {
  // Without this test a NULL would read as 0.
  if (is_null(col)) return std::nullopt;
  return int64(col);
}

std::optional<std::string> Stmt::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

SqlResult<std::array<uint8_t, 32>> Stmt::hash(int col) const {
  const void* p = sqlite3_column_blob(s_, col);
  int n = sqlite3_column_bytes(s_, col);
  if (p == nullptr || n != 32) return Err(SqlError{SQLITE_MISMATCH, "hash is not 32 bytes"});
  std::array<uint8_t, 32> out{};
  std::copy_n(static_cast<const uint8_t*>(p), 32, out.begin());
  return out;
}

int Stmt::column_index(std::string_view name) const {
  int n = sqlite3_column_count(s_);
  for (int i = 0; i < n; ++i) {
    const char* c = sqlite3_column_name(s_, i);
    if (c != nullptr && name == c) return i;
  }
  return -1;
}

Conn::Conn(Conn&& o) noexcept : db_(std::exchange(o.db_, nullptr)), cache_(std::move(o.cache_)) {
  // A moved-from map may still hold entries; left there, the old connection's close would finalise
  // statements that now belong to this one.
  o.cache_.clear();
}

Conn& Conn::operator=(Conn&& o) noexcept {
  if (this != &o) {
    close();
    db_ = std::exchange(o.db_, nullptr);
    cache_ = std::move(o.cache_);
    o.cache_.clear();
  }
  return *this;
}

Conn::~Conn() { close(); }

void Conn::close() {
  clear_cache();
  // With statements still lent out, sqlite3_close_v2 defers the real close until the last of them
  // is finalised.
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

std::shared_mutex& Conn::mapping_gate() {
  static std::shared_mutex gate;
  return gate;
}

SqlResult<Conn> Conn::open_holding_mapping_gate(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which carries the detailed error and must be
    // closed; without one, only rc is left to report.
    SqlError e{db ? sqlite3_extended_errcode(db) : rc,
               "opening " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
    if (db != nullptr) sqlite3_close_v2(db);
    return Err(std::move(e));
  }
  sqlite3_extended_result_codes(db, 1);
  return Conn(db);
}

SqlResult<Conn> Conn::open(const std::string& path, int flags) {
  std::shared_lock gate(mapping_gate());
  PELK_ASSIGN(Conn conn, open_holding_mapping_gate(path, flags));
  // A read of the schema maps the log's shared memory when the database has a log. What it
  // answers is the caller's to find out: a file that is no database, or a lock held past the
  // wait, fails again at the caller's own first read, with the caller's own handling.
  sqlite3_busy_timeout(conn.raw(), 5000);
  (void)sqlite3_exec(conn.raw(), "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(conn.raw(), 0);
  return conn;
}

std::string Conn::filename() const {
  const char* f = sqlite3_db_filename(db_, "main");
  return f ? std::string(f) : std::string();
}

// Reads the connection's latest error, so call it before anything else uses the connection; rc
// counts only when there is no handle.
SqlError Conn::error(int rc, std::string_view context) const {
  std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  if (!context.empty()) msg = std::string(context) + ": " + msg;
  return SqlError{db_ ? sqlite3_extended_errcode(db_) : rc, std::move(msg)};
}

SqlResult<void> Conn::exec(std::string_view sql) {
  std::string s(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    SqlError e{sqlite3_extended_errcode(db_), err ? err : sqlite3_errstr(rc)};
    sqlite3_free(err);
    return Err(std::move(e));
  }
  return {};
}

SqlResult<Stmt> Conn::prepare(std::string_view sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end() && !it->second->lent) return Stmt(it->second);
  sqlite3_stmt* s = nullptr;
  // False when the text is already cached but lent, or the cache is full. With 511 texts a new one
  // is kept; with 512 it is prepared for this call alone, and nothing is evicted.
  const bool keep = it == cache_.end() && cache_.size() < kKeptMost;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), keep ? SQLITE_PREPARE_PERSISTENT : 0,
                              &s, nullptr);
  if (rc != SQLITE_OK) return Err(error(rc));
  // Text that held no statement (only a comment or white space) prepares to nothing: there is
  // nothing to keep.
  if (!keep || s == nullptr) return Stmt(s, true);
  auto kept = std::make_shared<KeptStmt>();
  kept->s = s;
  cache_.emplace(std::string(sql), kept);
  return Stmt(std::move(kept));
}

void Conn::clear_cache() {
  for (auto& [sql, kept] : cache_) {
    if (kept->lent) {
      kept->orphaned = true;  // its borrower finalises it
    } else {
      sqlite3_finalize(kept->s);
    }
  }
  cache_.clear();
}

SqlResult<void> Conn::pragma(std::string_view name, std::string_view value) {
  std::string sql = "PRAGMA " + std::string(name) + " = " + std::string(value);
  PELK_ASSIGN(Stmt s, prepare(sql));
  return s.run();
}

SqlResult<void> Conn::begin() { return run("BEGIN IMMEDIATE"); }
SqlResult<void> Conn::commit() { return run("COMMIT"); }
void Conn::rollback() {
  // Some errors make SQLite roll back by itself; autocommit is then already on and a ROLLBACK
  // would fail.
  if (!autocommit()) (void)run("ROLLBACK");
}

}  // namespace pelk::sql
