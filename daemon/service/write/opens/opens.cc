/*
 * Keeps the files each reporting session holds and how busy it is, and answers who holds, writes
 * or saves them. version_ rises by one for a report that changes holds, an expiry that removes
 * sessions, or an ended session. Silent sessions are removed lazily: the questions call expire()
 * first, so no timer is needed. end() remembers the files a closed session had open for writing,
 * and may_write() consults that memory. Nothing here locks, so callers must serialize their calls.
 */
#include "daemon/service/write/opens/opens.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

namespace pelk::service::opens {
namespace {

// The bound is inclusive: a silence of exactly kGrace is already too long, for sessions and for
// ended writers alike.
bool silent_for_grace(Clock::time_point since, Clock::time_point now) { return now - since >= kGrace; }

// A negative duration would become a huge number when cast to unsigned, so it counts as 0.
// Fractions are cut off: 1.9 ms gives 1.
uint64_t whole_millis(Clock::duration d) {
  if (d <= Clock::duration::zero()) return 0;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

std::string session_name(uint64_t session) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(session));
  return buf;
}

Opens::Opens(uint64_t opened_ms, Clock::time_point now) : version_(opened_ms), created_(now) {}

// Asked only for sessions not yet in the map. With 8 already on a connection capped at 8, the
// message counts the newcomer: it would hold 9.
Result<void, std::string> Opens::room_for_session(uint64_t connection, Clock::time_point now) {
  auto over = [&] {
    const auto on_connection = static_cast<uint64_t>(
        std::count_if(sessions_.begin(), sessions_.end(), [&](const auto& s) { return s.second.connection == connection; }));
    if (on_connection >= kConnectionSessionCap) {
      return std::optional<std::string>("connection " + std::to_string(connection) + " would hold " +
                                        std::to_string(on_connection + 1) + " report sessions; the cap is " +
                                        std::to_string(kConnectionSessionCap));
    }
    if (sessions_.size() >= kSessionCap) {
      return std::optional<std::string>("the drive would hold " + std::to_string(sessions_.size() + 1) +
                                        " report sessions; the cap is " + std::to_string(kSessionCap));
    }
    return std::optional<std::string>();
  };
  if (!over()) return {};
  // Sessions silent for the grace are gone already for every reader; they make no room count.
  expire(now);
  if (auto refused = over()) return Err(std::move(*refused));
  return {};
}

Result<bool, std::string> Opens::report(uint64_t session, uint64_t connection, const ReportedHolds& entries,
                                        Clock::time_point now) {
  // Runs before the session is added, because its expiry may erase sessions. A known session needs
  // no new place, even when it moves to another connection.
  if (!sessions_.contains(session)) PELK_TRY(room_for_session(connection, now));
  auto [it, created] = sessions_.try_emplace(session);
  Session& s = it->second;
  if (created) {
    s.connection = connection;
    s.last_seen = now;
  }
  // The files it would hold afterwards: those it holds and the new ones the report adds. A first
  // look bounds them without remembering any; only a report that may pass the cap is counted
  // exactly, its new ids sorted rather than kept in a set.
  uint64_t count = s.files.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const FileHold e = entries[i];
    // Dropped files aren't subtracted, and a new file named twice counts twice. With 65,535 held
    // and one new file named twice this gives 65,537; the exact count below finds one new id, so
    // 65,536, which fits.
    if (e.hold.mode != 0 && !s.files.contains(e.file)) ++count;
  }
  if (count > kSessionFileCap) {
    std::vector<uint64_t> added;
    added.reserve(count - s.files.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const FileHold e = entries[i];
      if (e.hold.mode != 0 && !s.files.contains(e.file)) added.push_back(e.file);
    }
    std::sort(added.begin(), added.end());
    count = s.files.size() + static_cast<uint64_t>(std::unique(added.begin(), added.end()) - added.begin());
  }
  if (count > kSessionFileCap) {
    return Err("session " + session_name(session) + " would hold " + std::to_string(count) +
               " files; the cap is " + std::to_string(kSessionFileCap));
  }
  // The latest connection to report owns the session, so the close of an earlier one can't end it.
  s.connection = connection;
  s.last_seen = now;
  bool changed = false;
  // Entries apply in order, so the last one for a file wins; mode 0 means the file is no longer
  // held.
  for (size_t i = 0; i < entries.size(); ++i) {
    const FileHold e = entries[i];
    if (e.hold.mode != 0) {
      auto [held, inserted] = s.files.try_emplace(e.file, e.hold);
      if (!inserted && held->second != e.hold) {
        held->second = e.hold;
        changed = true;
      }
      changed = changed || inserted;
    } else if (s.files.erase(e.file) > 0) {
      changed = true;
    }
  }
  // A session without files stays if it has reported activity, which activity() still reads. After
  // the erase neither s nor it may be used.
  if (s.files.empty() && !s.activity_at) sessions_.erase(it);
  if (changed) ++version_;
  return changed;
}

void Opens::report_activity(uint64_t session, uint64_t connection, uint32_t in_flight, uint64_t idle_ms,
                            Clock::time_point now) {
  // Creates the session if report() has just erased it for holding nothing. No cap is checked
  // here, so report() must come first under the same lock.
  Session& s = sessions_[session];
  s.connection = connection;
  s.last_seen = now;
  s.in_flight = in_flight;
  s.idle_ms = idle_ms;
  s.activity_at = now;
}

void Opens::end(uint64_t session, uint64_t connection, Clock::time_point now) {
  auto it = sessions_.find(session);
  if (it == sessions_.end() || it->second.connection != connection) return;
  Session ended = std::move(it->second);
  sessions_.erase(it);
  forget_old_writers(now);
  for (const auto& [file, hold] : ended.files) {
    if (hold.mode & kOpenForWriting) ended_writers_[file] = now;
  }
  ++version_;
}

void Opens::expire(Clock::time_point now) {
  const size_t removed =
      std::erase_if(sessions_, [&](const auto& entry) { return silent_for_grace(entry.second.last_seen, now); });
  // One step however many sessions went and none if nothing did, so a second call with the same
  // now leaves the version alone.
  if (removed > 0) ++version_;
}

std::vector<SessionHold> Opens::holders(uint64_t file, Clock::time_point now) {
  expire(now);
  std::vector<SessionHold> out;
  for (const auto& [id, s] : sessions_) {
    if (auto held = s.files.find(file); held != s.files.end()) out.push_back({id, held->second});
  }
  std::stable_sort(out.begin(), out.end(), [](const SessionHold& a, const SessionHold& b) { return a.session < b.session; });
  return out;
}

std::vector<FileHold> Opens::writing(Clock::time_point now) {
  expire(now);
  // Every held file with the union of its modes and its earliest since; those held for writing
  // by anyone carry the writing bit in that union.
  std::map<uint64_t, Hold> all;
  for (const auto& [id, s] : sessions_) {
    for (const auto& [file, hold] : s.files) {
      auto [merged, fresh] = all.try_emplace(file, hold);
      if (!fresh) {
        merged->second.mode |= hold.mode;
        // The earliest since may be a reader's: a writer since 200 and a reader since 100 list the
        // file at 100.
        merged->second.since = std::min(merged->second.since, hold.since);
      }
    }
  }
  std::vector<FileHold> out;
  for (const auto& [file, hold] : all) {
    if (hold.mode & kOpenForWriting) out.push_back({file, hold});
  }
  return out;
}

std::vector<FileHold> Opens::saving(Clock::time_point now) {
  expire(now);
  // Sessions in ascending id, so "the first saving hold met" is the same from call to call.
  std::map<uint64_t, const Session*> ordered;
  for (const auto& [id, s] : sessions_) ordered.emplace(id, &s);
  std::map<uint64_t, Hold> saves;
  for (const auto& [id, s] : ordered) {
    for (const auto& [file, hold] : s->files) {
      if (!(hold.mode & kSaveUnderWay)) continue;
      // The mode comes from the lowest session id that is saving, while since is the earliest of
      // them all: session 5 since 90 and session 9 since 70 give session 5's mode and 70.
      auto [merged, fresh] = saves.try_emplace(file, hold);
      if (!fresh) merged->second.since = std::min(merged->second.since, hold.since);
    }
  }
  std::vector<FileHold> out;
  for (const auto& [file, hold] : saves) out.push_back({file, hold});
  std::stable_sort(out.begin(), out.end(), [](const FileHold& a, const FileHold& b) {
    return a.hold.since != b.hold.since ? a.hold.since < b.hold.since : a.file < b.file;
  });
  return out;
}

std::optional<Activity> Opens::activity(Clock::time_point now) {
  expire(now);
  bool known = false;
  uint64_t in_flight = 0;
  uint64_t idle = std::numeric_limits<uint64_t>::max();
  for (const auto& [id, s] : sessions_) {
    if (!s.activity_at) continue;
    known = true;
    in_flight += s.in_flight;
    const uint64_t since_report = whole_millis(now - *s.activity_at);
    // Stops at the largest u64 where the sum would wrap around. 500 ms idle, reported 29 s ago, is
    // 29,500 now.
    const uint64_t here = s.idle_ms > std::numeric_limits<uint64_t>::max() - since_report
                              ? std::numeric_limits<uint64_t>::max()
                              : s.idle_ms + since_report;
    idle = std::min(idle, here);
  }
  if (!known) return std::nullopt;
  Activity out;
  out.in_flight = static_cast<uint32_t>(std::min<uint64_t>(in_flight, std::numeric_limits<uint32_t>::max()));
  // Work in flight in one session outweighs the idle time of the others; otherwise the shortest
  // idle time counts.
  out.idle_ms = in_flight != 0 ? 0 : idle;
  return out;
}

bool Opens::may_write(uint64_t file, Clock::time_point now) {
  for (const SessionHold& h : holders(file, now)) {
    if (h.hold.mode & kOpenForWriting) return true;
  }
  // Must run before the lookup below, which doesn't check how old an entry is.
  forget_old_writers(now);
  // A young registry may not have heard from every mount yet, so until kGrace has passed since its
  // creation it says yes for any file.
  if (now - created_ < kGrace) return true;
  return ended_writers_.contains(file);
}

void Opens::forget_old_writers(Clock::time_point now) {
  std::erase_if(ended_writers_, [&](const auto& entry) { return silent_for_grace(entry.second, now); });
}

}  // namespace pelk::service::opens
