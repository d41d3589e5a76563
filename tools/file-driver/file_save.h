// One save of the file driver, made the way an SMB client saves a file through a drive share and
// the server core drives its handle: the file opened for writing (truncated, or in place, which
// fills its copy from the save still landing or from the drive; a file whose save is still
// landing is always opened in place, since a truncating open stops that save and the campaign
// holds every acknowledged save to the drive), the save's bytes written through the handle piece
// by piece, the copy cut to the save's length, and the handle closed. Lines on the driver's
// report:
//   "promise KEY FILE SIZE DIGEST PATH"  every byte is in the handle's copy at PATH; CLOSE comes next
//   "ack KEY FILE BASE SIZE DIGEST"      CLOSE answered success: the save is owed to the drive
//   "refused KEY"                        CLOSE answered an error: the save lands by itself or is parked
//   "landed KEY VERSION" or "ended KEY"  how its landing ended, when one took it (landing_end.h)
//
// Thread-safety: call from a plain thread, one save at a time (the harness waits for each call).
#pragma once

#include <cstdint>
#include <string>

#include "smb/adapter/file/file_harness.h"
#include "tools/campaign/drive_reader.h"
#include "tools/campaign/driver_lines.h"

namespace pelk::file_campaign {

struct FileSaveOrder {
  campaign::DriveFile file;
  uint64_t size = 0;
  uint64_t seed = 0;  // of the save's bytes (SaveStream)
  std::string key;    // names the save on the report
  bool truncate = false;
};

// False when the file could not be opened or written (nothing was promised then); true once its
// CLOSE was answered.
bool make_file_save(smb::adapter::FileHarness& harness, const FileSaveOrder& order, campaign::DriverLines& lines);

}  // namespace pelk::file_campaign
