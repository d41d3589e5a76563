/*
 * Answers a BIND in two passes: read_contexts walks the presentation contexts and records one
 * verdict for each, then handle_bind writes the reply from those verdicts alone. The order of the
 * verdicts is the order of the results, since a BIND_ACK result carries no context id to match it
 * by. Each reply starts with a header whose length is still zero and ends with finish, which fills
 * it in.
 */
#include "smb/protocol/rpc/bind.h"

#include <algorithm>
#include <vector>

#include "smb/protocol/rpc/pdu.h"
#include "smb/protocol/rpc/syntax.h"
#include "smb/protocol/writer.h"

namespace pelk::smb::dcerpc {
namespace {

// The 16-byte common header, two u16 fragment sizes and the u32 association group come before the
// count; three reserved bytes follow it.
constexpr size_t kContextCountAt = 24;
constexpr size_t kContextsAt = 28;
constexpr size_t kContextHeaderSize = 24;  // p_cont_id, n_transfer_syn, reserved, abstract syntax
constexpr size_t kSyntaxSize = 20;         // a UUID and its u32 version

// Reads as many bytes as the UUID has without checking the view, so the caller must pass one at
// least that long.
bool is(std::span<const uint8_t> bytes, const Uuid& uuid) { return std::equal(uuid.begin(), uuid.end(), bytes.begin()); }

// Whether each context the BIND lists, in order, is one this pipe serves.
std::vector<bool> read_contexts(std::span<const uint8_t> pdu) {
  std::vector<bool> accepted;
  if (pdu.size() < kContextsAt) return accepted;
  const size_t count = pdu[kContextCountAt];
  size_t at = kContextsAt;
  // The subtraction cannot wrap: at starts within the PDU and moves only by a size already found
  // to fit.
  for (size_t i = 0; i < count && pdu.size() - at >= kContextHeaderSize; ++i) {
    const size_t syntaxes = pdu[at + 2];
    // With one transfer syntax a context takes 24 + 20 = 44 bytes, with two 64.
    const size_t size = kContextHeaderSize + syntaxes * kSyntaxSize;
    if (pdu.size() - at < size) break;
    bool ndr = false;
    for (size_t s = 0; s < syntaxes; ++s) ndr = ndr || is(pdu.subspan(at + kContextHeaderSize + s * kSyntaxSize, 16), kNdrSyntax);
    // The interface's UUID follows the 4 bytes of id, count and reserved. A context listing no
    // transfer syntax is rejected even when the interface matches.
    accepted.push_back(ndr && is(pdu.subspan(at + 4, 16), kSrvsvcInterface));
    at += size;
  }
  return accepted;
}

}  // namespace

Bytes handle_bind(std::span<const uint8_t> pdu, uint32_t call_id) {
  const std::vector<bool> accepted = read_contexts(pdu);
  Bytes out;
  Writer w(out);
  // An empty list also ends here, as nothing in it was accepted.
  if (std::find(accepted.begin(), accepted.end(), true) == accepted.end()) {
    write_common_header(w, kBindNak, kFirstFragment | kLastFragment, call_id);
    w.u16(kBindNakReason);
    w.u8(0);  // no protocol versions listed
    finish(w);
    return out;
  }
  write_common_header(w, kBindAck, kFirstFragment | kLastFragment, call_id);
  w.u16(kMaxFragment);  // max_xmit_frag
  w.u16(kMaxFragment);  // max_recv_frag
  w.u32(kAssocGroup);
  w.u16(0);  // secondary address: no text
  // The fields so far take 26 bytes, so two zeros bring the result list to offset 28.
  w.pad_to(4, w.start());
  // Fits in a byte because the count it comes from was one.
  w.u8(static_cast<uint8_t>(accepted.size()));
  w.u8(0);
  w.u16(0);
  for (const bool ok : accepted) {
    w.u16(ok ? kAcceptance : kProviderRejection);
    w.u16(ok ? 0 : kAbstractSyntaxNotSupported);
    if (ok) {
      w.bytes(kNdrSyntax);
      w.u32(kNdrVersion);
    } else {
      // A rejected context still fills the syntax field, keeping each result at 24 bytes.
      w.zeros(kSyntaxSize);
    }
  }
  finish(w);
  return out;
}

}  // namespace pelk::smb::dcerpc
