// Diagnostics: what the person sends when something is wrong. A short text snapshot of what the
// application knows (agent status, mounting, cache, transfers, drives), written to a private
// temporary file, and the collector script of the application's Resources folder
// ("collect-diagnostics.sh"), which gathers the logs, the drive list and the versions into an
// archive with the secrets removed and prints the archive's path.
// Thread-safety: plain values; `run` blocks the calling thread until the script has ended, so the
// caller runs it off the GUI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace pelk::app::models::Diagnostics {

inline constexpr const char* kScriptName = "collect-diagnostics.sh";
inline constexpr size_t kListedTransfers = 25;

struct Snapshot {
  std::string daemonStatus;
  std::optional<std::string> mount;
  std::string mountStatus;
  std::optional<std::string> legacy;
  std::string cache;  // the cache figures line (operation 6)
  std::optional<std::string> cacheRoot;
  std::string transfers;  // the transfers summary (operation 19); empty when nothing moves
  std::vector<std::string> transferRows;
  std::vector<std::string> drives;  // one line per drive (operations 8 and 9)
  bool operator==(const Snapshot&) const = default;

  // The lines of the snapshot, each ending in a line feed.
  std::string text() const;
};

struct Failure {
  enum class Kind { failed, scriptMissing, notWritten };
  Kind kind = Kind::failed;
  int32_t status = 0;    // failed: the collector's exit status, -1 when it did not start
  std::string message;   // failed: its standard error or the start failure; notWritten: the write's
  bool operator==(const Failure&) const = default;

  // failed: the message, or "the collector exited " + the status when there is none; scriptMissing:
  // "this build has no collect-diagnostics.sh in its Resources"; notWritten: the write's own text.
  std::string description() const;
};

// The collector inside a copy of the application: its Resources folder's script.
std::string scriptOf(const std::string& copyFolder);

// Writes the snapshot (0600) to "pelkos-diagnostics-" + a new upper-case UUID + ".txt" in
// `temporaryFolder`, runs "/bin/sh" with the script, "--snapshot", that file and, when asked,
// "--redact-paths", reads both of its streams to their ends, removes the snapshot file, and
// answers the archive's path: what the script printed, when it exited 0 and printed something.
// `shell` is "/bin/sh" but for the tests of a shell that does not start.
Result<std::string, Failure> run(const Snapshot& snapshot, bool redactPaths, const std::string& copyFolder,
                                 const std::string& temporaryFolder, const std::string& shell = "/bin/sh");

// The system's temporary folder: TMPDIR, else "/tmp".
std::string systemTemporaryFolder();

}  // namespace pelk::app::models::Diagnostics
