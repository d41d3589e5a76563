// Conflict copies adoption makes: the name a copy gets (labelled with the Mac it stands for), and
// the copy of a file kept beside it when another Mac's version takes the file.
//
// Thread-safety: runs on a connection used by the calling thread only, inside its transaction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::adopt {

// "Mac " and the first eight bytes of the device id (the whole id when shorter).
std::string mac_label(std::string_view device);

// The first free conflict-copy name for `name` in `folder`, labelled for `device`, counted in the
// drive's conflict tally; BadPath (name, "every conflict-copy name for it is taken") when none.
index::IndexResult<std::string> copy_name(sql::Conn& conn, int64_t folder, std::string_view name,
                                          std::string_view device);

// A new row beside `id` under a copy name for `device`, sharing its blocks (only rows are copied)
// and its streams, with a fresh public id. No block map is copied while an install still writes it.
index::IndexResult<int64_t> copy_beside(sql::Conn& conn, int64_t id, std::string_view device);

}  // namespace pelk::adopt
