/*
 * Hands the running program over to its installed copy: relaunchFrom logs the move, reads this
 * process's own start time, has relaunchArguments build a waiting shell command from it, and
 * starts that command. The outside effects go through the two functions of a RelaunchCalls, so a
 * caller can put its own in place of live(). A command that cannot start ends in
 * revealAfterFailedReopen, and relaunchFrom answers false.
 */
#include "app/spine/relocation/relaunch.h"

#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "app/spine/relocation/app_move.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/file_manager.h"
#include "platform/files.h"

namespace pelk::spine::AppMove {

std::optional<uint64_t> processStartTicks(pid_t pid) {
  auto stat = platform::read_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat.ok()) return std::nullopt;
  // The name in parentheses may itself hold spaces or ")", so the last ")" is the one that ends
  // it.
  const size_t close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // After the name come the fields from the third on; the start time is the 22nd.
  size_t at = close + 1;
  // at stands on the space before field 3, and each of the 19 passes moves it to the next space,
  // ending before field 22.
  for (int field = 3; field < 22; ++field) {
    at = stat->find(' ', at + 1);
    if (at == std::string::npos) return std::nullopt;
  }
  unsigned long long ticks = 0;
  if (std::sscanf(stat->c_str() + at + 1, "%llu", &ticks) != 1) return std::nullopt;
  return ticks;
}

std::vector<std::string> relaunchArguments(pid_t pid, std::optional<uint64_t> startTicks, const std::string& copy) {
  // The id and the path travel as positional parameters and are not pasted into the script, so
  // spaces or quotes in them need no escaping.
  if (!startTicks) {
    return {"-c", "while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done; exec \"$2/bin/pelkDrive\"", "sh",
            std::to_string(pid), copy};
  }
  // The name in the stat line ends at its last ") "; the fields after it begin with the third, so
  // the start time is the twentieth of them.
  return {"-c",
          "pid=$1 start=$2 copy=$3; "
          "while s=$(/bin/cat \"/proc/$pid/stat\" 2>/dev/null) && s=${s##*) } && set -- $s && [ \"${20}\" = "
          "\"$start\" ]; do /bin/sleep 0.2; done; exec \"$copy/bin/pelkDrive\"",
          "sh",
          std::to_string(pid),
          std::to_string(*startTicks),
          copy};
}

RelaunchCalls RelaunchCalls::live() {
  RelaunchCalls calls;
  calls.startDetached = [](const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& a : arguments) list << QString::fromStdString(a);
    return QProcess::startDetached(QStringLiteral("/bin/sh"), list);
  };
  calls.reveal = [](const std::string& path) { desktop::FileManager::live().showItem(path); };
  return calls;
}

void revealAfterFailedReopen(const std::string& copy, const RelaunchCalls& calls) {
  desktop::appLogger("host").error("could not reopen from %{public}s", copy);
  calls.reveal(copy);
}

bool relaunchFrom(const std::string& copy, const RelaunchCalls& calls) {
  desktop::appLogger("host").log("installed at %{public}s; opening it from there", copy);
  const pid_t self = ::getpid();
  if (calls.startDetached(relaunchArguments(self, processStartTicks(self), copy))) return true;
  revealAfterFailedReopen(copy, calls);
  return false;
}

}  // namespace pelk::spine::AppMove
