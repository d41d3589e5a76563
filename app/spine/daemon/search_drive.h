// The name-search flow: judge the capability reply already asked on the same client, then send one
// search and decode its page. Every way it ends is an outcome with its text, never an error.
//
// Thread-safety: blocks its thread for the search request; keeps no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/file_records.h"

namespace pelk::app {

struct SearchOutcome {
  enum Kind : uint8_t { found, unsupported, failed };
  Kind kind = failed;
  uint64_t next = 0;             // found: the cursor of the following page, 0 when none
  std::vector<SearchHit> hits;   // found: in the daemon's order (ascending id)
  std::string text;              // unsupported and failed: why
  bool operator==(const SearchOutcome&) const = default;
};

SearchOutcome searchDrive(const Result<Bytes, DaemonError>& capabilities, const DaemonRequesting& client,
                          std::string_view query, uint64_t scope, uint64_t after, uint64_t limit);

}  // namespace pelk::app
