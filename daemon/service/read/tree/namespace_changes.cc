// Changes to a drive's namespace: create (op 11), delete into retention (op 12), rename or move
// (op 13) and set a modification time (op 37). Each is one index call under the main index lock,
// the one every write of the daemon takes; the trash, versions and the journal are the index's.
#include "daemon/service/read/tree/check_name.h"
#include "daemon/service/read/tree/connections.h"
#include "daemon/service/read/tree/probe_name.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/read/tree/routines.h"
#include "daemon/service/read/tree/tree_ops.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/wire/body.h"
#include "platform/text.h"

namespace pelk::tree {
namespace {

constexpr uint8_t kStaleStatus = 0xFC;
constexpr uint8_t kNotEmptyStatus = 0xFD;

// "/Docs/notes.txt" gives "notes.txt"; a path without a slash comes back whole.
std::string last_component(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void log(service::Daemon& drive, const std::string& message) {
  service::say("pelkos-daemon: " + drive.label + ": " + message);
}

// Live items below a folder, for the delete's log line.
index::IndexResult<uint64_t> items_inside(index::Index& ix, int64_t folder) {
  // A displaced row is skipped together with its whole branch, since the walk never steps through
  // it. The id != parent tests keep out a row that is its own parent, which UNION ALL would
  // otherwise follow forever. A folder holding a file and a subfolder with one file counts 3.
  PELK_ASSIGN(std::optional<int64_t> n,
              ix.conn().query_int("WITH RECURSIVE below(id) AS (SELECT id FROM files WHERE parent = ?1 AND id != ?1 "
                                  "AND displaced IS NULL UNION ALL SELECT f.id FROM files f JOIN below b ON "
                                  "f.parent = b.id WHERE f.id != f.parent AND f.displaced IS NULL) "
                                  "SELECT count(*) FROM below",
                                  folder));
  return static_cast<uint64_t>(n.value_or(0));
}

}  // namespace

wire::OpResult create(service::Daemon& drive, const wire::Request& request) {
  // Eight bytes of parent id and one of kind: the check guarantees that the two value() calls
  // below have bytes to read. The name after them is still read with its own check.
  if (request.body.size() < 9) return failed("short body");
  wire::Body in(request.body);
  uint64_t parent = in.u64().value();
  // Any nonzero kind byte means a folder, not just 1.
  bool folder = in.u8().value() != 0;
  auto name = in.str();
  if (!name.ok()) return failed(name.error());
  // Checked before the lock is taken, so a bad name costs other requests no waiting.
  if (auto checked = check_name(*name); !checked.ok()) return failed(checked.error());
  Asked ix = main_of(drive);
  auto made = folder ? ix->mkdir_in(static_cast<int64_t>(parent), *name)
                     : ix->create_file(static_cast<int64_t>(parent), *name);
  if (!made.ok()) return failed(made.error());
  wire::Bytes out;
  wire::put_u64(out, static_cast<uint64_t>(*made));
  return out;
}

wire::OpResult remove(service::Daemon& drive, const wire::Request& request) {
  wire::Body in(request.body);
  auto id = in.u64();
  if (!id.ok()) return failed(id.error());
  // The byte after the id is optional. A body of just the id means "do not delete a folder that
  // still has contents", and then the actor record, which would start at byte 9, is absent too.
  bool with_contents = request.body.size() > 8 && request.body[8] != 0;
  auto record = actor(request.body, 9);
  if (!record.ok()) return failed(record.error());
  const int64_t item = static_cast<int64_t>(*id);

  Asked ix = main_of(drive);
  uint64_t inside = 0;
  // Read before the removal and under the same hold, because the count for the log and the probe
  // test below both need the item as it was while live. A missing entry is no error here: the
  // removal's outcome reports it.
  auto before = ix->entry(item);
  if (!before.ok()) return failed(before.error());
  if (*before && (*before)->dir) {
    auto counted = items_inside(*ix, item);
    if (!counted.ok()) return failed(counted.error());
    inside = *counted;
  }
  // The flag is inverted: the index is told whether the folder must be empty, the request says
  // whether contents may go along.
  auto removed = ix->remove_retaining(item, !with_contents, record->actor);
  if (!removed.ok()) {
    const index::IndexError& e = removed.error();
    // Stale and NotEmpty get a status of their own so that a client can act on them without
    // parsing text; every other index error is a plain failure.
    if (e.is<index::IndexError::Stale>()) {
      return refused(kStaleStatus, e.display() + "; expected " + seen_text(record->actor));
    }
    if (const auto* full = e.as<index::IndexError::NotEmpty>()) {
      return refused(kNotEmptyStatus, full->path + " is not empty");
    }
    return failed(e);
  }
  const retain::Change& change = *removed;
  using Outcome = retain::Change::Outcome;
  if (change.outcome == Outcome::NoSuchLiveItem) return failed("no item " + std::to_string(*id));
  // Deleting an already retained item succeeds with the usual empty reply, so a client that
  // repeats a request sees no error; only the log tells the two apart.
  if (change.outcome == Outcome::NothingRetained) {
    log(drive, "delete of item " + std::to_string(*id) + " (" + change.old_path + ") found it already retained");
    return wire::Bytes{};
  }
  std::string held = inside > 0 ? " with " + std::to_string(inside) + " item(s) inside" : "";
  std::string conflict = change.conflict ? "; marked a conflict: " + platform::quoted(record->actor.label) +
                                               " last saw " + platform::quoted(seen_text(record->actor)) + " there"
                                         : "";
  log(drive, "deleted " + change.old_path + " into retention as item " + std::to_string(*id) + held + conflict);

  // Only files are probes: a folder of the user's that happens to carry a probe's name goes to
  // the trash with everything in it, like any other.
  bool probe = *before && !(*before)->dir && is_probe_name(last_component(change.old_path));
  if (probe) {
    // The probe is already in retention at this point and purge takes it out of there. If that
    // fails, the delete itself still stands, so the failure is logged and the client is answered
    // with success.
    auto purged = ix->purge(item);
    if (!purged.ok()) {
      log(drive, change.old_path + " is one of our own write probes but could not be destroyed (" +
                     purged.error().display() +
                     "); it stays in retention, where it costs budget and the Trash list has to hide it");
    } else if (*purged) {
      log(drive, (*purged)->first + " is one of our own write probes, so item " + std::to_string(*id) +
                     " was destroyed rather than retained; it never reaches the user's Trash or the retention budget");
    }
  }
  return wire::Bytes{};
}

wire::OpResult rename(service::Daemon& drive, OpenFiles& opens, const wire::Request& request) {
  // Two ids of eight bytes each; without this check the value() calls below could be made on a
  // failed read.
  if (request.body.size() < 16) return failed("short body");
  wire::Body in(request.body);
  uint64_t id = in.u64().value();
  uint64_t folder = in.u64().value();
  auto name = in.str();
  if (!name.ok()) return failed(name.error());
  // The record starts wherever the variable-length name ended, so the name has to be read first.
  auto record = actor(request.body, in.position());
  if (!record.ok()) return failed(record.error());
  const int64_t item = static_cast<int64_t>(id);
  // A handle open on this Mac counts as the client's own, whatever the client said.
  if (opens.held(drive, item)) {
    // Both are set because actor() has already derived the hint from the flags, and only
    // record->actor is passed to the index: changing the flag alone would not reach the rename.
    record->flags |= kActorHolds;
    record->actor.deletion_hint = true;
  }
  Asked ix = main_of(drive);
  auto renamed = ix->rename_retaining(item, static_cast<int64_t>(folder), *name, record->actor);
  if (!renamed.ok()) return failed(renamed.error());
  const retain::Change& change = *renamed;
  if (change.outcome == retain::Change::Outcome::NoSuchLiveItem) {
    return failed("no live item " + std::to_string(id) + ": it was deleted or replaced");
  }
  // The retained id tells two cases apart. If it is the renamed item itself, the rename was really
  // a delete; if it is another id, that is the file which stood at the target name. Renaming item
  // 5 onto item 3 retains 3, while a delete by rename of item 5 retains 5.
  bool deleting = change.outcome == retain::Change::Outcome::Retained && change.retained == item;
  if (deleting) {
    log(drive, change.old_path + " was renamed to " + std::string(*name) +
                   " by an SMB client deleting it while open; retained as item " + std::to_string(item) +
                   (change.conflict ? ", marked a conflict: it is not the version that client last saw" : ""));
  } else {
    std::string replaced = change.outcome == retain::Change::Outcome::Retained
                               ? "; the file it replaced is retained as item " + std::to_string(change.retained)
                               : "";
    log(drive, "renamed " + change.old_path + " -> " + change.new_path + replaced);
  }
  // There may be no copies at all, and then nothing is logged; otherwise each copy gets its own
  // line with the id and name under which it can be found.
  for (const auto& [copy, path] : change.copies) {
    log(drive, "the generation " + std::to_string(change.retained) + " replaced was not the one " +
                   platform::quoted(record->actor.label) + " last saw; it stays visible as " + last_component(path) +
                   " (item " + std::to_string(copy) + ")");
  }
  return wire::Bytes{};
}

wire::OpResult set_mtime(service::Daemon& drive, const wire::Request& request) {
  if (request.body.size() < 16) return failed("short body");
  wire::Body in(request.body);
  uint64_t id = in.u64().value();
  uint64_t time = in.u64().value();
  Asked ix = main_of(drive);
  auto set = ix->set_mtime(static_cast<int64_t>(id), static_cast<int64_t>(time));
  if (!set.ok()) return failed(set.error());
  // False means that the index found nothing to set the time on. It is turned into a failure so
  // that the client does not take the time as stored.
  if (!*set) return failed("no file " + std::to_string(id) + " to set a time on");
  return wire::Bytes{};
}

}  // namespace pelk::tree
