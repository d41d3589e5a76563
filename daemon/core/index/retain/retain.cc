#include "daemon/core/index/retain/retain.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "daemon/core/index/key.h"
#include "daemon/core/index/paths.h"
#include "platform/fault_point.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::retain {
namespace {

using index::IndexResult;

constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS retained (
  id INTEGER PRIMARY KEY REFERENCES files(id) ON DELETE CASCADE,
  top INTEGER,
  at INTEGER NOT NULL,
  expires INTEGER NOT NULL,
  reason INTEGER NOT NULL,
  actor TEXT NOT NULL,
  path TEXT NOT NULL,
  replaced_by INTEGER,
  conflict INTEGER NOT NULL DEFAULT 0,
  copy INTEGER,
  epoch INTEGER NOT NULL DEFAULT 0,
  event INTEGER,
  del_parent INTEGER,
  del_name TEXT,
  fork_of INTEGER,
  fork_epoch INTEGER
);
CREATE TABLE IF NOT EXISTS retain_seq (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  next INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS restored (
  id INTEGER PRIMARY KEY REFERENCES files(id) ON DELETE CASCADE,
  at INTEGER NOT NULL
);
INSERT OR IGNORE INTO retain_seq (only, next) VALUES (0, 1);
)sql";

constexpr const char* kIndexes = R"sql(
CREATE INDEX IF NOT EXISTS retained_expiry ON retained(expires, id) WHERE top IS NULL;
CREATE INDEX IF NOT EXISTS retained_by_at ON retained(at, id) WHERE top IS NULL;
CREATE INDEX IF NOT EXISTS retained_by_top ON retained(top) WHERE top IS NOT NULL;
CREATE INDEX IF NOT EXISTS retained_by_slot ON retained(del_parent, del_name) WHERE del_parent IS NOT NULL;
CREATE INDEX IF NOT EXISTS retained_by_event ON retained(event) WHERE event IS NOT NULL;
CREATE INDEX IF NOT EXISTS retained_by_fork ON retained(fork_of) WHERE fork_of IS NOT NULL;
CREATE INDEX IF NOT EXISTS retained_by_replaced ON retained(replaced_by) WHERE replaced_by IS NOT NULL;
)sql";

struct LateColumn {
  const char* name;
  const char* definition;
};
constexpr LateColumn kLate[] = {{"epoch", "INTEGER NOT NULL DEFAULT 0"}, {"event", "INTEGER"},
                                {"del_parent", "INTEGER"},             {"del_name", "TEXT"},
                                {"fork_of", "INTEGER"},                {"fork_epoch", "INTEGER"}};

constexpr uint64_t kDefaultWindow = 2592000;

IndexResult<void> migrate_locked(sql::Conn& conn) {
  PELK_TRY(conn.exec(kTables));
  for (const LateColumn& c : kLate) {
    PELK_ASSIGN(auto have, conn.query_int("SELECT COUNT(*) > 0 FROM pragma_table_info('retained') WHERE name = ?1", c.name));
    if (have.value_or(0) != 0) continue;
    PELK_TRY(conn.exec(std::string("ALTER TABLE retained ADD COLUMN ") + c.name + " " + c.definition));
    if (std::string_view(c.name) == "fork_epoch") {
      PELK_TRY(conn.exec("UPDATE retained SET fork_epoch = (SELECT CASE WHEN f.epoch < retained.epoch THEN f.epoch END "
                         "FROM retained f WHERE f.id = retained.fork_of) WHERE fork_of IS NOT NULL"));
    }
  }
  PELK_TRY(conn.exec(kIndexes));

  std::vector<std::pair<int64_t, int64_t>> orphans;
  {
    PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT f.id, f.displaced FROM files f WHERE f.displaced IS NOT NULL "
                                          "AND NOT EXISTS (SELECT 1 FROM retained r WHERE r.id = f.id)"));
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      orphans.emplace_back(s.int64(0), s.int64(1));
    }
  }
  for (const auto& [id, displaced] : orphans) {
    // A row whose parents loop has no path; refusing it here would refuse the whole index at
    // every open, so it is kept like a row whose parent is gone.
    auto path = index::path_of_id(conn, id);
    if (!path && !path.error().is<index::IndexError::BadPath>()) return Err(path.error());
    PELK_ASSIGN(int64_t epoch, next_seq(conn));
    PELK_TRY(conn.run("INSERT INTO retained (id, top, at, expires, reason, actor, path, epoch) "
                      "VALUES (?1, NULL, ?2, ?3, 2, 'unknown (displaced before retention)', ?4, ?5)",
                      id, displaced * 1000, displaced + static_cast<int64_t>(retain_window_secs()),
                      path ? path->value_or("") : std::string(), epoch));
  }
  PELK_FAULT_POINT("retain.migration.adopted");
  std::vector<int64_t> unnumbered;
  {
    PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT id FROM retained WHERE epoch = 0"));
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      unnumbered.push_back(s.int64(0));
    }
  }
  for (int64_t id : unnumbered) {
    PELK_ASSIGN(int64_t epoch, next_seq(conn));
    PELK_TRY(conn.run("UPDATE retained SET epoch = ?2 WHERE id = ?1", id, epoch));
  }
  return {};
}

// Days as a decimal number ("30", "0.5", "+2", "1e1"), read the same in every locale. Hexadecimal
// such as "0x10" is no number of days, and values past a double's range do not parse.
std::optional<double> decimal_days(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double days = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), days, std::chars_format::general);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return days;
}

}  // namespace

RetainReason reason_from(int64_t stored) {
  switch (stored) {
    case 2: return RetainReason::Replaced;
    case 3: return RetainReason::SavedOver;
    case 4: return RetainReason::RestoredOver;
    default: return RetainReason::Deleted;
  }
}

IndexResult<bool> migrated(sql::Conn& conn) {
  PELK_ASSIGN(auto names, conn.query_int(
                              "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('retained', 'retain_seq', 'restored', "
                              "'retained_expiry', 'retained_by_at', 'retained_by_top', 'retained_by_slot', "
                              "'retained_by_event', 'retained_by_fork', 'retained_by_replaced')"));
  if (names.value_or(0) != 10) return false;
  PELK_ASSIGN(auto late, conn.query_int("SELECT COUNT(*) FROM pragma_table_info('retained') WHERE name IN "
                                        "('epoch', 'event', 'del_parent', 'del_name', 'fork_of', 'fork_epoch')"));
  if (late.value_or(0) != 6) return false;
  PELK_ASSIGN(auto whole, conn.query_int(
                              "SELECT EXISTS (SELECT 1 FROM retain_seq WHERE only = 0) "
                              "AND NOT EXISTS (SELECT 1 FROM files f WHERE f.displaced IS NOT NULL "
                              "  AND NOT EXISTS (SELECT 1 FROM retained r WHERE r.id = f.id)) "
                              "AND NOT EXISTS (SELECT 1 FROM retained WHERE epoch = 0)"));
  return whole.value_or(0) != 0;
}

IndexResult<int64_t> next_seq(sql::Conn& conn) {
  PELK_ASSIGN(auto v, conn.query_int("UPDATE retain_seq SET next = next + 1 WHERE only = 0 RETURNING next - 1"));
  if (!v) return Err(index::IndexError(sql::SqlError{SQLITE_CORRUPT, "retain_seq has no row"}));
  return *v;
}

index::IndexResult<void> migrate(sql::Conn& conn) {
  PELK_ASSIGN(bool done, migrated(conn));
  if (done) return {};
  if (auto set = conn.pragma("synchronous", "FULL"); !set) return Err(index::IndexError(set.error()));
  auto run = [&]() -> IndexResult<void> {
    PELK_TRY(conn.begin());
    PELK_ASSIGN(bool now, migrated(conn));
    if (!now) PELK_TRY(migrate_locked(conn));
    PELK_TRY(conn.commit());
    return {};
  };
  auto r = run();
  conn.rollback();
  index::restore_synchronous(conn, "retention migration");
  return r;
}

IndexResult<RetainOutcome> retain(sql::Conn& conn, int64_t id, const std::string& path, bool is_folder,
                                  RetainReason reason, const Actor& actor, std::optional<int64_t> replaced_by,
                                  const std::optional<Slot>& slot, int64_t now_ms) {
  PELK_ASSIGN(auto generation, conn.query_int("SELECT generation FROM files WHERE id = ?1", id));
  if (!generation) {
    return Err(index::IndexError::BadPath{"id " + std::to_string(id), "no such file"});
  }
  bool conflict = !is_folder && actor.seen && (actor.seen->id != id || actor.seen->generation != *generation);
  int64_t secs = now_ms / 1000;
  int64_t expires = secs + static_cast<int64_t>(retain_window_secs());
  std::string label(platform::trim_white_space(actor.label));
  if (label.empty()) label = "unknown";
  PELK_TRY(conn.run("UPDATE files SET displaced = ?2 WHERE id = ?1", id, secs));
  PELK_ASSIGN(int64_t epoch, next_seq(conn));
  std::optional<int64_t> event, del_parent;
  std::optional<std::string> del_name;
  if (slot) {
    event = slot->event;
    del_parent = slot->folder;
    del_name = slot->name;
  }
  PELK_TRY(conn.run("INSERT INTO retained (id, top, at, expires, reason, actor, path, replaced_by, conflict, epoch, "
                    "event, del_parent, del_name) VALUES (?1, NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                    id, now_ms, expires, static_cast<int64_t>(reason), label, path, replaced_by,
                    int64_t{conflict ? 1 : 0}, epoch, event, del_parent, del_name));
  if (!is_folder) return RetainOutcome{conflict, 0};

  PELK_ASSIGN(int64_t group_epoch, next_seq(conn));
  uint64_t count = 0;
  std::vector<std::pair<int64_t, std::string>> level{{id, path}};
  while (!level.empty()) {
    std::vector<std::pair<int64_t, std::string>> next;
    for (const auto& [folder, folder_path] : level) {
      std::vector<std::pair<int64_t, std::string>> kids;
      {
        PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT id, name FROM files WHERE parent = ?1 AND id <> parent "
                                              "AND displaced IS NULL"));
        s.bind(1, folder);
        while (true) {
          PELK_ASSIGN(bool row, s.step());
          if (!row) break;
          kids.emplace_back(s.int64(0), s.text(1));
        }
      }
      for (const auto& [kid, name] : kids) {
        std::string kid_path = folder_path + "/" + name;
        PELK_TRY(conn.run("INSERT INTO retained (id, top, at, expires, reason, actor, path, epoch) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                          kid, id, now_ms, expires, static_cast<int64_t>(reason), label, kid_path, group_epoch));
        ++count;
        next.emplace_back(kid, std::move(kid_path));
      }
    }
    level = std::move(next);
  }
  PELK_TRY(conn.run("UPDATE files SET displaced = ?2 WHERE id IN (SELECT id FROM retained WHERE top = ?1)", id, secs));
  return RetainOutcome{false, count};
}

index::IndexResult<void> retain_remote(sql::Conn& conn, int64_t id, bool is_folder, std::string_view label) {
  // Another Mac's change must not stop on a row whose parents loop: it is retained without a path.
  auto found = index::path_of_id(conn, id);
  if (!found && !found.error().is<index::IndexError::BadPath>()) return Err(found.error());
  std::optional<std::string> path = found ? *found : std::nullopt;
  Actor actor;
  actor.label = std::string(label);
  PELK_TRY(retain(conn, id, path.value_or(""), is_folder, RetainReason::Deleted, actor, std::nullopt, std::nullopt,
                  index::now_millis()));
  return {};
}

uint64_t window_from_policy(const std::optional<std::string>& value) {
  if (!value || !platform::is_valid_utf8(*value)) return kDefaultWindow;
  std::optional<double> parsed = decimal_days(platform::trim_white_space(*value));
  double days = parsed.value_or(0);
  if (!parsed || !std::isfinite(days) || days <= 0) {
    log_line("pelkos-core: PELKOS_RETAIN_DAYS=" + *value + " is not a positive number of days; keeping the 30 day "
             "retention window");
    return kDefaultWindow;
  }
  double raw = days * 86400.0;
  uint64_t secs = raw >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(raw);
  uint64_t clamped = std::min<uint64_t>(std::max<uint64_t>(secs, 3600), 31536000);
  if (clamped != secs) {
    log_line("pelkos-core: PELKOS_RETAIN_DAYS=" + *value + " is outside 3600 to 31536000 seconds; using " +
             std::to_string(clamped) + " s instead");
  }
  return clamped;
}

uint64_t retain_window_secs() {
  static const uint64_t WINDOW = [] {
    const char* v = std::getenv("PELKOS_RETAIN_DAYS");
    return window_from_policy(v ? std::optional<std::string>(v) : std::nullopt);
  }();
  return WINDOW;
}

}  // namespace pelk::retain
