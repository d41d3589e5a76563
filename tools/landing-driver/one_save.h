// One save of the landing driver, made the way a drive share's file handle makes a large save and
// closes it: the file opened (its content version read from the drive, the save still landing of
// the same file taken as the one to wait for), a fresh scratch copy written whole with the save's
// bytes (with its prefix offered to the daemon for staging when the order asks for it), and at
// CLOSE the landing registered, the save made safe with its intent, acknowledged, and handed to its
// landing task. Lines on the driver's report:
//   "promise KEY FILE SIZE DIGEST PATH"  the bytes are in the copy at PATH, about to be made safe
//   "ack KEY FILE BASE SIZE DIGEST"      made safe: from here on the save is owed to the drive
//   "unsafe KEY"                         making it safe failed; the copy is parked, nothing is owed
//   "landed KEY VERSION" or "ended KEY"  how its landing ended in this run (landing_end.h)
//
// Thread-safety: call from a plain thread, one save at a time per file (the driver makes one save
// at a time); the landing runs on the parts' runtime.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <asio/any_io_executor.hpp>

#include "smb/adapter/landing/share_parts.h"
#include "smb/adapter/link/landing.h"
#include "smb/adapter/link/seen.h"
#include "tools/campaign/drive_reader.h"
#include "tools/campaign/driver_lines.h"

namespace pelk::landing {

struct SaveOrder {
  campaign::DriveFile file;
  uint64_t size = 0;
  uint64_t seed = 0;  // of the save's bytes (SaveStream)
  std::string key;    // names the save on the report
  bool pre_stage = false;
};

// Answers false when the file could not be opened or no copy could be made (nothing was said
// then); true once the save was acknowledged or found unsafe.
bool make_one_save(const smb::adapter::SaveParts& parts, const std::shared_ptr<smb::adapter::Seen>& seen,
                   const SaveOrder& order, campaign::DriverLines& lines);

}  // namespace pelk::landing
