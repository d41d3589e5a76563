// CREATE request bodies: the name is the declared bytes at body offset 56, a kept chain lies
// inside the body where its offset says, and the chain parser then runs over it.
#include <algorithm>

#include "smb/protocol/messages/create.h"
#include "smb/protocol/messages/fuzz/request_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  return fuzzing::parse_request<CreateRequest>(data, size, true, [](const CreateRequest& q, auto body) {
    pelk::fuzz::check(q.name.size() == q.name_length && std::equal(q.name.begin(), q.name.end(), body.begin() + 56),
                      "the name is not the declared bytes after the fixed part");
    pelk::fuzz::check(q.create_contexts.size() == q.create_contexts_length, "the chain is not the declared length");
    if (!q.create_contexts.empty()) {
      const size_t start = q.create_contexts_offset - 64;
      pelk::fuzz::check(std::equal(q.create_contexts.begin(), q.create_contexts.end(), body.begin() + start),
                        "the chain kept is not the bytes at its offset");
    }
    (void)CreateContext::parse_chain(q.create_contexts);
  });
}
