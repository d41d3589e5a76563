// The lookups through which every handler finds what a request names, with the statuses clients
// see for stale ids: a session by SessionId, the tree connect of a request header, an open of a
// tree by FileId. Each gives a shared reference; the caller takes the record's own lock for its
// fields. Thread-safety: read locks only, never held on return (lock order: sessions; a session,
// then its trees; a tree, then its opens).
#pragma once

#include <cstdint>

#include <asio/awaitable.hpp>

#include "platform/result.h"
#include "smb/protocol/header.h"
#include "smb/protocol/messages/file_id.h"
#include "smb/server/state/session.h"

namespace pelk::smb {

struct Connection;

// The failing side carries the NT status to answer with.
template <class T>
using Lookup = Result<T, uint32_t>;

// STATUS_USER_SESSION_DELETED for SessionId 0 or one the connection does not know.
Lookup<SharedSession> lookup_session(Connection& conn, uint64_t session_id);
// STATUS_INVALID_PARAMETER for an async header, the session's status, or
// STATUS_NETWORK_NAME_DELETED for a TreeId the session does not know.
asio::awaitable<Lookup<SharedTree>> lookup_session_tree(Connection& conn, const Smb2Header& header);
// Both halves must match; null when the tree has no such open.
asio::awaitable<SharedOpen> lookup_open(const SharedTree& tree, const FileId& file_id);
// lookup_open with the status every handler answers for no such open: STATUS_FILE_CLOSED.
asio::awaitable<Lookup<SharedOpen>> find_open(const SharedTree& tree, const FileId& file_id);

}  // namespace pelk::smb
