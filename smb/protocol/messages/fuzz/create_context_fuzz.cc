// Create-context chains: every parsed entry's name and data fit the chain, a chain our encoder
// writes parses back to the same entries, and an AAPL query's reply is always well formed.
#include "smb/protocol/messages/create_context.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  using pelk::fuzz::check;
  const std::span<const uint8_t> chain(data, size);
  auto parsed = CreateContext::parse_chain(chain);
  if (!parsed.ok()) {
    check(parsed.error().is<ProtoError::Malformed>(), "the chain parser failed with another case");
  } else {
    for (const CreateContext& c : *parsed) {
      check(c.name.size() <= size && c.data.size() <= size, "an entry is larger than its chain");
      (void)c.name_text();
    }
    Bytes again;
    CreateContext::encode_chain(*parsed, again);
    auto back = CreateContext::parse_chain(again);
    check(back.ok() && *back == *parsed, "an encoded chain does not parse back to its entries");
  }
  if (auto reply = CreateContext::aapl_server_query_reply(chain, kModel, size % 2 == 0)) {
    const uint8_t bits = chain[8] & 0x7;
    const size_t want = 16 + ((bits & 1) ? 8 : 0) + ((bits & 2) ? 8 : 0) + ((bits & 4) ? 8 + 2 * kModel.size() : 0);
    check(reply->data.size() == want, "an AAPL reply's length is not what its bitmap asks");
  }
  return 0;
}
