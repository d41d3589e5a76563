/*
 * Runs lsof once over one or more mount paths, turns its field output into holders for each path,
 * and words those holders for the eject. lsofTarget picks what lsof is asked about and which names
 * belong to the path; parseLsofFields then reads the whole output once per target, with that root
 * as its filter. An absent list means lsof gave no usable answer and an empty one that it showed
 * no holder, a difference ejectProbeOf depends on. applicationName works apart from this, from a
 * pid to a desktop entry's name.
 */
#include "app/spine/mounting/eject/open_file_holders.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/desktop/app_log.h"
#include "platform/desktop/bounded.h"
#include "platform/desktop/desktop_entries.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/files.h"
#include "platform/unicode.h"

namespace pelk::mounting {

namespace {

const desktop::AppLogger& ejectLog() {
  static const desktop::AppLogger log = desktop::appLogger("eject");
  return log;
}

// The result is a view into `path` and must not outlive it; a path ending in a slash gives an
// empty view.
std::string_view lastComponent(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Zero stands for text that is not a pid: empty, with a stray character ("12x"), or outside int32.
int32_t pidOf(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return 0;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
    // Stops before v can overflow on a long run of digits. 0x80000000 itself passes, because
    // -2147483648 fits in int32; without the minus sign the check below turns it down.
    if (v > 0x80000000LL) return 0;
  }
  if (negative) v = -v;
  if (v > 0x7fffffffLL) return 0;
  return static_cast<int32_t>(v);
}

// The distinct entries in first-seen order.
std::vector<std::string> distinct(const std::vector<std::string>& all) {
  std::vector<std::string> out;
  for (const auto& a : all)
    if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
  return out;
}

// Six names with `named` 4 give "a, b, c, d and 2 more"; four or fewer get no tail.
std::string namedThenMore(const std::vector<std::string>& names, size_t named) {
  std::string out;
  for (size_t i = 0; i < names.size() && i < named; ++i) {
    if (i) out += ", ";
    out += names[i];
  }
  if (names.size() > named) out += " and " + std::to_string(names.size() - named) + " more";
  return out;
}

}  // namespace

// lsof prints pid and command once per process and then its files, so both carry over from line to
// line until the next "p" or "c".
std::vector<OpenFileHolder> parseLsofFields(std::string_view output, std::string_view root) {
  std::vector<OpenFileHolder> holders;
  int32_t pid = 0;
  std::string command;
  std::optional<OpenFileHolder> on_root;
  bool writing = false;
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string_view::npos) end = output.size();
    const std::string_view line = output.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const std::string_view rest = line.substr(1);
    switch (line[0]) {
      case 'p':
        pid = pidOf(rest);
        break;
      case 'c':
        command = std::string(rest);
        break;
      case 'a':
        writing = rest.find_first_of("wu") != std::string_view::npos;
        break;
      case 'n':
        if (rest == root) {
          // A use of the root itself, such as a shell's working directory, counts only when no
          // name below it turns up in the whole output; the first such process then stands for all
          // of them.
          if (!on_root) on_root = OpenFileHolder{command, "", pid, false};
        } else if (rest.size() > root.size() && rest.starts_with(root) && rest[root.size()] == '/') {
          // The slash test keeps a neighbour out: with root /mnt/a, /mnt/a/x.txt counts and
          // /mnt/ab/x.txt does not.
          holders.push_back({command, std::string(lastComponent(rest)), pid, writing});
        }
        break;
      default:
        break;
    }
  }
  if (holders.empty() && on_root) holders.push_back(*on_root);
  return holders;
}

LsofTarget lsofTarget(const std::string& mount_path, const std::vector<std::string>& share_folders) {
  auto folder = desktop::shareBehindLinks(mount_path, share_folders);
  if (!folder || *folder == mount_path) return {mount_path, mount_path};
  // A share folder /fuse/docs behind the link gives path /fuse and root /fuse/docs.
  return {platform::folder_of(*folder), *folder};
}

std::optional<std::vector<OpenFileHolder>> openFileHolders(const std::string& mount_path, const std::string& lsof,
                                                           double seconds) {
  auto each = openFileHoldersUnder({mount_path}, lsof, seconds);
  if (!each) return std::nullopt;
  return std::move(each->front());
}

std::optional<std::vector<std::vector<OpenFileHolder>>> openFileHoldersUnder(const std::vector<std::string>& mount_paths,
                                                                             const std::string& lsof, double seconds) {
  if (mount_paths.empty()) return std::vector<std::vector<OpenFileHolder>>{};
  std::vector<std::string> folders;
  for (const auto& share : desktop::mountedShares()) folders.push_back(share.path);
  std::vector<LsofTarget> targets;
  // -n and -P skip host and port name lookups, which could use up the time limit; "--" keeps a
  // path from being read as an option.
  std::vector<std::string> args{"-nP", "-w", "-F", "pcan", "--"};
  for (const auto& path : mount_paths) {
    // One target per path, repeats included, so the results line up with mount_paths.
    targets.push_back(lsofTarget(path, folders));
    // Shares inside one FUSE mount have one target: lsof is asked about it once.
    if (std::find(args.begin() + 5, args.end(), targets.back().path) == args.end()) args.push_back(targets.back().path);
  }
  std::string named;
  for (const auto& path : mount_paths) named += (named.empty() ? "" : ", ") + path;
  auto ran = desktop::Bounded::runCollecting(lsof, args, "", {}, seconds);
  if (!ran) {
    ejectLog().error("lsof did not answer within 2s for %{public}s; the eject gate is told it does not know", named);
    return std::nullopt;
  }
  // Only -1 counts as a failure to run. lsof also exits 1 when a path it was given has no open
  // files, so other statuses go on to the parser.
  if (ran->status == -1) {
    ejectLog().error("lsof could not run on %{public}s: %{public}s; the eject gate is told it does not know", named,
                     ran->err);
    return std::nullopt;
  }
  const std::string out = platform::lossy_utf8(ran->out);
  std::vector<std::vector<OpenFileHolder>> each;
  for (const auto& target : targets) each.push_back(parseLsofFields(out, target.root));
  return each;
}

std::optional<std::string> holdersSummary(const std::optional<std::vector<OpenFileHolder>>& holders) {
  if (!holders || holders->empty()) return std::nullopt;
  std::vector<std::string> phrases;
  for (const auto& h : *holders) phrases.push_back(h.file.empty() ? h.command : h.command + " (" + h.file + ")");
  return namedThenMore(distinct(phrases), 4);
}

spine::EjectProbe ejectProbeOf(const std::optional<std::vector<OpenFileHolder>>& holders) {
  if (!holders) return spine::EjectProbe::unknown("the check did not answer within 2 seconds");
  if (holders->empty()) return spine::EjectProbe::none();
  std::vector<std::string> commands;
  for (const auto& h : *holders) commands.push_back(h.command);
  // The count is of holders, the names are of distinct commands: tail with two files and vim with
  // one give 3 and "tail, vim".
  return spine::EjectProbe::some(static_cast<int>(holders->size()), namedThenMore(distinct(commands), 3));
}

std::optional<std::string> desktopEntryName(const std::string& executable,
                                            const std::vector<std::string>& entry_folders) {
  for (const auto& folder : entry_folders) {
    for (const auto& file : desktop::folderNames(folder)) {
      if (!file.ends_with(".desktop")) continue;
      auto text = platform::read_file(folder + "/" + file);
      if (!text.ok()) continue;
      const std::string name = desktop::entryValue(*text, "Name").value_or("");
      const std::string exec = desktop::entryValue(*text, "Exec").value_or("");
      // The program is the first word of Exec (its field codes and arguments follow).
      const std::string program = exec.substr(0, exec.find(' '));
      if (name.empty() || program.empty()) continue;
      if (program == executable) return name;
      if (program.find('/') == std::string::npos && lastComponent(executable) == program) {
        // A bare name is found on PATH; it is this program only when PATH leads there.
        for (const char* dir : {"/usr/local/bin/", "/usr/bin/", "/bin/"}) {
          char resolved[4096];
          const std::string candidate = dir + program;
          // /proc gives the executable with its links resolved, so the candidate is resolved too:
          // where /bin links to /usr/bin, /bin/vim matches /usr/bin/vim.
          if (::realpath(candidate.c_str(), resolved) && executable == resolved) return name;
        }
      }
    }
  }
  return std::nullopt;
}

std::string applicationName(pid_t pid, const std::string& command) {
  char buf[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  // The link cannot be read once the process has ended, or without the right to inspect it; the
  // command then serves as the name.
  if (n <= 0) return command;
  static const std::vector<std::string> folders = desktop::EntryPlaces::fromEnvironment().applicationFolders();
  // readlink adds no terminating zero, so the length comes from n.
  return desktopEntryName(std::string(buf, size_t(n)), folders).value_or(command);
}

}  // namespace pelk::mounting
