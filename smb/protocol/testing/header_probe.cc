// Probe commands of the SMB2 header: write-header (fields to 64 bytes) and parse-header.
#include "smb/protocol/header.h"
#include "smb/protocol/testing/codec_probe.h"

namespace pelk::smb::probe {
namespace {

std::string write_header(const std::vector<std::string>& words) {
  const Fields f(words);
  Smb2Header h;
  // The casts keep only the low bits, so a credit_charge of 65537 goes out as 1.
  h.credit_charge = static_cast<uint16_t>(f.number("credit_charge"));
  h.status = static_cast<uint32_t>(f.number("status"));
  h.command = static_cast<Command>(f.number("command"));
  h.credits = static_cast<uint16_t>(f.number("credits"));
  h.flags = static_cast<uint32_t>(f.number("flags"));
  h.next_command = static_cast<uint32_t>(f.number("next_command"));
  h.message_id = f.number("message_id");
  // The presence of async_id, not its value or the flags, picks the async form; reserved and
  // tree_id are then ignored.
  if (f.has("async_id")) {
    h.form = AsyncForm{f.number("async_id")};
  } else {
    h.form = SyncForm{static_cast<uint32_t>(f.number("reserved")), static_cast<uint32_t>(f.number("tree_id"))};
  }
  h.session_id = f.number("session_id");
  const Bytes sig = f.bytes("signature");
  // A signature longer than the field is cut, and a shorter one leaves the field's remaining bytes
  // as they were.
  std::copy_n(sig.begin(), std::min(sig.size(), h.signature.size()), h.signature.begin());
  Bytes out;
  auto wrote = h.write(out);
  // The buffer is turned to hex only after a successful write, so a failed one shows its error
  // instead of partial bytes.
  return wrote.ok() ? hex(out) : "error: " + wrote.error().display();
}

const Registration kWrite("write-header", write_header);

}  // namespace
}  // namespace pelk::smb::probe
