// The records of the drive list's replies (operations 8, 9, 36 and 49), their decoders, the
// sentences the application shows for them, and the conflict notices derived from the drive list.
// Decoders answer nothing for a reply too short for its count, a missing text, or a missing number
// in a section that must be complete; ill-formed UTF-8 is repaired, never refused.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/spine/daemon/wire_text.h"

namespace pelk::app {

struct DriveInfo {
  struct Journal {
    uint64_t epoch = 0;  // never 0 in a decoded record
    uint64_t seq = 0;
    bool operator==(const Journal&) const = default;
  };
  struct Conflicts {
    uint64_t count = 0;
    std::string latestOriginal;
    std::string latestCopy;
    bool operator==(const Conflicts&) const = default;
  };
  struct Disk {
    uint8_t state = 0;  // 1 caching paused for room, 2 a save refused; never 0 when decoded
    std::string path;
    bool operator==(const Disk&) const = default;
  };
  std::string id;
  std::string name;
  std::string rebuilt;
  std::optional<Journal> journal;
  std::optional<Conflicts> conflicts;
  std::optional<Disk> disk;
  bool operator==(const DriveInfo&) const = default;
};

struct Reach {
  enum class State : uint8_t { unconfigured, unknown, online, unreachable, denied };
  enum class Refusal : uint8_t { other, sessionExpired, deviceRevoked, notThisOrg, signedOut };
  State state = State::unknown;
  uint64_t seconds = 0;
  std::string reason;
  std::string stale;
  uint64_t staleSeconds = 0;
  Refusal refusal = Refusal::other;
  // The drive's saves that have not reached the other devices yet; none from a daemon that does
  // not count them.
  std::optional<uint64_t> unpublished;
  bool operator==(const Reach&) const = default;

  std::string detail() const;
  std::optional<std::string> line() const;
  std::optional<std::string> staleLine() const;
  bool isTrouble() const;
  bool wantsSignIn() const;
};

// The saves of this device that the team does not have yet, over every drive: those of drives that
// cannot be reached are kept on this device until the connection is back; those of drives that
// answer are on their way. A refused drive's or one without credentials are neither: they wait on
// a sign-in, which that drive's own line asks for.
struct WaitingSaves {
  uint64_t kept = 0;
  uint64_t going = 0;
  bool operator==(const WaitingSaves&) const = default;

  // The tray's sentence about them; none while nothing waits. Kept saves are said first: they are
  // what the person needs to know during an outage.
  std::optional<std::string> line() const;
  // Whether the kept saves are what the line says.
  bool outage() const { return kept > 0; }
};
WaitingSaves waitingSaves(const std::vector<std::optional<Reach>>& reaches);

struct Refusals {
  uint64_t total = 0;
  uint32_t distinct = 0;
  std::optional<uint64_t> since;
  std::string lastName;
  bool operator==(const Refusals&) const = default;
};

struct RefusedPublication {
  std::string path;
  std::string reason;
  std::string reply;
  bool operator==(const RefusedPublication&) const = default;
  std::optional<std::string> note() const;
};

namespace ConflictNotice {
struct Pending {
  std::string driveID;
  std::string driveName;
  std::string original;
  std::string copy;
  uint64_t new_ = 0;  // `new` is a C++ keyword
  bool operator==(const Pending&) const = default;
  std::string sentence() const;
};
struct Due {
  std::vector<Pending> notices;
  std::map<std::string, uint64_t> tallies;
};
Due pendingNotices(const std::vector<DriveInfo>& drives, const std::map<std::string, uint64_t>& stored);
}  // namespace ConflictNotice

std::optional<std::vector<DriveInfo>> decodeDriveList(BodyView body);
std::optional<std::map<std::string, Reach>> decodeReachList(BodyView body);
std::optional<std::map<std::string, Refusals>> decodeRefusalTallies(BodyView body);
std::optional<std::vector<RefusedPublication>> decodeRefusedPublications(BodyView body);

bool anySessionEnded(const std::vector<std::optional<Reach>>& reaches);
// "" under a minute, " for {m}m" under an hour, " for {h}h" from an hour on.
std::string durationSuffix(uint64_t seconds);
// "an organization", "a drive".
std::string withArticle(std::string_view word);

}  // namespace pelk::app
