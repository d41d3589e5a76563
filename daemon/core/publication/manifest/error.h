// ManifestError: the error of building, publishing and rebuilding from manifests, one case per way
// it fails, each shown by its fixed sentence.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "daemon/core/durability/snapshot/store_error.h"
#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "platform/io_error.h"
#include "platform/result.h"

namespace pelk::manifest {

struct ManifestError {
  struct Io { IoError error; };              // including a failed seal
  struct Sqlite { sql::SqlError error; };    // on a connection this module opened itself
  struct Index { index::IndexError error; };
  struct Backend { snapshot::StoreError error; };
  struct NoManifest { uint64_t others = 0; };  // keys of other files that do have manifests
  struct Exists { std::string path; };
  struct NotRebuilt { std::string text; };
  struct NotPublishable { std::string text; };

  using Case = std::variant<Io, Sqlite, Index, Backend, NoManifest, Exists, NotRebuilt, NotPublishable>;

  Case what;

  template <class C>
  bool is() const { return std::holds_alternative<C>(what); }
  template <class C>
  const C* as() const { return std::get_if<C>(&what); }

  // The exact display text.
  std::string display() const;
};

template <class T>
using ManifestResult = Result<T, ManifestError>;

}  // namespace pelk::manifest
