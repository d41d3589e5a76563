#include "daemon/service/drives/open/open_drive.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <cstdio>
#include <optional>
#include <utility>

#include "daemon/core/cache/cache.h"
#include "daemon/core/durability/ops/failure_class.h"
#include "daemon/core/durability/rebuild/ensure.h"
#include "daemon/core/durability/rebuild/rebuild_error.h"
#include "daemon/core/durability/rebuild/snapshot_restore.h"
#include "daemon/core/durability/snapshot/dir_store.h"
#include "daemon/core/durability/rebuild/index_state.h"
#include "daemon/core/fetch/prefetch/prefetcher.h"
#include "daemon/core/fetch/pool/cache_drive.h"
#include "daemon/core/fetch/pool/pool.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/core/fetch/opening/opening_config.h"
#include "daemon/service/read/files/r2_backend.h"
#include "daemon/core/index/index.h"
#include "daemon/core/publication/adopt/walk.h"
#include "daemon/remote/lease/stores.h"
#include "daemon/core/sealing/drive/label.h"
#include "daemon/core/sealing/private/private.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/drives/open/drive_id.h"
#include "daemon/service/drives/open/drive_key.h"
#include "daemon/service/drives/open/mount_retries.h"
#include "daemon/core/index/locks.h"
#include "platform/clock.h"
#include "daemon/service/write/save/session_life.h"
#include "daemon/service/write/save/stage_path.h"
#include "daemon/service/read/pins/pin_book.h"
#include "daemon/service/read/readiness/sweep.h"
#include "daemon/service/read/readiness/weighing.h"
#include "platform/files.h"

namespace pelk::service {
namespace {

std::string seconds_one_decimal(std::chrono::nanoseconds took) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(took.count()) / 1e9);
  return buf;
}

StageRootPlaces stage_places(const env::Settings& settings) {
  return StageRootPlaces{log_setup().support_dir, settings.get("PELKOS_STAGE_DIRS"), settings.get("HOME")};
}

}  // namespace

bool converging_at_open(const LayoutSlot* layout, bool mount_ready) {
  if (!layout) return false;
  if (layout->pinned_layout_2()) return !mount_ready;
  std::optional<Leased> lease = layout->get();
  if (!lease) return false;
  if (lease->storage_layout == uint64_t{1}) return false;
  return !mount_ready;
}

namespace {

// Whether a lost index could not be brought back only because its store or its credential did not
// answer: the same open may succeed once they do. A refused index, a disk that fails or block files
// that could not be kept wait for the person.
bool transient(const rebuild::RebuildError& error) {
  using Class = ops::FailureClass;
  if (error.is<rebuild::RebuildError::Unreachable>() || error.is<rebuild::RebuildError::NoBackend>()) return true;
  if (!error.is<rebuild::RebuildError::Snapshot>() && !error.is<rebuild::RebuildError::Manifest>()) return false;
  const Class::Case which = rebuild::of_rebuild(error).which();
  return which == Class::Transport || which == Class::ObjectStore || which == Class::Auth;
}

}  // namespace

Result<std::shared_ptr<Daemon>, OpenRefusal> open_or_refuse(const OpenRequest& request,
                                                            const CredentialSource& credentials) {
  const env::Settings& process = credentials.settings;
  const std::string& root = request.root;
  const std::string& name = request.name;

  // One process writes an index. A live holder (the daemon of a session that ended without
  // stopping it, say) serves this drive until it ends; until then nothing here is worth doing,
  // and the drive waits for that, not for a key.
  const std::string held_path = platform::join(root, "index.sqlite");
  if (std::optional<std::string> holder = index::other_writer(held_path)) {
    return Err(OpenRefusal::heldElsewhere(
        held_path + ": " + *holder,
        name + ": another process is writing this drive's index, so this daemon waits for it to let go and serves "
               "the drive then, looking again every " + std::to_string(kHeldRetrySeconds) + " s"));
  }

  // The drive's own settings: the process's, then its `.env`, narrowed first since it carries the
  // drive's object-store credentials.
  std::string dotenv = platform::join(root, ".env");
  auto [settings, loaded] = process.for_drive(root);
  if (loaded.widened) {
    say(name + ": " + private_files::widened_line(dotenv, "this drive's R2 credentials", *loaded.widened));
  }
  if (loaded.refused) say(name + ": " + *loaded.refused);

  PELK_ASSIGN(std::string id, opening_id(root));
  drive::Label label = drive::label(root, name);
  PELK_ASSIGN(OpenedKey found, drive_key(root, id, label.name));
  if (found.note) say(*found.note);
  const cipher::Key key = found.key;
  if (label.warning) say(root + ": " + *label.warning);

  // A drive whose index is ready to mount waits a second at most for its first lease; any other
  // has nothing to serve without one. The probe connection is closed before the lease is asked.
  std::optional<std::chrono::milliseconds> first_wait;
  if (!rebuild::needed(root)) {
    auto probe = index::Index::open(platform::join(root, "index.sqlite"));
    if (probe.ok()) {
      auto ready = adopt::mount_ready(probe->conn());
      if (ready.ok() && *ready) first_wait = kFirstLeaseWait;
    }
  }
  CredentialSource source = credentials;
  source.settings = settings;
  DriveCredentials creds = open_credentials(source, id, label.name, first_wait);
  lease::Client client;
  if (creds.live) {
    lease::Current current = creds.live->client();
    if (auto* held = std::get_if<lease::Client>(&current)) client = *held;
  }

  // Where a lost index would come back from: a folder named by PELKOS_REBUILD_DIR, else the
  // object store under the drive's prefix, else nowhere.
  std::optional<snapshot::DirStore> folder;
  std::optional<lease::R2Store> bucket;
  rebuild::Backend backend;
  std::optional<std::string> rebuild_dir = settings.get("PELKOS_REBUILD_DIR");
  if (rebuild_dir && !rebuild_dir->empty()) {
    say("PELKOS_REBUILD_DIR is set; a lost index would be rebuilt from " + *rebuild_dir + ", not from R2");
    folder.emplace(*rebuild_dir);
    backend.store = &*folder;
    backend.restore = rebuild::snapshot_restore();
  } else if (client) {
    bucket.emplace(client);
    backend.store = &*bucket;
    backend.prefix = client->prefix();
    backend.restore = rebuild::snapshot_restore();
    // A layout-2 drive's manifests lie under the lease's drive prefix, and this Mac's snapshots
    // under its own workspace there (or, taken before they went there, under the drive prefix).
    if (creds.layout) {
      if (std::optional<Leased> lease = creds.layout->get(); lease && lease->storage_layout == uint64_t{2}) {
        backend.prefix = lease->prefix;
        if (lease->write_prefix) {
          backend.restore = rebuild::own_snapshots_first(std::move(backend.restore), *lease->write_prefix);
        }
      }
    }
  }
  std::optional<std::string> rebuilt;
  auto ensured = rebuild::ensure(root, backend, key);
  if (!ensured.ok()) {
    std::string error = ensured.error().display();
    // Said by the fleet with the pending reason, once per cause: the retries would repeat it.
    std::string line =
        label.name + ": NOT SERVED [" + std::string(rebuild::of_rebuild(ensured.error()).display()) + "]: " + error;
    return Err(OpenRefusal(error, transient(ensured.error()), std::move(line)));
  }
  if (*ensured) {
    std::string note = (*ensured)->note();
    say(label.name + ": " + note + " (in " + seconds_one_decimal((*ensured)->took) + "s)");
    rebuilt = note;
  }

  std::string index_path = platform::join(root, "index.sqlite");
  auto index = index::Index::open(index_path);
  if (!index.ok()) return Err(index_path + ": " + index.error().display());
  auto quiet = index->set_autocheckpoint(0);
  if (!quiet.ok()) return Err(index_path + ": " + quiet.error().display());

  if (creds.layout && creds.live) {
    auto pinned = index->pinned_layout();
    if (!pinned.ok()) return Err(index_path + ": " + pinned.error().display());
    if (*pinned == int64_t{2}) {
      creds.layout->pin_layout_2();
      // A lease taken before the index said layout 2 was checked without knowing it; one that
      // does not fit a layout-2 drive must not be written with.
      if (std::optional<Leased> held = creds.layout->get()) {
        lease::LayoutFacts facts{held->storage_layout, held->scope, held->prefix, held->write_prefix};
        auto checked = lease::check_layout(facts, id, uint64_t{2});
        if (!checked.ok()) {
          say(label.name + ": REFUSING A MISMATCHED CREDENTIAL: " + checked.error());
          creds.live->refuse(checked.error());
        }
      }
    }
  }
  auto ready = adopt::mount_ready(index->conn());
  if (!ready.ok()) return Err(ready.error().display());
  bool converging = converging_at_open(creds.layout.get(), *ready);
  if (converging) {
    say(label.name + ": this layout-2 drive's index is empty, so it is built from the drive's heads first and is not "
                     "offered for mounting until that walk completes");
  }

  std::shared_ptr<SessionTable> sessions;
  prefetch::PrefetchConfig readahead;
  readahead.max_window = std::min<uint64_t>(request.budget / 4, 268435456);
  auto cache = cache::Cache::open(root, request.budget, key);
  if (!cache.ok()) return Err(root + ": " + cache.error().text());
  cache::Cache& blocks = **cache;
  {
    std::lock_guard hold(blocks.mu);
    auto cache_quiet = blocks.index.set_autocheckpoint(0);
    if (!cache_quiet.ok()) return Err(index_path + ": " + cache_quiet.error().display());
    if (request.volume_bytes) blocks.stores.mac.floor = cache::disk_floor_for(*request.volume_bytes);
    // Saves a stop interrupted: one still landing is taken back, one landed but not shown is shown.
    auto recovered = blocks.index.recover_installs();
    if (!recovered.ok()) return Err(index_path + ": " + recovered.error().display());
    for (const index::Recovered& r : *recovered) {
      if (r.published) {
        say(label.name + ": a save onto item " + std::to_string(r.id) +
            " had landed when this drive last stopped, but not yet shown; it is published now at generation " +
            std::to_string(r.value));
      } else {
        say(label.name + ": a save onto item " + std::to_string(r.id) +
            " was landing when this drive last stopped; the " + std::to_string(r.value) +
            " rows of its map written by then are removed and the file is empty as it was; the save itself is still "
            "in the mount's copy");
      }
    }
    // Sessions of saves staged before this start that the mount may resume; the rows of the others
    // are released.
    auto revived = revive_sessions(blocks.index, stage_roots(root, stage_places(settings)));
    if (!revived.ok()) return Err(index_path + ": " + revived.error().display());
    if (!revived->table->sessions.empty()) {
      uint64_t staged = 0;
      for (const auto& [session_id, session] : revived->table->sessions) staged += session->state.staged_end();
      say(label.name + ": kept " + std::to_string(revived->table->sessions.size()) +
          " staging session(s) from before this start (" + std::to_string(staged >> 20) +
          " MB staged) for the saves the mount resumes");
    }
    if (revived->released > 0) {
      say(label.name + ": released " + std::to_string(revived->released) +
          " objects held by staging sessions from before this start");
    }
    sessions = std::move(revived->table);
    // Room kept for read-ahead: that of a window of a quarter of the budget, at most 256 MiB.
    blocks.set_readahead_reserve(readahead.readahead_reserve());
    // The slot's share of verified plaintext kept in memory: a read it holds needs no disk and no
    // second check.
    blocks.set_hot_bytes(request.hot);
  }
  std::shared_ptr<cache::Cache> shared_cache(std::move(cache).value());
  auto shared_index = std::make_shared<index::Index>(std::move(index).value());
  auto index_lock = std::make_shared<std::mutex>();

  // What the drive's readers have seen of its store, and the fetch pool that reads blocks from it
  // through the drive's live client, two of its workers kept out of read-ahead and pins.
  std::shared_ptr<reach::Reach> reach = creds.live ? reach::Reach::configured() : reach::Reach::unconfigured();
  auto block_reads = std::make_shared<R2Backend>(MainIndex{shared_index, index_lock}, reach, creds.live);
  auto pool = pool::Pool::with_config(std::make_shared<pool::CacheDrive>(shared_cache), block_reads, request.workers, 2,
                                      opening::process_config());
  if (!pool.ok()) return Err(root + ": " + pool.error());
  // The further connections, in the order of the record: queries, free space, keeps, reads, here.
  std::shared_ptr<index::Index> further[5];
  for (auto& connection : further) {
    auto opened = index::Index::open(index_path);
    if (!opened.ok()) return Err(index_path + ": " + opened.error().display());
    connection = std::make_shared<index::Index>(std::move(opened).value());
  }

  const uint64_t opened_ms = static_cast<uint64_t>(platform::wall_millis());
  std::vector<std::string> roots = stage_roots(root, stage_places(settings));
  {
    std::string joined;
    for (const std::string& r : roots) joined += (joined.empty() ? "" : ", ") + r;
    say(label.name + ": staged files accepted only under " + joined);
  }

  auto drive = std::make_shared<Daemon>();
  drive->root = root;
  drive->stage_roots = std::move(roots);
  drive->sessions = std::move(sessions);
  drive->id = std::move(id);
  drive->label = label.name;
  drive->name = name;
  drive->rebuilt = std::move(rebuilt);
  drive->key = key;
  drive->live = std::move(creds.live);
  drive->layout = std::move(creds.layout);
  drive->gateway_url = credentials.gateway;
  drive->converging.store(converging, std::memory_order_release);
  drive->index = std::move(shared_index);
  drive->index_lock = std::move(index_lock);
  drive->cache = std::move(shared_cache);
  drive->reach = std::move(reach);
  drive->pool = std::move(pool).value();
  drive->queries.index = std::move(further[0]);
  drive->free_index.index = std::move(further[1]);
  drive->keeps.index = std::move(further[2]);
  drive->reads.index = std::move(further[3]);
  drive->here.index = std::move(further[4]);
  drive->prefetcher = std::make_shared<pool::LockedPrefetcher>(readahead);
  drive->opens.value = opens::Opens(opened_ms, opens::Clock::now());
  drive->pin_book = std::make_shared<pins::PinBook>();
  drive->sweep = std::make_shared<readiness::Sweep>();
  // A weighing that fails leaves the drive serving; the next one runs with the readiness worker.
  if (auto weighed = readiness::pins_check(*drive); !weighed.ok()) {
    say(label.name + ": cannot weigh what is kept offline against the disk: " + weighed.error());
  }
  // Without a control plane nobody answers the presence worker, so presence is off for good.
  if (!drive->layout) drive->presence.value = presence::Presence::switched_off();
  return drive;
}

Result<std::shared_ptr<Daemon>, std::string> open_drive(const OpenRequest& request,
                                                        const CredentialSource& credentials) {
  auto opened = open_or_refuse(request, credentials);
  if (!opened.ok()) {
    if (opened.error().line) say(*opened.error().line);
    return Err(std::move(opened).error().text);
  }
  return std::move(opened).value();
}

DriveOpener drive_opener(env::Settings settings, std::optional<std::string> gateway) {
  auto source = std::make_shared<CredentialSource>();
  source->settings = std::move(settings);
  source->gateway = std::move(gateway);
  return [source](const OpenRequest& request) { return open_or_refuse(request, *source); };
}

}  // namespace pelk::service
