// ScratchPool: one share's scratch folder, where the copies of the files written through it live
// ("{process id}-{n}.part", n counting up from 0 from the moment the share stands up), with its
// "recovery" folder for parked and kept saves. While the share's drive cell is empty the share
// does not know which drive a save would land on, so it takes no writes at all.
//
// Thread-safety: any threads; the number is an atomic, the drive cell a set-once cell.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "smb/adapter/scratch/scratch.h"
#include "smb/protocol/smb_error.h"
#include "smb/server/runtime/set_once.h"

namespace pelk::smb::adapter {

class ScratchPool {
 public:
  // folder: the share's scratch folder (made by start-up); drive: the share's drive cell.
  ScratchPool(std::string folder, std::shared_ptr<SetOnce<std::string>> drive);

  const std::string& folder() const { return folder_; }
  // The share's drive cell: empty while the share does not know which drive it serves.
  const SetOnce<std::string>& drive_cell() const { return *drive_; }
  std::string recovery() const;

  // A new, empty copy (0600, made exclusively) for the item `name` in folder `parent`. With the
  // drive cell empty: AccessDenied, said once per process. A copy that cannot be made: Io.
  SmbResult<std::unique_ptr<Scratch>> create(uint64_t parent, std::string_view name);

 private:
  const std::string folder_;
  const std::shared_ptr<SetOnce<std::string>> drive_;
  std::atomic<uint64_t> next_{0};
};

}  // namespace pelk::smb::adapter
