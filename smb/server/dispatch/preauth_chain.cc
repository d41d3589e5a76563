#include "smb/server/dispatch/preauth_chain.h"

#include "smb/protocol/auth/kdf.h"
#include "smb/server/dispatch/message_fields.h"
#include "smb/server/handlers/lookups.h"
#include "smb/server/handlers/nt_status.h"

namespace pelk::smb {

void fold_into_connection_preauth(Connection& conn, std::span<const uint8_t> message) {
  conn.preauth.lock()->update(message);
}

PreauthIntegrity take_session_preauth(Connection& conn, uint64_t session_id, std::span<const uint8_t> request) {
  std::optional<PreauthIntegrity> kept;
  {
    auto table = conn.session_preauth.write();
    if (auto found = table->find(session_id); found != table->end()) {
      kept = found->second;
      table->erase(found);
    }
  }
  PreauthIntegrity value = kept ? *kept : *conn.preauth.lock();
  value.update(request);
  return value;
}

void keep_session_preauth(Connection& conn, uint64_t request_session_id, PreauthIntegrity value,
                          std::span<const uint8_t> response) {
  using namespace message_fields;
  if (response.size() < 48) return;
  auto table = conn.session_preauth.write();
  if (le32(response.data() + kStatus) == STATUS_MORE_PROCESSING_REQUIRED) {
    value.update(response);
    (*table)[le64(response.data() + kSessionId)] = value;
  } else {
    table->erase(request_session_id);
  }
}

asio::awaitable<void> finish_session_preauth(Connection& conn, uint64_t session_id, const PreauthIntegrity& value) {
  auto session = lookup_session(conn, session_id);
  if (!session.ok()) co_return;
  auto held = co_await (*session)->write();
  held->preauth_hash = value.value();
  held->signing_key = smb2_kdf(held->session_key.bytes(), kSigningLabel311, value.value());
}

}  // namespace pelk::smb
