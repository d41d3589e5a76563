// close_tree_state: closes every open of a tree, for TREE_DISCONNECT and LOGOFF (never at a TCP
// close, where the handles are destroyed unclosed). Holds the tree's write lock throughout, empties
// its open map at once, then closes each open's handle in turn with close_on_teardown, whose
// answer is ignored: the open is gone either way; the byte ranges each open held go with it.
// Removing the tree from its session is the caller's.
#pragma once

#include <asio/awaitable.hpp>

#include "smb/server/state/byte_range_locks.h"
#include "smb/server/state/tree_connect.h"

namespace pelk::smb {

asio::awaitable<void> close_tree_state(SharedTree tree, ByteRangeLocks& byte_ranges);

}  // namespace pelk::smb
