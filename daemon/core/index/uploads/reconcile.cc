// Reading, reconciling and reporting uploads in progress.
#include <algorithm>
#include <map>
#include <set>

#include "daemon/core/publication/adopt/as_remote.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/retain/retain.h"

namespace pelk::index {
namespace {

using uploads::RemoteUpload;
using uploads::Seen;
using uploads::before;
using uploads::saturating_add;

// Taken either way round, so a time that moved back counts as much as one that moved forward.
int64_t distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

// A same listing's new values, when they differ enough to be written.
struct Rewrite {
  int64_t id = 0;
  std::string device;
  std::optional<std::string> device_name;
  int64_t sent = 0;
  int64_t heard_ms = 0;
  int64_t progress_ms = 0;
};

// Gives the values to store for a listing that is reported again, or nothing when its row can stay
// as it is. A report carries ages while the row holds times, so both are worked out from this
// pass's `now`: progress lies `idle_ms` further back than the last word heard.
std::optional<Rewrite> rewrite_of(const RemoteUpload& row, const Seen& s, int64_t now) {
  int64_t heard = before(now, s.age_ms);
  int64_t progress = before(now, saturating_add(s.age_ms, s.idle_ms));
  auto sent = static_cast<int64_t>(s.sent);
  // Without new bytes the upload made no progress, whatever the uploader's idle time says.
  if (sent <= row.sent) progress = std::max(progress, row.progress_ms);
  // A change of bytes or device is written at once, and so is a return after being marked missing,
  // because the update is what clears that mark. Times alone must shift by `kRewriteMs` or more;
  // otherwise each pass over a quiet upload would cost a write.
  bool moved = sent != row.sent || s.device != row.device || s.device_name != row.device_name ||
               row.missing_ms.has_value() || distance(heard, row.heard_ms) >= uploads::kRewriteMs ||
               distance(progress, row.progress_ms) >= uploads::kRewriteMs;
  if (!moved) return std::nullopt;
  return Rewrite{row.id, s.device, s.device_name, sent, heard, progress};
}

}  // namespace

// An id with no listing gives an empty optional, not an error.
IndexResult<std::optional<RemoteUpload>> OutboxOps::remote_upload(int64_t id) {
  PELK_ASSIGN(sql::Stmt s, conn_.cached(std::string(uploads::kListingQuery) + " WHERE r.file_id = ?1"));
  s.bind(1, id);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::optional<RemoteUpload>{};
  return std::optional<RemoteUpload>{uploads::row_of(s)};
}

// The file id breaks ties between uploads that started in the same millisecond, so the order is
// stable.
IndexResult<std::vector<RemoteUpload>> OutboxOps::remote_uploads() {
  PELK_ASSIGN(sql::Stmt s, conn_.cached(std::string(uploads::kListingQuery) + " ORDER BY r.started_ms, f.id"));
  std::vector<RemoteUpload> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    out.push_back(uploads::row_of(s));
  }
  return out;
}

// Works in two writes. Refreshed times and missing marks go in a plain transaction; listings that
// come, go or change go through `retain::full` afterwards. An error in the second write is
// returned although the first has already been done.
IndexResult<uploads::Reconciled> OutboxOps::reconcile_uploads(const std::vector<Seen>& seen, int64_t now) {
  PELK_ASSIGN(std::vector<RemoteUpload> listings, remote_uploads());
  uploads::Reconciled done;

  // Admit the reports: each device holds at most 32 from one reply, the table at most 512.
  std::set<std::string, std::less<>> listed;
  for (const RemoteUpload& l : listings) listed.insert(l.public_id);
  std::map<std::string, int64_t, std::less<>> per_device;
  std::set<std::string, std::less<>> new_keys;
  std::vector<Seen> admitted;
  for (const Seen& s : seen) {
    if (uploads::invalid(s)) {
      done.refused.push_back({s.file, s.name, uploads::kInvalid});
      continue;
    }
    // Counted before the report is judged, so repeats and reports refused for space use up the
    // device's share too; invalid ones do not. The 33rd valid report from one device is refused
    // even if it repeats a file.
    int64_t counted = ++per_device[s.device];
    bool admit = false;
    // A file already listed takes no new place, so only the device's share limits it and a full
    // table can still be refreshed.
    if (listed.count(s.file) != 0) {
      admit = counted <= uploads::kPerDevice;
    } else if (counted <= uploads::kPerDevice) {
      // Several reports of one new file take one place between them. With 510 listings, two new
      // files are admitted (510 and 511 are below 512), a third is refused, and a repeat of the
      // first two still passes.
      bool known = new_keys.count(s.file) != 0;
      if (known || static_cast<int64_t>(listings.size() + new_keys.size()) < uploads::kTotal) {
        new_keys.insert(s.file);
        admit = true;
      }
    }
    if (!admit) {
      done.refused.push_back({s.file, s.name, uploads::kDeviceFull});
      continue;
    }
    Seen a = s;
    // Keeps sent within the size: 120 bytes reported of a 100-byte file count as 100.
    a.sent = std::min(a.sent, a.size);
    admitted.push_back(std::move(a));
  }

  // Listings whose file row is gone or displaced. They are looked up directly in the table, apart
  // from the plan.
  std::vector<int64_t> orphans;
  {
    PELK_ASSIGN(sql::Stmt s, conn_.cached("SELECT r.file_id FROM remote_uploads r WHERE NOT EXISTS "
                                          "(SELECT 1 FROM files f WHERE f.id = r.file_id AND f.displaced IS NULL)"));
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      orphans.push_back(s.int64(0));
    }
  }

  uploads::Plan p = uploads::plan(listings, admitted, now);
  // Points into `listings`, which must not be changed until `apply` has run. The `at` calls below
  // throw on an unknown id, so they rely on the plan naming only ids from `listings`.
  std::map<int64_t, const RemoteUpload*> by_id;
  for (const RemoteUpload& l : listings) by_id[l.id] = &l;

  std::vector<Rewrite> rewrites;
  for (const auto& [id, s] : p.same) {
    if (auto r = rewrite_of(*by_id.at(id), s, now)) rewrites.push_back(std::move(*r));
  }
  // A pass in which nothing moved takes no write lock here.
  if (!rewrites.empty() || !p.missing_now.empty()) {
    PELK_TRY(transaction([&](sql::Conn& c) -> IndexResult<void> {
      for (const Rewrite& r : rewrites) {
        PELK_TRY(c.run("UPDATE remote_uploads SET device = ?2, device_name = ?3, sent = ?4, heard_ms = ?5, "
                       "progress_ms = ?6, missing_ms = NULL WHERE file_id = ?1",
                       r.id, r.device, r.device_name, r.sent, r.heard_ms, r.progress_ms));
      }
      for (int64_t id : p.missing_now) {
        // Only the first miss sets the time. A listing missed at 1000 and again at 5000 keeps
        // 1000, so its absence is measured from the start.
        PELK_TRY(c.run("UPDATE remote_uploads SET missing_ms = ?2 WHERE file_id = ?1 AND missing_ms IS NULL", id, now));
      }
      return {};
    }));
  }

  // Passes that only refresh listings end here, without the cost of a full-sync commit. `done`
  // still carries the refusals from admission.
  if (p.fresh.empty() && p.changed.empty() && p.expired.empty() && orphans.empty()) return done;

  // `apply` fills this copy, which starts with the refusals so far. If the write fails, the error
  // is returned and these counts are dropped with it.
  uploads::Reconciled applied = done;
  auto apply = [&](sql::Conn& c, outbox::Owed&) -> IndexResult<void> {
    // Removals run before the inserts below, so those see the table without the listings that just
    // left.
    for (int64_t id : orphans) PELK_TRY(c.run("DELETE FROM remote_uploads WHERE file_id = ?1", id));
    for (int64_t id : p.expired) {
      applied.removed_names.push_back(by_id.at(id)->name);
      ++applied.removed;
      PELK_TRY(uploads::drop_listing(c, id));
    }
    for (const auto& [id, s] : p.changed) {
      const RemoteUpload& old = *by_id.at(id);
      // A changed upload is dropped and inserted anew, so it may get another file id; the old one
      // is not valid after this.
      PELK_TRY(uploads::drop_listing(c, id));
      PELK_ASSIGN(auto listed_as, uploads::insert(c, s, now));
      // `insert` answers with either a reason or the new id. A reason is no error, so the rest of
      // the pass still commits. Here the old listing is already gone, which is why it counts as
      // removed under its old name and as refused under the new one.
      if (const char* const* why = std::get_if<const char*>(&listed_as)) {
        applied.removed_names.push_back(old.name);
        ++applied.removed;
        applied.refused.push_back({s.file, s.name, *why});
        continue;
      }
      // A re-listing keeps the time this Mac first saw the upload.
      PELK_TRY(c.run("UPDATE remote_uploads SET started_ms = ?2 WHERE file_id = ?1", std::get<int64_t>(listed_as),
                     old.started_ms));
      ++applied.updated;
    }
    for (const Seen& s : p.fresh) {
      PELK_ASSIGN(auto listed_as, uploads::insert(c, s, now));
      if (const char* const* why = std::get_if<const char*>(&listed_as)) {
        applied.refused.push_back({s.file, s.name, *why});
        continue;
      }
      applied.listed_names.push_back(s.name);
      ++applied.listed;
    }
    return {};
  };
  PELK_TRY(retain::full(conn_, "applying another Mac's publication",
                        [&](sql::Conn& c) -> IndexResult<void> { return outbox::as_remote(c, apply); }));
  return applied;
}

// Lists this side's own files that still owe a manifest, at least `min_size` bytes long, leaving
// out those being installed, listed as remote uploads or already published. The limit applies to
// the owed ids before these filters, so a short or even empty list can be incomplete; the flag in
// the pair tells the caller so.
IndexResult<std::pair<std::vector<uploads::UploadingHere>, bool>> OutboxOps::uploading_here(int64_t min_size) {
  static const std::string q =
      "WITH owed AS (SELECT id FROM manifest_dirty WHERE id > 0 ORDER BY id LIMIT " +
      std::to_string(kOwedLookedThrough) +
      ") SELECT f.id, f.public_id, p.public_id, f.name, f.size, f.owed_bytes, f.mtime "
      "FROM owed m JOIN files f ON f.id = m.id JOIN files p ON p.id = f.parent "
      "WHERE f.displaced IS NULL AND f.dir = 0 AND f.size >= ?1 AND f.public_id IS NOT NULL "
      "AND NOT EXISTS (SELECT 1 FROM installing i WHERE i.file_id = f.id) "
      "AND NOT EXISTS (SELECT 1 FROM remote_uploads r WHERE r.file_id = f.id) "
      "AND NOT EXISTS (SELECT 1 FROM publication u WHERE u.public_id = f.public_id AND u.version > 0) "
      "ORDER BY f.id";
  PELK_ASSIGN(sql::Stmt s, conn_.cached(q));
  s.bind(1, min_size);
  std::vector<uploads::UploadingHere> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    out.push_back({s.int64(0), s.text(1), s.text(2), s.text(3), s.int64(4), s.int64(5), s.int64(6)});
  }
  // Ends this statement's read before the count query runs.
  s.reset();
  PELK_ASSIGN(uint64_t owed, manifests_owed_count());
  // Exactly `kOwedLookedThrough` owed manifests were all looked at, so the flag is set only from
  // one more.
  return std::pair{std::move(out), owed > kOwedLookedThrough};
}

}  // namespace pelk::index
