// READ and WRITE request bodies (the first byte chooses which): a READ has at least one byte after
// its fixed part, and a WRITE's data is its declared length of bytes from body offset 48 (none for
// a WRITE of no bytes).
#include <algorithm>

#include "smb/protocol/messages/fuzz/request_fuzz.h"
#include "smb/protocol/messages/read_write.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  const auto in = pelk::fuzz::split(data, size);
  if (in.selector % 2 == 0) {
    return fuzzing::parse_request<ReadRequest>(in.rest.data(), in.rest.size(), false, [](const ReadRequest& q,
                                                                                         auto body) {
      pelk::fuzz::check(body.size() >= 49 && q.buffer.size() == std::max<size_t>(1, q.read_channel_info_length),
                        "the read buffer is not what was declared");
    });
  }
  return fuzzing::parse_request<WriteRequest>(in.rest.data(), in.rest.size(), false, [](const WriteRequest& q,
                                                                                        auto body) {
    pelk::fuzz::check(body.size() >= 48 + size_t{q.length} && q.data.size() == q.length &&
                          std::equal(q.data.begin(), q.data.end(), body.begin() + 48),
                      "the written data is not the declared bytes at body offset 48");
  });
}
