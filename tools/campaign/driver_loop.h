// What every kill campaign's driver does around its own saves. Each start does what pelkos-smb's
// start-up does for one share over the scratch root: sort the shared stage, resume the saves owed
// in the drive's scratch folder (their landings named by their copies' paths), reclaim what ended
// runs left; then it says "started PID resumed N reclaimed R kept K". While told "go" on standard
// input it makes saves one after another with the driver's own `save`, at most `most_landing`
// landing at once; "pause" stops new saves, and once nothing is landing, every landing's end was
// said and no file of this run is left in the scratch folder, it says "idle". It ends only when
// killed or when its standard input closes.
//
// Thread-safety: run_driver from the main thread; the saves run on a thread of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/result.h"
#include "smb/adapter/landing/share_parts.h"
#include "tools/campaign/drive_reader.h"
#include "tools/campaign/driver_lines.h"

namespace pelk::campaign {

struct DriverSetup {
  smb::adapter::SaveParts parts;  // the share; its pool's folder is the drive's scratch folder
  std::string scratch_root;
  size_t most_landing = 4;
  uint64_t seed = 0;
};

// Makes the save named `key` ("{pid}-{n}", n counting the saves made); false when none could be
// made now (tried again a little later under the same key).
using SaveOne = std::function<bool(std::mt19937_64& rng, const std::string& key)>;

[[noreturn]] void run_driver(const DriverSetup& setup, DriverLines& lines, const SaveOne& save);

// Sizes from 1 KiB to `largest`, log-uniform.
uint64_t save_size(std::mt19937_64& rng, uint64_t largest);

// What every driver is started with: SOCKET DRIVE SCRATCH_ROOT SUPPORT LARGEST SEED ID:NAME...
struct DriverArgs {
  std::string socket;
  std::string drive;
  std::string scratch_root;
  std::string support;
  uint64_t largest = 0;
  uint64_t seed = 0;
  std::vector<DriveFile> files;
};

// The arguments, or why they do not read (the usage line when too few are given).
Result<DriverArgs, std::string> driver_args(int argc, char** argv, const char* program);

}  // namespace pelk::campaign
