/*
 * Splits a drive's disk into the bar's segments, taking the headroom out of the free space so that
 * the two together still equal it.
 */
#include "app/views/settings/drive/model/storage_model.h"

#include <algorithm>

namespace pelk::app::views {

StorageModel StorageModel::fromDrive(const DriveSettings& drive, std::optional<uint64_t> limit) {
  StorageModel m;
  // With 8 GB used, 40 GB free and a 20 GB limit, the headroom is 12 GB. A cache at or over its
  // limit gets 0, and the unsigned subtraction cannot wrap.
  if (limit && *limit > drive.used) m.headroom = std::min(drive.free, *limit - drive.used);
  m.kept = drive.keptOffline;
  m.waiting = drive.waitingBytes;
  m.cache = drive.used;
  m.free = drive.free - m.headroom;
  m.limit = limit;
  const DiskChoice& disk = drive.location ? *drive.location : drive.appDefault;
  const uint64_t sum = drive.used + drive.keptOffline + drive.waitingBytes + drive.free;
  if (disk.total && *disk.total > sum) m.other = *disk.total - sum;
  return m;
}

}  // namespace pelk::app::views
