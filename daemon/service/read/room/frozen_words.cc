/*
 * Builds the end of a log line from a byte count and a disk state; sizes are rounded down, so
 * 1048575 bytes still give a tail, reading 0 MB.
 */
#include "daemon/service/read/room/frozen_words.h"

namespace pelk::service::room {

std::string frozen_words(uint64_t bytes, uint8_t disk_state) {
  if (bytes == 0) return "";
  const std::string mb = std::to_string(bytes >> 20);
  if (disk_state == kDiskAway) {
    return "; " + mb + " MB stay on the storage disk, which isn't connected: they free up once it is back";
  }
  return "; " + mb + " MB stay on the storage disk, which is read-only: they free up once it can be written to";
}

}  // namespace pelk::service::room
