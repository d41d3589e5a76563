/*
 * Tests first for the failures the framework must see as themselves and lets the rest fall to
 * unreachable.
 */
#include "extensions/provider/core/provider_errors.h"

namespace pelk::provider {

ProviderError providerError(const Failure& failure) {
  if (failure.kind == Failure::daemon && failure.daemonError.kind == DaemonError::replaced) {
    return frameworkError(kVersionNoLongerAvailable);
  }
  if (failure.isFramework(kVersionNoLongerAvailable)) return frameworkError(kVersionNoLongerAvailable, failure.item);
  ProviderError e = frameworkError(kServerUnreachable);
  // The shared copy keeps the cause readable once the caller's failure has gone out of scope.
  e.underlying = std::make_shared<const Failure>(failure);
  return e;
}

ProviderError writeError(const Failure& failure) {
  if (failure.isFramework(kFilenameCollision)) return frameworkError(kFilenameCollision, failure.item);
  return providerError(failure);
}

}  // namespace pelk::provider
