/*
 * Adds the " of " part only when the disk's total is set, since reading it needs a value.
 */
#include "app/views/settings/drive/model/disk_lines.h"

#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::views {

std::string diskFreeLine(const DiskChoice& disk) {
  std::string line = byteCountText(disk.free) + " free";
  if (disk.total) line += " of " + byteCountText(*disk.total);
  return line;
}

}  // namespace pelk::app::views
