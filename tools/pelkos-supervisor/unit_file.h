// The part of a systemd unit file the supervisor runs: ExecStart, Environment, Restart,
// RestartPreventExitStatus, RestartSec, StandardOutput and StandardError of [Service], and the
// start limit of [Unit] (StartLimitIntervalSec, StartLimitBurst; 10 s and 5 starts when not
// given). Of StandardOutput and StandardError only "null" is read: the stream on the null device;
// any other value (systemd's journal among them, which the supervisor does not have) leaves the
// child the supervisor's own. Other keys are left to systemd and ignored here.
// Thread-safety: pure functions; any thread.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/result.h"

namespace pelk::supervisor {

enum class RestartRule { no, always, onFailure };

struct UnitSpec {
  std::string name;                       // the file's last component ("pelkos-daemon.service")
  std::vector<std::string> exec;          // the program and its arguments
  std::vector<std::string> environment;   // "NAME=value" entries
  RestartRule restart = RestartRule::no;
  std::set<int> prevent_restart;          // exit codes never restarted
  int64_t restart_nanos = 100'000'000;    // systemd's default RestartSec is 100 ms
  bool output_null = false;               // StandardOutput=null
  bool error_null = false;                // StandardError=null
  int64_t start_limit_interval_nanos = 10'000'000'000;
  int start_limit_burst = 5;
};

// A time span as systemd writes it: a number of seconds, or with "ms", "s", "min" units.
Result<int64_t, std::string> parseTimeSpan(const std::string& text);

// The sentence of the error names the line.
Result<UnitSpec, std::string> parseUnitFile(const std::string& text, const std::string& name);

}  // namespace pelk::supervisor
