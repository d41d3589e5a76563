// TREE_CONNECT request bodies: a parsed request's path is the declared bytes after the fixed
// part, and its text exists exactly when the length is even.
#include "smb/protocol/messages/tree_connect.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  auto q = TreeConnectRequest::parse(std::span<const uint8_t>(data, size));
  if (!q.ok()) {
    pelk::fuzz::check(q.error().is<ProtoError::Codec>(), "a request parser failed with another case");
    return 0;
  }
  pelk::fuzz::check(q->path.size() == q->path_length, "the path is not the declared length");
  pelk::fuzz::check(q->path_str().has_value() == (q->path_length % 2 == 0), "an odd path gave text, or an even none");
  return 0;
}
