// Judging one flow of a scenario's report (its "ok: FLOW: ..." and "FAIL: FLOW: ..." lines) on its
// own, for scenarios whose flows share one desktop and so one run.
// Thread-safety: a function of its arguments; gtest's failure reports as any assertion.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace pelk::mounting::testing {

// The flow's lines went the whole way to `last` and none of them failed.
inline void expectFlowWalked(const std::string& report, const std::string& flow, const std::string& last) {
  SCOPED_TRACE(flow);
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("FAIL: " + flow + ": ")) ADD_FAILURE() << line;
  EXPECT_NE(report.find("ok: " + flow + ": " + last), std::string::npos);
}

}  // namespace pelk::mounting::testing
