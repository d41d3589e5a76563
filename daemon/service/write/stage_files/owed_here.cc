/*
 * Walks the staging folders under each stage root and asks owes() about the entries, stopping at
 * the first that owes the save. The answer comes from the disk on each call; the shared set of
 * pairs decides only whether the finding is logged.
 */
#include "daemon/service/write/stage_files/owed_here.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/write/stage_files/owes.h"

namespace pelk::service::stage_files {
namespace {

// The (drive id, item) pairs already said owed, so each is said once per process.
std::mutex said_lock;
// Never freed, so no destructor runs at exit while another thread may still use the set. Callers
// hold said_lock.
std::set<std::pair<std::string, int64_t>>& said() {
  static auto* pairs = new std::set<std::pair<std::string, int64_t>>();
  return *pairs;
}

// The first entry of a folder that owes the save; a folder or entry that cannot be read is passed.
std::optional<std::string> owing_entry(const std::filesystem::path& folder, uint64_t item, std::string_view drive) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  // increment(ec) reports a failure through ec where ++ could throw.
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return std::nullopt;
    const std::string path = it->path().string();
    if (owes(path, item, drive)) return path;
  }
  return std::nullopt;
}

}  // namespace

bool owed_here(const Daemon& drive, int64_t item) {
  // The cast below would turn -1 into 18446744073709551615, so negative items are answered here.
  if (item < 0) return false;
  const std::string last8 = drive.id.size() > 8 ? drive.id.substr(drive.id.size() - 8) : drive.id;
  for (const std::string& root : drive.stage_roots) {
    const std::filesystem::path r(root);
    for (const std::filesystem::path& folder : {r / last8 / "recovery", r / last8, r / "recovery", r}) {
      const std::optional<std::string> entry = owing_entry(folder, static_cast<uint64_t>(item), drive.id);
      if (!entry) continue;
      bool first = false;
      {
        std::lock_guard hold(said_lock);
        // second is true only when the pair was not there yet. The lock ends with this block, so
        // it is not held while logging.
        first = said().insert({drive.id, item}).second;
      }
      if (first) {
        say_about(drive.label, "item " + std::to_string(item) +
                                   " was created empty and a save of it is still owed from this Mac (" + *entry +
                                   "); it is NOT published as empty, and waits for that save");
      }
      return true;
    }
  }
  return false;
}

}  // namespace pelk::service::stage_files
