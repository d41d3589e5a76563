// Connection: one accepted TCP connection's shared record: what NEGOTIATE settled, the sessions and
// the logons in progress, the held CHANGE_NOTIFY requests, the way back to its writer and its
// reader, whether it has logged on, and its id counters. Held by shared pointer by the connection task, its reader, its
// writer side and every frame task; the server's registry holds it weakly.
//
// Thread-safety: every field is immutable, atomic, a set-once slot, or behind the lock it names.
// Lock order (outermost first): sessions, a session, its trees, a tree, its opens, an open;
// notify_moves before pending_notifies. The plain locks are held for short updates only.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "smb/protocol/auth/ntlm.h"
#include "smb/protocol/auth/preauth.h"
#include "smb/protocol/messages/negotiate.h"
#include "smb/server/runtime/async_locked.h"
#include "smb/server/runtime/detach_channel.h"
#include "smb/server/runtime/locked.h"
#include "smb/server/runtime/set_once.h"
#include "smb/server/runtime/smb_log.h"
#include "smb/server/runtime/writer_backlog.h"
#include "smb/server/runtime/writer_channel.h"
#include "smb/server/state/bounded_count.h"
#include "smb/server/state/notify_records.h"
#include "smb/server/state/session.h"

namespace pelk::smb {

// One SESSION_SETUP exchange still in progress.
struct AuthExchange {
  explicit AuthExchange(ntlm::NtlmServer ntlm, bool raw_ntlmssp) : ntlm(std::move(ntlm)), raw_ntlmssp(raw_ntlmssp) {}
  ntlm::NtlmServer ntlm;
  // The exchange came as raw NTLMSSP rather than inside SPNEGO.
  bool raw_ntlmssp = false;
  // Its place among the server's incomplete exchanges, given back when the exchange goes.
  std::optional<BoundedCount::Permit> counted;
  // The DER MechTypeList of the client's NegTokenInit, which the mechListMICs of the final legs
  // cover; empty for raw NTLMSSP.
  std::vector<uint8_t> mech_types;
};

struct Connection {
  Connection(std::array<uint8_t, 16> server_guid, uint32_t max_read, uint32_t max_write, LogContext log = {})
      : server_guid(server_guid), max_read(max_read), max_write(max_write), log(std::move(log)) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  static std::shared_ptr<Connection> make(std::array<uint8_t, 16> server_guid, uint32_t max_read,
                                          uint32_t max_write, LogContext log = {}) {
    return std::make_shared<Connection>(server_guid, max_read, max_write, std::move(log));
  }

  // ClientGuid of the NEGOTIATE request.
  RwLocked<std::array<uint8_t, 16>> client_guid;
  // CHANGE_NOTIFY requests held until the namespace changes, in arrival order.
  AsyncLocked<std::vector<PendingNotify>> pending_notifies;
  RwLocked<std::unordered_map<uint64_t, SharedSession>> sessions;
  // SESSION_SETUP exchanges in progress, by SessionId.
  RwLocked<std::unordered_map<uint64_t, std::shared_ptr<Locked<AuthExchange>>>> auth_exchanges;
  // The 3.1.1 preauthentication hash of each exchange in progress.
  RwLocked<std::unordered_map<uint64_t, PreauthIntegrity>> session_preauth;
  AsyncLocked<NotifyMoves> notify_moves;
  const std::array<uint8_t, 16> server_guid;
  // Written once by NEGOTIATE.
  RwLocked<std::optional<Dialect>> dialect;
  // The Capabilities the connection's NEGOTIATE answer gave; a client asking to confirm the
  // negotiation is told them again. Written with the dialect, under its lock.
  std::atomic<uint32_t> capabilities{kServerCapabilities};
  // The dialect is neither 0x0202 nor 0x0210.
  std::atomic<bool> is_smb3{false};
  // The connection-level preauthentication hash of NEGOTIATE.
  Locked<PreauthIntegrity> preauth;
  std::atomic<uint32_t> max_read;
  std::atomic<uint32_t> max_write;
  // A READ or a pipe transaction has met a backend that gave more bytes than asked for (warned
  // about once).
  std::atomic<bool> over_delivery_warned{false};
  // Filled by serve_connection: lets code outside the frame tasks answer while the connection lives.
  SetOnce<WeakWriterSender> writer;
  // Completions of held CHANGE_NOTIFY requests that found the writer channel full, in order.
  const std::shared_ptr<WriterBacklog> notify_backlog = std::make_shared<WriterBacklog>();
  // Filled by the reader: a committing frame task sends its task id here.
  SetOnce<DetachSender> detach_tx;
  // A SESSION_SETUP has completed on it; until then it may be closed to make room, or when its
  // time to log on runs out.
  std::atomic<bool> logged_on{false};
  // It has been picked to be closed to make room for a newer connection.
  std::atomic<bool> displaced{false};
  // Filled by serve_connection: closes the connection's socket (on its strand), so its reader ends.
  SetOnce<std::function<void()>> hang_up;
  std::atomic<uint64_t> next_async_id{1};
  std::atomic<uint64_t> next_session_id{1};
  // The "conn" span's fields (peer), for lines logged about this connection.
  const LogContext log;

  uint64_t take_async_id() { return next_async_id.fetch_add(1, std::memory_order_relaxed); }
  uint64_t take_session_id() { return next_session_id.fetch_add(1, std::memory_order_relaxed); }
};

}  // namespace pelk::smb
