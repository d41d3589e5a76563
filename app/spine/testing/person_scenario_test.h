// A person scenario program run as its test runs it: as root, in namespaces of its own over a fresh
// work folder, its report printed and, with PELK_PICTURES_OUT set, its pictures of the screen copied
// there for people to look at; every check passed and each of `lastSteps` reached (its "ok: " line
// begins so), so the flow went the whole way. A scenario that has not ended after `boundSeconds` is
// ended and fails.
// Thread-safety: a test's thread.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace pelk::spine::testing {

inline void runPersonScenario(const std::string& program, const std::string& verb,
                              const std::vector<std::string>& lastSteps, int boundSeconds = 280) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work(verb + "-person");
  const auto run = pelk::mounting::testing::runMountScenario(program, verb, work.path(), boundSeconds);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  if (const char* out = std::getenv("PELK_PICTURES_OUT"))
    (void)std::system(("cp " + work.path() + "/pictures/*.png '" + out + "'/").c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  for (const std::string& step : lastSteps) EXPECT_NE(run.report.find("ok: " + step), std::string::npos) << step;
}

}  // namespace pelk::spine::testing
