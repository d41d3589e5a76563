// One script of pelk-window-scenario run as its person test runs it: as root, in namespaces of its
// own over a fresh work folder, its report printed (and its pictures copied to PELK_PICTURES_OUT
// when set), every check passed and its last step reached.
// Thread-safety: a test's thread.
#pragma once

#include <string>

#include "app/spine/testing/person_scenario_test.h"

namespace pelk::app::views::testing {

// `boundSeconds` bounds the whole script; the test's own timeout must stand above it.
inline void runWindowScript(const std::string& script, const std::string& lastStep, int boundSeconds = 280) {
  pelk::spine::testing::runPersonScenario(PELK_WINDOW_SCENARIO, script, {lastStep}, boundSeconds);
}

}  // namespace pelk::app::views::testing
