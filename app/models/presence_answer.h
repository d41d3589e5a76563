// The transfers poll's hold on the answer of operation 66: it keeps the last answer when a reply
// does not read and drops it when the request fails.
//
// Thread-safety: a pure function that writes one log line.
#pragma once

#include "app/spine/daemon/daemon_error.h"
#include "app/spine/daemon/presence_records.h"
#include "platform/result.h"

namespace pelk::app::models {

using app::OpenElsewhere;
using app::PresenceAnswer;

// A failed request gives the empty answer; a reply that reads, its answer; one that does not,
// `last`, after logging "files open elsewhere did not decode (N bytes); keeping the last answer".
PresenceAnswer decodeKeepingLast(const Result<Bytes, DaemonError>& outcome, const PresenceAnswer& last);

}  // namespace pelk::app::models
