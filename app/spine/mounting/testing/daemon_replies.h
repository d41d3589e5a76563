// Replies of the daemon's fleet operations as the drive list reads them, laid out with the
// daemon's own wire writers: the drive list (op 8), reachability (op 9), refusal tallies (op 36),
// refused publications (op 49), the drives waiting on this device's key (op 39) and the names to
// fix (op 57).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/spine/daemon/wire_text.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::mounting::testing {

struct ListedDrive {
  std::string id;
  std::string name;
  uint64_t conflicts = 0;
  uint64_t epoch = 1;
  uint64_t seq = 1;
};

inline app::Bytes drivesReply(const std::vector<ListedDrive>& drives) {
  app::Bytes b;
  wire::put_u32(b, static_cast<uint32_t>(drives.size()));
  for (const auto& d : drives) {
    wire::put_text(b, d.id);
    wire::put_text(b, d.name);
    wire::put_text(b, "");
  }
  for (const auto& d : drives) {
    wire::put_u64(b, d.epoch);
    wire::put_u64(b, d.seq);
  }
  for (const auto& d : drives) {
    wire::put_u64(b, d.conflicts);
    wire::put_text(b, d.conflicts ? "plan.key" : "");
    wire::put_text(b, d.conflicts ? "plan (conflict).key" : "");
  }
  for (size_t i = 0; i < drives.size(); ++i) {
    wire::put_u8(b, 0);
    wire::put_text(b, "");
  }
  return b;
}

// Per drive: its name, state (0 unconfigured … 4 denied) and refusal class; then, from a daemon
// that counts them, each drive's saves not yet published.
inline app::Bytes reachReply(const std::vector<std::tuple<std::string, uint8_t, uint8_t>>& drives,
                             const std::optional<std::vector<uint64_t>>& unpublished = std::nullopt) {
  app::Bytes b;
  wire::put_u32(b, static_cast<uint32_t>(drives.size()));
  for (const auto& [name, state, refusal] : drives) {
    wire::put_text(b, name);
    wire::put_u8(b, state);
    wire::put_u64(b, 5);
    wire::put_text(b, "");
  }
  for (size_t i = 0; i < drives.size(); ++i) {
    wire::put_u64(b, 0);
    wire::put_text(b, "");
  }
  for (const auto& d : drives) wire::put_u8(b, std::get<2>(d));
  if (unpublished)
    for (uint64_t n : *unpublished) wire::put_u64(b, n);
  return b;
}

struct Tally {
  std::string name;
  uint64_t total = 0;
  uint32_t distinct = 0;
  uint64_t since = 0xFFFFFFFFFFFFFFFFull;
  std::string last;
};
inline app::Bytes refusalsReply(const std::vector<Tally>& tallies) {
  app::Bytes b;
  wire::put_u32(b, static_cast<uint32_t>(tallies.size()));
  for (const auto& t : tallies) {
    wire::put_text(b, t.name);
    wire::put_u64(b, t.total);
    wire::put_u32(b, t.distinct);
    wire::put_u64(b, t.since);
    wire::put_text(b, t.last);
  }
  return b;
}

// Per record: the path inside the drive and the authority's reason.
inline app::Bytes refusedReply(const std::vector<std::pair<std::string, std::string>>& records) {
  app::Bytes b;
  wire::put_u32(b, static_cast<uint32_t>(records.size()));
  for (const auto& [path, reason] : records) {
    wire::put_text(b, path);
    wire::put_text(b, reason);
    wire::put_text(b, "publication refused: HTTP 403: {\"reason\":\"" + reason + "\"}");
  }
  return b;
}

// The drives waiting on this device's key, each without a stanza.
inline app::Bytes waitingReply(const std::vector<std::string>& ids) {
  app::Bytes b;
  wire::put_u32(b, static_cast<uint32_t>(ids.size()));
  for (const auto& id : ids) {
    wire::put_text(b, id);
    wire::put_text(b, "/drives/" + id);
    wire::put_u32(b, 0);
  }
  return b;
}

inline app::Bytes namesReply(uint32_t total, const std::vector<std::string>& names) {
  app::Bytes b;
  wire::put_u32(b, total);
  wire::put_u32(b, static_cast<uint32_t>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    wire::put_u64(b, 10 + i);
    wire::put_u64(b, 1);
    wire::put_u8(b, 0);
    wire::put_text(b, names[i]);
    wire::put_text(b, "/" + names[i]);
  }
  return b;
}

inline app::Bytes capabilitiesReply(uint64_t word) {
  app::Bytes b;
  wire::put_u64(b, word);
  return b;
}

}  // namespace pelk::mounting::testing
