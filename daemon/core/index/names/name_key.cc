/*
 * Turns file names into the keys that live siblings must not share, and keeps an index's keys in
 * step with the folding of the system it runs on. SQLite calls the registered function when it
 * needs files.name_key, so registration must come before any statement that computes that column.
 * On open, install compares the stored digest with the running one; on a mismatch or a missing
 * piece it works in one transaction, where rekey separates colliding names before the unique index
 * is built again. The digest is computed once per process and shared by all connections.
 */
#include "daemon/core/index/names/name_key.h"

#include <blake3.h>

#include "daemon/core/publication/adopt/as_remote.h"
#include "daemon/core/publication/adopt/twins.h"
#include "platform/crypto.h"
#include "platform/log.h"
#include "platform/unicode.h"

namespace pelk::names {
namespace {

// Probe names whose folding covers the cases a folding-table change is likely to move.
const char* const kProbes[] = {
    "Cut.prproj",
    "Caf\xC3\xA9",                                  // composed
    "Cafe\xCC\x81",                                 // decomposed
    "\xC3\x85ngstr\xC3\xB6m",                       // U+00C5 ... U+00F6
    "Stra\xC3\x9F" "e",                             // U+00DF
    "\xE1\xBA\x9E",                                 // U+1E9E
    "\xC4\xB0\xC4\xB1I",                            // U+0130 U+0131 U+0049
    "\xC7\x85\xC7\x84\xC7\x86",                     // U+01C5 U+01C4 U+01C6
    "\xCE\xA3\xCF\x82\xCF\x83",                     // U+03A3 U+03C2 U+03C3
    "\xD0\x99\xD0\xB9\xD0\x81",                     // U+0419 U+0439 U+0401
    "\xD4\xB1\xD5\xA1",                             // U+0531 U+0561
    "\xE1\x82\xA0\xE2\xB4\x80\xE1\xB2\x90",         // U+10A0 U+2D00 U+1C90
    "\xE1\x8E\xA0\xEA\xAD\xB0",                     // U+13A0 U+AB70
    "\xE3\x82\xAC\xE3\x82\xAB\xE3\x82\x99",         // U+30AC U+30AB U+3099
    "\xED\x95\x9C",                                 // U+D55C
    "\xEF\xBC\xA1\xEF\xBD\x81",                     // U+FF21 U+FF41
    "\xF0\x90\x90\x80\xF0\x90\x90\xA8",             // U+10400 U+10428
    "\xE1\xB2\x80",                                 // U+1C80
};

// Backs the generated column, so an error raised here also fails the INSERT or UPDATE that
// supplied the name. The type is checked first because sqlite3_value_text would turn a number or a
// blob into text.
void name_key_fn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    sqlite3_result_error(ctx, "pelk_name_key takes a name as text", -1);
    return;
  }
  // The text is fetched before its length, because fetching may convert the value and the byte
  // count must describe the UTF-8 form.
  const unsigned char* p = sqlite3_value_text(argv[0]);
  int n = sqlite3_value_bytes(argv[0]);
  std::string_view name(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
  // Stricter than fold::key, which falls back to the raw bytes: through SQL, a name that is not
  // UTF-8 is refused.
  if (!platform::is_valid_utf8(name)) {
    sqlite3_result_error(ctx, "pelk_name_key takes a name in UTF-8", -1);
    return;
  }
  std::string key = fold::key(name);
  // SQLITE_TRANSIENT makes SQLite copy the key, which is a local string and gone once this
  // function returns.
  sqlite3_result_text64(ctx, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

std::string fold::key(std::string_view name) {
  if (!platform::is_valid_utf8(name)) {
    log_line("pelkos-core: CoreFoundation refused the name " + index::quoted(name) + "; comparing it by its bytes");
    return std::string(name);
  }
  std::string folded = platform::to_nfd(platform::fold_key(name));
  if (!platform::is_valid_utf8(folded)) return std::string(name);
  return folded;
}

// SQLite accepts only deterministic functions in generated columns and indexes. The innocuous flag
// lets the schema call it even where the connection does not trust its schema.
sql::SqlResult<void> register_name_key(sqlite3* db) {
  int rc = sqlite3_create_function_v2(db, "pelk_name_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, name_key_fn, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    return Err(sql::SqlError{rc, "registering pelk_name_key: " + std::string(sqlite3_errmsg(db))});
  }
  return {};
}

// The first call computes the digest and later calls return the same string; C++ makes that first
// call run once even with several threads. The digest depends on the probe list and its order, so
// editing kProbes re-keys existing indexes at their next open.
const std::string& fold_digest() {
  // Never destroyed: a drive's worker can still be opening an index while the program exits, and
  // would read the digest after the exit handlers freed it.
  static const std::string* digest = new std::string([] {
    blake3_hasher h;
    blake3_hasher_init(&h);
    for (const char* probe : kProbes) {
      std::string k = fold::key(probe);
      blake3_hasher_update(&h, k.data(), k.size());
      // The zero byte marks where a key ends. Without it, the keys "ab", "c" and "a", "bc" would
      // feed the hash the same bytes.
      blake3_hasher_update(&h, "\0", 1);
    }
    uint8_t out[32];
    blake3_hasher_finalize(&h, out, sizeof out);
    return platform::to_hex(std::span<const uint8_t>(out, sizeof out));
  }());
  return *digest;
}

// Uses table_xinfo because table_info leaves out generated columns and would report name_key as
// missing.
index::IndexResult<bool> has_column(sql::Conn& conn) {
  PELK_ASSIGN(auto v, conn.query_int("SELECT EXISTS (SELECT 1 FROM pragma_table_xinfo('files') WHERE name = 'name_key')"));
  return v.value_or(0) != 0;
}

index::IndexResult<std::optional<std::string>> stored_digest(sql::Conn& conn) {
  PELK_TRY(conn.exec("CREATE TABLE IF NOT EXISTS name_key_fold (only INTEGER PRIMARY KEY CHECK (only = 0), "
                     "digest TEXT NOT NULL)"));
  PELK_ASSIGN(auto d, conn.query_text("SELECT digest FROM name_key_fold WHERE only = 0"));
  return d;
}

// Asks for the table before calling stored_digest, which would create it, so this check writes
// nothing. A table without a row also counts as not current.
index::IndexResult<bool> current(sql::Conn& conn) {
  PELK_ASSIGN(auto idx, conn.query_int("SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'index' "
                                       "AND name = 'files_live_key')"));
  if (idx.value_or(0) == 0) return false;
  PELK_ASSIGN(auto table, conn.query_int("SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' "
                                         "AND name = 'name_key_fold')"));
  if (table.value_or(0) == 0) return false;
  PELK_ASSIGN(bool column, has_column(conn));
  if (!column) return false;
  PELK_ASSIGN(auto stored, stored_digest(conn));
  return stored && *stored == fold_digest();
}

// The old unique index goes first, since its entries hold keys from the earlier folding and would
// interfere with the renames. Twins must be separated before it is created again, or the CREATE
// fails on the duplicates. Displaced rows are outside the index and may share a key with a live
// one.
index::IndexResult<uint64_t> rekey(sql::Conn& conn) {
  PELK_TRY(conn.exec("DROP INDEX IF EXISTS files_live_key;"));
  PELK_ASSIGN(uint64_t settled, adopt::separate_twins(conn));
  PELK_TRY(conn.exec("CREATE UNIQUE INDEX files_live_key ON files(parent, name_key) WHERE displaced IS NULL;"));
  PELK_TRY(conn.run("INSERT OR REPLACE INTO name_key_fold (only, digest) VALUES (0, ?1)", fold_digest()));
  return settled;
}

// The first check lets an index that is already current open without a transaction. It is repeated
// inside, because another connection may have done the keying in between.
index::IndexResult<void> install(sql::Conn& conn) {
  PELK_ASSIGN(bool now, current(conn));
  if (now) return {};
  PELK_TRY(conn.begin());
  auto body = [&]() -> index::IndexResult<void> {
    PELK_ASSIGN(bool again, current(conn));
    if (again) {
      PELK_TRY(conn.commit());
      return {};
    }
    PELK_ASSIGN(bool column, has_column(conn));
    if (!column) {
      // The column has to be VIRTUAL: SQLite's ALTER TABLE cannot add a STORED generated column.
      PELK_TRY(conn.exec("ALTER TABLE files ADD COLUMN name_key TEXT GENERATED ALWAYS AS (pelk_name_key(name)) VIRTUAL"));
    }
    // Read before rekey overwrites it. No value means the index was never keyed, so the message
    // about a different folding is left out.
    PELK_ASSIGN(auto before, stored_digest(conn));
    // The renames of re-keying are this system's own bookkeeping, not this Mac's changes to publish.
    PELK_ASSIGN(uint64_t settled, outbox::as_remote(conn, [](sql::Conn& c, outbox::Owed&) { return rekey(c); }));
    PELK_TRY(conn.commit());
    if (before && *before != fold_digest()) {
      log_line("pelkos-core: this macOS folds names differently from the one that keyed this index; re-keyed "
               "every name (" + std::to_string(settled) + " twins settled)");
    }
    return {};
  };
  auto r = body();
  // If body returned early with an error, this undoes the column, the renames and the index
  // together. After a commit there is no transaction left to undo.
  conn.rollback();
  return r;
}

}  // namespace pelk::names
