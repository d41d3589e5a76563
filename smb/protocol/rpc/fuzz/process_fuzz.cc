// Whatever is written to the share-list pipe: the answer is no PDU (not this protocol), or PDUs of
// version 5 that echo the call_id, each carrying its own length and no longer than the largest
// fragment (a BIND_ACK can only be longer when the BIND was); a RESPONSE answer's fragments join
// into the share list.
#include "smb/protocol/rpc/pdu.h"
#include "smb/protocol/rpc/process.h"
#include "smb/protocol/rpc/testing/rpc_pdus.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  using namespace pelk::smb::dcerpc;
  const std::span<const uint8_t> pdu(data, size);
  const std::vector<srvsvc::ShareEntry> shares{{"Work", ""}, {"a share with a longer name", ""}};
  const auto answer = srvsvc::process(pdu, [&] { return shares; });
  const bool a_pdu = size >= kCommonHeaderSize && data[0] == 5;
  pelk::fuzz::check(a_pdu || answer.empty(), "something that is not a PDU was answered");
  pelk::fuzz::check(!a_pdu || !answer.empty(), "a PDU went unanswered");
  for (const Bytes& out : answer) {
    pelk::fuzz::check(out.size() >= kCommonHeaderSize, "an answer PDU is shorter than its header");
    pelk::fuzz::check(out.size() <= kMaxFragment || (out[2] == kBindAck && size > kMaxFragment),
                      "an answer PDU is longer than the largest fragment");
    pelk::fuzz::check(out[0] == 5 && le16_at(out, 8) == out.size(), "an answer PDU's header is wrong");
    pelk::fuzz::check(le32_at(out, 12) == le32_at(pdu, 12), "an answer does not echo the call_id");
  }
  if (!answer.empty() && answer[0][2] == kResponse) {
    pelk::fuzz::check(testing::joined_stub(answer) == srvsvc::encode_net_share_enum_all_response(shares),
                      "the answer's fragments do not join into the share list");
  }
  return 0;
}
