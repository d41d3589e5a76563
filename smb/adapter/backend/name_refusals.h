// NameRefusals: one share's memory of names Windows cannot open that left a folder through this
// mount in the last ten minutes (so a save putting one back is not refused as new), and the
// refusal record: each refused new name is printed and appended to the `name-refusals` file the
// application reads, one line of stamp, drive id and name.
//
// Thread-safety: any threads. The map's mutex is held only for each call's own work; `check`
// takes no lock: its stamp comes from a process-wide atomic, so stamps stay unique and
// increasing across shares and threads, and each line is written whole to a file opened for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "smb/protocol/path.h"
#include "smb/protocol/smb_error.h"

namespace pelk::smb::adapter {

inline constexpr int64_t kLeftCountsNanos = 600'000'000'000;
inline constexpr size_t kLeftCap = 1024;
inline constexpr uint64_t kRefusalsFileLimit = 65'536;

struct NameRefusalsSetup {
  std::string drive_id;
  std::optional<std::string> file;          // the `name-refusals` file; none records nothing
  platform::NanosClock clock = platform::monotonic_nanos;
  std::function<int64_t()> wall_millis = platform::wall_millis;
};

class NameRefusals {
 public:
  explicit NameRefusals(NameRefusalsSetup setup) : setup_(std::move(setup)) {}

  // Remembers that the name left the folder through this mount; names without a problem are not.
  void left(uint64_t folder, const std::string& name);
  bool left_lately(uint64_t folder, const std::string& name);
  std::vector<std::string> left_in(uint64_t folder);
  // Success when the name has no problem; otherwise prints, records and answers NameInvalid.
  SmbResult<void> check(const std::string& name, const SmbPath& path);

  const std::string& drive_id() const { return setup_.drive_id; }

 private:
  struct Left {
    int64_t at = 0;
    std::string name;
  };
  void record(const std::string& name);

  const NameRefusalsSetup setup_;
  std::mutex mu_;
  std::map<std::pair<uint64_t, std::string>, Left> left_;
  bool over_cap_ = false;
};

}  // namespace pelk::smb::adapter
