// How a failure inside the extension reaches the framework. providerError: the daemon's refusal of
// a replaced content (and the framework's own -2009) as -2009 with empty user info, everything else
// as -1004 (server unreachable) carrying the failure underneath. writeError, for the write paths: a
// collision (-1001) unchanged, so the system moves one of the two items aside, else providerError.
// Thread-safety: pure functions.
#pragma once

#include "extensions/provider/framework/framework.h"

namespace pelk::provider {

ProviderError providerError(const Failure& failure);
ProviderError writeError(const Failure& failure);

}  // namespace pelk::provider
