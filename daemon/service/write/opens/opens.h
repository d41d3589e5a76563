// Opens: one drive's registry of the files the mounts hold open, as their reporters tell it. Each
// reporting session (one per mounted share, named by a 64-bit id its reporter chooses) says which
// files it holds, in which modes and since when, and how busy its mount is. Saves ask it whether a
// file may be written, renames and metadata who holds a file, the status operations which saves
// are still under way, and the presence worker which files this machine has open for writing.
//
// Sessions end three ways: a report that leaves one holding nothing (when it never said how busy
// it is), the close of the connection that carried its latest report, or 30 s of silence. Only a
// close remembers the files it held for writing, for 30 s, so a reporter that reconnects can still
// save them. Nothing is kept across a daemon start; for 30 s after the registry is made every file
// may be written, until the mounts have reported again.
//
// The registry version counts changes to who holds what; it starts at the wall clock of the
// drive's opening, so a client comparing versions also notices a restart.
//
// Thread-safety: none of its own; every call is made with the drive's registry lock held (the
// `opens` field of the drive record). Expiry is lazy: the reading calls expire first.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace pelk::service::opens {

using Clock = std::chrono::steady_clock;

// Mode bits the daemon gives meaning to; the others are kept and passed on as reported.
inline constexpr uint8_t kOpenForWriting = 0x02;
inline constexpr uint8_t kSaveUnderWay = 0x08;
// The most files one session may hold.
inline constexpr uint64_t kSessionFileCap = 65536;
// The most sessions one connection's reports may make, and the most the registry holds in all: a
// mount reports one session over a connection of its own, and each session may hold up to the
// file cap.
inline constexpr uint64_t kConnectionSessionCap = 8;
inline constexpr uint64_t kSessionCap = 16;
// How long a silent session lives, how long an ended writer stays writable, and how long after
// the registry is made every file may be written.
inline constexpr Clock::duration kGrace = std::chrono::seconds(30);

// What a session says about one file: since when (ms since 1970, as the reporter gives it) and
// in which modes. A mode of 0 is never held: in a report it drops the file.
struct Hold {
  uint64_t since = 0;
  uint8_t mode = 0;
  bool operator==(const Hold&) const = default;
};

struct FileHold {
  uint64_t file = 0;
  Hold hold;
  bool operator==(const FileHold&) const = default;
};

struct SessionHold {
  uint64_t session = 0;
  Hold hold;
  bool operator==(const SessionHold&) const = default;
};

// How busy the mounts are: what is in flight now, and for how long nothing has been.
struct Activity {
  uint32_t in_flight = 0;
  uint64_t idle_ms = 0;
};

// The entries of one report, looked at one at a time where they lie: a report's frame may claim
// millions of entries, and one the cap refuses is never copied whole.
class ReportedHolds {
 public:
  using At = std::function<FileHold(size_t)>;
  // Entries already decoded.
  explicit ReportedHolds(const std::vector<FileHold>& decoded)
      : count_(decoded.size()), at_([&decoded](size_t i) { return decoded[i]; }) {}
  // `count` entries, the i-th of them decoded by `at`.
  ReportedHolds(size_t count, At at) : count_(count), at_(std::move(at)) {}

  size_t size() const { return count_; }
  FileHold operator[](size_t i) const { return at_(i); }

 private:
  size_t count_;
  At at_;
};

// "0x1f": how a session id is written wherever a message names it.
std::string session_name(uint64_t session);

class Opens {
 public:
  // A registry made at no particular time: version 0, its grace long over.
  Opens() = default;
  // The registry of a drive opened at `opened_ms` (ms since 1970) and `now`.
  Opens(uint64_t opened_ms, Clock::time_point now);

  // Applies one session's report: each entry with a mode holds the file (or replaces its hold),
  // each with mode 0 drops it. True when who holds what changed. A report that would leave the
  // session holding more than the cap applies nothing and answers "session {id} would hold {n}
  // files; the cap is 65536", after one look at the entries and without copying them. A report of
  // a new session that would make more sessions than the caps allow (silent ones expired first)
  // applies nothing and answers "connection {n} would hold {count} report sessions; the cap is 8"
  // or "the drive would hold {count} report sessions; the cap is 16".
  Result<bool, std::string> report(uint64_t session, uint64_t connection, const ReportedHolds& entries,
                                   Clock::time_point now);
  Result<bool, std::string> report(uint64_t session, uint64_t connection, const std::vector<FileHold>& entries,
                                   Clock::time_point now) {
    return report(session, connection, ReportedHolds(entries), now);
  }
  // Notes how busy a session's mount is; not a change of the version. A session it makes is not
  // held to the session caps: it follows a report of the session that was.
  void report_activity(uint64_t session, uint64_t connection, uint32_t in_flight, uint64_t idle_ms,
                       Clock::time_point now);
  // Ends a session whose connection closed, unless its latest report came over another one.
  void end(uint64_t session, uint64_t connection, Clock::time_point now);
  // Drops every session silent for 30 s or more.
  void expire(Clock::time_point now);

  // Who holds one file, in ascending session id.
  std::vector<SessionHold> holders(uint64_t file, Clock::time_point now);
  // The files some session holds for writing, in ascending file id, each with the union of all its
  // holders' modes and their earliest since.
  std::vector<FileHold> writing(Clock::time_point now);
  // The files with a save under way, by since and then file id: each with the earliest since of
  // its saving holds.
  std::vector<FileHold> saving(Clock::time_point now);
  // How busy the mounts are, over the sessions that said; none when no session did.
  std::optional<Activity> activity(Clock::time_point now);
  // Whether a save of this file may be accepted: it is held for writing, or its writer's
  // connection closed less than 30 s ago, or the registry itself is younger than 30 s.
  bool may_write(uint64_t file, Clock::time_point now);

  uint64_t version() const { return version_; }

 private:
  struct Session {
    uint64_t idle_ms = 0;
    uint32_t in_flight = 0;
    std::optional<Clock::time_point> activity_at;
    std::unordered_map<uint64_t, Hold> files;
    uint64_t connection = 0;
    Clock::time_point last_seen{};
  };

  void forget_old_writers(Clock::time_point now);
  // Whether one more session, reported over `connection`, stays within the session caps.
  Result<void, std::string> room_for_session(uint64_t connection, Clock::time_point now);

  std::unordered_map<uint64_t, Session> sessions_;
  std::unordered_map<uint64_t, Clock::time_point> ended_writers_;
  uint64_t version_ = 0;
  Clock::time_point created_{};
};

}  // namespace pelk::service::opens
