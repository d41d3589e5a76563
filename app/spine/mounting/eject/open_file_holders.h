// Who holds files open under a mount point, as lsof lists them ("lsof -nP -w -F pcan -- PATH"),
// and the phrases the eject's sentences and its question name them by. A program is named by the
// Name of the desktop entry whose Exec is the program's executable, else by its command.
// Thread-safety: the parsers and summaries are pure; openFileHolders and applicationName block on
// their own process and files.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/spine/tokens/eject_probe.h"

namespace pelk::mounting {

struct OpenFileHolder {
  std::string command;  // the process's command name
  std::string file;     // the last path component of the open file; may be empty
  int32_t pid = 0;
  bool writing = false;  // open for writing
  bool operator==(const OpenFileHolder&) const = default;
};

inline constexpr const char* kLsof = "/usr/bin/lsof";
inline constexpr double kLsofSeconds = 2.0;

// lsof's field output: "p" sets the pid, "c" the command, "a" the writing flag ("w" or "u"), and
// each "n" below `root` adds a holder. A process whose only use is `root` itself gives one holder
// with an empty file. Names outside `root` are another share's.
std::vector<OpenFileHolder> parseLsofFields(std::string_view output, std::string_view root);

// Where lsof looks for a mount path and which names are the share's: the mount point itself; or,
// for a link into a share's folder inside the desktop's FUSE mount (a folder, not a mount of its
// own, which lsof would take as one open folder), the FUSE mount's root, keeping the names in the
// share's folder. The links are followed without looking into the share.
struct LsofTarget {
  std::string path;
  std::string root;
};
LsofTarget lsofTarget(const std::string& mount_path, const std::vector<std::string>& share_folders);

// lsof over the mount within 2 s (a slow one is left running); none when it cannot run or does not
// answer in time, each said in the "eject" log.
std::optional<std::vector<OpenFileHolder>> openFileHolders(const std::string& mount_path,
                                                           const std::string& lsof = kLsof,
                                                           double seconds = kLsofSeconds);
// The same for several mount paths in one run of lsof (it walks every process's files once, where a
// run a path walks them again for each): each path's holders, in the order given, as
// openFileHolders would give them for that path alone; none when lsof cannot run or does not
// answer within `seconds` for all of them. No path: an empty list, lsof unrun.
std::optional<std::vector<std::vector<OpenFileHolder>>> openFileHoldersUnder(const std::vector<std::string>& mount_paths,
                                                                             const std::string& lsof = kLsof,
                                                                             double seconds = kLsofSeconds);

// "tail (notes.txt), vim (a.md), … and 2 more": each distinct "command" or "command (file)" in
// first-seen order, four named; none for an unknown or empty list.
std::optional<std::string> holdersSummary(const std::optional<std::vector<OpenFileHolder>>& holders);

// What an eject would interrupt: unknown when the list is, none when it is empty, else the count
// of holders and the distinct commands (three named, then " and N more").
spine::EjectProbe ejectProbeOf(const std::optional<std::vector<OpenFileHolder>>& holders);

// The Name= of the first application entry under `entry_folders` whose Exec program is
// `executable`, else none.
std::optional<std::string> desktopEntryName(const std::string& executable, const std::vector<std::string>& entry_folders);
// A process's name for the person: the entry of its /proc/<pid>/exe, else the command.
std::string applicationName(pid_t pid, const std::string& command);

}  // namespace pelk::mounting
