// Session: one SessionId of a connection, made by SESSION_SETUP: who it belongs to, its keys, its
// trees. Shared by SharedSession behind an asynchronous read-write lock.
//
// Thread-safety: identity, session_id and session_key never change; trees has its own lock; opens
// and next_tree_id are atomic; signing_key and preauth_hash change under the session's write lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "smb/protocol/auth/ntlm.h"
#include "smb/protocol/auth/preauth.h"
#include "smb/protocol/auth/secret_key.h"
#include "smb/server/runtime/async_locked.h"
#include "smb/server/runtime/locked.h"
#include "smb/server/state/bounded_count.h"
#include "smb/server/state/tree_connect.h"

namespace pelk::smb {

// Anonymous, or a user name and a domain name as the client sent them.
using Identity = ntlm::Identity;

// How many opens one session may hold at once, across its trees. Each open may hold a descriptor
// of the backend's; a client that opens without end is answered STATUS_INSUFFICIENT_RESOURCES here
// rather than running the process out of descriptors for every other client.
inline constexpr size_t kMaxOpensPerSession = 8192;

struct Session {
  Session(Identity identity, uint64_t session_id, SecretKey session_key, SecretKey signing_key)
      : identity(std::move(identity)),
        session_id(session_id),
        session_key(std::move(session_key)),
        signing_key(std::move(signing_key)) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The next TreeId (from 1).
  uint32_t take_tree_id() { return next_tree_id.fetch_add(1, std::memory_order_relaxed); }

  const Identity identity;
  const uint64_t session_id;
  // Exported session key of the NTLM exchange.
  const SecretKey session_key;
  // Signs and verifies; for 3.1.1 all zero until the exchange completes.
  SecretKey signing_key;
  RwLocked<std::unordered_map<uint32_t, SharedTree>> trees;
  std::atomic<uint32_t> next_tree_id{1};
  // The opens of all its trees; each open holds a permit until its record goes.
  BoundedCount opens{kMaxOpensPerSession};
  // The refusal of an open past that cap has been logged (once a session).
  std::atomic<bool> open_cap_logged{false};
  // The final 3.1.1 preauthentication hash; none at creation.
  std::optional<PreauthIntegrity::Value> preauth_hash;
};

using SharedSession = std::shared_ptr<AsyncRwLocked<Session>>;

inline SharedSession make_session(Identity identity, uint64_t session_id, SecretKey session_key,
                                  SecretKey signing_key) {
  return std::make_shared<AsyncRwLocked<Session>>(std::move(identity), session_id, std::move(session_key),
                                                  std::move(signing_key));
}

}  // namespace pelk::smb
