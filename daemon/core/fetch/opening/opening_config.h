// OpeningConfig: the twelve environment settings that tune how the daemon opens files (heads of
// movies, first frames, hedged opening requests, fetch workers) and warms file heads. Read once at
// start-up; a malformed or out-of-range value refuses the start, never gets clamped.
//
// Thread-safety: a plain value. The process-wide cell is set once and read from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/text.h"

namespace pelk::opening {

struct OpeningConfig {
  double head_seconds = 2.0;
  std::optional<uint64_t> first_frame_bytes;
  bool hold_head = false;
  bool readahead_waits_for_opening = false;
  bool hedge_first_frame = false;
  size_t fetch_workers = 32;
  std::optional<uint64_t> hedge_opening_ms;
  bool warm_after_upload = false;
  bool warm_heads = true;
  size_t warm_heads_files = 50;
  std::optional<uint64_t> warm_heads_bytes;  // none: half the read-ahead reserve
  size_t warm_heads_head_bytes = 16'777'216;

  // A variable's raw bytes, or none when it is not set.
  using Lookup = std::function<std::optional<std::string>(std::string_view name)>;

  // The settings from `lookup`, or the message of the first failing one.
  static Result<OpeningConfig, std::string> from(const Lookup& lookup);
  static Result<OpeningConfig, std::string> from_env();

  // "opening-config: PELK_HEAD_SECONDS=2 ..." in the reading order.
  std::string line() const;

  bool operator==(const OpeningConfig&) const = default;
};

// Looks a variable up in the process environment.
std::optional<std::string> environment_lookup(std::string_view name);

// The daemon's reading at start-up: "refusing to start: " and the message on failure; hedged
// openings after 600 ms unless PELK_HEDGE_OPENING_MS is present at all.
Result<OpeningConfig, std::string> daemon_opening_config(const OpeningConfig::Lookup& lookup);

// The process-wide value: set once (later calls answer false and change nothing); read back, or the
// defaults with hedged openings off when nothing was set.
bool set_process_config(const OpeningConfig& config);
OpeningConfig process_config();

// A text in double quotes, with double quotes, backslashes and control characters escaped.
using platform::quoted;

}  // namespace pelk::opening
