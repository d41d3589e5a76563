// QUERY_DIRECTORY, CHANGE_NOTIFY, QUERY_INFO and SET_INFO request bodies (the first byte chooses
// which): each variable buffer is its declared length of bytes right after the fixed part.
#include <algorithm>

#include "smb/protocol/messages/fuzz/request_fuzz.h"
#include "smb/protocol/messages/info.h"

// The lambdas run after a successful parse, so each one states what success must mean for its
// request. Passing false leaves Codec as the one error accepted; a Malformed from these parsers
// fails the check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  using pelk::fuzz::check;
  const auto in = pelk::fuzz::split(data, size);
  const uint8_t* body = in.rest.data();
  const size_t n = in.rest.size();
  switch (in.selector % 4) {
    case 0:
      return fuzzing::parse_request<QueryDirectoryRequest>(body, n, false, [](const auto& q, auto b) {
        // The size test must come first: std::equal reads as many bytes from b as file_name holds,
        // so it relies on the parser having kept that count within the body.
        check(q.file_name.size() == q.file_name_length && std::equal(q.file_name.begin(), q.file_name.end(),
                                                                     b.begin() + 32),
              "the pattern is not the declared bytes at body offset 32");
      });
    case 1:
      // There is no variable buffer to compare, so n is captured and the fixed part's 2+2+4+16+4+4
      // = 32 bytes are checked instead.
      return fuzzing::parse_request<ChangeNotifyRequest>(body, n, false, [n](const auto&, auto) {
        check(n >= 32, "a short CHANGE_NOTIFY parsed");
      });
    case 2:
      return fuzzing::parse_request<QueryInfoRequest>(body, n, false, [](const auto& q, auto b) {
        check(q.input_buffer.size() == q.input_buffer_length &&
                  std::equal(q.input_buffer.begin(), q.input_buffer.end(), b.begin() + 40),
              "the input is not the declared bytes at body offset 40");
      });
    // Remainder 3 lands here, so a selector of 7 tests SET_INFO.
    default:
      return fuzzing::parse_request<SetInfoRequest>(body, n, false, [](const auto& q, auto b) {
        check(q.buffer.size() == q.buffer_length && std::equal(q.buffer.begin(), q.buffer.end(), b.begin() + 32),
              "the buffer is not the declared bytes at body offset 32");
      });
  }
}
