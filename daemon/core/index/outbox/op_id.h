// Publication op ids: the name under which the authority recognises one op when it is sent again
// after a crash, so every op gets a fresh random one.
//
// Thread-safety: callable from any thread.
#pragma once

#include <string>

namespace pelk::outbox {

// A version-4 UUID in its usual text form (8-4-4-4-12 lowercase hex digits) from 16 bytes of the
// kernel's random source. The process stops when that source fails.
std::string mint_op_id();

}  // namespace pelk::outbox
