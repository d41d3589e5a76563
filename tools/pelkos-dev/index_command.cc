// pelkos-dev index open PATH: opens (or creates) a drive's index the way the daemon does and prints
// its figures. pelkos-dev index sql PATH 'SQL': runs one statement on a connection that has the
// index's name-key function, which other SQLite shells lack. PATH is index.sqlite or the drive
// folder that holds it.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "daemon/core/index/index.h"
#include "daemon/core/index/migrations.h"
#include "daemon/core/index/names/name_key.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tools/pelkos-dev/command.h"

namespace pelk::dev {
namespace {

// A folder has index.sqlite joined to it, so /d/drive becomes /d/drive/index.sqlite. Anything
// else, including a path where nothing exists yet, goes through unchanged, which lets open create
// an index under that exact name.
std::string index_path(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return platform::join(path, "index.sqlite");
  return path;
}

// Answers -1 when the query fails and 0 when it succeeds without a value, so the two cases stay
// apart in the printed figures.
int64_t figure(sql::Conn& c, const char* q) {
  auto v = c.query_int(q);
  return v ? v->value_or(0) : -1;
}

int open_index(const Args& rest) {
  if (rest.size() != 1) {
    std::fprintf(stderr, "usage: pelkos-dev index open PATH\n");
    return 2;
  }
  std::string path = index_path(rest[0]);
  platform::Stopwatch sw;
  auto ix = index::Index::open(path);
  // The time is taken before the checks and counts below, which would otherwise be added to the
  // opening time.
  double ms = sw.millis();
  if (!ix) {
    std::fprintf(stderr, "%s\n", ix.error().display().c_str());
    return 1;
  }
  sql::Conn& c = ix->conn();
  auto floor = index::schema_floor(c);
  auto check = c.query_text("PRAGMA quick_check");
  // A failed check puts its error text where the answer would be. The text is then printed, and
  // since it is not "ok" it also makes the exit status 1.
  std::string checked = check ? check->value_or("(no answer)") : check.error().message;
  auto mode = c.query_text("PRAGMA journal_mode");
  std::printf("index %s\n", path.c_str());
  // A floor that could not be read and one that is not set both print as 0.
  std::printf("schema %lld, floor %lld\n", static_cast<long long>(figure(c, "PRAGMA user_version")),
              static_cast<long long>(floor && *floor ? **floor : 0));
  std::printf("quick_check %s\n", checked.c_str());
  std::printf("journal %s, %lld live entries, %lld objects, %lld resident bytes\n",
              mode ? mode->value_or("?").c_str() : "?",
              static_cast<long long>(figure(c, "SELECT COUNT(*) FROM files WHERE displaced IS NULL AND id <> 0")),
              static_cast<long long>(figure(c, "SELECT COUNT(*) FROM objects")),
              static_cast<long long>(figure(c, "SELECT resident_bytes FROM residency_totals")));
  std::printf("opened in %.1f ms\n", ms);
  // Only quick_check decides the status; a count that failed shows as -1 above and still exits 0.
  return checked == "ok" ? 0 : 1;
}

int run_sql(const Args& rest) {
  if (rest.size() != 2) {
    std::fprintf(stderr, "usage: pelkos-dev index sql PATH 'SQL'\n");
    return 2;
  }
  auto conn = index::open_connection(index_path(rest[0]));
  if (!conn) {
    std::fprintf(stderr, "%s\n", conn.error().message.c_str());
    return 1;
  }
  // SQLite looks functions up while it prepares a statement, so the name-key function has to be
  // registered before the prepare below.
  if (auto r = names::register_name_key(conn->raw()); !r) {
    std::fprintf(stderr, "%s\n", r.error().message.c_str());
    return 1;
  }
  // With the daemon or another connection holding a lock, a step retries for up to 5 seconds
  // before it fails as busy.
  sqlite3_busy_timeout(conn->raw(), 5000);
  const std::string& text = rest[1];
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  // Prepare compiles just the first statement of the text and points tail at what follows it.
  if (sqlite3_prepare_v2(conn->raw(), text.c_str(), static_cast<int>(text.size()), &raw, &tail) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(conn->raw()));
    return 1;
  }
  sql::Stmt stmt(raw, true);
  std::string rest_of = tail ? std::string(tail) : std::string();
  // Blanks and semicolons may follow the statement: "SELECT 1; " runs, while "SELECT 1; SELECT 2"
  // is refused before its first statement has been stepped. A comment after the semicolon also
  // counts as more text.
  if (rest_of.find_first_not_of(" \t\r\n;") != std::string::npos) {
    std::fprintf(stderr, "pelkos-dev index sql runs one statement; the text holds more\n");
    return 2;
  }
  // Empty text or a lone comment prepares without error but yields no statement, so there is
  // nothing to step.
  if (!stmt.valid()) return 0;
  int columns = sqlite3_column_count(raw);
  while (true) {
    auto row = stmt.step();
    if (!row) {
      std::fprintf(stderr, "%s\n", row.error().message.c_str());
      return 1;
    }
    // A statement that returns no rows, such as an INSERT, does its work in the first step and
    // leaves here.
    if (!*row) break;
    // Columns are separated by tabs and nothing is escaped, so a tab or newline inside a text
    // value looks like a separator.
    for (int i = 0; i < columns; ++i) {
      if (i) std::fputc('\t', stdout);
      if (stmt.is_null(i)) std::fputs("NULL", stdout);
      else if (sqlite3_column_type(raw, i) == SQLITE_BLOB) std::printf("x'%s'", [&] {
        std::string hex;
        for (uint8_t b : stmt.blob(i)) {
          // Two hex digits and the terminating zero.
          char buf[3];
          std::snprintf(buf, sizeof buf, "%02x", b);
          hex += buf;
        }
        return hex;
      }().c_str());
      else std::fputs(stmt.text(i).c_str(), stdout);
    }
    std::fputc('\n', stdout);
  }
  return 0;
}

// These initialisers run during static initialisation, which puts both commands in the registry
// before main searches it.
const bool registered_open = register_command(
    {{"index", "open"}, "PATH: open or create a drive's index; print its schema version, floor and quick_check", open_index});
const bool registered_sql = register_command(
    {{"index", "sql"}, "PATH 'SQL': run one statement on the index with its name-key function", run_sql});

}  // namespace
}  // namespace pelk::dev
