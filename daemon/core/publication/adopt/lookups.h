// Small lookups adoption shares, by row id and by public id, on the drive's connection. The manifest
// key's device (`key_device`) and a row's feed order (`order_of`) live with the twins, which settled
// names by them first (twins.h).
//
// Thread-safety: functions take a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"

namespace pelk::adopt {

// The change's publishing device: its own device field, else the device segment of its manifest
// key, else empty.
std::string device_of(const Change& change);

// What this Mac holds for a key: the publication row's adoption columns.
struct Pub {
  int64_t version = 0;
  std::string kind;
  std::optional<std::string> manifest_key;
  std::optional<int64_t> conflict;
  std::optional<int64_t> seq;
  std::optional<int64_t> first_seq;
  std::optional<int64_t> adopted_generation;
  std::optional<sql::Bytes> base_streams;
};

index::IndexResult<std::optional<std::string>> key_of(sql::Conn& conn, int64_t id);
// The live row holding the key.
index::IndexResult<std::optional<int64_t>> live_id(sql::Conn& conn, std::string_view key);
// The live folder holding the key.
index::IndexResult<std::optional<int64_t>> live_folder(sql::Conn& conn, std::string_view key);
index::IndexResult<std::optional<Pub>> publication(sql::Conn& conn, std::string_view key);

// Where a merged folder's key leads: the key reached through folder aliases (at most 64 hops), and
// whether any hop was this Mac's folder.
struct Canonical {
  std::string key;
  bool mine = false;
};
index::IndexResult<Canonical> canonical(sql::Conn& conn, std::string_view key);

// Whether the row's current version is this Mac's: never another Mac's upload placeholder; yes when
// nothing or version 0 is held for its key, or when the held manifest key names this Mac's device.
index::IndexResult<bool> row_mine(sql::Conn& conn, const Identity& identity, int64_t id);
// This Mac's device for its own rows, else the device of the held manifest key (empty without one).
index::IndexResult<std::string> owner_device(sql::Conn& conn, const Identity& identity, int64_t id);

}  // namespace pelk::adopt
