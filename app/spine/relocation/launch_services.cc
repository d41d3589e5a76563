/*
 * Writes, compares and removes the person's desktop entries so that links and menus start the
 * intended copy. desktopEntryFor and execProgramOf work in opposite directions: one quotes a
 * program path into the Exec line, the other reads it back, which is how forgetWithLaunchServices
 * tells whose entry it has. registerUnlessRegistered writes again only when registeredAsHandler
 * finds a different entry or handler. xdg-mime and gio are started through the functions held in
 * LaunchServices. Failures to register or forget are logged and not returned; forgetAndTrash
 * returns the failure of its trash step.
 */
#include "app/spine/relocation/launch_services.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "app/spine/links/app_move.h"
#include "app/spine/relocation/desktop_entry_template.h"
#include "platform/desktop/app_log.h"
#include "platform/files.h"

namespace pelk::spine::AppMove {
namespace {

desktop::AppLogger hostLog() { return desktop::appLogger("host"); }

bool lies(const std::string& program, const std::string& copy) {
  const std::string folder = standardizedPath(copy);
  const std::string path = standardizedPath(program);
  // The character after the prefix must be "/", so "/opt/pelkDrive/bin/pelkDrive" lies in
  // "/opt/pelkDrive" but "/opt/pelkDrive2/bin/pelkDrive" does not.
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// A desktop entry's Exec quoting: a program with reserved characters goes in double quotes with
// '"', '`', '$' and '\' escaped; '%' is doubled either way; and the string value escapes its
// backslashes once more.
std::string quotedExec(const std::string& program) {
  std::string quoted;
  bool reserved = false;
  for (char c : program) {
    if (std::strchr(" \t\n\"'\\><~|&;$*?#()`", c)) reserved = true;
  }
  for (char c : program) {
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    if (reserved && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    quoted += c;
  }
  if (reserved) quoted = "\"" + quoted + "\"";
  // The second round of escaping is for the entry file's string value. The path /a b$c becomes "/a
  // b\$c" with its quotes above, and stands in the file as "/a b\\$c".
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

}  // namespace

LaunchServices LaunchServices::live() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // An empty XDG_DATA_HOME counts as unset and falls back to the folder under HOME.
  const std::string base = data && *data ? data : std::string(home ? home : "") + "/.local/share";
  return {base + "/applications", desktop::runProcess, desktop::runProcessReadingBoth};
}

std::string desktopEntryFor(const std::string& program) {
  std::string entry = kDesktopEntryTemplate;
  const std::string mark = "@PELK_DRIVE_EXEC@";
  const size_t at = entry.find(mark);
  if (at != std::string::npos) entry.replace(at, mark.size(), quotedExec(program));
  return entry;
}

std::optional<std::string> execProgramOf(const std::string& entry) {
  size_t at = 0;
  while (at < entry.size()) {
    size_t end = entry.find('\n', at);
    if (end == std::string::npos) end = entry.size();
    const std::string line = entry.substr(at, end - at);
    at = end + 1;
    // The first line starting with "Exec=" decides; later ones are not looked at.
    if (!line.starts_with("Exec=")) continue;
    // The string value's own escapes first, then the Exec quoting.
    std::string value;
    // Starts at 5, the length of "Exec=". The text "/a b\\$c" in its quotes becomes "/a b\$c"
    // here, and the quoted branch below then gives /a b$c, the reverse order of quotedExec.
    for (size_t i = 5; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        const char n = line[++i];
        value += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n;
        continue;
      }
      value += line[i];
    }
    std::string program;
    if (!value.empty() && value[0] == '"') {
      for (size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        program += value[i];
      }
    } else {
      // An unquoted program ends at the first space, which drops arguments; without a space the
      // whole value is the program.
      program = value.substr(0, value.find(' '));
    }
    // The position moves past the "%" that stays, so each pair is halved just once: "%%%%" becomes
    // "%%", not "%".
    size_t percent = 0;
    while ((percent = program.find("%%", percent)) != std::string::npos) program.erase(percent++, 1);
    return program;
  }
  return std::nullopt;
}

void registerCopy(const LaunchServices& services, const std::string& copy) {
  const std::string program = platform::join(standardizedPath(copy), "bin/pelkDrive");
  std::error_code made;
  std::filesystem::create_directories(services.applications, made);
  // Holds the first failure, and a later step runs only while it is 0, so xdg-mime is not pointed
  // at an entry that could not be written. A write failure that carries no code is recorded as -1
  // so that it still counts.
  int status = made ? made.value() : 0;
  if (!status) {
    auto wrote = platform::replace_file(platform::join(services.applications, kDesktopEntryName),
                                        desktopEntryFor(program), 0644);
    if (!wrote.ok()) status = wrote.error().code ? wrote.error().code : -1;
  }
  if (!status) status = services.run("/usr/bin/xdg-mime", {"default", kDesktopEntryName, kLinkScheme}).status;
  if (status) hostLog().error("LaunchServices did not register %{public}s (%{public}d)", copy, status);
}

bool registeredAsHandler(const LaunchServices& services, const std::string& copy) {
  auto entry = platform::read_file(platform::join(services.applications, kDesktopEntryName));
  if (!entry.ok()) return false;
  const std::string program = platform::join(standardizedPath(copy), "bin/pelkDrive");
  // An entry of another copy, or of an older build of this one, is written again.
  if (*entry != desktopEntryFor(program) || !services.read) return false;
  const desktop::ProcessOutput handler = services.read("/usr/bin/xdg-mime", {"query", "default", kLinkScheme});
  return handler.status == 0 && handler.out == kDesktopEntryName;
}

void registerUnlessRegistered(const LaunchServices& services, const std::string& copy) {
  if (!registeredAsHandler(services, copy)) registerCopy(services, copy);
}

void forgetWithLaunchServices(const LaunchServices& services, const std::string& copy) {
  std::vector<std::string> names;
  // Names are gathered before anything is unlinked, so the folder does not change while it is
  // being read. Sorting then makes the order of removal, and so the failure that gets reported,
  // repeatable.
  if (DIR* dir = ::opendir(services.applications.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.ends_with(".desktop")) names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  int status = 0;
  std::string why;
  for (const std::string& name : names) {
    const std::string path = platform::join(services.applications, name);
    auto text = platform::read_file(path);
    if (!text.ok()) continue;
    auto program = execProgramOf(*text);
    // Entries without an Exec line, and those that start a program elsewhere, are left alone.
    if (!program || !lies(*program, copy)) continue;
    // An entry that has already vanished is as good as removed. Only the first failure is kept for
    // the log, and the loop still tries the remaining entries.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && !status) {
      status = errno;
      why = "remove " + path + ": " + std::strerror(errno);
    }
  }
  if (status) {
    hostLog().error("LaunchServices still knows %{public}s (lsregister -u %{public}d: %{public}s)", copy, status, why);
  } else {
    hostLog().log("LaunchServices no longer offers %{public}s", copy);
  }
}

void registerWithLaunchServices(const LaunchServices& services, const std::string& installed, const std::string& oldA,
                                const std::string& oldB) {
  // Registering comes first: it rewrites "pelkdrive.desktop" to name the installed copy, so
  // forgetting an old copy afterwards no longer matches that file and leaves it in place.
  registerCopy(services, installed);
  // Starts with the installed path, so an old path equal to it, or to the other old path, fails
  // the insert and is skipped. An old copy that was renamed away fails the lstat instead.
  std::set<std::string> seen{standardizedPath(installed)};
  std::vector<std::string> kept;
  for (const std::string* old : {&oldA, &oldB}) {
    struct stat st {};
    if (seen.insert(standardizedPath(*old)).second && ::lstat(old->c_str(), &st) == 0) kept.push_back(*old);
  }
  for (const std::string& old : kept) forgetWithLaunchServices(services, old);
}

Result<void, std::string> forgetAndTrash(const LaunchServices& services, const std::string& copy) {
  forgetWithLaunchServices(services, copy);
  // The entries are already removed at this point and are not restored if the trash step fails.
  // "--" ends the options, so a path starting with "-" is still taken as a path.
  const desktop::ProcessOutcome trashed = services.run("/usr/bin/gio", {"trash", "--", copy});
  if (trashed.status == 0) return {};
  // gio's own text is preferred; the exit status is given only when there is none.
  return Err(trashed.text.empty() ? "gio trash exited " + std::to_string(trashed.status) : trashed.text);
}

}  // namespace pelk::spine::AppMove
