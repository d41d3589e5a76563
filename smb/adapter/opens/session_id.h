// Session ids the adapter gives the daemon: one per open-file reporter and one per staging session
// of a scratch copy. They share one process-wide counter, so no two ids of one run collide even
// when they are made in the same nanosecond.
//
// Thread-safety: any threads.
#pragma once

#include <cstdint>

namespace pelk::smb::adapter {

// The next value of the process-wide session counter; the first call answers 1.
uint64_t next_session_number();

// A fresh id: the nanoseconds since 1970 (0 when the clock reads earlier), exclusive-or the process
// id shifted left by 40 bits, exclusive-or the next session number rotated left by 20 bits.
uint64_t new_session_id();

}  // namespace pelk::smb::adapter
