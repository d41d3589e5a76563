#include "daemon/core/index/floor_probe.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>

#include "daemon/core/index/migrations.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {
namespace {

bool exists(const std::string& path, off_t* size = nullptr) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if (size != nullptr) *size = st.st_size;
  return true;
}

// A URI naming the file at `path`, with the characters a URI gives a meaning ("%", "?", "#")
// escaped.
std::string file_uri(const std::string& path) {
  std::string out = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// A read-only connection whose reads leave every file of the index as it is. Its caller holds the
// mapping gate alone for as long as it is open, since it maps the shared memory read-only.
sql::SqlResult<sql::Conn> open_unchanging(const std::string& path) {
  std::string uri = file_uri(path) + (exists(path + "-wal") ? "?mode=ro&readonly_shm=1" : "?immutable=1");
  return sql::Conn::open_holding_mapping_gate(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
}

}  // namespace

std::optional<ProbedFloor> probe_floor(const std::string& path) {
  off_t size = 0;
  if (!exists(path, &size) || size == 0) return std::nullopt;
  // With a log, its committed frames are part of the database: read them without writing the
  // shared memory (SQLite then builds its index of the log in private memory). Without one, the
  // database file holds every commit, and reading it as immutable creates no -wal or -shm. This
  // process holds the writer lock, so no other process is writing it meanwhile.
  std::unique_lock gate(sql::Conn::mapping_gate());
  auto conn = open_unchanging(path);
  if (!conn) return std::nullopt;
  auto version = user_version(*conn);
  if (!version) return std::nullopt;
  auto floor = schema_floor(*conn);
  if (!floor) return std::nullopt;
  return ProbedFloor{*version, *floor};
}

std::optional<std::string> probe_damage(const std::string& path) {
  if (!exists(path + "-wal")) return std::nullopt;
  std::unique_lock gate(sql::Conn::mapping_gate());
  auto conn = open_unchanging(path);
  if (!conn) return std::nullopt;
  auto verdict = conn->query_text("PRAGMA quick_check(1)");
  if (!verdict) {
    const int primary = verdict.error().primary();
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return verdict.error().display();
    return std::nullopt;
  }
  if (*verdict && **verdict != "ok") return **verdict;
  return std::nullopt;
}

}  // namespace pelk::index
