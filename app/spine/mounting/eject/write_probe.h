// The eject's write probe: one 4096-byte block of zeros written into the mount as
// ".eject-probe-<pid>", synced to the share and removed (also on a failure), by a fixed shell
// script that takes the mount point as its first argument. A probe still running after 3 s is
// stalled and left running.
// Thread-safety: each call blocks on its own process; any thread.
#pragma once

#include <string>
#include <vector>

namespace pelk::mounting {

struct WriteProbe {
  enum class Kind { cannotRun, failed, ok, stalled };
  Kind kind = Kind::ok;
  std::string reason;  // cannotRun, failed
  bool operator==(const WriteProbe&) const = default;
};

inline constexpr double kWriteProbeSeconds = 3.0;

// The script's lines joined with line feeds.
std::string writeProbeScript();
// "/bin/sh" with "-c", the script, "eject-probe" and the mount path.
WriteProbe ejectWriteProbe(const std::string& mount_path, double seconds = kWriteProbeSeconds,
                           const std::string& shell = "/bin/sh");
// A probe's outcome from its exit status and standard error: the last non-empty line, trimmed, or
// "the write probe exited N".
WriteProbe writeProbeOutcome(int32_t status, const std::string& error_text);

}  // namespace pelk::mounting
