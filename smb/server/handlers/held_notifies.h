// Completing held CHANGE_NOTIFY requests: their final async responses (the status, the AsyncId of
// the interim response, the request's MessageId, CreditResponse 0 like every async final), and
// the announcement of a namespace change to every live connection.
//
// Completions never wait for a writer: each goes through its connection's backlog (offered, and
// queued behind the connection's own waiting messages when the channel is full), so one client
// that reads nothing holds up no other connection and no caller.
//
// Thread-safety: lock order notify_moves before pending_notifies; neither is held while a
// response is built for another connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <asio/awaitable.hpp>

#include "smb/server/state/notify_records.h"

namespace pelk::smb {

struct Connection;
struct ServerState;

using NotifySelector = std::function<bool(const PendingNotify&)>;

// Takes the selected entries out of the connection's held requests and answers each with
// `status`: an empty CHANGE_NOTIFY body for a success-class status, the error body otherwise.
// Gives the number handed to the writer; with no writer (never set, or gone) the entries are
// dropped unanswered.
asio::awaitable<size_t> complete_pending_notifies(Connection& conn, const NotifySelector& select, uint32_t status);

// As complete_pending_notifies, then waits until those completions are in the writer channel:
// for a handler whose own response must follow them (LOGOFF sends STATUS_NOTIFY_CLEANUP first).
asio::awaitable<size_t> complete_pending_notifies_before_reply(Connection& conn, const NotifySelector& select,
                                                               uint32_t status);

// CANCEL of held requests: an async CANCEL names one by its AsyncId, a sync one by its MessageId.
// A sync CANCEL that finds no held request under its MessageId is remembered, and the
// CHANGE_NOTIFY with that MessageId is then answered STATUS_CANCELLED as soon as it arrives
// (take_early_cancel). A sync CANCEL with MessageId 0 (a client that signs with AES-CMAC sends one
// for a request it has had no interim answer for) completes the newest request its session holds.
// Gives the number of held requests completed.
asio::awaitable<size_t> cancel_held_notifies(Connection& conn, const Smb2Header& cancel);
// Whether a CANCEL overtook the CHANGE_NOTIFY with this MessageId; forgets it. The caller holds
// the connection's notify_moves, as cancel_held_notifies does, so neither misses the other.
bool take_early_cancel(NotifyMoves& moves, uint64_t message_id);

// The bookkeeping of directory opens: an open directory is up to date with the changes announced
// so far (CREATE of a directory), and a closed one is forgotten (CLOSE).
asio::awaitable<void> record_directory_open(Connection& conn, const FileId& file_id);
asio::awaitable<void> forget_directory_open(Connection& conn, const FileId& file_id);

// The drive's namespace changed: every held request on every live connection is completed with
// STATUS_NOTIFY_ENUM_DIR, and every directory open of those connections that had none outstanding
// learns of the change at its next CHANGE_NOTIFY. Gives the number of completions handed to writers.
asio::awaitable<size_t> notify_enum_dir(ServerState& state);

}  // namespace pelk::smb
