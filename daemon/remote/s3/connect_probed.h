// The delay controller's reading of one connect probe: a connect that was answered is a measured
// round trip through this machine's end of the connection, one that was not is a lost probe, and
// a probe that could not be made yet (no address resolved) measured nothing.
#pragma once

#include "daemon/core/durability/yielding/probed.h"
#include "daemon/remote/s3/r2.h"

namespace pelk::s3 {

yielding::Probed probed_of(const ConnectSample& sample);

}  // namespace pelk::s3
