// The bench controls: four switches that turn off a protection so a benchmark can measure what it
// costs. They act only in bench mode ("--socket" given); a launch by the launch service never
// passes it, so there a set control is said to be ignored.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "daemon/remote/env/settings.h"

namespace pelk::service {

struct BenchControls {
  bool no_feed = false;
  bool no_read_pin = false;
  bool no_read_bound = false;
  bool no_upload_refusal = false;
};

struct BenchReading {
  BenchControls controls;
  std::vector<std::string> lines;  // one per set control, in table order
};

BenchReading read_bench_controls(const env::Settings& settings, bool bench_mode);

// The process-wide controls, set once by start-up.
void set_bench_controls(BenchControls controls);
BenchControls bench_controls();

}  // namespace pelk::service
