// What the presence worker keeps from one report to the next about uploads in progress: how far
// each of this machine's uploads got and since when, and which warnings were already logged, so
// that each is logged once while its condition lasts.
//
// Thread-safety: belongs to one presence worker and is touched only by its thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace pelk::service::uploads {

using Clock = std::chrono::steady_clock;

// One of this machine's uploads as the reports have seen it.
struct Progress {
  uint64_t sent = 0;            // the highest sent bytes seen
  uint64_t first_ms = 0;        // unix ms when it was first reported
  Clock::time_point grew_at{};  // when sent last increased
};

struct Tracks {
  std::map<std::string, Progress> progress;  // by file public id
  std::set<std::string> long_names;          // names already logged as too long
  std::set<std::pair<std::string, std::string>> warned;  // (name or file, reason) already logged
  bool index_warned = false;   // the index could not give this machine's uploads (logged)
  bool partly_warned = false;  // more uploads than others list (logged, still so)
  bool no_uploads = false;     // an answer without an uploads list (logged)
  uint64_t unreadable = 0;     // uploads of the last answer that could not be read
};

}  // namespace pelk::service::uploads
