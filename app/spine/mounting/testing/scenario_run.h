// Runs pelk-mount-scenario as a test does: in a network and mount namespace of its own (so port
// 14459 and the mounts are its own), over a work folder the caller made, within a bound.
#pragma once

#include <optional>
#include <string>

namespace pelk::mounting::testing {

struct ScenarioRun {
  std::optional<int> status;  // none when the scenario did not end in time
  std::string output;
  std::string report;  // WORK/report: one "ok: ..." or "FAIL: ..." line per check
};

// identity: root, user, bench or then (see the scenario's own comment), or the script of another
// scenario program run the same way. Needs root.
ScenarioRun runMountScenario(const std::string& program, const std::string& identity, const std::string& work,
                             int boundSeconds = 280);

}  // namespace pelk::mounting::testing
