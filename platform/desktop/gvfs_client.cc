/*
 * Finds the process that serves a mounted share by running gdbus twice and reading its printed
 * answers. gvfsShareClient takes the last component of the folder as the mount's stable name,
 * busNameOfMount looks up that mount's bus name in the first answer, and pidOfAnswer reads the pid
 * from the second. A failure at any step gives none. processRuns is separate and tells whether a
 * pid is still alive.
 */
#include "platform/desktop/gvfs_client.h"

#include <signal.h>

#include <cctype>

#include "platform/desktop/process_run.h"
#include "platform/files.h"

namespace pelk::desktop {

namespace {

constexpr const char* kGdbus = "/usr/bin/gdbus";

std::string lastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> busNameOfMount(std::string_view answer, std::string_view stable_name) {
  // The quotes make the whole name match: a search for 'share=doc' does not stop at 'share=docs'.
  const std::string quoted = "'" + std::string(stable_name) + "'";
  const size_t at = answer.find(quoted);
  if (at == std::string_view::npos) return std::nullopt;
  // Each record opens with "(':1.N', objectpath ..."; the nearest one before the name is its own.
  const size_t open = answer.rfind("(':", at);
  if (open == std::string_view::npos) return std::nullopt;
  // Skips the bracket and the quote but keeps the colon, which is part of the bus name: "(':1.42',
  // ..." gives ":1.42".
  const size_t start = open + 2;
  const size_t end = answer.find('\'', start);
  if (end == std::string_view::npos || end > at) return std::nullopt;
  return std::string(answer.substr(start, end - start));
}

std::optional<pid_t> pidOfAnswer(std::string_view answer) {
  const size_t at = answer.find("uint32 ");
  if (at == std::string_view::npos) return std::nullopt;
  int64_t pid = 0;
  // Steps over the seven characters of "uint32 ". In "(uint32 1234,)" the match is at 1, so
  // reading starts at 8 and stops at the comma with 1234.
  size_t i = at + 7;
  size_t digits = 0;
  for (; i < answer.size() && std::isdigit(static_cast<unsigned char>(answer[i])); ++i, ++digits) {
    pid = pid * 10 + (answer[i] - '0');
    // Tested after each digit, so a long run of digits can neither overflow the sum nor exceed
    // what pid_t holds.
    if (pid > 0x7fffffff) return std::nullopt;
  }
  if (digits == 0 || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

std::optional<pid_t> gvfsShareClient(const std::string& folder) {
  const ProcessOutput mounts = runProcessReadingBoth(
      kGdbus, {"call", "--session", "--dest", "org.gtk.vfs.Daemon", "--object-path", "/org/gtk/vfs/mounttracker",
               "--method", "org.gtk.vfs.MountTracker.ListMounts"});
  if (mounts.status != 0) return std::nullopt;
  auto bus = busNameOfMount(mounts.out, lastComponent(folder));
  if (!bus) return std::nullopt;
  const ProcessOutput pid = runProcessReadingBoth(
      kGdbus, {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
               "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", *bus});
  if (pid.status != 0) return std::nullopt;
  return pidOfAnswer(pid.out);
}

bool processRuns(pid_t pid) {
  if (pid <= 0 || ::kill(pid, 0) != 0) return false;
  // A zombie still answers signal 0, so the state letter has to be read as well.
  auto stat = platform::read_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat.ok()) return false;
  // The command name stands in brackets and may itself contain brackets or spaces, so the last ')'
  // is the one that ends it. In "1234 (a) b) S 1" the state is two characters after it. Text too
  // short to hold a state counts as running.
  const size_t close = stat->rfind(')');
  return close == std::string::npos || close + 2 >= stat->size() || (*stat)[close + 2] != 'Z';
}

}  // namespace pelk::desktop
