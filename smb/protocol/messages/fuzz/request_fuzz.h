// What every request parser's fuzz target checks: a failure is one of the cases the parser may
// report (Codec, or Malformed where the request says so), and a parsed request keeps the promises
// `holds` checks.
#pragma once

#include <span>

#include "smb/protocol/proto_error.h"
#include "testing/fuzz.h"

namespace pelk::smb::fuzzing {

template <class Request, class Holds>
int parse_request(const uint8_t* data, size_t size, bool may_be_malformed, Holds holds) {
  const std::span<const uint8_t> body(data, size);
  auto q = Request::parse(body);
  if (!q.ok()) {
    pelk::fuzz::check(q.error().template is<ProtoError::Codec>() ||
                          (may_be_malformed && q.error().template is<ProtoError::Malformed>()),
                      "a request parser failed with another case");
    return 0;
  }
  holds(*q, body);
  return 0;
}

}  // namespace pelk::smb::fuzzing
