// A SPNEGO resp token; whatever decodes is written again and must decode to the same fields.
#include "smb/protocol/auth/spnego.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace spnego = pelk::smb::spnego;
  auto r = spnego::decode_resp_token({data, size});
  // The encoder takes a negState by value, so tokens without one cannot be written again and are
  // skipped.
  if (!r.ok() || !r->negState) return 0;
  // Keeps an absent field distinct from an empty one. The spans borrow from r, which outlives the
  // encoding call.
  auto view = [](const std::optional<spnego::Bytes>& b) -> std::optional<std::span<const uint8_t>> {
    if (!b) return std::nullopt;
    return std::span<const uint8_t>(*b);
  };
  auto again = spnego::decode_resp_token(
      spnego::encode_resp_token(*r->negState, view(r->supportedMech), view(r->responseToken), view(r->mechListMIC)));
  pelk::fuzz::check(again.ok(), "a written resp token does not decode");
  // Comparing the optionals also catches a field that appears or disappears on the way.
  pelk::fuzz::check(again->negState == r->negState && again->supportedMech == r->supportedMech &&
                        again->responseToken == r->responseToken && again->mechListMIC == r->mechListMIC,
                    "a resp token does not survive being written again");
  return 0;
}
