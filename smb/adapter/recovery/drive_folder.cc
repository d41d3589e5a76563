/*
 * Cuts the drive id to its tail and joins that to the scratch root.
 */
#include "smb/adapter/recovery/drive_folder.h"

#include "platform/files.h"

namespace pelk::smb::adapter {

std::string drive_folder(std::string_view scratch_root, std::string_view drive) {
  // A 10-character id starts at 2; the size test keeps the subtraction from wrapping.
  return platform::join(scratch_root, drive.size() > 8 ? drive.substr(drive.size() - 8) : drive);
}

}  // namespace pelk::smb::adapter
