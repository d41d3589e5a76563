// The models' tests ask through the daemon layer's held requester.
#pragma once

#include "app/spine/daemon/testing/held_requester.h"

namespace pelk::app::models::testing {
using app::testing::HeldRequester;
}  // namespace pelk::app::models::testing
