/*
 * Swaps a tree's opens into a local map, then, under each open's write lock, drops its byte ranges
 * before awaiting the close of any handle left.
 */
#include "smb/server/state/close_tree_state.h"

#include <unordered_map>
#include <utility>

namespace pelk::smb {

asio::awaitable<void> close_tree_state(SharedTree tree, ByteRangeLocks& byte_ranges) {
  auto held = co_await tree->write();
  std::unordered_map<FileId, SharedOpen, FileIdHash> taken;
  taken.swap(*held->opens.write());
  for (auto& [file_id, open] : taken) {
    auto o = co_await open->write();
    byte_ranges.release_open(open);
    if (auto handle = std::move(o->handle)) co_await Handle::close_on_teardown(std::move(handle));
  }
}

}  // namespace pelk::smb
