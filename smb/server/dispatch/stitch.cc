#include "smb/server/dispatch/stitch.h"

#include "smb/protocol/header.h"
#include "smb/server/dispatch/message_fields.h"

namespace pelk::smb {
namespace {

using namespace message_fields;

bool carries_signed_flag(std::span<const uint8_t> response) {
  return response.size() >= kHeaderSize && (response[kFlags] & kFlagSigned);
}

}  // namespace

std::vector<uint8_t> stitch_responses(const std::vector<std::vector<uint8_t>>& responses, const Resign& resign) {
  size_t total = 0;
  for (size_t i = 0; i < responses.size(); ++i) {
    total += i + 1 < responses.size() ? (responses[i].size() + 7) / 8 * 8 : responses[i].size();
  }
  std::vector<uint8_t> reply;
  reply.reserve(total);
  for (size_t i = 0; i < responses.size(); ++i) {
    const auto& response = responses[i];
    const size_t start = reply.size();
    reply.insert(reply.end(), response.begin(), response.end());
    const bool last = i + 1 == responses.size();
    const size_t padded = last ? response.size() : (response.size() + 7) / 8 * 8;
    reply.resize(start + padded, 0);
    if (response.size() >= kHeaderSize) put32(reply.data() + start + kNextCommand, last ? 0 : uint32_t(padded));
    // A client checks a compound response's signature over its padding too.
    auto own = std::span<uint8_t>(reply).subspan(start, padded);
    if (carries_signed_flag(own)) resign(i, own);
  }
  return reply;
}

}  // namespace pelk::smb
