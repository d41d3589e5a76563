// local_failure: how the link reports a failure that is not the daemon's own refusal (a transport
// failure, a reply it could not read, a time-out): once, as a FAILED line on standard error with a
// failure id that also ends the error's text, so a person can match what a client saw to the log.
//
// Failure ids are the operation ids of ops::OpId: 12 lowercase hexadecimal digits, a 24-bit tag
// made once per process from its id and the wall clock over a process-wide count. Ids of one
// process share their first six digits and count up in the last six.
//
// Thread-safety: any threads.
#pragma once

#include <cstdint>
#include <string_view>

#include "smb/protocol/smb_error.h"

namespace pelk::smb::adapter {

// Writes "pelkos-smb: op {op} FAILED [op={id} class={failure_class}]: {text}" and answers Io
// "{text} [op {id}, class {failure_class}]", of the error's own kind (other when it is not Io).
SmbError local_failure(uint8_t op, std::string_view failure_class, const SmbError& error);

// The text of an error as the link writes it: an Io error's own text, else its display.
std::string error_text(const SmbError& error);

}  // namespace pelk::smb::adapter
