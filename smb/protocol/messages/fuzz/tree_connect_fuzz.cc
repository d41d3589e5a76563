// TREE_CONNECT request bodies: a parsed request's path is the declared bytes after the fixed
// part, and its text exists exactly when the length is even.
#include "smb/protocol/messages/fuzz/request_fuzz.h"
#include "smb/protocol/messages/tree_connect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  return fuzzing::parse_request<TreeConnectRequest>(data, size, false, [](const TreeConnectRequest& q, auto) {
    pelk::fuzz::check(q.path.size() == q.path_length, "the path is not the declared length");
    pelk::fuzz::check(q.path_str().has_value() == (q.path_length % 2 == 0),
                      "an odd path gave text, or an even one none");
  });
}
