// Installing another Mac's live version: the row in its folder under its name, its content and its
// streams. Who keeps a name two different files want is settled by feed order: the one published
// first keeps it (on a tie the file already here), the other is shown under a conflict-copy name.
// Two folders of one name become one (folder_merge.h), and a folder is never moved into itself
// (folder_cycle.h).
//
// Thread-safety: runs on a connection used by the calling thread only, inside the remote-apply
// context of its transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"
#include "daemon/core/publication/manifest/committed.h"

namespace pelk::adopt {

enum class InstallMode {
  New,       // the key has no live row and no retained generation: a fresh row
  Existing,  // the key's live row is moved or renamed as needed
  Revive,    // the key's newest retained generation comes back
};

// None when installed, or the reason to defer the change with ("parent", "pending", "cycle"). `id`
// is the row for Existing and Revive, ignored for New.
index::IndexResult<std::optional<std::string_view>> install(sql::Conn& conn, const ApplyScope& scope,
                                                            const Change& change, const manifest::CommittedRow& row,
                                                            InstallMode mode, int64_t id);

// Writes the row under `name` in `folder`, then its content and streams; answers the row id.
index::IndexResult<int64_t> put(sql::Conn& conn, const ApplyScope& scope, const Change& change,
                                const manifest::CommittedRow& row, InstallMode mode, int64_t id, int64_t folder,
                                const std::string& name);

}  // namespace pelk::adopt
