// Reopening the application from its installed copy once this process has ended, and showing the
// copy in the file manager when that cannot start. The shell that reopens it outlives this
// process: it looks every 0.2 s whether this process's id still names a process started when this
// one was (field 22 of /proc/PID/stat), so a new process given the same id after this one ended
// does not keep it waiting, and then becomes "<copy>/bin/pelkDrive".
// Thread-safety: any thread; relaunchFrom and revealAfterFailedReopen log on the "host" logger.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelk::spine::AppMove {

// When the process started, in clock ticks after boot (field 22 of /proc/PID/stat); none when it
// cannot be read.
std::optional<uint64_t> processStartTicks(pid_t pid);
// The arguments for "/bin/sh": "-c", the script, "sh", the id, its start time and the copy. Without
// a start time (unreadable) it waits while "kill -0" finds the id.
std::vector<std::string> relaunchArguments(pid_t pid, std::optional<uint64_t> startTicks, const std::string& copy);

struct RelaunchCalls {
  // Starts "/bin/sh" with the arguments, detached from this process; false when it cannot.
  std::function<bool(const std::vector<std::string>& arguments)> startDetached;
  // Shows an item selected in the file manager (FileManager1's ShowItems, else xdg-open of its
  // folder).
  std::function<void(const std::string& path)> reveal;
  static RelaunchCalls live();
};

// Writes "could not reopen from %{public}s" and shows the copy in the file manager.
void revealAfterFailedReopen(const std::string& copy, const RelaunchCalls& calls);
// Writes "installed at %{public}s; opening it from there" and starts the shell for this process;
// when it cannot start, reveals the copy. Answers whether the shell started. The caller then ends
// this process.
bool relaunchFrom(const std::string& copy, const RelaunchCalls& calls = RelaunchCalls::live());

}  // namespace pelk::spine::AppMove
