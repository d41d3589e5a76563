// AppMove: the decisions and file operations that put the application into an Applications folder
// ("/opt/pelkDrive" for everyone, "~/.local/opt/pelkDrive" for this account) when it was opened
// from anywhere else, with their results and log lines (category "host"). The launch code asks
// needsMove, removes leftovers of earlier half-finished copies, asks existingCopy which offer to
// make, installs by an exclusive rename on one volume or a checked copy elsewhere (an
// administrator's for "/opt"), trashes the copy it came from and reopens from the new place. A
// desktop has no translocated or quarantined copies: realCopy answers none and clearQuarantine
// holds at once.
// Thread-safety: pure functions and file operations; any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/models/bundle_manifest.h"
#include "app/spine/links/app_move.h"
#include "platform/files.h"
#include "platform/io_error.h"

namespace pelk::app::models::AppMove {

using spine::AppMove::needsMove;
// The first address, unless it is none or names the same place as the other.
inline std::optional<std::string> otherThan(const std::optional<std::string>& address,
                                            const std::optional<std::string>& other) {
  return spine::AppMove::unlessSame(address, other);
}

enum class Placed { moved, copied, copiedOriginalRemoved };
// The case's name: "moved", "copied", "copiedOriginalRemoved".
std::string_view placedName(Placed placed);

struct Existing {
  enum class Kind { open, older, unverified, none };
  Kind kind = Kind::none;
  std::string path;     // open, older, unverified
  std::string version;  // older
  bool operator==(const Existing&) const = default;
};

struct Failure {
  enum class Kind { alreadyThere, notGenuine };
  Kind kind = Kind::alreadyThere;
  std::string path;    // alreadyThere: what is in the way
  std::string reason;  // notGenuine: the signature check's reason
  static Failure alreadyThere(std::string path) { return {Kind::alreadyThere, std::move(path), {}}; }
  static Failure notGenuine(std::string reason) { return {Kind::notGenuine, {}, std::move(reason)}; }
  bool operator==(const Failure&) const = default;
};

// An installed copy as the launch code lists it.
struct Candidate {
  std::string path;
  int64_t build = 0;
  std::string version;
};

// Where the copies go and their hidden half-copies lie.
std::vector<std::string> applicationsFolders(const std::string& home);
// "." + the copy's file name + "." + a new UUID, in the destination's folder.
std::string temporaryCopyPath(const std::string& destination);

// None: a desktop shows no copy through a translocated view.
std::optional<std::string> realCopy(const std::string& copy);
// The copy behind a translocated view, from the view's path and its volume's mounted-from and
// mounted-on names; kept as the rule it is, for the tables.
std::optional<std::string> translocatedSource(const std::string& path, const std::string& mountedFrom,
                                              const std::string& mountedOn);

// The signature check the decisions use: nothing for a copy that checks out, else the reason.
using SignatureCheck = std::function<std::optional<std::string>(const std::string& copy)>;
std::optional<std::string> signatureProblem(const std::string& copy, std::string_view identifier = kSuiteIdentifier,
                                            std::string_view keyBase64 = builtInSigningKey());

// What already sits in an Applications folder: the newest trusted copy (open when at least this
// build, else older), else unverified with the first untrusted one, else none. Candidates at the
// running or the real copy's path, hidden ones and those outside the Applications folders do not
// count.
Existing existingCopy(const std::vector<Candidate>& candidates, const std::string& runningPath,
                      const std::optional<std::string>& realCopyPath, const std::string& home, int64_t thisBuild,
                      const SignatureCheck& check = [](const std::string& c) { return signatureProblem(c); });

// Removes the entries of the folders named "." + the copy's file name + "." + a UUID that belong
// to `uid` and whose status changed more than `maxAgeSeconds` before `now`; answers what it
// removed. What cannot be examined or removed is left for the next launch (the latter logged).
std::vector<std::string> removeLeftovers(const std::vector<std::string>& folders, const std::string& copyFileName,
                                         uid_t uid, time_t now, time_t maxAgeSeconds);

using MoveError = std::variant<Failure, IoError>;
// Renames the copy to `to` without ever replacing what is there (alreadyThere). Where the file
// system refuses the exclusive rename, `to` is reserved exclusively and the copy renamed over
// that reservation (platform::rename_reserving); tests stand in for such a file system.
Result<void, MoveError> moveExclusively(const std::string& from, const std::string& to,
                                        const platform::RenameCalls& calls = platform::RenameCalls::live());

// The volume a path lies on (its st_dev); none when it cannot be read.
std::optional<uint64_t> volumeIdentifier(const std::string& path);
// True: a desktop marks no downloaded copy as quarantined.
bool clearQuarantine(const std::string& copy);
// Whether `opened` (Unix milliseconds) lies less than 60 seconds before `now`, not after it.
bool openedRecently(std::optional<int64_t> opened, int64_t now);

// When the process started, in clock ticks after boot (field 22 of /proc/PID/stat); none when it
// cannot be read.
std::optional<uint64_t> processStartTicks(pid_t pid);
// The arguments for "/bin/sh" that wait, every 0.2 s, for the process to end and then start the
// copy's bin/pelkDrive. With its start time, a new process given the same id does not count.
std::vector<std::string> relaunchArguments(pid_t pid, std::optional<uint64_t> startTicks, const std::string& copy);

// The administrator's copy: "/usr/bin/pkexec" with these arguments runs a fixed script that
// copies the source to the temporary path, checks the copy's signature and every file under the
// key, and renames it to the destination, which it never replaces, removing the temporary copy on
// every exit and failing unless the destination then holds its manifest.
inline constexpr const char* kAdministrator = "/usr/bin/pkexec";
std::string adminInstallScript();
std::vector<std::string> adminInstallArguments(const std::string& source, const std::string& temporary,
                                               const std::string& destination, const std::string& keyPem);

// Whether the copy a copy was made from may go to the Trash: inside this account's home and in a
// folder it can write.
bool canTrashSource(const std::string& source, const std::string& home);
// Moves a file to the Trash; the error's description otherwise.
using Trash = std::function<Result<void, std::string>(const std::string& path)>;
Result<void, std::string> moveToTrash(const std::string& path);
// Trashes the copy an installed copy was made from when canTrashSource allows, logging either way;
// answers whether it went.
bool trashSourceCopy(const std::string& source, const std::string& installed, const std::string& home,
                     const Trash& trash = moveToTrash);

struct Alert {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
  bool operator==(const Alert&) const = default;
};
Alert olderCopyAlert(const std::string& version);

}  // namespace pelk::app::models::AppMove
