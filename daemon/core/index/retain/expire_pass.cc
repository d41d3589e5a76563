// One expiry pass of a drive: items whose window ended, then the early classes, then deleted
// autosaves one per rotation and hour, then the size check. Pages are read outside transactions;
// every item is decided again in its own full-durability transaction, labelled with its path.
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/index/retain/autosave.h"
#include "daemon/core/index/retain/expiry.h"
#include "daemon/core/index/retain/listing.h"
#include "daemon/core/index/retain_ops.h"

namespace pelk::index {
namespace {

using retain::EarlyClass;
using retain::Expiry;
using retain::Turn;

// Start position for both halves of the pair in the page queries. They compare with a strict `>`,
// so a start at 0 would pass over rows with negative values.
constexpr int64_t kBelowEverything = std::numeric_limits<int64_t>::min();
constexpr int64_t kHourMs = 3'600'000;

struct ClassRow {
  int64_t id = 0;
  int64_t epoch = 0;
  std::string path;
  int64_t at = 0;
};

// Serves two query shapes. With `after`, the query needs ?2 and ?3 for the position and ?4 for the
// limit; without it only ?1 is bound and the whole result is read. Both must select id, epoch,
// path and at, in that order.
IndexResult<std::vector<ClassRow>> read_rows(sql::Conn& conn, const std::string& query, const EarlyClass& early,
                                             std::optional<std::pair<int64_t, int64_t>> after) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare(query));
  s.bind(1, early.cutoff_ms);
  if (after) s.bind(2, after->first).bind(3, after->second).bind(4, retain::kExpiryPage);
  std::vector<ClassRow> rows;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    rows.push_back(ClassRow{s.int64(0), s.int64(1), s.text(2), s.int64(3)});
  }
  return rows;
}

// Before a class's age has passed since 1970 no row can be that old, not even one retained at 0.
bool old_enough_for(int64_t now_secs, const EarlyClass& early) { return now_secs * 1000 >= early.age_ms; }

// A Gone turn leaves no entry here: ended_windows counts it itself, and the early classes let it
// pass uncounted.
void tally(Expiry& report, std::vector<std::string>& removed_list, const Turn& turn, std::string path) {
  if (turn.kind == Turn::Kind::Removed) removed_list.push_back(std::move(path));
  if (turn.kind == Turn::Kind::Held) report.held.push_back(retain::HeldItem{std::move(path), turn.reason});
}

// Held items stay in the table and still match, so the loop ends because the position moves past
// each page, whatever became of its items. With 256 held items, reading from the start again would
// return the same page forever.
IndexResult<void> ended_windows(sql::Conn& conn, int64_t now_secs, Expiry& report) {
  int64_t after_expires = kBelowEverything, after_id = kBelowEverything;
  while (true) {
    PELK_ASSIGN(std::vector<retain::DueItem> page, retain::due_after(conn, now_secs, after_expires, after_id));
    if (page.empty()) return {};
    for (retain::DueItem& item : page) {
      PELK_ASSIGN(Turn turn, retain::full(conn, item.path.c_str(), [&](sql::Conn& c) {
                    return retain::expire_due(c, item, now_secs);
                  }));
      if (turn.kind == Turn::Kind::Gone) ++report.skipped;
      tally(report, report.expired, turn, item.path);
    }
    after_expires = page.back().expires;
    after_id = page.back().id;
  }
}

// Goes oldest first, so within a chain the older generation is decided while its replacement is
// still retained. Of autosaves from 10:05, 10:20 and 10:50, each replaced by the next, the first
// two can go; the last stays if no retained row of that hour replaced it.
IndexResult<void> early_class(sql::Conn& conn, const EarlyClass& early, std::vector<std::string>& removed_list,
                              Expiry& report) {
  const std::string query = "SELECT r.id, r.epoch, r.path, r.at FROM retained r WHERE " + std::string(early.condition) +
                            " AND (r.at, r.id) > (?2, ?3) ORDER BY r.at, r.id LIMIT ?4";
  std::pair<int64_t, int64_t> after{kBelowEverything, kBelowEverything};
  while (true) {
    PELK_ASSIGN(std::vector<ClassRow> page, read_rows(conn, query, early, after));
    if (page.empty()) return {};
    for (const ClassRow& row : page) {
      PELK_ASSIGN(Turn turn, retain::full(conn, row.path.c_str(), [&](sql::Conn& c) {
                    return retain::drop_generation(c, row.id, row.epoch, early);
                  }));
      tally(report, removed_list, turn, row.path);
    }
    after = {page.back().at, page.back().id};
  }
}

// Reads the class in one go rather than in pages, since the row to keep is known only once the
// last of its group has been seen.
IndexResult<void> deleted_autosaves(sql::Conn& conn, const EarlyClass& deleted, Expiry& report) {
  PELK_ASSIGN(std::vector<ClassRow> rows,
              read_rows(conn,
                        "SELECT r.id, r.epoch, r.path, r.at FROM retained r WHERE " + std::string(deleted.condition) +
                            " ORDER BY r.at, r.epoch",
                        deleted, std::nullopt));
  // Each rotation keeps the newest of every hour: the last of its group in this order.
  using Group = std::pair<std::string, int64_t>;
  std::vector<std::optional<Group>> group_of(rows.size());
  std::map<Group, size_t> keeper;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::optional<std::string> key = retain::autosave_rotation(rows[i].path);
    if (!key) continue;
    group_of[i] = Group{std::move(*key), rows[i].at / kHourMs};
    // Later rows overwrite earlier ones: three rows of one group at indexes 0, 1 and 2 leave 2 as
    // the keeper, and 0 and 1 are then decided against it.
    keeper[*group_of[i]] = i;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!group_of[i] || keeper.at(*group_of[i]) == i) continue;
    const ClassRow& kept = rows[keeper.at(*group_of[i])];
    const ClassRow& row = rows[i];
    // The keeper goes along because it may have changed since the listing, in which case the older
    // row must stay too.
    PELK_ASSIGN(Turn turn, retain::full(conn, row.path.c_str(), [&](sql::Conn& c) {
                  return retain::drop_rotated(c, {row.id, row.epoch}, {kept.id, kept.epoch}, deleted);
                }));
    tally(report, report.autosave_generations, turn, row.path);
  }
  return {};
}

}  // namespace

// Ended windows go first, so an item that is due and also fits an early class is listed under
// `expired` once removed.
IndexResult<retain::Expiry> RetainOps::expire_retained(int64_t now_secs, std::optional<uint64_t> limit) {
  Expiry report;
  PELK_TRY(ended_windows(conn_, now_secs, report));
  if (EarlyClass rotated = retain::rotated_generations(now_secs); old_enough_for(now_secs, rotated)) {
    PELK_TRY(early_class(conn_, rotated, report.autosave_generations, report));
  }
  if (EarlyClass caches = retain::application_caches(now_secs); old_enough_for(now_secs, caches)) {
    PELK_TRY(early_class(conn_, caches, report.application_caches, report));
  }
  if (EarlyClass deleted = retain::deleted_autosaves(now_secs); old_enough_for(now_secs, deleted)) {
    PELK_TRY(deleted_autosaves(conn_, deleted, report));
  }
  if (limit) {
    // Measured after the removals, and only reported. With a limit of 1,000, a total of 1,200
    // gives an excess of 200, while exactly 1,000 is not over. Comparing first keeps the unsigned
    // subtraction from wrapping.
    PELK_ASSIGN(uint64_t total, retain::retained_bytes(conn_));
    retain::SizeCheck size{total > *limit, total > *limit ? total - *limit : 0, total};
    report.size_check = size;
  }
  return report;
}

}  // namespace pelk::index
