// TreeConnect: one TreeId of a session, connected to one share, with the tree's opens. Shared by
// SharedTree behind an asynchronous read-write lock. When the record goes (its last holder lets
// go) it tells the share's backend with tree_gone, before it lets go of the share; its opens'
// handles are then destroyed without being closed.
//
// Thread-safety: share, tree_id and writable never change; opens has its own lock and
// next_file_id is atomic, so both may be used under the tree's read lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "smb/server/runtime/async_locked.h"
#include "smb/server/runtime/locked.h"
#include "smb/server/state/file_id_hash.h"
#include "smb/server/state/open.h"
#include "smb/server/state/share_bindings.h"

namespace pelk::smb {

struct TreeConnect {
  TreeConnect(uint32_t tree_id, std::shared_ptr<ShareBindings> share, bool writable)
      : share(std::move(share)), tree_id(tree_id), writable(writable) {}
  ~TreeConnect();
  TreeConnect(const TreeConnect&) = delete;
  TreeConnect& operator=(const TreeConnect&) = delete;

  // The next FileId: both halves the number taken (from 1).
  FileId take_file_id() {
    uint64_t n = next_file_id.fetch_add(1, std::memory_order_relaxed);
    return FileId{n, n};
  }

  const std::shared_ptr<ShareBindings> share;
  RwLocked<std::unordered_map<FileId, SharedOpen, FileIdHash>> opens;
  std::atomic<uint64_t> next_file_id{1};
  const uint32_t tree_id;
  // The identity may write on this share.
  const bool writable;
};

using SharedTree = std::shared_ptr<AsyncRwLocked<TreeConnect>>;

inline SharedTree make_tree(uint32_t tree_id, std::shared_ptr<ShareBindings> share, bool writable) {
  return std::make_shared<AsyncRwLocked<TreeConnect>>(tree_id, std::move(share), writable);
}

}  // namespace pelk::smb
