// The CREATE handler: checks a request against the tree's write permission and its own rules,
// maps the desired access, opens the path through the share's backend and records the new open
// under a fresh FileId of the tree (both halves the same number, from 1, never reused while the
// tree lives). No oplocks or leases are granted and share access is left to the backend; the only
// create context answered is a macOS client's AAPL server query. A CREATE that fails leaves
// nothing in the connection's state.
//
// Thread-safety: no lock is held while the backend works; the open is inserted under the tree's
// write lock and, inside it, the write lock of its open map.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/backend/records.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

// The backend's disposition of a CreateDisposition; none for 6 and above.
std::optional<Disposition> disposition_of(uint32_t create_disposition);

// The access an open is granted: generic rights mapped to file rights.
uint32_t granted_access(uint32_t desired_access);

asio::awaitable<HandlerResponse> handle_create(RequestContext& ctx, const Smb2Header& header,
                                               std::span<const uint8_t> request);

}  // namespace pelk::smb
