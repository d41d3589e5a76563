// AppMove: the value types and rules that put the application into an Applications folder
// ("/opt/pelkDrive" for everyone, "~/.local/opt/pelkDrive" for this account) when it was opened
// from anywhere else: which offer the copies already there call for, the sweep of half-finished
// copies an earlier move left, the exclusive rename, and the older copy's offer. The desktop runs
// a copy where it lies, so the running copy is its own source.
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

#include "app/spine/links/app_move.h"
#include "platform/files.h"
#include "platform/io_error.h"

namespace pelk::spine::AppMove {

// The program inside a copy.
inline constexpr const char* kProgram = "bin/pelkDrive";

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
using MoveError = std::variant<Failure, IoError>;
// The description a person reads of a failure that is neither alreadyThere nor notGenuine.
std::string describe(const MoveError& error);

// An installed copy as installedCopies lists it.
struct InstalledCopy {
  std::string path;
  int64_t build = 0;
  std::string version;  // "?" when its manifest names none
  bool operator==(const InstalledCopy&) const = default;
};

// The folders the copies stand in: "/opt" and "<home>/.local/opt".
std::vector<std::string> applicationsFolders(const std::string& home);
// "." + the destination's file name + "." + a new UUID, in the destination's folder.
std::string temporaryCopyPath(const std::string& destination);

// Nothing for a copy that checks out, else the reason (copy_manifest.h).
using SignatureCheck = std::function<std::optional<std::string>(const std::string& copy)>;
SignatureCheck builtInCheck();

// What already stands in an Applications folder: the first trusted copy with the highest build
// (open when at least `ownBuild`, else older with its short version), else unverified with the
// first untrusted one, else none. Copies at the own path or the own original's, hidden ones and
// those outside the Applications folders do not count.
Existing existing(const std::vector<InstalledCopy>& copies, const std::string& ownPath,
                  const std::optional<std::string>& ownOriginal, const std::string& home, int64_t ownBuild,
                  const SignatureCheck& check);

// Removes the entries of the folders named "." + the copy's file name + "." + a UUID that belong
// to `uid` and whose status changed more than `maxAgeSeconds` before `now`; answers what it
// removed. What cannot be examined or removed is left for the next launch (the latter logged).
std::vector<std::string> sweepHalfCopied(const std::vector<std::string>& folders, const std::string& copyFileName,
                                         uid_t uid, time_t now, time_t maxAgeSeconds = 600);

// Renames the copy to `to` without ever replacing what is there (alreadyThere). Where the file
// system refuses the exclusive rename, `to` is reserved exclusively and the copy renamed over
// that reservation (platform::rename_reserving); tests stand in for such a file system.
Result<void, MoveError> renameExclusive(const std::string& from, const std::string& to,
                                        const platform::RenameCalls& calls = platform::RenameCalls::live());

// The volume a path lies on (its st_dev); none when it cannot be read.
std::optional<uint64_t> volumeIdentifier(const std::string& path);

struct Alert {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
  bool operator==(const Alert&) const = default;
};
Alert olderCopyOffer(const std::string& version);

}  // namespace pelk::spine::AppMove
