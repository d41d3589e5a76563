// The priority class of background threads: on this system nice 10 and the idle I/O class for
// the calling thread.
#pragma once

namespace pelk::yielding {

// Moves the calling thread to the background class. When the system refuses, writes
// "pelkos: cannot move upload threads to utility QoS (error {errno}); they stay at normal
// priority" once per process; the thread goes on at its normal priority.
void lower_thread_priority();

}  // namespace pelk::yielding
