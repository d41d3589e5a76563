// One script of pelk-window-scenario run as its person test runs it: as root, in namespaces of its
// own over a fresh work folder, its report printed, every check passed and its last step reached.
// Thread-safety: a test's thread.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace pelk::app::views::testing {

// `boundSeconds` bounds the whole script; the test's own timeout must stand above it.
inline void runWindowScript(const std::string& script, const std::string& lastStep, int boundSeconds = 280) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("window-" + script);
  const auto run = pelk::mounting::testing::runMountScenario(PELK_WINDOW_SCENARIO, script, work.path(), boundSeconds);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  // The last step's line: the flow went the whole way.
  EXPECT_NE(run.report.find("ok: " + lastStep), std::string::npos);
}

}  // namespace pelk::app::views::testing
