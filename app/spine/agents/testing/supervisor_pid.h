// The pid of the agent supervisor serving a runtime folder (testing/supervisor_pid.h), for the
// application's tests that end the supervisor they started.
#pragma once

#include "testing/supervisor_pid.h"

namespace pelk::spine::testing {

using pelk::testing::supervisorPid;

}  // namespace pelk::spine::testing
