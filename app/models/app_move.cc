/*
 * Works from its arguments and the file system and keeps no state between calls, so the order of
 * steps is up to the caller. Two naming rules tie the functions together: temporaryCopyPath
 * creates hidden names that removeLeftovers later recognises and existingCopy ignores. Deciding is
 * kept apart from acting: existingCopy and canTrashSource only answer, while the signature check,
 * the rename calls and the Trash are passed in and can be replaced. The two shell scripts receive
 * paths as positional parameters, never pasted into the script text.
 */
#include "app/models/app_move.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/desktop/app_log.h"
#include "platform/files.h"

namespace pelk::app::models::AppMove {
namespace {

using spine::standardizedPath;

// The slashes on both sides make this match a whole folder name, not part of a longer one.
constexpr std::string_view kTranslocated = "/AppTranslocation/";
constexpr const char* kProgram = "bin/pelkDrive";

desktop::AppLogger hostLog() { return desktop::appLogger("host"); }

bool beginsWith(const std::string& path, const std::string& prefix) { return path.starts_with(prefix); }

std::string fileName(const std::string& path) { return platform::last_component(standardizedPath(path)); }

std::string parentOf(const std::string& path) { return platform::folder_of(standardizedPath(path)); }

// Accepts the 8-4-4-4-12 form without braces, in either letter case, with hyphens at indexes 8,
// 13, 18 and 23. This is the form temporaryCopyPath writes, so a change there must be made here
// too. The cast matters because isxdigit is undefined for negative char values.
bool isUuidText(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string_view placedName(Placed placed) {
  switch (placed) {
    case Placed::moved: return "moved";
    case Placed::copied: return "copied";
    case Placed::copiedOriginalRemoved: return "copiedOriginalRemoved";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

std::vector<std::string> applicationsFolders(const std::string& home) {
  return {parentOf(spine::kSystemApplications), parentOf(standardizedPath(home) + "/" + spine::kHomeApplications)};
}

// The copy lies beside its destination so that the final rename stays within one folder. For
// "/opt/pelkDrive" the result is "/opt/.pelkDrive." followed by the UUID.
std::string temporaryCopyPath(const std::string& destination) {
  const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  return platform::join(parentOf(destination), "." + fileName(destination) + "." + uuid);
}

std::optional<std::string> realCopy(const std::string&) { return std::nullopt; }

// Replaces the mount point at the front of the view's path with the folder it shows. With from
// "/a/Pelk" and on "/v/AppTranslocation/1", the view "/v/AppTranslocation/1/Pelk/bin" leaves the
// rest "Pelk/bin". Because that already starts with the last component of from, it is joined to
// "/a", giving "/a/Pelk/bin" without doubling the name. A rest of "bin" would be joined to
// "/a/Pelk" itself.
std::optional<std::string> translocatedSource(const std::string& path, const std::string& mountedFrom,
                                              const std::string& mountedOn) {
  if (path.find(kTranslocated) == std::string::npos || !mountedFrom.starts_with("/")) return std::nullopt;
  const std::string view = standardizedPath(path);
  const std::string from = standardizedPath(mountedFrom);
  const std::string on = standardizedPath(mountedOn);
  if (view == on) return from;
  // The added slash keeps a mount point ending in "/1" from matching a sibling ending in "/12".
  if (!beginsWith(view, on + "/")) return std::nullopt;
  std::string rest = view.substr(on.size() + 1);
  if (rest.starts_with("./")) rest.erase(0, 2);
  const std::string last = platform::last_component(from);
  const std::string base = rest == last || rest.starts_with(last + "/") ? platform::folder_of(from) : from;
  return platform::join(base, rest);
}

std::optional<std::string> signatureProblem(const std::string& copy, std::string_view identifier,
                                            std::string_view keyBase64) {
  return bundleProblem(copy, identifier.empty() ? kSuiteIdentifier : identifier, keyBase64);
}

// First drops candidates that do not count, then runs the signature check on the rest and keeps
// the highest build that passes. With this build at 120 and passing copies at 110 and 115, the
// answer is older with the path of 115; a passing copy at exactly 120 gives open. The answer
// carries the path as the candidate gave it, not its standardized form.
Existing existingCopy(const std::vector<Candidate>& candidates, const std::string& runningPath,
                      const std::optional<std::string>& realCopyPath, const std::string& home, int64_t thisBuild,
                      const SignatureCheck& check) {
  const std::string running = standardizedPath(runningPath);
  const std::optional<std::string> real =
      realCopyPath ? std::optional<std::string>(standardizedPath(*realCopyPath)) : std::nullopt;
  std::vector<const Candidate*> remaining;
  for (const Candidate& c : candidates) {
    const std::string path = standardizedPath(c.path);
    if (path == running || (real && path == *real)) continue;
    if (fileName(path).starts_with(".") || needsMove(path, home)) continue;
    remaining.push_back(&c);
  }
  const Candidate* best = nullptr;
  for (const Candidate* c : remaining) {
    // A returned string is the reason the check failed, so having a value means skipping this
    // copy.
    if (check(c->path)) continue;
    // The strict comparison keeps the earlier candidate when two builds are equal.
    if (!best || c->build > best->build) best = c;
  }
  if (best) {
    if (best->build < thisBuild) return Existing{Existing::Kind::older, best->path, best->version};
    return Existing{Existing::Kind::open, best->path, {}};
  }
  // Reached only when no remaining copy passed, so one good copy is enough to keep an unverified
  // one from being reported.
  if (!remaining.empty()) return Existing{Existing::Kind::unverified, remaining.front()->path, {}};
  return Existing{};
}

std::vector<std::string> removeLeftovers(const std::vector<std::string>& folders, const std::string& copyFileName,
                                         uid_t uid, time_t now, time_t maxAgeSeconds) {
  std::vector<std::string> removed;
  const std::string prefix = "." + copyFileName + ".";
  for (const std::string& folder : folders) {
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened, for instance because it does not exist, is skipped without a
    // log line.
    if (!dir) continue;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      // The whole remainder after the prefix must be a UUID, so a user's own hidden file such as
      // ".pelkDrive.backup" is left alone.
      if (name.starts_with(prefix) && isUuidText(std::string_view(name).substr(prefix.size()))) names.push_back(name);
    }
    ::closedir(dir);
    // readdir gives no fixed order; sorting makes the result predictable within each folder.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = platform::join(folder, name);
      struct stat st {};
      // lstat examines a symbolic link itself, so owner and age are those of the entry that would
      // be removed, not of its target.
      if (::lstat(path.c_str(), &st) != 0) continue;
      // An entry exactly maxAgeSeconds old is kept, and so is one whose change time lies in the
      // future, since the difference is then negative. The age limit spares a copy that another
      // running launch may still be writing.
      if (st.st_uid != uid || now - st.st_ctime <= maxAgeSeconds) continue;
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
      if (ec) {
        hostLog().error("could not remove %{public}s left by an earlier move: %{public}s", path, ec.message());
        continue;
      }
      removed.push_back(path);
    }
  }
  return removed;
}

Result<void, MoveError> moveExclusively(const std::string& from, const std::string& to,
                                        const platform::RenameCalls& calls) {
  auto moved = platform::rename_reserving(from, to, calls);
  if (moved.ok()) return {};
  // Only EEXIST becomes alreadyThere, so a caller can tell an occupied destination from other I/O
  // errors, which pass through unchanged.
  if (moved.error().code == EEXIST) return Err(MoveError(Failure::alreadyThere(to)));
  return Err(MoveError(std::move(moved.error())));
}

// stat follows symbolic links, so a linked folder reports the volume of its target, which is what
// decides whether a rename can work.
std::optional<uint64_t> volumeIdentifier(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_dev);
}

bool clearQuarantine(const std::string&) { return true; }

bool openedRecently(std::optional<int64_t> opened, int64_t now) {
  if (!opened) return false;
  const int64_t since = now - *opened;
  // 59,999 ms ago counts and 60,000 does not; a negative difference, as after the clock was set
  // back, does not count either.
  return since >= 0 && since < 60'000;
}

std::optional<uint64_t> processStartTicks(pid_t pid) {
  auto stat = platform::read_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat.ok()) return std::nullopt;
  // The process name stands in parentheses and may itself contain spaces or ")", so counting
  // fields is reliable only after the last ")".
  const size_t close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // After the name come the fields from the third on; the start time is the 22nd.
  size_t at = close + 1;
  // Each of the 19 rounds moves from the space before a field to the space after it, starting
  // before field 3 and ending just before field 22.
  for (int field = 3; field < 22; ++field) {
    at = stat->find(' ', at + 1);
    if (at == std::string::npos) return std::nullopt;
  }
  unsigned long long ticks = 0;
  if (std::sscanf(stat->c_str() + at + 1, "%llu", &ticks) != 1) return std::nullopt;
  return ticks;
}

// The text after "-c" is followed by "sh", which becomes $0, so the process id is $1. Without a
// start time the script polls with kill -0, which sends no signal and only tests for the process.
// With one, it strips the stat line through the last ") ", making field 3 the new $1 and field 22
// therefore ${20}. Because set -- overwrites the parameters, they are saved in variables first.
// exec then replaces the waiting shell with the program.
std::vector<std::string> relaunchArguments(pid_t pid, std::optional<uint64_t> startTicks, const std::string& copy) {
  const std::string program = platform::join(copy, kProgram);
  if (!startTicks) {
    return {"-c", "while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done; exec \"$2\"", "sh",
            std::to_string(pid), program};
  }
  return {"-c",
          "pid=$1 start=$2 program=$3; "
          "while s=$(/bin/cat \"/proc/$pid/stat\" 2>/dev/null) && s=${s##*) } && set -- $s && [ \"${20}\" = "
          "\"$start\" ]; do /bin/sleep 0.2; done; exec \"$program\"",
          "sh", std::to_string(pid), std::to_string(*startTicks), program};
}

// set -e makes each failed test end the script, and the exit trap then deletes the temporary copy;
// after a successful rename that path is gone. The manifest's signature is checked before its
// digests are used. A digest line has 64 hex digits and two separator characters, so names start
// at column 67, and comparing the two sorted lists catches files the manifest omits. mv -n may
// skip an existing destination without an error, hence the test afterwards that the temporary path
// has gone.
std::string adminInstallScript() {
  // $1 source, $2 temporary copy, $3 destination, $4 the signing key (PEM). The copy is owned by
  // root, loses set-id bits and others' write bits, and must hold only folders and the regular
  // files its signed manifest lists with their digests.
  return "set -e; trap '/usr/bin/rm -rf \"$2\"' EXIT; [ ! -e \"$3\" ]; "
         "/usr/bin/cp -a --no-preserve=ownership \"$1\" \"$2\"; /usr/bin/chmod -R u-s,g-s,go-w \"$2\"; cd \"$2\"; "
         "printf '%s\\n' \"$4\" | /usr/bin/openssl pkeyutl -verify -pubin -inkey /dev/stdin -rawin -in manifest "
         "-sigfile manifest.sig >/dev/null; "
         "/usr/bin/grep -v -e '^#' -e '^$' manifest | /usr/bin/sha256sum -c --strict --quiet -; "
         "[ -z \"$(/usr/bin/find . ! -type d ! -type f)\" ]; "
         "[ \"$(/usr/bin/find . -type f ! -path ./manifest ! -path ./manifest.sig | /usr/bin/cut -c3- | LC_ALL=C "
         "/usr/bin/sort)\" = \"$(/usr/bin/grep -v -e '^#' -e '^$' manifest | /usr/bin/cut -c67- | "
         "LC_ALL=C /usr/bin/sort)\" ]; "
         "cd /; [ ! -e \"$3\" ]; /usr/bin/mv -n -T \"$2\" \"$3\"; [ ! -e \"$2\" ]; [ -f \"$3/manifest\" ]";
}

// "pelk-install" fills $0, so the four values after it arrive as $1 to $4 in the order the script
// expects. Unlike relaunchArguments, the list names the shell itself, because pkexec takes the
// program to run as its first argument.
std::vector<std::string> adminInstallArguments(const std::string& source, const std::string& temporary,
                                               const std::string& destination, const std::string& keyPem) {
  return {"/bin/sh", "-c", adminInstallScript(), "pelk-install", source, temporary, destination, keyPem};
}

bool canTrashSource(const std::string& source, const std::string& home) {
  if (source.find(kTranslocated) != std::string::npos) return false;
  const std::string path = standardizedPath(source);
  // The slash after the home folder keeps "/home/ann" from matching "/home/anna/x", and also rules
  // out the home folder itself.
  if (!path.starts_with(standardizedPath(home) + "/")) return false;
  // Moving an entry away changes the folder that holds it, so write access is tested on the parent
  // rather than on the copy.
  return ::access(parentOf(path).c_str(), W_OK) == 0;
}

Result<void, std::string> moveToTrash(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (file.moveToTrash()) return {};
  const std::string why = file.errorString().toStdString();
  // A failure always carries some text, so the log line in trashSourceCopy never ends in an empty
  // reason.
  return Err(why.empty() ? std::string("the Trash did not take it") : why);
}

// Runs after the installation, so false means only that the old copy stayed where it was; nothing
// is undone. A copy that may not be trashed is logged as ordinary information, a Trash that
// refused as an error.
bool trashSourceCopy(const std::string& source, const std::string& installed, const std::string& home,
                     const Trash& trash) {
  if (!canTrashSource(source, home)) {
    hostLog().log(
        "installed %{public}s; left the copy it came from at %{public}s (not in this account's home, or its folder is "
        "read-only)",
        installed, source);
    return false;
  }
  auto trashed = trash(source);
  if (!trashed.ok()) {
    hostLog().error(
        "installed %{public}s, but could not move the copy it came from at %{public}s to the Trash: %{public}s; that "
        "copy may still answer pelkdrive:// until it is deleted",
        installed, source, trashed.error());
    return false;
  }
  hostLog().log("installed %{public}s; the copy it came from at %{public}s is in the Trash", installed, source);
  return true;
}

// The three button titles are listed in a fixed order; code that tells the buttons apart by index
// depends on it.
Alert olderCopyAlert(const std::string& version) {
  return Alert{"An older PELK DRIVE (" + version + ") is in your Applications folder",
               "Open it and choose Update in its Updates section to bring it up to date. If it says it's up to date, "
               "quit it, move it to the Trash, then open this copy again.",
               {"Open PELK DRIVE", "Show Older Copy in Files", "Quit"}};
}

}  // namespace pelk::app::models::AppMove
