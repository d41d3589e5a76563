/*
 * Turns the responses of a frame into one message of pieces in a single pass. For each response it
 * settles the padding, then NextCommand, then the signature, and only then moves the buffers into
 * the reply; signing earlier would cover bytes that still change.
 */
#include "smb/server/dispatch/stitch.h"

#include "smb/protocol/header.h"
#include "smb/server/dispatch/message_fields.h"

namespace pelk::smb {
namespace {

using namespace message_fields;

bool carries_signed_flag(std::span<const uint8_t> head) {
  return head.size() >= kHeaderSize && (head[kFlags] & kFlagSigned);
}

}  // namespace

WireMessage stitch_responses(std::vector<ResponseParts> responses, const Resign& resign) {
  WireMessage reply;
  for (size_t i = 0; i < responses.size(); ++i) {
    ResponseParts& response = responses[i];
    const bool last = i + 1 == responses.size();
    const size_t size = response.size();
    // Rounds up to a multiple of 8: 89 becomes 96, and 96 stays 96.
    const size_t padded = last ? size : (size + 7) / 8 * 8;
    Bytes padding;
    if (response.payload.empty()) {
      response.head.resize(padded, 0);
    } else {
      // With a payload the zeros go into a piece of their own, so the payload's buffer is left
      // untouched.
      padding.assign(padded - size, 0);
    }
    if (response.head.size() >= kHeaderSize) {
      const uint32_t next = last ? 0 : uint32_t(padded);
      // Compared before the new value is written, since afterwards the two would be equal.
      if (le32(response.head.data() + kNextCommand) != next || padded != size) response.signature_current = false;
      put32(response.head.data() + kNextCommand, next);
    }
    // A client checks a compound response's signature over its padding too.
    if (carries_signed_flag(response.head) && !response.signature_current) {
      resign(i, response.head, response.payload, padding);
    }
    reply.append(std::move(response.head));
    reply.append(std::move(response.payload));
    reply.append(std::move(padding));
  }
  return reply;
}

}  // namespace pelk::smb
