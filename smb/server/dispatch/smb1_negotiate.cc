/*
 * Searches an SMB1 NEGOTIATE frame for the two SMB2 dialect names and builds the SMB2 NEGOTIATE
 * body that answers it. The search picks only a dialect; the body takes its dialect, sizes and
 * times from the offer it is given. Neither function keeps state between calls.
 */
#include "smb/server/dispatch/smb1_negotiate.h"

#include <algorithm>
#include <string_view>

#include "smb/protocol/auth/spnego.h"

namespace pelk::smb {
namespace {

constexpr size_t kSmb1HeaderAndWordCount = 33;  // the ByteCount follows
constexpr size_t kSmb1DialectsOffset = 35;
constexpr uint8_t kSmb1Negotiate = 0x72;
constexpr uint8_t kDialectEntry = 0x02;
constexpr std::string_view kWildcardName = "SMB 2.???";
constexpr std::string_view kSmb202Name = "SMB 2.002";

}  // namespace

std::optional<Dialect> smb1_offered_dialect(std::span<const uint8_t> frame) {
  if (frame.size() < kSmb1DialectsOffset) return std::nullopt;
  if (frame[0] != 0xFF || frame[1] != 'S' || frame[2] != 'M' || frame[3] != 'B' || frame[4] != kSmb1Negotiate) {
    return std::nullopt;
  }
  const size_t byte_count = size_t(frame[kSmb1HeaderAndWordCount]) | size_t(frame[kSmb1HeaderAndWordCount + 1]) << 8;
  if (byte_count == 0) return std::nullopt;
  // The shorter of ByteCount and the rest of the frame bounds the scan. In a 60-byte frame with
  // ByteCount 200, 25 bytes are scanned; bytes beyond a smaller ByteCount are ignored.
  const auto entries = frame.subspan(kSmb1DialectsOffset, std::min(frame.size() - kSmb1DialectsOffset, byte_count));
  bool wildcard = false;
  bool smb202 = false;
  size_t at = 0;
  while (at < entries.size() && entries[at] == kDialectEntry) {
    const auto name_start = entries.begin() + at + 1;
    const auto nul = std::find(name_start, entries.end(), uint8_t(0));
    // An entry without its NUL ends the scan, but names found before it still count.
    if (nul == entries.end()) break;
    // Both names are ASCII, so a byte comparison is the UTF-8 comparison.
    const std::string_view name(reinterpret_cast<const char*>(&*name_start), size_t(nul - name_start));
    wildcard = wildcard || name == kWildcardName;
    smb202 = smb202 || name == kSmb202Name;
    // For "SMB 2.002" at 0 the NUL is at 10, so the next entry starts at 11.
    at = size_t(nul - entries.begin()) + 1;
  }
  // Decided after the whole list, so the order of the names does not matter.
  if (wildcard) return Dialect::Smb2Wildcard;
  if (smb202) return Dialect::Smb202;
  return std::nullopt;
}

ProtoResult<Bytes> multi_protocol_body(const MultiProtocolOffer& offer) {
  NegotiateResponse response;
  response.security_mode = kServerSecurityMode;
  response.dialect_revision = static_cast<uint16_t>(offer.dialect);
  response.server_guid = offer.server_guid;
  response.capabilities = kMultiProtocolCapabilities;
  // The offer has no limit of its own for transactions, so the read limit serves for both.
  response.max_transact_size = offer.max_read;
  response.max_read_size = offer.max_read;
  response.max_write_size = offer.max_write;
  response.system_time = offer.system_time;
  response.server_start_time = offer.server_start_time;
  response.security_buffer = spnego::encode_init_response();
  Bytes body;
  PELK_TRY(response.write_to(body));
  return body;
}

}  // namespace pelk::smb
