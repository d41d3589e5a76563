// Separating name twins: live siblings whose folded name keys collide (after the folding tables
// changed, or after an index was built from manifests). The file that entered the drive's feed
// first keeps the name; every other one takes a conflict-copy name beside it, and two folders are
// merged into one. Nothing is removed.
//
// Thread-safety: runs on a connection used by the calling thread only, inside its transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/publication/conflict/copy_name.h"
#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::adopt {

// Settles every group of twins, sweep after sweep; answers how many lost their name. A 64th sweep
// that still finds twins fails with BadPath ("/", "name twins kept reappearing; the tree may hold a
// cycle").
index::IndexResult<uint64_t> separate_twins(sql::Conn& conn);
// Settles one group under folder `folder`; answers the number of ids that did not win.
index::IndexResult<uint64_t> settle(sql::Conn& conn, int64_t folder, const std::vector<int64_t>& ids);

// The publishing device of a manifest key (".../<device>/m/<file>"), if it names one.
std::optional<std::string> key_device(std::string_view manifest_key);
// The file's feed order: its publication's first_seq, else its seq, when a version above 0 is held.
index::IndexResult<std::optional<int64_t>> order_of(sql::Conn& conn, int64_t id);

}  // namespace pelk::adopt
