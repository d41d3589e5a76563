/*
 * Empties the report file, runs the program under unshare within a time bound, and reads the
 * report back whether or not the run ended in time.
 */
#include "app/spine/mounting/testing/scenario_run.h"

#include <sys/stat.h>

#include "platform/desktop/bounded.h"
#include "platform/files.h"

namespace pelk::mounting::testing {

ScenarioRun runMountScenario(const std::string& program, const std::string& identity, const std::string& work,
                             int boundSeconds) {
  // The ordinary user writes the report and the scenario's home under the work folder.
  ::chmod(work.c_str(), 0755);
  ScenarioRun run;
  // Emptying the report first keeps lines of an earlier run in the same folder from being read as
  // this run's.
  if (!platform::replace_file(work + "/report", "", 0666).ok()) return run;
  auto out = desktop::Bounded::run(
      "/usr/bin/unshare",
      {"--net", "--mount", "--propagation", "private", "--", program, "--namespace", identity, work},
      "mount-scenario-" + identity, [](int32_t, const std::string&) {}, boundSeconds);
  run.report = platform::read_file(work + "/report").value_or("");
  if (out) {
    run.status = out->status;
    run.output = out->text;
  }
  return run;
}

}  // namespace pelk::mounting::testing
