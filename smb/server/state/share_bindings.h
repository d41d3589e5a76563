// ShareBindings: one served share as the running server keeps it: the name as given, its backend,
// the users allowed on it, its access mode and whether it is the IPC$ pipe share. Held by shared
// reference by the share map and by every tree connected to it.
//
// Thread-safety: immutable but for the allowed users, which sit behind their own lock.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "smb/server/backend/share_backend.h"
#include "smb/server/runtime/locked.h"
#include "smb/server/state/share.h"

namespace pelk::smb {

struct ServerState;

inline constexpr std::string_view kIpcShareName = "IPC$";

struct ShareBindings {
  ShareBindings(std::string name, std::shared_ptr<ShareBackend> backend, ShareAccess access,
                std::set<std::string> allowed_users, bool is_pipe)
      : name(std::move(name)),
        backend(std::move(backend)),
        allowed_users(std::move(allowed_users)),
        access(access),
        is_pipe(is_pipe) {}

  static std::shared_ptr<ShareBindings> make(std::string name, std::shared_ptr<ShareBackend> backend,
                                             ShareAccess access, std::set<std::string> allowed_users,
                                             bool is_pipe) {
    return std::make_shared<ShareBindings>(std::move(name), std::move(backend), access,
                                           std::move(allowed_users), is_pipe);
  }
  // The binding of a described share (never the pipe).
  static std::shared_ptr<ShareBindings> from_share(Share share) {
    return make(std::move(share.name), std::move(share.backend), share.access, std::move(share.users),
                false);
  }
  // The IPC$ binding over this server: open to everyone, no users, the pipe flag set. Made by
  // TREE_CONNECT when a client asks for IPC$; never in the share map.
  static std::shared_ptr<ShareBindings> ipc(const std::shared_ptr<ServerState>& state);

  const std::string name;
  const std::shared_ptr<ShareBackend> backend;
  RwLocked<std::set<std::string>> allowed_users;
  const ShareAccess access;
  const bool is_pipe;
};

}  // namespace pelk::smb
