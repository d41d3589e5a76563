/*
 * Decides once per process whether reads are traced, and stamps each traced line with the time
 * since that decision. Both public functions go through the same static, so whichever runs first
 * sets time zero.
 */
#include "daemon/core/fetch/opening/read_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/log.h"

namespace pelk::opening {
namespace {

const std::optional<std::chrono::steady_clock::time_point>& trace_start() {
  // Initialized once even when threads race here; changing the environment variable later has no
  // effect.
  static const std::optional<std::chrono::steady_clock::time_point> start =
      std::getenv("PELKOS_TRACE_READS") ? std::optional(std::chrono::steady_clock::now()) : std::nullopt;
  return start;
}

}  // namespace

bool trace_on() { return trace_start().has_value(); }

void trace_line(std::string_view line) {
  const auto& start = trace_start();
  if (!start) return;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - *start);
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.1f", static_cast<double>(ns.count()) / 1e6);
  log_line("pelkos-trace " + std::string(ms) + " " + std::string(line));
}

}  // namespace pelk::opening
