#include "daemon/service/read/room/disk_check.h"

#include <sys/stat.h>

#include <cerrno>

#include "daemon/core/stores/check/check.h"
#include "daemon/core/stores/volume/mount.h"

namespace pelk::service::room {
namespace {

using stores::volume::FsKind;
using stores::volume::Verdict;

uint8_t filesystem_of(FsKind kind) {
  switch (kind) {
    case FsKind::Apfs:
      return 1;
    case FsKind::Hfs:
      return 2;
    case FsKind::Exfat:
      return 3;
    case FsKind::Other:
      return 0;
  }
  return 0;
}

}  // namespace

Result<CheckAnswer, std::string> check_disk(const CheckAsked& asked) {
  // A disk that is not there is told by its path being absent, or by its mount point standing as a
  // plain folder on the volume below it once the disk has gone.
  struct stat st {};
  if (::stat(asked.path.c_str(), &st) != 0 && errno == ENOENT) return Err(std::string());
  auto mount = stores::volume::Mount::at(asked.path);
  if (!mount.ok()) return Err(mount.error().code == ENOENT ? std::string() : mount.error().text);
  auto mounts = stores::volume::Mount::all();
  if (!mounts.ok()) return Err(mounts.error().text);
  stores::volume::Checked checked = stores::volume::check(*mount, asked.drive_id, asked.storage, asked.pinned, *mounts,
                                                          stores::volume::kStorageProbeBytes);
  CheckAnswer a;
  const Verdict& v = checked.verdict;
  switch (v.is) {
    case Verdict::Is::Allowed:
      a.verdict = 0;
      a.note = v.note.value_or("");
      a.filesystem = filesystem_of(v.kind);
      break;
    case Verdict::Is::Refused:
      a.verdict = 1;
      break;
    case Verdict::Is::NeedsPermission:
      a.verdict = 2;
      break;
  }
  if (v.is != Verdict::Is::Allowed) {
    a.why = v.reason;
    a.action = v.fix;
  }
  a.needed = checked.needed;
  a.free_above_floor = checked.room;
  a.floor = checked.floor;
  a.mbps = checked.speed.value_or(0);
  return a;
}

}  // namespace pelk::service::room
