#include "platform/desktop/mounter.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/desktop/app_log.h"
#include "platform/desktop/uri_text.h"
#include "platform/files.h"
#include "platform/unicode.h"

namespace pelk::desktop {

namespace {

bool isLineBreak(char32_t c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Points link at target through a new link renamed over it, so no reader sees it missing. The
// link's folder is the mount root, which the mount point's preparation has claimed.
std::optional<std::string> pointLink(const std::string& link, const std::string& target) {
  const std::string next = link + ".next";
  ::unlink(next.c_str());
  if (::symlink(target.c_str(), next.c_str()) != 0) return "symlink " + next + ": " + std::strerror(errno);
  if (::rename(next.c_str(), link.c_str()) != 0) {
    std::string why = std::strerror(errno);
    ::unlink(next.c_str());
    return "rename " + next + ": " + why;
  }
  return std::nullopt;
}

}  // namespace

MountRoute routeOf(std::string_view proc_filesystems) {
  size_t start = 0;
  while (start < proc_filesystems.size()) {
    size_t end = proc_filesystems.find('\n', start);
    if (end == std::string_view::npos) end = proc_filesystems.size();
    std::string_view line = proc_filesystems.substr(start, end - start);
    size_t tab = line.find_last_of(" \t");
    std::string_view name = tab == std::string_view::npos ? line : line.substr(tab + 1);
    if (name == "cifs") return MountRoute::kernel;
    start = end + 1;
  }
  return MountRoute::desktop;
}

std::string_view routeSentence(MountRoute route) {
  return route == MountRoute::kernel ? "mounting drives with mount.cifs: the kernel lists cifs"
                                     : "mounting drives with gio over the desktop's FUSE mount: the kernel lists no cifs";
}

std::string desktopLocation(std::string_view user, std::string_view host, int port, std::string_view share) {
  return "smb://WORKGROUP;" + percentEncoded(user) + "@" + percentEncoded(host) + ":" + std::to_string(port) + "/" +
         percentEncoded(share);
}

std::string kernelOptions(int port, std::string_view user, uid_t uid, gid_t gid) {
  return "port=" + std::to_string(port) + ",username=" + std::string(user) + ",soft,nosharesock,uid=" +
         std::to_string(uid) + ",gid=" + std::to_string(gid);
}

// The text without terminal escape sequences (ESC [ ... final byte): tools colour their warnings
// on a terminal.
std::string withoutEscapes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string toolSummary(std::string_view output) {
  const std::u32string text = [&] {
    std::u32string out;
    const std::u16string u16 = platform::utf8_to_utf16(platform::lossy_utf8(withoutEscapes(output)));
    for (size_t i = 0; i < u16.size(); ++i) {
      char32_t c = u16[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < u16.size()) c = 0x10000 + ((c - 0xD800) << 10) + (u16[++i] - 0xDC00);
      out.push_back(c);
    }
    return out;
  }();
  std::string joined;
  std::u32string line;
  auto finish = [&] {
    size_t a = 0;
    size_t b = line.size();
    while (a < b && (line[a] == ' ' || line[a] == '\t')) ++a;
    while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t')) --b;
    std::string utf8;
    for (size_t i = a; i < b; ++i) platform::append_utf8(utf8, line[i]);
    line.clear();
    // Prompts and the desktop tool's complaints about volume monitors this machine lacks.
    if (utf8.empty() || utf8.find("assword") != std::string::npos || utf8 == "Authentication Required" ||
        utf8.find("-WARNING **") != std::string::npos) {
      return;
    }
    if (!joined.empty()) joined += "; ";
    joined += utf8;
  };
  for (char32_t c : text) {
    if (isLineBreak(c)) {
      finish();
    } else {
      line.push_back(c);
    }
  }
  finish();
  return joined;
}

Mounter::Tools Mounter::Tools::live() {
  Tools t;
  t.root = ::geteuid() == 0;
  t.uid = ::getuid();
  t.gid = ::getgid();
  t.sleep_ms = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  return t;
}

const Mounter& Mounter::forThisMachine() {
  static const Mounter* mounter = [] {
    auto text = platform::read_file("/proc/filesystems");
    const MountRoute route = routeOf(text.ok() ? *text : std::string());
    appLogger("host").log("%{public}s", routeSentence(route));
    return new Mounter(route, Tools::live());
  }();
  return *mounter;
}

std::optional<MountPointPlan> Mounter::plan(std::string_view drive_id, const std::string& root) const {
  auto point = mountPointUnder(root, drive_id);
  if (!point) return std::nullopt;
  return MountPointPlan{root, *point, route_ == MountRoute::desktop};
}

MountAnswer Mounter::mount(const MountRequest& r) const {
  TerminalRun run;
  run.answer = r.password;
  run.deadline_ms = tools_.deadline_ms;
  if (route_ == MountRoute::kernel) {
    const std::vector<std::string> tool{"mount.cifs", "//" + r.host + "/" + r.share, r.mount_point, "-o",
                                        kernelOptions(r.port, r.user, tools_.uid, tools_.gid)};
    // The share's prompt, never the one pkexec's own agent may show for the administrator.
    run.word = "assword for";
    if (tools_.root) {
      run.program = tools_.mount_cifs;
      run.argv = tool;
    } else {
      run.program = tools_.pkexec;
      run.argv = {"pkexec", tools_.mount_cifs};
      run.argv.insert(run.argv.end(), tool.begin() + 1, tool.end());
    }
  } else {
    run.program = tools_.gio;
    run.argv = {"gio", "mount", desktopLocation(r.user, r.host, r.port, r.share)};
    run.word = "Password: ";
  }
  const TerminalOutcome out = tools_.terminal(run);
  MountAnswer answer;
  answer.asked_password = out.answered;
  if (out.start_error) {
    answer.code = -1;
    answer.text = "the connection could not be started: " + *out.start_error;
    return answer;
  }
  answer.text = toolSummary(out.output);
  if (route_ == MountRoute::desktop) {
    // The desktop's tool starts its complaint with the location it was given, which is ours and
    // tells the person nothing; what follows it says what went wrong.
    const std::string location = desktopLocation(r.user, r.host, r.port, r.share);
    for (const std::string& prefix : {"gio: " + location + "/: ", "gio: " + location + ": "}) {
      for (size_t at; (at = answer.text.find(prefix)) != std::string::npos;) answer.text.erase(at, prefix.size());
    }
  }
  if (out.timed_out) {
    answer.code = 60;
    if (answer.text.empty()) answer.text = "it did not finish in " + std::to_string(tools_.deadline_ms / 1000) + "s";
    return answer;
  }
  answer.code = out.code;
  if (answer.code != 0 || route_ != MountRoute::desktop) return answer;

  // The share's folder shows in the FUSE mount once the desktop's daemon has it, and opens once
  // nothing is left of an earlier mount under the same name: a share mounted again after its
  // server came back shows at once yet answers with errors for about a second. Look for both for
  // up to 2 s; a folder that shows but will not open is linked all the same, for the mount
  // succeeded.
  std::optional<std::string> found;
  for (int waited = 0;; waited += 20) {
    found.reset();
    for (const auto& s : tools_.shares()) {
      // The desktop's client writes share names in lower case; SMB compares them without case.
      if (platform::fold_key(s.host) == platform::fold_key(r.host) && s.port == r.port &&
          platform::fold_key(s.share) == platform::fold_key(r.share)) {
        found = s.path;
        break;
      }
    }
    if (found && (!tools_.opens || tools_.opens(*found))) break;
    if (waited >= 2000 || !tools_.sleep_ms) break;
    tools_.sleep_ms(20);
  }
  if (found) {
    if (auto failed = pointLink(r.mount_point, *found)) answer.text = *failed;
  }
  return answer;
}

std::variant<Mounter::ToolCall, ProcessOutcome> Mounter::unmountCall(const std::string& mount_point,
                                                                     bool force) const {
  if (route_ == MountRoute::kernel) {
    std::vector<std::string> args;
    if (force) args.push_back("-f");
    args.push_back(mount_point);
    if (tools_.root) return ToolCall{tools_.umount, args};
    args.insert(args.begin(), tools_.umount);
    return ToolCall{tools_.pkexec, args};
  }
  // The FUSE folder the mount point leads to; a link that leads to no share is not mounted. The
  // folder itself is not looked at: a forced unmount is for a share whose server has gone.
  std::vector<std::string> folders;
  for (const auto& s : tools_.shares()) folders.push_back(s.path);
  auto folder = shareBehindLinks(mount_point, folders);
  if (!folder) return ProcessOutcome{1, mount_point + " is not mounted"};
  std::vector<std::string> args{"mount"};
  if (force) args.push_back("-f");
  args.push_back("-u");
  args.push_back(*folder);
  return ToolCall{tools_.gio, args};
}

ProcessOutcome Mounter::unmountWith(const std::string& mount_point, bool force) const {
  auto call = unmountCall(mount_point, force);
  if (auto* refused = std::get_if<ProcessOutcome>(&call)) return *refused;
  const auto& tool = std::get<ToolCall>(call);
  return tools_.process(tool.program, tool.arguments);
}

ProcessOutcome Mounter::unmount(const std::string& mount_point) const { return unmountWith(mount_point, false); }
ProcessOutcome Mounter::forceUnmount(const std::string& mount_point) const { return unmountWith(mount_point, true); }

std::optional<ProcessOutcome> Mounter::unmountWithin(const std::string& mount_point, Bounded::LateEnding late,
                                                     double seconds) const {
  auto call = unmountCall(mount_point, false);
  if (auto* refused = std::get_if<ProcessOutcome>(&call)) return *refused;
  const auto& tool = std::get<ToolCall>(call);
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  // The folder and its client, asked before the unmount takes them away.
  const std::string folder = route_ == MountRoute::desktop ? tool.arguments.back() : std::string();
  const std::optional<pid_t> client = route_ == MountRoute::desktop && tools_.client ? tools_.client(folder) : std::nullopt;
  const auto started = std::chrono::steady_clock::now();
  auto out = Bounded::run(tool.program, tool.arguments, mount_point, std::move(late), seconds);
  if (!out || out->status != 0 || route_ != MountRoute::desktop) return out;
  const auto tool_ended = std::chrono::steady_clock::now();
  auto listed = [&] {
    for (const auto& s : tools_.shares())
      if (s.path == folder) return true;
    return false;
  };
  std::optional<std::chrono::steady_clock::time_point> unlisted;
  for (;;) {
    if (!unlisted && !listed()) unlisted = std::chrono::steady_clock::now();
    if (unlisted && !(client && tools_.running && tools_.running(*client))) break;
    if (std::chrono::steady_clock::now() >= deadline || !tools_.sleep_ms) return std::nullopt;
    tools_.sleep_ms(20);
  }
  auto ms = [](auto span) { return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(span).count()); };
  appLogger("host").debug("%{public}s: the unmount tool ended in %ld ms, the share left the FUSE mount %ld ms later and "
                          "its client had exited %ld ms later",
                          mount_point, ms(tool_ended - started), ms(*unlisted - tool_ended),
                          ms(std::chrono::steady_clock::now() - tool_ended));
  return out;
}

}  // namespace pelk::desktop
