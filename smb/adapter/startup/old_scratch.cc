/*
 * Finds the scratch folders of ended runs and tidies them together with this run's own.
 * ended_run_folders filters a directory listing by name, then ownership and mode, then whether the
 * process still lives; its result is meant as the second list of tidy_scratch. Both lists get the
 * same reclaiming and reporting, but only folders from the second may be removed.
 */
#include "smb/adapter/startup/old_scratch.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/unicode.h"
#include "smb/adapter/recovery/reclaim.h"
#include "smb/adapter/scratch/make_safe.h"
#include "smb/adapter/startup/scratch_root.h"
#include "smb/adapter/startup/settings.h"

namespace pelk::smb::adapter {
namespace {

std::optional<pid_t> run_id(std::string_view name) {
  if (!name.starts_with(kBenchScratchPrefix)) return std::nullopt;
  const std::optional<uint64_t> id = platform::parse_decimal_u64(name.substr(kBenchScratchPrefix.size()));
  // Both bounds matter to the later probe: kill takes 0 or a negative id as a process group, and
  // 2147483648 would turn negative in a 32-bit pid_t.
  if (!id || *id == 0 || *id > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
  return static_cast<pid_t>(*id);
}

}  // namespace

// Signal 0 delivers nothing and only checks the target. EPERM means that the process exists but
// belongs to someone we may not signal, so it counts as alive.
bool process_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::vector<std::string> ended_run_folders(const std::string& temp_folder, const ProcessAlive& alive) {
  std::vector<std::string> out;
  // The deleter closes the directory on every way out; a folder that cannot be opened gives an
  // empty list, not an error.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(temp_folder.c_str()), ::closedir);
  if (!dir) return out;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (!platform::is_valid_utf8(name)) continue;
    const std::optional<pid_t> id = run_id(name);
    if (!id) continue;
    const std::string path = platform::join(temp_folder, name);
    // Examined without following a link: a link, or a folder another account could have made or
    // reach into, is left alone.
    if (private_folder_problem(path)) continue;
    if (alive(*id)) continue;
    out.push_back(path);
  }
  return out;
}

void tidy_scratch(const std::vector<std::string>& own, const std::vector<std::string>& ended) {
  size_t reclaimed = 0;
  size_t kept = 0;
  // Reclaims first, so the parked count and the removal below judge what reclaiming left behind.
  auto visit = [&](const std::string& folder, bool ours) {
    const Reclaimed r = reclaim(folder);
    reclaimed += r.reclaimed;
    kept += r.kept;
    const size_t waiting = parked(folder);
    if (waiting > 0) {
      log_line(fmt::format("pelkos-smb: {} uncommitted save(s) parked in {}/recovery from an earlier run; nothing "
                           "replays them",
                           waiting, folder));
    }
    // The order is needed: the folder can only be empty once recovery is gone. The results are
    // ignored because a folder that still holds a file, such as a kept one, simply makes rmdir
    // fail and stays.
    if (!ours && waiting == 0) {
      // rmdir removes only an empty folder and never one a link names.
      (void)::rmdir(platform::join(folder, "recovery").c_str());
      (void)::rmdir(folder.c_str());
    }
  };
  for (const std::string& folder : own) visit(folder, true);
  for (const std::string& folder : ended) visit(folder, false);
  if (reclaimed > 0) {
    log_line(fmt::format("pelkos-smb: reclaimed {} abandoned scratch file(s) whose bytes recovery/ already holds",
                         reclaimed));
  }
  if (kept > 0) log_line(fmt::format("pelkos-smb: kept {} scratch file(s) that hold the only copy of a save", kept));
}

}  // namespace pelk::smb::adapter
