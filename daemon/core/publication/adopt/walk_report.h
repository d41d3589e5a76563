// The report of a finished heads walk, owed to the authority: after a restore it collects garbage on
// the drive only once every Mac has reported a walk under the new incarnation. A report is sent only
// once everything of this Mac is published, so the authority never collects what this Mac still
// has to send.
//
// Thread-safety: runs on the drive's connection, used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "daemon/core/index/index.h"
#include "daemon/core/publication/adopt/error.h"

namespace pelk::adopt {

// The incarnation to report now: none while a walk runs, while no report is owed, or while anything
// of this Mac is unpublished (an op in flight, an owed manifest, bytes not uploaded, a lost race, a
// deletion not yet sent).
AdoptResult<std::optional<uint64_t>> walk_report_due(index::Index& drive);
// The authority recorded the report of that incarnation; a newer walk's report stays owed.
AdoptResult<void> walk_reported(sql::Conn& conn, uint64_t incarnation);

}  // namespace pelk::adopt
