// SESSION_SETUP request bodies: a parsed request's token is the declared length of bytes that
// follow the fixed part.
#include <algorithm>

#include "smb/protocol/messages/fuzz/request_fuzz.h"
#include "smb/protocol/messages/session_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  return fuzzing::parse_request<SessionSetupRequest>(data, size, false, [](const SessionSetupRequest& q, auto body) {
    pelk::fuzz::check(q.security_buffer.size() == q.security_buffer_length &&
                          std::equal(q.security_buffer.begin(), q.security_buffer.end(), body.begin() + 24),
                      "the token is not the bytes after the fixed part");
  });
}
