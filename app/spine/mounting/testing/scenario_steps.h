// The steps every scenario program takes in its namespaces before its own: the check lines of its
// report, the programs it runs with their failures reported, its own path to start itself again,
// and the namespace's loopback.
// Thread-safety: a scenario is single-threaded where it uses these; the report is one stream.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pelk::mounting::testing {

class ScenarioReport {
 public:
  explicit ScenarioReport(std::ostream& out) : out_(out) {}

  // Writes "ok: what" or "FAIL: what"; a failure marks the run failed. Answers `ok`.
  bool check(bool ok, const std::string& what);
  bool failed() const { return failed_; }
  // Writes `text` under the check lines as it is (what a program said, a listing).
  void note(const std::string& text) { out_ << text << std::flush; }
  // Runs the program; a non-zero status is written under the check lines with its output.
  int run(const std::vector<std::string>& argv);
  // The namespace's loopback up, a check line.
  void prepareNamespace();

 private:
  std::ostream& out_;
  bool failed_ = false;
};

// The path of the running program, to start itself again inside the namespaces.
std::string selfProgram();

}  // namespace pelk::mounting::testing
