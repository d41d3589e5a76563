/*
 * Writes check lines and program failures to one stream, flushed after each check so that earlier
 * lines are already out if the scenario is killed.
 */
#include "app/spine/mounting/testing/scenario_steps.h"

#include <unistd.h>

#include "platform/desktop/process_run.h"

namespace pelk::mounting::testing {

bool ScenarioReport::check(bool ok, const std::string& what) {
  out_ << (ok ? "ok: " : "FAIL: ") << what << "\n" << std::flush;
  if (!ok) failed_ = true;
  return ok;
}

int ScenarioReport::run(const std::vector<std::string>& argv) {
  desktop::ProcessOutcome out = desktop::runProcess(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()));
  if (out.status != 0) out_ << "   " << argv[0] << ": " << out.status << " " << out.text << "\n";
  return out.status;
}

void ScenarioReport::prepareNamespace() {
  // The second path is tried only when the first run fails.
  check(run({"/sbin/ip", "link", "set", "lo", "up"}) == 0 || run({"/usr/sbin/ip", "link", "set", "lo", "up"}) == 0,
        "the namespace's loopback is up");
}

std::string selfProgram() {
  char buf[4096];
  // readlink adds no terminator, so the length comes from its result; a failure gives an empty
  // path.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  return std::string(buf, n > 0 ? size_t(n) : 0);
}

}  // namespace pelk::mounting::testing
