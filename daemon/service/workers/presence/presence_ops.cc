/*
 * Answers both client questions from the presence record each drive keeps, without calling the
 * gateway. Both put the record through the same test before using its holds. The single-file
 * question turns the item into its public id through the index and matches holds against that; the
 * fleet question goes the other way, from each hold's public id to an item and its path.
 */
#include "daemon/service/workers/presence/presence_ops.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/service/workers/presence/project_file.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"

namespace pelk::service::presence {
namespace {

// How long a machine that had a file open has not been heard from when its hold is no longer
// live: the gateway lets a hold go stale after this long, whatever the hold's own age.
constexpr const char* kStaleText = "a Mac that had it open has not been heard from for 24 s";

wire::OpError index_failure(const index::IndexError& error) {
  return wire::OpError(wire::Sentence{error.display(), ops::FailureClass::of_index(error)});
}

wire::OpResult answer(uint8_t kind, uint64_t number, std::string text) {
  wire::Bytes out;
  wire::put_presence(out, wire::Presence{kind, number, std::move(text)});
  return out;
}

// Why the drive's presence says nothing now, or none when its holds can be used.
std::optional<std::string> unknown(const Presence& p, Clock::time_point now) {
  // An error can sit beside holds from an earlier good answer, so it is looked at first. The cast
  // below drops the fraction: an age of 9.9 s passes, and 10.4 s reads as "10s old".
  if (p.error) return *p.error;
  if (!p.holds) return std::string("the control plane has not answered yet");
  const auto age = now - p.answered_at;
  if (age >= kFresh) {
    return "the last answer is " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(age).count()) +
           "s old";
  }
  return std::nullopt;
}

}  // namespace

wire::OpResult presence_of(Daemon& drive, const wire::Request& request, Clock::time_point now) {
  wire::Body body(request.body);
  auto item = body.u64();
  if (!item.ok()) return Err(wire::OpError(wire::Sentence{std::string(item.error().text)}));
  const auto id = static_cast<int64_t>(*item);

  std::optional<index::FileEntry> entry;
  std::optional<std::string> public_id;
  {
    std::lock_guard<std::mutex> hold(*drive.index_lock);
    if (!drive.index) return Err(wire::OpError(wire::Sentence{drive.label + ": this drive's index is not open"}));
    auto found = drive.index->entry(id);
    if (!found.ok()) return Err(index_failure(found.error()));
    entry = std::move(*found);
    if (entry) {
      auto named = drive.index->public_id(id);
      if (!named.ok()) return Err(index_failure(named.error()));
      public_id = std::move(*named);
    }
  }
  if (!entry) return answer(0, 0, "no such file");
  // Holds name files by public id, so a project file that has none cannot be matched and gets the
  // same reply as other files.
  if (!is_project_file(entry->name, entry->dir) || !public_id) {
    return answer(0, 0, "presence covers project files only");
  }

  std::lock_guard<std::mutex> hold(drive.presence.lock);
  const Presence& p = drive.presence.value;
  if (auto why = unknown(p, now)) return answer(0, 0, std::move(*why));
  // Points into the record's own holds, so the reply has to be built while the presence lock is
  // held.
  const gateway::RemoteHold* earliest = nullptr;
  bool stale = false;
  for (const gateway::RemoteHold& h : *p.holds) {
    if (h.file != *public_id) continue;
    if (!h.live) {
      stale = true;
    } else if (!earliest || h.since < earliest->since) {
      earliest = &h;
    }
  }
  // One live hold outweighs any stale one: stale since 10 and live since 1000 gives kind 2 with
  // 1000.
  if (earliest) return answer(2, earliest->since, earliest->device);
  if (stale) return answer(0, 0, kStaleText);
  return answer(0, 0, "no other Mac reports a write handle on it, but the app can have a project open without one");
}

wire::OpResult open_elsewhere(Fleet& fleet, Clock::time_point now) {
  std::optional<std::string> note;
  wire::Bytes records;
  uint32_t count = 0;
  for (size_t i = 0; i < fleet.size(); ++i) {
    auto serving = fleet.slot(i)->serving();
    if (!serving.ok()) continue;
    Daemon& drive = **serving;
    std::vector<gateway::RemoteHold> holds;
    {
      std::lock_guard<std::mutex> hold(drive.presence.lock);
      const Presence& p = drive.presence.value;
      // Tested before unknown, because a switched-off record also carries an error, which would
      // otherwise become the note and mark the list incomplete.
      if (p.off) continue;
      if (auto why = unknown(p, now)) {
        // Only the first such drive is named; the drives after it are still listed.
        if (!note) note = drive.label + ": " + *why;
        continue;
      }
      // Copied so that the presence lock is released before the index lock is taken.
      holds = *p.holds;
    }
    std::lock_guard<std::mutex> hold(*drive.index_lock);
    if (!drive.index) return Err(wire::OpError(wire::Sentence{drive.label + ": this drive's index is not open"}));
    for (const gateway::RemoteHold& h : holds) {
      auto item = drive.index->live_by_public_id(h.file);
      if (!item.ok()) return Err(index_failure(item.error()));
      // A hold whose public id matches no live item here is dropped, so the count is known only at
      // the end; the records therefore gather in a buffer of their own and are appended after it.
      if (!*item) continue;
      auto path = drive.index->path_of(**item);
      if (!path.ok()) return Err(index_failure(path.error()));
      wire::put_held_file(records, wire::HeldFile{drive.label, static_cast<uint64_t>(**item), uint8_t(h.live ? 0 : 1),
                                                  uint8_t(h.mine ? 1 : 0), h.since, h.person.value_or(""),
                                                  h.device_name.value_or(""), path->value_or("")});
      ++count;
    }
  }
  wire::Bytes out;
  wire::put_u8(out, note ? 0 : 1);
  wire::put_text(out, note.value_or(""));
  wire::put_u32(out, count);
  out.insert(out.end(), records.begin(), records.end());
  return out;
}

}  // namespace pelk::service::presence
