// IOCTL request bodies: the input is the declared count of bytes from body offset 56.
#include <algorithm>

#include "smb/protocol/messages/fuzz/request_fuzz.h"
#include "smb/protocol/messages/ioctl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  return fuzzing::parse_request<IoctlRequest>(data, size, false, [](const IoctlRequest& q, auto body) {
    pelk::fuzz::check(q.input.size() == q.input_count && std::equal(q.input.begin(), q.input.end(), body.begin() + 56),
                      "the input is not the declared bytes at body offset 56");
  });
}
