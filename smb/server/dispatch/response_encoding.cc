#include "smb/server/dispatch/response_encoding.h"

#include <algorithm>

#include "smb/protocol/auth/signing.h"
#include "smb/server/handlers/nt_status.h"

namespace pelk::smb {
namespace {

constexpr uint16_t kSessionFlagIsGuest = 0x0001;
constexpr size_t kSessionFlagsOffset = 2;  // in the SESSION_SETUP response body

bool successful_session_setup(const Smb2Header& request, const HandlerResponse& response) {
  return request.command == Command::SessionSetup && response.status == STATUS_SUCCESS;
}

bool is_guest(const HandlerResponse& response) {
  if (response.body.size() < kSessionFlagsOffset + 2) return false;
  const uint16_t flags = uint16_t(response.body[kSessionFlagsOffset] | response.body[kSessionFlagsOffset + 1] << 8);
  return flags & kSessionFlagIsGuest;
}

}  // namespace

Smb2Header response_header(const Smb2Header& request, const HandlerResponse& response) {
  Smb2Header h = request;
  h.flags |= kFlagServerToRedir;
  h.flags &= ~(kFlagAsyncCommand | kFlagSigned);
  h.next_command = 0;
  h.status = response.status;
  h.signature = {};
  if (response.async_id) {
    h.flags |= kFlagAsyncCommand;
    h.form = AsyncForm{*response.async_id};
    if (response.status != STATUS_PENDING) h.credits = 0;
  } else {
    const auto* sync = std::get_if<SyncForm>(&request.form);
    h.form = SyncForm{0, response.tree_id ? *response.tree_id : sync ? sync->tree_id : 0};
  }
  if (response.session_id) h.session_id = *response.session_id;
  return h;
}

bool response_is_signed(const Smb2Header& request, const HandlerResponse& response,
                        const std::optional<SigningSession>& session) {
  if (response.no_signing) return false;
  const uint64_t session_id = response.session_id ? *response.session_id : request.session_id;
  if (session_id == 0) return false;
  const bool setup_done = successful_session_setup(request, response);
  if (!(request.flags & kFlagSigned) && !setup_done) return false;
  if (!session || session->anonymous) return false;
  const auto key = session->signing_key.bytes();
  if (std::all_of(key.begin(), key.end(), [](uint8_t b) { return b == 0; })) return false;
  return !(setup_done && is_guest(response));
}

void sign_in_place(std::span<uint8_t> message, const SecretKey& key, bool aes_cmac) {
  const auto mac = sign::compute_mac_zeroed_signature(message, key.bytes(), aes_cmac);
  std::copy(mac.begin(), mac.end(), message.begin() + sign::kSignatureOffset);
}

Bytes encode_response(const Smb2Header& request, const HandlerResponse& response,
                      const std::optional<SigningSession>& session, bool aes_cmac) {
  Smb2Header header = response_header(request, response);
  const bool signs = response_is_signed(request, response, session);
  if (signs) header.flags |= kFlagSigned;
  Bytes out;
  out.reserve(kHeaderSize + response.body.size());
  (void)header.write(out);  // a header always writes
  out.insert(out.end(), response.body.begin(), response.body.end());
  if (signs) sign_in_place(out, session->signing_key, aes_cmac);
  return out;
}

}  // namespace pelk::smb
