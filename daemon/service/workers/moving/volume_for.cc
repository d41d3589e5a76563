/*
 * Decides whether a path can take a drive's offline files, giving a named volume, a refusal with
 * advice, or an error. volume_for gathers copies of the drive's id, record, pinned size and key,
 * then runs the check as a job with a time bound. check_destination, the check store_move uses by
 * default, does the disk work inside that job: it finds the mount, judges it, and only then marks
 * it.
 */
#include "daemon/service/workers/moving/volume_for.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "daemon/core/cache/cache.h"
#include "daemon/core/stores/check/check.h"
#include "daemon/core/stores/volume/mount.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/workers/upkeep/one_job.h"
#include "daemon/service/read/room/store_check.h"
#include "daemon/service/read/tree/connections.h"

namespace pelk::service::moving {
namespace {

using Outcome = Result<Judged, std::string>;

OneJob<Outcome>& destination_checks() {
  static auto* table = new OneJob<Outcome>;  // outlives detached check threads at exit
  return *table;
}

}  // namespace

Result<Judged, std::string> check_destination(const Destination& to) {
  const std::string disk = room::disk_name(to.path);
  struct stat st {};
  // A path that does not exist is caught here; other stat failures go on to Mount::at, where an
  // ENOENT gets the same refusal below.
  auto mount = ::stat(to.path.c_str(), &st) != 0 && errno == ENOENT
                   ? IoResult<stores::volume::Mount>(Err(IoError{ENOENT, "no such disk"}))
                   : stores::volume::Mount::at(to.path);
  if (!mount.ok()) {
    if (mount.error().code == ENOENT) return Judged{Refusal{disk + " isn't connected.", "Plug it in, or pick another disk."}};
    return Err(mount.error().text);
  }
  auto mounts = stores::volume::Mount::all();
  if (!mounts.ok()) return Err(mounts.error().text);
  const stores::volume::Checked checked = stores::volume::check(*mount, to.drive_id, to.storage, to.pinned, *mounts,
                                                                stores::volume::kStorageProbeBytes);
  if (checked.verdict.is != stores::volume::Verdict::Is::Allowed) {
    return Judged{Refusal{checked.verdict.reason, checked.verdict.fix}};
  }
  // Comes after the verdict, so a disk that was refused is not marked for this drive.
  auto marked = stores::volume::mark(*mount, to.drive_id, cipher::Cipher(to.key));
  if (!marked.ok()) return Err(marked.error().text);
  // A store found already there is accepted only if this drive's record has used it, as when a
  // move turns back to its old disk.
  if (marked->how == stores::volume::Marked::How::Existing && !to.storage.used(marked->store)) {
    return Judged{Refusal{mount->name() + " already holds another Mac's offline files for this drive.",
                          "Using them isn't available yet. Pick another disk."}};
  }
  return Judged{stores::volume::Named{marked->store, mount->name()}};
}

Result<Judged, std::string> volume_for(Daemon& drive, const std::string& destination, const stores::Storage& storage,
                                       const DestinationCheck& check, std::chrono::nanoseconds bound) {
  Destination to;
  to.path = destination;
  to.drive_id = drive.id;
  to.storage = storage;
  {
    tree::Asked ix = tree::reads_of(drive);
    auto pinned = ix->pinned_bytes();
    if (!pinned.ok()) return Err(pinned.error().display());
    to.pinned = *pinned;
  }
  {
    std::lock_guard<std::mutex> lock(drive.cache->mu);
    to.key = drive.key;
  }
  const std::string disk = room::disk_name(destination);
  // The key joins id and destination, so different disks get separate jobs. The job captures
  // copies because it can still be running after this call has given up waiting and returned.
  std::optional<Outcome> outcome =
      destination_checks().run(drive.id + '\n' + destination, [check, to] { return check(to); }, bound);
  if (!outcome) {
    say("a storage move's check did not finish in " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(bound).count()) +
        " s; it is answered as a disk that is not answering");
    return Judged{Refusal{disk + " isn't answering.", "Run a file-system check on it, or pick another disk."}};
  }
  if (!outcome->ok()) return Err("this disk could not be prepared for the drive's offline files: " + outcome->error());
  return std::move(**outcome);
}

}  // namespace pelk::service::moving
